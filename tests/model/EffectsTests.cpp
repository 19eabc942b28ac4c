/*
 * Pins down how the optional layer effects behave as values and as JSON: which of them count as a
 * layer style, the order and text of the effect kinds, what is written and read back, and which
 * inputs fail to decode. One fully populated value feeds several of the tests, which copy single
 * members out of it, encode it whole or alter a copy. decodeError returns the failure message as a
 * string, or "no error" when decoding succeeds, so failures can be compared as plain text.
 */
#include <gtest/gtest.h>

#include "support/JsonRoundTrip.h"

#include "model/Effects.h"

namespace pelmora {
namespace {

using testing::decodeError;

using testing::throughText;

const RGBA effectRed{1, 0, 0, 1};
const RGBA half{0.25, 0.5, 0.75, 0.5};

// Every effect present, each with distinct numbers.
Effects allEffects() {
    Effects e;
    // The members are colour, blur, offsetX and offsetY, so offsets swapped in the JSON would show
    // up as -3.5 against 8.
    e.shadow = ShadowEffect{half, 12, -3.5, 8};
    e.outline = OutlineEffect{effectRed, 4, StrokePosition::center};
    e.glow = GlowEffect{half, 30, 0.6};
    e.duotone = DuotoneEffect{RGBA{0, 0, 0.2, 1}, RGBA{1, 0.9, 0.8, 1}};
    e.chromaKey = ChromaKeyEffect{RGBA{0, 1, 0, 1}, 0.4, 0.1, 0.5};
    e.innerShadow = InnerShadowEffect{effectRed, 10, 60, -60};
    e.innerGlow = InnerGlowEffect{half, 120, 1};
    e.colorOverlay = ColorOverlayEffect{effectRed, BlendMode::multiply, 0.75};
    // The stops run from location 0.2 down to 0.1, so a round trip that sorted them would compare
    // unequal. The opacity of 0 shows that an effect counts by being present, not by being
    // visible.
    e.gradientOverlay =
        GradientOverlayEffect{{{effectRed, 0.2}, {half, 0.1}}, 359.5, BlendMode::screen, 0};
    e.bevel = BevelEffect{5, 0.1, 135, RGBA{1, 1, 1, 0.8}, RGBA{0, 0, 0, 0.6}, true};
    return e;
}

TEST(EffectsValue, HasAnyEffectCountsOnlyTheLayerStyles) {
    const Effects none;
    EXPECT_FALSE(none.hasAnyEffect());
    EXPECT_TRUE(none.isEmpty());

    // Duotone and chroma key make the value non-empty while hasAnyEffect stays false, so isEmpty
    // is not simply the opposite of hasAnyEffect.
    Effects colourOnly;
    colourOnly.duotone = DuotoneEffect{};
    EXPECT_FALSE(colourOnly.hasAnyEffect());
    EXPECT_FALSE(colourOnly.isEmpty());
    // Starting again from an empty value leaves chroma key on its own, so the duotone set above
    // cannot influence the result.
    colourOnly = Effects{};
    colourOnly.chromaKey = ChromaKeyEffect{};
    EXPECT_FALSE(colourOnly.hasAnyEffect());
    EXPECT_FALSE(colourOnly.isEmpty());

    // Each setter below copies one member from this value into an empty one, so a style is tested
    // with real numbers and without neighbours.
    const Effects full = allEffects();
    // Each layer style alone.
    const std::pair<const char*, void (*)(Effects&, const Effects&)> styles[] = {
        {"shadow", [](Effects& e, const Effects& f) { e.shadow = f.shadow; }},
        {"outline", [](Effects& e, const Effects& f) { e.outline = f.outline; }},
        {"glow", [](Effects& e, const Effects& f) { e.glow = f.glow; }},
        {"innerShadow", [](Effects& e, const Effects& f) { e.innerShadow = f.innerShadow; }},
        {"innerGlow", [](Effects& e, const Effects& f) { e.innerGlow = f.innerGlow; }},
        {"colorOverlay", [](Effects& e, const Effects& f) { e.colorOverlay = f.colorOverlay; }},
        {"gradientOverlay",
         [](Effects& e, const Effects& f) { e.gradientOverlay = f.gradientOverlay; }},
        {"bevel", [](Effects& e, const Effects& f) { e.bevel = f.bevel; }},
    };
    for (auto [name, set] : styles) {
        Effects e;
        set(e, full);
        EXPECT_TRUE(e.hasAnyEffect()) << name;
        EXPECT_FALSE(e.isEmpty()) << name;
        // The table name doubles as the expected JSON key: one member set must give an object with
        // exactly that one key.
        const Json j = json::encode(e);
        EXPECT_EQ(j.size(), 1u) << name;
        EXPECT_TRUE(j.contains(name)) << name;
        EXPECT_EQ(throughText(e), e) << name;
    }
}

TEST(EffectsValue, TitlesAndPositions) {
    const std::pair<const char*, const char*> titles[] = {
        {"shadow", "Drop shadow"},
        {"outline", "Outline"},
        {"glow", "Glow"},
        {"duotone", "Duotone"},
        {"chromaKey", "Chroma key (green screen)"},
        {"innerShadow", "Inner shadow"},
        {"innerGlow", "Inner glow"},
        {"colorOverlay", "Color overlay"},
        {"gradientOverlay", "Gradient overlay"},
        {"bevel", "Bevel & emboss"},
    };
    const auto kinds = allCases<EffectKind>();
    // Stops the test before titles is indexed with a count that doesn't fit. A new effect kind
    // fails here until it gets a row, and the row has to sit at the position the kind has in
    // allCases.
    ASSERT_EQ(kinds.size(), std::size(titles));
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(getRawValue(kinds[i]), titles[i].first);
        EXPECT_EQ(getTitle(kinds[i]), titles[i].second);
    }
    // The kinds name exactly the keys a fully set value writes.
    const Json full = json::encode(allEffects());
    EXPECT_EQ(full.size(), kinds.size());
    for (auto k : kinds) EXPECT_TRUE(full.contains(getRawValue(k)));

    const auto positions = allCases<StrokePosition>();
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_EQ(getRawValue(positions[0]), "outside");
    EXPECT_EQ(getRawValue(positions[1]), "center");
    EXPECT_EQ(getRawValue(positions[2]), "inside");
    EXPECT_EQ(parseRawValue<StrokePosition>("inside"), StrokePosition::inside);
    // Raw values are matched exactly: other capitals, another spelling or an empty string give no
    // position rather than a nearest match.
    for (const char* text : {"Outside", "centre", "INSIDE", ""})
        EXPECT_FALSE(parseRawValue<StrokePosition>(text)) << text;
}

TEST(EffectsValue, DefaultGradientOverlay) {
    const auto g = GradientOverlayEffect::makeDefault();
    // Colours are stored as fractions of 255, and the hex checks below undo the division: 124, 58
    // and 237 are 7C, 3A and ED.
    const std::vector<GradientStop> stops{{RGBA{124 / 255.0, 58 / 255.0, 237 / 255.0, 1}, 0},
                                          {RGBA{34 / 255.0, 211 / 255.0, 238 / 255.0, 1}, 1}};
    EXPECT_EQ(g.stops, stops);
    EXPECT_EQ(g.stops[0].color.makeHexString(), "#7C3AED");
    EXPECT_EQ(g.stops[1].color.makeHexString(), "#22D3EE");
    EXPECT_EQ(g.angle, 90);
    EXPECT_EQ(g.blend, BlendMode::normal);
    EXPECT_EQ(g.opacity, 1);
    EXPECT_EQ(GradientOverlayEffect{}.stops, stops);  // made without stops

    const Json j = json::encode(g);
    EXPECT_EQ(j["stops"].size(), 2u);
    EXPECT_EQ(j["angle"], 90);
    EXPECT_EQ(j["blend"], "normal");
    EXPECT_EQ(j["opacity"], 1);
    EXPECT_EQ(throughText(g), g);
}

TEST(EffectsJson, WritesOnlyPresentEffectsAndRoundTrips) {
    EXPECT_EQ(json::dump(json::encode(Effects{})), "{}");
    EXPECT_EQ(json::decode<Effects>(json::parse("{}")), Effects{});
    // A null effect reads as an absent one, and the unknown key x is ignored instead of failing
    // the decode.
    EXPECT_EQ(json::decode<Effects>(json::parse(R"({"shadow":null,"bevel":null,"x":1})")),
              Effects{});

    const Effects full = allEffects();
    EXPECT_EQ(throughText(full), full);

    Effects shadow;
    shadow.shadow = ShadowEffect{RGBA{0, 0, 0, 0.5}, 12, 0, 6};
    // Keys come out in alphabetical order and whole numbers without a fraction, which is what
    // makes comparing the exact text possible.
    EXPECT_EQ(
        json::dump(json::encode(shadow)),
        R"({"shadow":{"blur":12,"color":{"a":0.5,"b":0,"g":0,"r":0},"offsetX":0,"offsetY":6}})");

    Effects bevel;
    bevel.bevel = BevelEffect{3, 1, 120, effectRed, effectRed, false};
    // A flag that is false is still written; it is not treated like an absent effect.
    EXPECT_EQ(json::encode(bevel)["bevel"]["emboss"], false);
    auto read = json::decode<Effects>(json::parse(
        R"({"bevel":{"size":3,"depth":1,"angle":120,"emboss":false,)"
        R"("highlight":{"r":1,"g":1,"b":1,"a":1},"shadow":{"r":0,"g":0,"b":0,"a":1}}})"));
    ASSERT_TRUE(read.bevel);
    EXPECT_FALSE(read.bevel->emboss);  // an inner bevel
}

TEST(EffectsJson, OutlinePositionIsOptional) {
    const char* withoutPosition = R"({"outline":{"color":{"r":1,"g":0,"b":0,"a":1},"width":4}})";
    // The missing position stays missing. It resolves to outside when asked for, but encoding
    // leaves the key out again, so reading and writing a document does not add the default to it.
    auto e = json::decode<Effects>(json::parse(withoutPosition));
    ASSERT_TRUE(e.outline);
    EXPECT_FALSE(e.outline->position);
    EXPECT_EQ(e.outline->getResolvedPosition(), StrokePosition::outside);
    EXPECT_FALSE(json::encode(e)["outline"].contains("position"));

    for (auto p : allCases<StrokePosition>()) {
        // The loop includes outside: set explicitly, it is written, unlike the absent position
        // that merely resolves to it.
        OutlineEffect o{effectRed, 2, p};
        EXPECT_EQ(json::encode(o)["position"], getRawValue(p));
        EXPECT_EQ(o.getResolvedPosition(), p);
        EXPECT_EQ(throughText(o), o);
    }
    // An unknown position fails the decode; the fallback to outside covers only a position that
    // isn't there.
    EXPECT_EQ(decodeError<OutlineEffect>(
                  R"({"color":{"r":1,"g":0,"b":0,"a":1},"width":4,"position":"Inside"})"),
              "Cannot initialize StrokePosition from invalid String value Inside");
}

TEST(EffectsJson, RequiredKeysAndBadValuesFail) {
    // A null message marks a case where the decode has to fail but the wording isn't pinned. Those
    // cases mostly hold a value of the wrong type, such as the number 0 for the flag emboss or the
    // string "2" for a radius.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"gradientOverlay":{"angle":90,"blend":"normal","opacity":1}})",
         "No value associated with key \"stops\"."},
        {R"({"shadow":{"color":{"r":0,"g":0,"b":0,"a":1},"blur":1,"offsetX":0}})",
         "No value associated with key \"offsetY\"."},
        {R"({"colorOverlay":{"color":{"r":0,"g":0,"b":0,"a":1},"blend":"Multiply","opacity":1}})",
         "Cannot initialize BlendMode from invalid String value Multiply"},
        {R"({"chromaKey":{"color":{"r":0,"g":1,"b":0,"a":1},"strength":1,"softness":0}})",
         "No value associated with key \"spill\"."},
        {R"({"duotone":{"dark":{"r":0,"g":0,"b":0,"a":1}}})",
         "No value associated with key \"light\"."},
        {R"({"bevel":{"size":3,"depth":1,"angle":120,"emboss":0,)"
         R"("highlight":{"r":1,"g":1,"b":1,"a":1},"shadow":{"r":0,"g":0,"b":0,"a":1}}})",
         nullptr},
        {R"({"glow":{"color":{"r":0,"g":0,"b":0,"a":1},"radius":"2","intensity":1}})", nullptr},
        {R"({"innerGlow":{"color":{"r":0,"g":0,"b":0},"size":2,"intensity":1}})", nullptr},
        {R"({"innerShadow":[]})", nullptr},
        {R"({"outline":{"color":{"r":0,"g":0,"b":0,"a":1},"width":1,"position":1}})", nullptr},
        {R"([])", nullptr},
    };
    for (auto [text, message] : cases) {
        std::string error = decodeError<Effects>(text);
        if (message)
            EXPECT_EQ(error, message) << text;
        else
            EXPECT_NE(error, "no error") << text;
    }
}

TEST(EffectsValue, EqualityAndHashFollowMembers) {
    const Effects a = allEffects();
    Effects b = a;
    EXPECT_EQ(hashValue(a), hashValue(b));

    b.gradientOverlay->stops = {a.gradientOverlay->stops[1], a.gradientOverlay->stops[0]};
    EXPECT_NE(a, b);  // stops compare in order
    EXPECT_NE(hashValue(a), hashValue(b));

    // Copying again undoes the swapped stops, so the missing outline position is the one
    // difference left.
    b = a;
    b.outline->position.reset();
    EXPECT_NE(a, b);
    EXPECT_NE(hashValue(a), hashValue(b));

    // The same record under another member is another value.
    Effects s1, s2;
    s1.shadow = ShadowEffect{effectRed, 1, 2, 3};
    s2.innerShadow = InnerShadowEffect{effectRed, 1, 2, 3};
    EXPECT_NE(s1, s2);
    // Both values hold the same colour and the numbers 1, 2, 3. A hash that merely chained the
    // contents of the present members would collide here, so which member is set has to take part.
    EXPECT_NE(hashValue(s1), hashValue(s2));
}

}  // namespace
}  // namespace pelmora
