/*
 * Checks that text styles and text contents keep their JSON form, equality and hash, and that the
 * weight and alignment enums keep their raw strings and order. The default style's exact text is
 * the common starting point: tests decode it, drop or replace one key, and look at the value or
 * the error. fullStyle supplies the opposite case, with the members moved away from their
 * defaults. Key and member counts are written as plain numbers, so a new style member has to be
 * added in several places at once.
 */
#include <gtest/gtest.h>

#include "support/JsonRoundTrip.h"

#include "model/TextStyle.h"

namespace pelmora {
namespace {

using testing::decodeError;

// Compared byte for byte with the encoder's output, so keys stay in alphabetical order, without
// spaces, and whole numbers have no fraction (96, not 96.0).
constexpr const char* kDefaultStyleText =
    R"({"alignment":"center","fill":{"color":{"_0":{"a":1,"b":1,"g":1,"r":1}}},)"
    R"("fontName":"Helvetica Neue","highlightPadding":0.25,"highlightRadius":0.2,"italic":false,)"
    R"("letterSpacing":0,"lineHeight":1.1,"size":96,"strokeWidth":0,"underline":false,)"
    R"("uppercase":false,"weight":"bold"})";

using testing::throughText;

// Each value must differ from the default, since the equality test copies them one at a time into
// a default style and expects a difference. Even highlightRadius 0 counts, because the default is
// 0.2.
TextStyle fullStyle() {
    TextStyle s;
    s.fontName = "Avenir Next";
    s.weight = FontWeight::semibold;
    s.italic = true;
    s.size = 42.5;
    s.fill = Fill::linear({{RGBA{1, 0, 0, 1}, 0}, {RGBA{0, 0, 1, 0.5}, 1}}, 90);
    s.alignment = TextAlign::trailing;
    s.letterSpacing = -0.02;
    s.lineHeight = 0.9;
    s.uppercase = true;
    s.underline = true;
    s.strokeColor = RGBA{0, 0, 0, 1};
    s.strokeWidth = 0.05;
    s.highlight = RGBA::highlightYellow;
    s.highlightPadding = 0.3;
    s.highlightRadius = 0;
    return s;
}

TEST(TextStyleJson, DefaultWritesThirteenKeysAndReadsBack) {
    const TextStyle s;
    const Json j = json::encode(s);
    // Fifteen members less the two unset colours; an unset optional is left out rather than
    // written as null.
    EXPECT_EQ(j.size(), 13u);
    EXPECT_FALSE(j.contains("strokeColor"));
    EXPECT_FALSE(j.contains("highlight"));
    EXPECT_EQ(json::dump(j), kDefaultStyleText);
    EXPECT_EQ(json::decode<TextStyle>(json::parse(kDefaultStyleText)), s);
}

TEST(TextStyleJson, EveryMemberSurvivesText) {
    const TextStyle s = fullStyle();
    const Json j = json::encode(s);
    EXPECT_EQ(j.size(), 15u);
    EXPECT_EQ(j["weight"], "semibold");
    EXPECT_EQ(j["alignment"], "trailing");
    EXPECT_EQ(throughText(s), s);

    // Covers empty text, an escaped line break, quotes and multi-byte UTF-8. The space after \xA9
    // and \x89 also ends the hex escape, which would otherwise take in any hex digits that follow.
    for (const std::string& text : {std::string(), std::string("Line one\nLine two"),
                                    std::string("Caf\xC3\xA9 \xF0\x9F\x8E\x89 \"quoted\"")}) {
        const TextContent c{text, s};
        EXPECT_EQ(throughText(c), c) << text;
    }
    EXPECT_EQ(json::dump(json::encode(TextContent{"Hi", TextStyle{}})),
              std::string(R"({"style":)") + kDefaultStyleText + R"(,"text":"Hi"})");
}

TEST(TextStyleJson, RequiredOptionalAndIgnoredKeys) {
    const Json base = json::parse(kDefaultStyleText);
    for (const auto& [key, value] : base.items()) {
        // A fresh copy per key keeps base whole while it is iterated and confines the failure to
        // one key.
        Json j = base;
        j.erase(key);
        EXPECT_EQ(decodeError<TextStyle>(j), "No value associated with key \"" + key + "\".")
            << key;
        // Null does not stand in for a required key, unlike the optional colours below.
        j[key] = nullptr;
        EXPECT_NE(decodeError<TextStyle>(j), "no error") << key;
    }

    Json nulls = base;
    nulls["highlight"] = nullptr;
    nulls["strokeColor"] = nullptr;
    nulls["unknown"] = 5;
    EXPECT_EQ(json::decode<TextStyle>(nulls), TextStyle{});

    Json present = base;
    present["highlight"] = json::encode(RGBA{1, 0, 0, 0.5});
    EXPECT_EQ(json::decode<TextStyle>(present).highlight, (RGBA{1, 0, 0, 0.5}));
}

TEST(TextStyleJson, WrongValuesFail) {
    // Each row breaks one key of an otherwise valid style. Raw strings are case-sensitive, "96"
    // and 0 are not converted to a number and a bool, and an optional key that is present must
    // still be well formed: the last highlight has no "a".
    const std::pair<const char*, Json> cases[] = {
        {"weight", "Bold"},
        {"weight", "ultra"},
        {"alignment", "left"},
        {"alignment", "Center"},
        {"size", "96"},
        {"italic", 0},
        {"fontName", 1},
        {"fill", json::parse("{}")},
        {"strokeColor", "#FFFFFF"},
        {"highlight", json::parse(R"({"r":1,"g":1,"b":1})")},
    };
    for (const auto& [key, value] : cases) {
        Json j = json::parse(kDefaultStyleText);
        j[key] = value;
        EXPECT_NE(decodeError<TextStyle>(j), "no error") << key << " " << value;
    }
    Json bold = json::parse(kDefaultStyleText);
    bold["weight"] = "Bold";
    EXPECT_EQ(decodeError<TextStyle>(bold),
              "Cannot initialize FontWeight from invalid String value Bold");

    // Neither half of a TextContent has a fallback: first style is absent, then text.
    EXPECT_ANY_THROW(json::decode<TextContent>(json::parse(R"({"text":"x"})")));
    EXPECT_ANY_THROW(json::decode<TextContent>(
        json::parse(std::string(R"({"style":)") + kDefaultStyleText + "}")));
}

TEST(TextStyleValue, EveryMemberCountsForEqualityAndHash) {
    const TextStyle base;
    const TextStyle full = fullStyle();
    // Each variant differs from the default in exactly one member.
    std::vector<TextStyle> variants;
    // Takes a pointer to member, so one lambda serves members of different types.
    auto vary = [&](auto member) {
        TextStyle s = base;
        s.*member = full.*member;
        variants.push_back(s);
    };
    vary(&TextStyle::fontName);
    vary(&TextStyle::weight);
    vary(&TextStyle::italic);
    vary(&TextStyle::size);
    vary(&TextStyle::fill);
    vary(&TextStyle::alignment);
    vary(&TextStyle::letterSpacing);
    vary(&TextStyle::lineHeight);
    vary(&TextStyle::uppercase);
    vary(&TextStyle::underline);
    vary(&TextStyle::strokeColor);
    vary(&TextStyle::strokeWidth);
    vary(&TextStyle::highlight);
    vary(&TextStyle::highlightPadding);
    vary(&TextStyle::highlightRadius);
    // Ties the list to the 15 keys a full style writes; a member forgotten here would go
    // unchecked.
    ASSERT_EQ(variants.size(), 15u);
    for (std::size_t i = 0; i < variants.size(); ++i) {
        EXPECT_NE(variants[i], base) << i;
        EXPECT_NE(hashValue(variants[i]), hashValue(base)) << i;
        EXPECT_EQ(throughText(variants[i]), variants[i]) << i;
    }
    // Two styles built separately must hash alike: the hash follows the values, not the object.
    EXPECT_EQ(hashValue(fullStyle()), hashValue(full));
    EXPECT_NE((TextContent{"a", base}), (TextContent{"A", base}));
}

TEST(FontWeightAndAlign, RawValuesTitlesAndOrder) {
    const std::tuple<FontWeight, const char*, const char*> weights[] = {
        {FontWeight::light, "light", "Light"},    {FontWeight::regular, "regular", "Regular"},
        {FontWeight::medium, "medium", "Medium"}, {FontWeight::semibold, "semibold", "Semibold"},
        {FontWeight::bold, "bold", "Bold"},       {FontWeight::heavy, "heavy", "Heavy"},
        {FontWeight::black, "black", "Black"},
    };
    // The loop indexes allCases by table row, so a size mismatch has to stop the test first. Row
    // order matters too, running from light to black.
    ASSERT_EQ(allCases<FontWeight>().size(), std::size(weights));
    for (std::size_t i = 0; i < std::size(weights); ++i) {
        const auto& [weight, raw, title] = weights[i];
        EXPECT_EQ(allCases<FontWeight>()[i], weight);
        EXPECT_EQ(getRawValue(weight), raw);
        EXPECT_EQ(getTitle(weight), title);
        EXPECT_EQ(parseRawValue<FontWeight>(raw), weight);
    }
    // Parsing is exact: no case folding, no trimming, and the empty string is no weight.
    for (const char* text : {"Bold", "BOLD", " bold", "", "normal"})
        EXPECT_FALSE(parseRawValue<FontWeight>(text)) << text;

    EXPECT_EQ(allCases<TextAlign>(),
              (std::array{TextAlign::leading, TextAlign::center, TextAlign::trailing}));
    for (auto [align, raw] : {std::pair{TextAlign::leading, "leading"},
                              {TextAlign::center, "center"},
                              {TextAlign::trailing, "trailing"}}) {
        EXPECT_EQ(getRawValue(align), raw);
        EXPECT_EQ(parseRawValue<TextAlign>(raw), align);
    }
    EXPECT_FALSE(parseRawValue<TextAlign>("left"));
    EXPECT_FALSE(parseRawValue<TextAlign>("Leading"));
}

}  // namespace
}  // namespace pelmora
