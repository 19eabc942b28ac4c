#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "model/CompactJson.h"

namespace pelmora {
namespace {

// Every value must come out exactly as the library's own compact writer puts it.
TEST(CompactJson, WritesWhatDumpWrites) {
    std::string everyControl;
    for (int c = 0; c < 0x20; ++c) everyControl += static_cast<char>(c);
    const std::string longPlain(70, 'a');
    std::string denseEscapes;
    for (int i = 0; i < 12; ++i) denseEscapes += "ab\"c\\\n\x01" "de\tfgh\x1f" "ij\rk\bl\fm";
    const Json cases[] = {
        nullptr,
        true,
        -12,
        18446744073709551615ull,
        0.1,
        1e300,
        "",
        "plain",
        everyControl,
        "quote \" and \\ backslash, del \x7f",
        longPlain + "\"" + longPlain + "\n" + longPlain,  // escapes past the 16-byte runs
        // Blocks dense with escapes of every kind, ending at each distance from the end.
        denseEscapes,
        denseEscapes.substr(0, 47),
        denseEscapes.substr(0, 33),
        denseEscapes.substr(0, 31),
        denseEscapes.substr(0, 17),
        denseEscapes.substr(0, 40) + "\xc3\xa9\"" + denseEscapes,
        "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xac " + longPlain + "\xc3\xa9",
        Json::array(),
        Json::object(),
        Json{{"b", 1}, {"a", {1, 2.5, "x"}}, {"\xc3\xa9t\xc3\xa9", {{"nested", Json::array()}}}},
    };
    for (const Json& value : cases) EXPECT_EQ(compactJson(value), value.dump()) << value.dump();
}

// Text is escaped in blocks of up to 64 bytes: every kind of byte at every place in a block
// and at every distance from the end of the text.
TEST(CompactJson, WritesEveryByteWhereverItFalls) {
    std::vector<std::string> pieces = {
        "\"", "\\", "/", "\x7f", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x8e\xac", "\xef\xbf\xbf"};
    for (int c = 0; c < 0x20; ++c) pieces.emplace_back(1, static_cast<char>(c));
    for (const std::string& piece : pieces) {
        for (std::size_t before = 0; before <= 130; ++before) {
            for (std::size_t after : {0, 1, 31, 32, 33, 63, 64, 65}) {
                const std::string text = std::string(before, 'a') + piece + std::string(after, 'b');
                ASSERT_EQ(compactJson(Json(text)), Json(text).dump()) << Json(text).dump();
            }
        }
    }
    // Dense runs of mixed bytes, then plain ones, cut at every length: a cut through a
    // multi-byte character fails as `dump()` does.
    std::string mixed;
    for (std::size_t i = 0; mixed.size() < 300; ++i)
        mixed += pieces[i * 7 % pieces.size()] + (i % 3 ? "" : "x");
    mixed += std::string(200, 'p') + "\xc3\xa9" + std::string(300, 'q') + "\"\n";
    for (std::size_t n = 0; n <= mixed.size(); ++n) {
        const Json value = mixed.substr(0, n);
        std::string expected;
        try {
            expected = value.dump();
        } catch (const Json::type_error&) {
            EXPECT_THROW(compactJson(value), Json::type_error) << n;
            continue;
        }
        EXPECT_EQ(compactJson(value), expected) << n;
    }
}

TEST(CompactJson, InvalidTextFailsAsDumpDoes) {
    const std::string invalid[] = {
        "\xff",
        "\xc0\xaf",                         // never a lead byte; overlong slash
        "\xed\xa0\x80",                     // a surrogate
        "\xf4\x90\x80\x80",                 // past U+10FFFF
        std::string(40, 'a') + "\xe2\x82",  // cut short at the end
        std::string(63, '"') + "\xff" + std::string(64, 'b'),
        std::string(64, '\n') + "\xe2\x28\xa1" + std::string(64, 'b'),
        std::string(65, 'a') + "\xc3\xa9\xf0\x9f\x8e",
        "\xc3\xa9" + std::string(100, 'a') + "\xff" + std::string(40, 'b'),
        "\xe2\x82\xac" + std::string(300, '"') + "\xed\xa0\x80" + std::string(40, 'b'),
    };
    for (const std::string& text : invalid) {
        EXPECT_THROW(compactJson(Json(text)), Json::type_error);
        EXPECT_THROW(compactJson(Json{{"key", {text}}}), Json::type_error);
        EXPECT_THROW(compactJson(Json{{text, 1}}), Json::type_error);
    }
}

// Setting members while writing gives what assigning them first and writing gives.
TEST(CompactJson, SetsMembersWhileWriting) {
    const Json model = "m\"1";
    const Json fallbacks = "default";
    const Json nested = {{"z", {1, 2}}, {"a", nullptr}};
    const Json objects[] = {
        Json::object(),
        Json{{"model", "old"}},
        Json{{"a", 1}, {"fallbacks", false}, {"max", 3}, {"model", {1}}, {"zz", "end"}},
        Json{{"aaa", 1}, {"messages", Json::array({{{"role", "user"}}})}},
        Json{{"zzz", "after both"}},
        Json{{"model\x01", 2}, {"modem", 3}, {"fallback", 4}},
    };
    const std::vector<std::vector<JsonMember>> memberSets = {
        {},
        {{"model", &model}},
        {{"fallbacks", &fallbacks}, {"model", &model}},
        {{"", &nested}, {"model", &model}, {"\xc3\xa9", &nested}},
    };
    for (const Json& object : objects) {
        for (const auto& members : memberSets) {
            Json assigned = object;
            for (const auto& [key, value] : members) assigned[std::string(key)] = *value;
            EXPECT_EQ(compactJsonWith(object, members), assigned.dump()) << assigned.dump();
        }
    }
    const JsonMember invalid[] = {{"model", &model}};
    EXPECT_THROW(compactJsonWith(Json::array(), invalid), std::invalid_argument);
    const Json broken = "\xff";
    const JsonMember brokenMember[] = {{"model", &broken}};
    EXPECT_THROW(compactJsonWith(Json::object(), brokenMember), Json::type_error);
}

}  // namespace
}  // namespace pelmora
