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

TEST(CompactJson, InvalidTextFailsAsDumpDoes) {
    const std::string invalid[] = {
        "\xff",
        "\xc0\xaf",                         // never a lead byte; overlong slash
        "\xed\xa0\x80",                     // a surrogate
        "\xf4\x90\x80\x80",                 // past U+10FFFF
        std::string(40, 'a') + "\xe2\x82",  // cut short at the end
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
