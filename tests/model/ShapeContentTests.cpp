/*
 * Checks the shape vocabulary and the ShapeContent value from its raw names through to its JSON.
 * The kind table is compared by position, so the order of the enumeration is part of what is
 * tested. Later tests build values in code, send them through text and compare both equality and
 * hash. A recurring point is that a shape made in code starts with a blue fill, while one read
 * from JSON has only the fill the text gives it. The last test feeds damaged JSON to decodes(),
 * which reduces each attempt to accepted or refused.
 */
#include <gtest/gtest.h>

#include "support/JsonRoundTrip.h"

#include "model/ShapeContent.h"

namespace pelmora {
namespace {

using testing::throughText;

// Only JsonDecodeError counts as a refusal. An exception of another type passes through and fails
// the calling test.
bool decodes(const char* text) {
    try {
        json::decode<ShapeContent>(json::parse(text));
        return true;
    } catch (const JsonDecodeError&) {
        return false;
    }
}

TEST(ShapeKindTable, RawValuesTitlesAndGroups) {
    // Rows must follow the declaration order of ShapeKind, because the loop pairs row i with
    // kinds[i]. Raw name and title often differ, as with "rectangle" and "Square".
    const std::pair<const char*, const char*> table[] = {
        {"rectangle", "Square"},
        {"roundedRectangle", "Rounded square"},
        {"ellipse", "Circle"},
        {"triangle", "Triangle"},
        {"diamond", "Diamond"},
        {"pentagon", "Pentagon"},
        {"hexagon", "Hexagon"},
        {"octagon", "Octagon"},
        {"star", "Star"},
        {"star4", "Sparkle"},
        {"heart", "Heart"},
        {"arrowRight", "Arrow"},
        {"arrowLeft", "Left arrow"},
        {"chevron", "Chevron"},
        {"plus", "Plus"},
        {"cross", "Cross"},
        {"speech", "Speech bubble"},
        {"cloud", "Cloud"},
        {"blob", "Blob"},
        {"moon", "Moon"},
        {"bolt", "Lightning"},
        {"ring", "Ring"},
        {"halfCircle", "Half circle"},
        {"parallelogram", "Parallelogram"},
        {"speedLines", "Speed lines"},
        {"burst", "Sunburst"},
        {"explosion", "Explosion"},
        {"halftone", "Halftone"},
        {"sparkles", "Sparkles"},
        {"spotlights", "Spotlights"},
        {"viewfinder", "Viewfinder"},
        {"gridFloor", "Grid floor"},
        {"confetti", "Confetti"},
        {"sparks", "Sparks"},
        {"debris", "Debris"},
        {"embers", "Embers"},
        {"line", "Line"},
        {"dashedLine", "Dotted line"},
        {"arrowLine", "Arrow line"},
        {"doubleArrowLine", "Double arrow"},
    };
    const auto kinds = allCases<ShapeKind>();
    // These are assertions, not expectations, so that a size mismatch stops the test before the
    // loop can index past the end of the table.
    ASSERT_EQ(kinds.size(), 40u);
    ASSERT_EQ(std::size(table), 40u);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const auto [raw, title] = table[i];
        EXPECT_EQ(getRawValue(kinds[i]), raw) << i;
        EXPECT_EQ(getTitle(kinds[i]), title) << i;
        EXPECT_EQ(parseRawValue<ShapeKind>(raw), kinds[i]) << raw;
        EXPECT_EQ(json::encode(kinds[i]), Json(raw));
        // Both groups are identified by position: 32 to 35 runs from confetti to embers, and 36 to
        // 39 from line to doubleArrowLine. Inserting a kind earlier in the enumeration shifts
        // these numbers.
        EXPECT_EQ(isLine(kinds[i]), i >= 36) << raw;
        EXPECT_EQ(isParticle(kinds[i]), i >= 32 && i <= 35) << raw;
    }
    EXPECT_EQ(parseRawValue<ShapeKind>("star4"), ShapeKind::star4);
    // Titles, other letter cases, a trailing space and empty text are all refused, so no trimming
    // or case folding takes place.
    for (const char* text : {"Sparkle", "Star4", "STAR", "rectangle ", "", "square"})
        EXPECT_FALSE(parseRawValue<ShapeKind>(text)) << text;
    // Names that merely resemble a group do not belong to it: speedLines is no line and sparkles
    // is no particle, although sparks is.
    EXPECT_FALSE(isLine(ShapeKind::speedLines));
    EXPECT_FALSE(isParticle(ShapeKind::sparkles));
    EXPECT_TRUE(isParticle(ShapeKind::sparks));
}

TEST(ShapeContentValue, MadeWithOnlyItsKindIsFilledBlue) {
    const ShapeContent s{ShapeKind::star};
    // The hex form links to the decimals below: 3B is 59, and 59 / 255 gives the red value
    // 0.23137254901960785.
    EXPECT_EQ(s.fill, Fill::color(RGBA::accentBlue));
    EXPECT_EQ(s.fill->getSolidColor().makeHexString(), "#3B82F6");
    EXPECT_FALSE(s.strokeColor);
    EXPECT_EQ(s.strokeWidth, 0);
    EXPECT_FALSE(s.dashed);
    EXPECT_EQ(
        json::dump(json::encode(s)),
        R"({"dashed":false,"fill":{"color":{"_0":{"a":1,"b":0.9647058823529412,)"
        R"("g":0.5098039215686274,"r":0.23137254901960785}}},"kind":"star","strokeWidth":0})");
}

TEST(ShapeContentJson, ReadWithoutFillHasNoFill) {
    const char* text = R"({"dashed":false,"kind":"heart","strokeWidth":0})";
    const auto s = json::decode<ShapeContent>(json::parse(text));
    EXPECT_EQ(s.kind, ShapeKind::heart);
    EXPECT_FALSE(s.fill);
    EXPECT_FALSE(s.strokeColor);
    EXPECT_EQ(json::dump(json::encode(s)), text);
    // The missing fill stays missing and is not replaced by the blue default, so this value
    // differs from one constructed with the same kind.
    EXPECT_NE(s, ShapeContent{ShapeKind::heart});

    // Explicit nulls read like absent keys, and the unknown key "x" is ignored.
    const auto nulls = json::decode<ShapeContent>(json::parse(
        R"({"kind":"heart","strokeWidth":0,"dashed":false,"fill":null,"strokeColor":null,"x":1})"));
    EXPECT_EQ(nulls, s);
}

TEST(ShapeContentJson, RoundTripsAndEquality) {
    // Members are given in the order kind, fill, stroke colour, stroke width, dashed. The rows mix
    // absent and present colours, and the last has a gradient without stops.
    const ShapeContent cases[] = {
        ShapeContent{ShapeKind::rectangle},
        ShapeContent{ShapeKind::dashedLine, std::nullopt, RGBA{1, 1, 1, 1}, 4, true},
        ShapeContent{ShapeKind::blob,
                     Fill::radial({{RGBA{1, 0, 0, 1}, 0}, {RGBA{0, 1, 0, 0.2}, 1}}),
                     RGBA{0, 0, 0, 0.5}, 2.25, false},
        ShapeContent{ShapeKind::doubleArrowLine, Fill::linear({}, -45), std::nullopt, 0, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(throughText(cases[i]), cases[i]) << i;
        EXPECT_EQ(hashValue(throughText(cases[i])), hashValue(cases[i])) << i;
        // Comparing with the earlier rows covers each pair once and guards against an equality
        // that is too lenient.
        for (std::size_t k = 0; k < i; ++k) EXPECT_NE(cases[i], cases[k]) << i << " " << k;
    }
    ShapeContent a{ShapeKind::ring}, b = a;
    // Widths are compared exactly: even a difference of 1e-12 makes two shapes unequal.
    b.strokeWidth = 1e-12;
    EXPECT_NE(a, b);
    b = a;
    b.dashed = true;
    EXPECT_NE(a, b);
    EXPECT_NE(hashValue(a), hashValue(b));
}

TEST(ShapeContentJson, RequiredKeysAndBadValuesFail) {
    // Kind, stroke width and dashed are required, and types are not converted: "0" is no number
    // and 0 is no boolean. Optional members may be absent, but once present they must be well
    // formed, so an empty fill or a colour without alpha fails.
    const std::pair<const char*, bool> cases[] = {
        {R"({"kind":"heart","strokeWidth":0,"dashed":false})", true},
        {R"({"strokeWidth":0,"dashed":false})", false},
        {R"({"kind":"heart","dashed":false})", false},
        {R"({"kind":"heart","strokeWidth":0})", false},
        {R"({"kind":"Heart","strokeWidth":0,"dashed":false})", false},
        {R"({"kind":"hearts","strokeWidth":0,"dashed":false})", false},
        {R"({"kind":10,"strokeWidth":0,"dashed":false})", false},
        {R"({"kind":"heart","strokeWidth":"0","dashed":false})", false},
        {R"({"kind":"heart","strokeWidth":0,"dashed":0})", false},
        {R"({"kind":"heart","strokeWidth":null,"dashed":false})", false},
        {R"({"kind":"heart","strokeWidth":0,"dashed":false,"fill":{}})", false},
        {R"({"kind":"heart","strokeWidth":0,"dashed":false,"fill":{"color":{"_0":{"r":1,"g":0,"b":0}}}})",
         false},
        {R"({"kind":"heart","strokeWidth":0,"dashed":false,"strokeColor":"#FFFFFF"})", false},
        {R"(["heart",0,false])", false},
    };
    for (const auto& [text, ok] : cases) EXPECT_EQ(decodes(text), ok) << text;
}

}  // namespace
}  // namespace pelmora
