#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/CompactJson.h"
#include "model/Json.h"
#include "model/JsonEscape.h"

namespace pelmora {
namespace {

// The text of `object` with `members` set, written on demand `step` bytes at a time: its
// length is known first, and each piece extends what came before.
std::string writtenInSteps(const Json& object, std::span<const JsonMember> members,
                           std::size_t step) {
    CompactJsonText text(object, members);
    std::string previous;
    for (std::size_t wanted = step; previous.size() < text.size(); wanted += step) {
        text.writeTo(wanted);
        const std::string_view now = text.written();
        EXPECT_GE(now.size(), std::min(wanted, text.size()));
        EXPECT_LE(now.size(), text.size());
        EXPECT_EQ(now.substr(0, previous.size()), previous);
        if (now.size() == previous.size()) break;  // no progress: fails below
        previous = now;
    }
    text.finish();
    EXPECT_EQ(text.written().size(), text.size());
    return std::string(text.written());
}

// Every test runs twice: through the widest escaping this processor has, and through the plain
// one forced, so each is held to the library's own writer whatever the processor.
class CompactJson : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { json_escape::forcePlainEscaping(GetParam()); }
    void TearDown() override { json_escape::forcePlainEscaping(false); }
};

INSTANTIATE_TEST_SUITE_P(Escaping, CompactJson, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Plain" : "Widest"; });

// Every value must come out exactly as the library's own compact writer puts it.
TEST_P(CompactJson, WritesWhatDumpWrites) {
    std::string everyControl;
    for (int c = 0; c < 0x20; ++c) everyControl += static_cast<char>(c);
    const std::string longPlain(70, 'a');
    std::string denseEscapes;
    for (int i = 0; i < 12; ++i)
        denseEscapes +=
            "ab\"c\\\n\x01"
            "de\tfgh\x1f"
            "ij\rk\bl\fm";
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
TEST_P(CompactJson, WritesEveryByteWhereverItFalls) {
    std::vector<std::string> pieces = {
        "\"", "\\", "/", "\x7f", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x8e\xac", "\xef\xbf\xbf"};
    for (int c = 0; c < 0x20; ++c) pieces.emplace_back(1, static_cast<char>(c));
    for (const std::string& piece : pieces) {
        for (std::size_t before = 0; before <= 130; ++before) {
            for (std::size_t after : {0, 1, 31, 32, 33, 63, 64, 65}) {
                const std::string text = std::string(before, 'a') + piece + std::string(after, 'b');
                ASSERT_EQ(compactJson(Json(text)), Json(text).dump()) << Json(text).dump();
                const Json member = {{"k", text}};
                ASSERT_EQ(writtenInSteps(member, {}, 61), member.dump());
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
            EXPECT_THROW(CompactJsonText(Json::object({{"k", value}}), {}), Json::type_error) << n;
            continue;
        }
        EXPECT_EQ(compactJson(value), expected) << n;
        const Json member = {{"k", value}};
        EXPECT_EQ(writtenInSteps(member, {}, 1000), "{\"k\":" + expected + "}");
    }
}

// Lengths are counted in byte-sized lanes emptied now and then: long runs of the costliest
// escapes (five bytes added each), plain or broken by multi-byte characters, at lengths
// around where the lanes are emptied.
TEST_P(CompactJson, MeasuresLongRunsOfEscapes) {
    const std::string runs[] = {std::string(1, '\x01'), "\x1f\"", "\n\x02\\\x03"};
    for (const std::string& run : runs) {
        for (std::size_t length : {3199, 3200, 3201, 6400, 40'000, 40'063}) {
            std::string text;
            while (text.size() < length) text += run;
            text.resize(length);
            for (const std::string& breaker : {std::string(), std::string("\xc3\xa9")}) {
                const Json member = {{"k", breaker + text + breaker + text}};
                const std::string expected = member.dump();
                EXPECT_EQ(CompactJsonText(member, {}).size(), expected.size()) << length;
                EXPECT_EQ(writtenInSteps(member, {}, 65536), expected) << length;
            }
        }
    }
}

TEST_P(CompactJson, InvalidTextFailsAsDumpDoes) {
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
        const Json inArray = {{"key", {text}}};
        const Json asKey = {{text, 1}};
        EXPECT_THROW(CompactJsonText(inArray, {}), Json::type_error);
        EXPECT_THROW(CompactJsonText(asKey, {}), Json::type_error);
    }
}

// Setting members while writing gives what assigning them first and writing gives.
TEST_P(CompactJson, SetsMembersWhileWriting) {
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
    EXPECT_THROW(CompactJsonText(Json::array(), invalid), std::invalid_argument);
    const Json broken = "\xff";
    const JsonMember brokenMember[] = {{"model", &broken}};
    EXPECT_THROW(compactJsonWith(Json::object(), brokenMember), Json::type_error);
    EXPECT_THROW(CompactJsonText(Json::object(), brokenMember), Json::type_error);
    const JsonMember brokenKey[] = {{"\xff", &model}};
    EXPECT_THROW(CompactJsonText(Json::object(), brokenKey), Json::type_error);
}

// Written on demand in pieces of any size, the text is the one written at once: members set
// on the top object, long text with escapes and multi-byte characters across the pieces,
// every kind of value.
TEST_P(CompactJson, WritesTheSameTextOnDemand) {
    const Json model = "m\"1";
    const Json fallbacks = "default";
    std::string line = "Clip 12 at 00:01:04, \"the trick\"\n\tcaf\xc3\xa9 \xe2\x82\xac \x01 ";
    std::string longText;
    while (longText.size() < 20'000) longText += line;
    Json messages = Json::array();
    for (int i = 0; i < 6; ++i)
        messages.push_back({{"role", i % 2 ? "assistant" : "user"},
                            {"content", Json::array({{{"type", "text"}, {"text", longText}}})}});
    const Json objects[] = {
        Json::object(),
        Json{{"model", "old"}},
        Json{{"max_tokens", 16000}, {"messages", messages}, {"system", "You edit."}},
        Json{{"a", -1.5e300},
             {"b", true},
             {"c", nullptr},
             {"d", Json::object()},
             {"e", Json::array()},
             {"f", {{{"g", {1, 2, {3}}}}}},
             {longText, longText},
             {"u", 18446744073709551615ull}},
    };
    const std::vector<std::vector<JsonMember>> memberSets = {
        {},
        {{"model", &model}},
        {{"fallbacks", &fallbacks}, {"model", &model}},
    };
    for (const Json& object : objects) {
        for (const auto& members : memberSets) {
            const std::string expected = compactJsonWith(object, members);
            EXPECT_EQ(CompactJsonText(object, members).size(), expected.size());
            for (std::size_t step : {1, 7, 64, 4097, 65536}) {
                if (step < 64 && expected.size() > 10'000) continue;
                EXPECT_EQ(writtenInSteps(object, members, step), expected) << step;
            }
        }
    }
}

}  // namespace
}  // namespace pelmora
