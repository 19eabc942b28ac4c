/*
 * Pins down the Base64 functions first with fixed examples, then with random data. The fixed cases
 * set which texts are refused and how padding is written. The random test encodes bytes, checks
 * the round trip, damages one character and compares the decoder with a slow reference decoder
 * kept here. Both must agree on refusal as well as on the decoded bytes.
 */
#include "platform/net/Base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace pelmora {
namespace {

TEST(Base64, DecodesOnlyStrictStandardText) {
    // An empty text is valid and gives an empty string, which differs from the nullopt of a
    // refusal. "+/+/" holds the values 62, 63, 62, 63, whose 24 bits regroup into FB FF BF.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"", std::string()},
        {"TWFu", std::string("Man")},
        {"TWE=", std::string("Ma")},
        {"TQ==", std::string("M")},
        {"+/+/", std::string("\xFB\xFF\xBF", 3)},
        {"AAAA", std::string(3, '\0')},
        {"TWE", std::nullopt},   // length not a multiple of 4
        {"TW E", std::nullopt},  // white space
        {"TWFu\n", std::nullopt},
        {" TWFu", std::nullopt},
        {"TW-_", std::nullopt},  // the URL-safe alphabet is not standard
        {"T=Fu", std::nullopt},  // padding inside
        {"TQ=A", std::nullopt},
        {"T===", std::nullopt},
        {"====", std::nullopt},
        {"TWFu\xC3\xA9", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(decodeBase64(text), expected) << text;
}

TEST(Base64, EncodesWithPaddingAndRoundTrips) {
    EXPECT_EQ(encodeBase64(""), "");
    EXPECT_EQ(encodeBase64("M"), "TQ==");
    EXPECT_EQ(encodeBase64("Ma"), "TWE=");
    EXPECT_EQ(encodeBase64("Man"), "TWFu");
    std::string all;
    // The counter is an int because a char could never reach 256.
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    EXPECT_EQ(decodeBase64(encodeBase64(all)), all);
}

// The plain way: six bits at a time, every character checked on its own.
std::optional<std::string> decodeBase64Plainly(std::string_view text) {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.size() % 4 != 0) return std::nullopt;
    // At most two "=" count as padding. In "T===" the third stays in the body, where the alphabet
    // search refuses it.
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        const std::size_t v = alphabet.find(text[i]);
        if (v == std::string_view::npos) return std::nullopt;
        bits = (bits << 6) | std::uint32_t(v);
        count += 6;
        // A byte is written once eight bits are waiting. "TWE=" gives 18 bits: "M", "a" and two
        // left over, which are dropped unchecked, so "TWF=" also decodes to "Ma".
        if (count >= 8) {
            count -= 8;
            out.push_back(char((bits >> count) & 0xFF));
        }
    }
    if (padding > 0 && (text.size() - padding) % 4 < 2) return std::nullopt;
    return out;
}

TEST(Base64, OnePassDecoderMatchesThePlainOneOnLongAndDamagedText) {
    // The fixed seed repeats the same texts on each run, so a reported round can be replayed.
    std::mt19937 random(17);
    for (int round = 0; round < 300; ++round) {
        std::string bytes(random() % (round < 200 ? 64 : 100'000), '\0');
        for (char& c : bytes) c = char(random());
        std::string text = encodeBase64(bytes);
        ASSERT_EQ(decodeBase64(text), bytes);
        // An empty text has no character to swap, and the remainder by its size below would divide
        // by zero.
        if (text.empty()) continue;
        // A character swapped for any byte, anywhere, at the end or among the padding.
        const std::size_t at = round % 3 == 0 ? text.size() - 1 - random() % std::min<std::size_t>(text.size(), 3)
                                              : random() % text.size();
        // The new byte may be valid or even the old one, so the expected result comes from the
        // plain decoder rather than being a refusal each time.
        text[at] = char(random());
        EXPECT_EQ(decodeBase64(text), decodeBase64Plainly(text)) << round << " at " << at;
    }
}

}  // namespace
}  // namespace pelmora
