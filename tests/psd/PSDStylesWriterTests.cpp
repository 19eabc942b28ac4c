// Layer styles written as "lfx2" and read back by the reading side.

#include <gtest/gtest.h>

#include <random>

#include "psd/PSDStyles.h"
#include "psd/PSDWriter.h"

namespace pelmora {
namespace {

// Encodes layer effects to the bytes of an "lfx2" block and checks them from two sides. One side
// parses the raw descriptor and compares single keys with exact numbers; the other sends the bytes
// through the decoder and compares the effects that come out with those put in. The helpers record
// a failure and hand back an empty result rather than stop, so callers assert on what they need
// before using it. The four zero bytes at the front are checked here and then skipped, since the
// descriptor starts at offset 4.
PSDObject descriptorOf(const Effects& effects, double scale = 1) {
    const std::optional<PSDBytes> body = PSDStyles::encodeEffects(effects, scale);
    EXPECT_TRUE(body);
    if (!body) return {};
    EXPECT_EQ(PSDBytes(body->begin(), body->begin() + 4), (PSDBytes{0, 0, 0, 0}));
    return PSDObject::readDescriptor(*body, 4);
}

// The encoded body is dereferenced at once, so at least one of the effects passed in must encode;
// duotone and chroma key alone give no body.
Effects readBack(const Effects& effects) {
    const auto decoded = PSDStyles::decodeEffects({{"lfx2", *PSDStyles::encodeEffects(effects, 1)}}, 120);
    EXPECT_TRUE(decoded);
    EXPECT_TRUE(decoded && decoded->second.empty());
    return decoded ? decoded->first : Effects{};
}

TEST(PSDStylesWriter, EdgeValues) {
    struct Case {
        const char* name;
        Effects effects;
        double scale;
        const char* effect;
        const char* key;
        double value;
    };
    Effects offset, still, thin, flat, glow, oneStop, none, turned, wide, notFinite;
    // An offset is stored as angle and distance, with x = -distance × cos and y = distance × sin.
    // For (-10, 0) that is angle 0 and distance 10, doubled to 20 at scale 2; the angle does not
    // scale.
    offset.shadow = ShadowEffect{RGBA{0, 0, 0, 1}, 4, -10, 0};
    // A zero offset has no direction, so a fixed angle of 90 is expected with distance 0.
    still.shadow = ShadowEffect{RGBA{0, 0, 0, 1}, 4, 0, 0};
    // Stroke width 0 and, in the next case, bevel depth 0 are both written as 1, so a zero does
    // not survive the trip.
    thin.outline = OutlineEffect{RGBA{1, 0, 0, 1}, 0, std::nullopt};
    flat.bevel = BevelEffect{5, 0, 120, RGBA{1, 1, 1, 1}, RGBA{0, 0, 0, 1}, false};
    // The file has one opacity for a glow, so alpha and intensity are multiplied: 0.5 × 0.5 =
    // 0.25, written as 25 percent.
    glow.glow = GlowEffect{RGBA{1, 1, 0, 0.5}, 10, 0.5};
    turned.gradientOverlay = GradientOverlayEffect::makeDefault();
    // The angle changes sign in the file: 30 becomes -30, and 200 becomes -200, which a full turn
    // brings to 160.
    turned.gradientOverlay->angle = 30;
    wide.gradientOverlay = GradientOverlayEffect::makeDefault();
    wide.gradientOverlay->angle = 200;
    // NaN and infinity must come out as a plain 0. A NaN let through would fail the comparison
    // below, as NaN equals nothing.
    notFinite.shadow = ShadowEffect{RGBA{0, 0, 0, std::nan("")}, HUGE_VAL, std::nan(""), 0};
    const Case cases[] = {
        {"offset at scale 2", offset, 2, "DrSh", "lagl", 0},
        {"offset at scale 2", offset, 2, "DrSh", "Dstn", 20},
        {"no offset", still, 1, "DrSh", "lagl", 90},
        {"no offset", still, 1, "DrSh", "Dstn", 0},
        {"stroke width 0", thin, 1, "FrFX", "Sz  ", 1},
        {"bevel depth 0", flat, 1, "ebbl", "srgR", 1},
        {"glow 0.5 × 0.5", glow, 1, "OrGl", "Opct", 25},
        {"gradient 30", turned, 1, "GrFl", "Angl", -30},
        {"gradient 200", wide, 1, "GrFl", "Angl", 160},
        {"non-finite opacity", notFinite, 1, "DrSh", "Opct", 0},
        {"non-finite blur", notFinite, 1, "DrSh", "blur", 0},
        {"non-finite offset", notFinite, 1, "DrSh", "Dstn", 0},
    };
    for (const Case& c : cases) {
        const PSDObject d = descriptorOf(c.effects, c.scale);
        const PSDObject* effect = d.readObject(c.effect);
        ASSERT_TRUE(effect) << c.name;
        // readDouble gives an optional, so a missing key fails here instead of passing as 0.
        EXPECT_EQ(effect->readDouble(c.key), c.value) << c.name;
    }

    Effects colourOnly;
    colourOnly.duotone = DuotoneEffect{RGBA{0, 0, 0, 1}, RGBA{1, 1, 1, 1}};
    colourOnly.chromaKey = ChromaKeyEffect{RGBA{0, 1, 0, 1}, 0.5, 0.1, 0.1};
    // With nothing else set, the result is no body at all, not an empty one.
    EXPECT_FALSE(PSDStyles::encodeEffects(colourOnly, 1));

    // Gradient stops: one stop twice, none as black to white.
    const auto locations = [](const PSDObject& gradient) {
        std::vector<double> out;
        for (const PSDValue& v : *gradient.readList("Clrs"))
            out.push_back(*v.asObject()->readDouble("Lctn"));
        return out;
    };
    // The stop's own position 0.3 is dropped: the single colour goes to both ends, 0 and 4096.
    const PSDObject one = PSDStyles::encodeGradient({{RGBA{1, 0, 0, 1}, 0.3}});
    EXPECT_EQ(locations(one), (std::vector<double>{0, 4096}));
    const PSDObject empty = PSDStyles::encodeGradient({});
    EXPECT_EQ(locations(empty), (std::vector<double>{0, 4096}));
    EXPECT_EQ((*empty.readList("Clrs"))[1].asObject()->readColor("Clr "),
              (RGBA{1, 1, 1, 1}));

    // Read back: a glow keeps intensity × alpha with alpha 1; an outside stroke comes back unset.
    Effects stroke;
    stroke.outline = OutlineEffect{RGBA{0, 0, 1, 1}, 3, StrokePosition::outside};
    stroke.glow = glow.glow;
    const Effects back = readBack(stroke);
    ASSERT_TRUE(back.glow && back.outline);
    EXPECT_NEAR(back.glow->intensity, 0.25, 1e-9);
    EXPECT_EQ(back.glow->color.a, 1);
    // For this reason the random test below draws only inside and center strokes.
    EXPECT_EQ(back.outline->position, std::nullopt);
    EXPECT_EQ(back.outline->width, 3);
}

TEST(PSDStylesWriter, RandomEffectsReadBackAsWritten) {
    // A fixed seed lets a failing round be repeated.
    std::mt19937 random(203);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto colour = [&] {
        // Components written as doubles of c × 255 read back exactly.
        return RGBA{unit(random), unit(random), unit(random), std::round(unit(random) * 100) / 100};
    };
    const auto length = [&] { return std::round(unit(random) * 400) / 4; };  // 0...100 by 0.25
    const BlendMode modes[] = {BlendMode::normal, BlendMode::multiply, BlendMode::screen,
                               BlendMode::overlay, BlendMode::colorDodge, BlendMode::luminosity};
    for (int i = 0; i < 40; ++i) {
        Effects e;
        const double angle = unit(random) * 720 - 360;
        // At least 1, so the offset has a direction to turn into an angle.
        const double distance = 1 + length();
        const double radians = angle * M_PI / 180;
        e.shadow = ShadowEffect{colour(), length(), -distance * std::cos(radians), distance * std::sin(radians)};
        e.innerShadow = InnerShadowEffect{colour(), length(), 0, -distance};
        e.glow = GlowEffect{colour(), length(), std::round(unit(random) * 100) / 100};
        e.innerGlow = InnerGlowEffect{colour(), length(), std::round(unit(random) * 100) / 100};
        e.bevel = BevelEffect{length(), 0.01 + unit(random) * 5, unit(random) * 360, colour(), colour(),
                              unit(random) < 0.5};
        // The two overlays step through the modes one apart, so a mode read from the wrong effect
        // cannot match.
        e.colorOverlay = ColorOverlayEffect{colour(), modes[i % 6], std::round(unit(random) * 100) / 100};
        e.outline = OutlineEffect{colour(), 1 + length(),
                                  i % 2 ? std::optional(StrokePosition::inside) : std::optional(StrokePosition::center)};
        GradientOverlayEffect gradient = GradientOverlayEffect::makeDefault();
        gradient.angle = unit(random) * 360;
        gradient.opacity = std::round(unit(random) * 100) / 100;
        gradient.blend = modes[(i + 1) % 6];
        e.gradientOverlay = gradient;

        const Effects b = readBack(e);
        ASSERT_TRUE(b.shadow && b.innerShadow && b.glow && b.innerGlow && b.bevel && b.colorOverlay &&
                    b.outline && b.gradientOverlay);
        // Offsets go from cosine and sine to angle and distance and back, hence a looser tolerance
        // than for values stored directly.
        EXPECT_NEAR(b.shadow->offsetX, e.shadow->offsetX, 1e-6);
        EXPECT_NEAR(b.shadow->offsetY, e.shadow->offsetY, 1e-6);
        EXPECT_NEAR(b.shadow->blur, e.shadow->blur, 1e-9);
        EXPECT_NEAR(b.shadow->color.a, e.shadow->color.a, 1e-9);
        EXPECT_NEAR(b.shadow->color.r, e.shadow->color.r, 1e-9);
        EXPECT_NEAR(b.innerShadow->offsetY, e.innerShadow->offsetY, 1e-6);
        // Both factors are hundredths, so the product can need four decimals: 0.37 × 0.53 =
        // 0.1961. The file must keep 19.61 percent unrounded to stay within the tolerance.
        EXPECT_NEAR(b.glow->intensity, e.glow->intensity * e.glow->color.a, 1e-9);
        EXPECT_NEAR(b.glow->radius, e.glow->radius, 1e-9);
        EXPECT_NEAR(b.innerGlow->size, e.innerGlow->size, 1e-9);
        // Angles are drawn up to 360 but come back normalized, so the expected value is normalized
        // first.
        EXPECT_NEAR(b.bevel->angle, PSDStyles::normalizeAngle(e.bevel->angle), 1e-9);
        EXPECT_EQ(b.bevel->emboss, e.bevel->emboss);
        EXPECT_NEAR(b.bevel->size, e.bevel->size, 1e-9);
        EXPECT_EQ(b.colorOverlay->blend, e.colorOverlay->blend);
        // Only the product is compared; how it is split between opacity and alpha may change on
        // the way.
        EXPECT_NEAR(b.colorOverlay->opacity * b.colorOverlay->color.a,
                    e.colorOverlay->opacity * e.colorOverlay->color.a, 1e-9);
        EXPECT_EQ(b.outline->position, e.outline->position);
        EXPECT_NEAR(b.outline->width, e.outline->width, 1e-9);
        EXPECT_NEAR(b.gradientOverlay->angle, PSDStyles::normalizeAngle(e.gradientOverlay->angle), 1e-9);
        EXPECT_EQ(b.gradientOverlay->blend, e.gradientOverlay->blend);
        EXPECT_NEAR(b.gradientOverlay->opacity, e.gradientOverlay->opacity, 1e-9);
        EXPECT_EQ(b.gradientOverlay->stops.size(), e.gradientOverlay->stops.size());
    }
}

}  // namespace
}  // namespace pelmora
