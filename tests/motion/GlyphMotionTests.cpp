/*
 * Checks the pose a text preset gives a glyph, the looped glyph poses, and the samplers that join
 * them for a frame. A unit with start s and window w has local progress q = (p − s · (1 − w)) / w,
 * held to 0...1, and a curve turns q into R, which drives the pose. The stagger tests read q back
 * through the typewriter preset; the pose tests then pick slots or options for which q is easy to
 * know. The last tests go through whole clips, from makeBlurSamples to combined poses and counted
 * characters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "motion/MotionState.h"
#include "motion/Noise.h"

namespace pelmora {
namespace {

using P = MotionPreset;
using Phase = MotionState::Phase;
constexpr double kPi = std::numbers::pi;

// A glyph in a text of one word on one line. count may be 1 with an index above 0, which some
// tests use to get window 1 while still choosing the index.
GlyphSlot letter(int index, int count) {
    GlyphSlot s;
    s.index = index;
    s.count = count;
    s.wordCount = 1;
    s.lineCount = 1;
    return s;
}

// Parts not passed stay unset, so the preset's own defaults apply to them.
MotionOptions options(std::optional<Curve> curve, std::optional<TextOrder> order = {},
                      std::optional<TextUnit> unit = {}, std::optional<double> overlap = {}) {
    MotionOptions o;
    o.curve = std::move(curve);
    o.order = order;
    o.unit = unit;
    o.overlap = overlap;
    return o;
}

// With a linear curve the typewriter's alpha is the glyph's local progress q.
double localProgress(const GlyphSlot& slot, double p, const MotionOptions& o, bool isIn = true) {
    const Phase phase = Phase::make(isIn, p, o);
    const double r = MotionState::glyphPresetPose(P::typewriter, phase, o, slot, 0).alpha;
    // On the way out alpha is 1 − R, so turning it round gives q for both directions.
    return isIn ? r : 1 - r;
}

TEST(TextDefaults, EveryTextPresetAndTheRest) {
    using U = TextUnit;
    using O = TextOrder;
    struct Case {
        P preset;
        int count;
        TextDefaults want;
    };
    // Typewriter's window follows the glyph count. Its rows fit 1.2 / count, capped at 0.25: 10
    // glyphs give 0.12, while 2 would give 0.6 and get 0.25. Count 0 must give the cap as well
    // instead of dividing by zero.
    const Case cases[] = {
        {P::typewriter, 10, {U::letter, O::forward, false, 0.12}},
        {P::typewriter, 2, {U::letter, O::forward, false, 0.25}},
        {P::typewriter, 0, {U::letter, O::forward, false, 0.25}},
        {P::letters, 5, {U::letter, O::forward, false, 0.35}},
        {P::rise, 5, {U::letter, O::forward, false, 0.42}},
        {P::words, 5, {U::word, O::forward, false, 0.45}},
        {P::wave, 5, {U::letter, O::forward, false, 0.5}},
        {P::cascade, 5, {U::letter, O::forward, false, 0.45}},
        {P::converge, 5, {U::letter, O::forward, false, 1.0}},
        {P::decode, 5, {U::letter, O::forward, false, 0.35}},
        {P::neon, 5, {U::letter, O::random, false, 0.45}},
        {P::lineReveal, 5, {U::word, O::forward, true, 0.55}},
        {P::blurIn, 5, {U::word, O::forward, false, 0.6}},
        {P::tracking, 5, {U::letter, O::forward, false, 1.0}},
        {P::flipUp, 5, {U::letter, O::forward, false, 0.42}},
        {P::springy, 5, {U::letter, O::center, false, 0.55}},
        {P::kinetic, 5, {U::word, O::forward, false, 0.5}},
        {P::shimmer, 5, {U::letter, O::random, false, 0.45}},
        {P::slideWords, 5, {U::word, O::forward, false, 0.5}},
        {P::count, 5, {U::letter, O::forward, false, 1.0}},
        {P::pop, 5, {U::letter, O::forward, false, 0.5}},
        {P::none, 5, {U::letter, O::forward, false, 0.5}},
    };
    for (const auto& c : cases) {
        const TextDefaults got = MotionState::textDefaults(c.preset, c.count);
        EXPECT_EQ(got.unit, c.want.unit) << getRawValue(c.preset);
        EXPECT_EQ(got.order, c.want.order) << getRawValue(c.preset);
        EXPECT_EQ(got.lineMask, c.want.lineMask) << getRawValue(c.preset);
        EXPECT_NEAR(got.window, c.want.window, 1e-15) << getRawValue(c.preset);
        EXPECT_EQ(MotionState::getTextDefaults(c.preset, c.count), got);
    }
}

TEST(GlyphStagger, StartOfEachOrder) {
    // Five letters, typewriter window 0.24, at p = 0.5: q = (0.5 - s · 0.76) / 0.24.
    auto q = [](double s) { return std::clamp((0.5 - s * 0.76) / 0.24, 0.0, 1.0); };
    struct Case {
        TextOrder order;
        double starts[5];
    };
    // A start of 0 moves first and 1 moves last. Forward at p = 0.5: glyph 1 gives (0.5 − 0.19) /
    // 0.24, held to 1; glyph 2 gives (0.5 − 0.38) / 0.24 = 0.5; glyph 3 comes out negative and is
    // held to 0.
    const Case cases[] = {
        {TextOrder::forward, {0, 0.25, 0.5, 0.75, 1}},
        {TextOrder::backward, {1, 0.75, 0.5, 0.25, 0}},
        {TextOrder::center, {1, 0.5, 0, 0.5, 1}},
        {TextOrder::edges, {0, 0.5, 1, 0.5, 0}},
    };
    for (const auto& c : cases)
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(localProgress(letter(i, 5), 0.5, options(Curve::linear(), c.order)),
                        q(c.starts[i]), 1e-12)
                << getRawValue(c.order) << " glyph " << i;
}

TEST(GlyphStagger, RandomOrderHashesTheUnitIndexAndStaysPut) {
    struct Case {
        TextUnit unit;
        // Second argument to hashNoise, one per kind of unit, so letters, words and lines do not
        // share an order.
        std::int64_t stream;
    };
    for (const auto& c :
         {Case{TextUnit::letter, 17}, Case{TextUnit::word, 19}, Case{TextUnit::line, 23}}) {
        for (int u = 0; u < 6; ++u) {
            // Index, word and line all get u and all counts get 6, so the three cases differ in
            // nothing but the unit and its stream.
            GlyphSlot slot = letter(u, 6);
            slot.word = slot.line = u;
            slot.wordCount = slot.lineCount = 6;
            // Typewriter's window for 6 glyphs is 0.2; the option sets the unit.
            const MotionOptions o = options(Curve::linear(), TextOrder::random, c.unit);
            // The start depends on the unit index and not on p, so a glyph keeps its turn from
            // frame to frame; the four values of p are checked against the same s.
            const double s = hashNoise(u, c.stream);
            for (double p : {0.1, 0.35, 0.6, 0.85})
                EXPECT_NEAR(localProgress(slot, p, o), std::clamp((p - s * 0.8) / 0.2, 0.0, 1.0),
                            1e-12)
                    << getRawValue(c.unit) << " unit " << u << " at " << p;
        }
    }
}

TEST(GlyphStagger, WindowFromOverlapAndSingleUnits) {
    // Four letters with overlap 0.5: l0 = 0.3, w = 0.65; the second letter starts at 1/3.
    const MotionOptions half = options(Curve::linear(), {}, {}, 0.5);
    // The window is 0.3 + 0.7 · 0.5 = 0.65. Half of it, 0.325, takes the first letter to q = 0.5;
    // the second starts (1/3) · 0.35 later.
    EXPECT_NEAR(localProgress(letter(0, 4), 0.325, half), 0.5, 1e-12);
    EXPECT_NEAR(localProgress(letter(1, 4), (1.0 / 3) * 0.35 + 0.325, half), 0.5, 1e-12);
    // Overlap is clamped to 0...1: 1 moves every letter together.
    for (double overlap : {1.0, 7.0})
        EXPECT_NEAR(localProgress(letter(3, 4), 0.4, options(Curve::linear(), {}, {}, overlap)),
                    0.4, 1e-12);
    // Overlap −2 counts as 0, which leaves the window at 0.3, and 0.15 is half of that.
    EXPECT_NEAR(localProgress(letter(0, 4), 0.15, options(Curve::linear(), {}, {}, -2.0)), 0.5,
                1e-12);

    // A one-word caption with the words preset moves as one unit with window 1.
    const MotionOptions linear = options(Curve::linear());
    for (int i = 0; i < 5; ++i) {
        GlyphSlot slot = letter(i, 5);
        // The glyph's place relative to the word's centre. At q = 0.5 the scale is 0.725, so glyph
        // 0, at −2, moves by (−2) · (−0.275) = 0.55 toward the centre. Without this offset each
        // glyph would shrink in place and leave gaps in the word.
        slot.fromWord = {i - 2.0, 0.1};
        const GlyphPose pose =
            MotionState::glyphPresetPose(P::words, Phase::make(true, 0.5, linear), linear, slot, 0);
        EXPECT_NEAR(pose.scale, 0.45 + 0.55 * 0.5, 1e-12) << i;
        // Grows about the word's centre.
        EXPECT_NEAR(pose.offset.dx, (i - 2.0) * (pose.scale - 1), 1e-12) << i;
    }
    // A single glyph: window 1, start 0.
    EXPECT_NEAR(localProgress(letter(0, 1), 0.3, linear), 0.3, 1e-12);
}

TEST(GlyphPresetPose, PosesAtHalfWayWithALinearCurve) {
    const MotionOptions o = options(Curve::linear());
    GlyphSlot slot = letter(1, 2);
    slot.fromLine = {0.5, 0};
    auto pose = [&](P preset, bool isIn = true, double p = 1.0, double intensity = 1) {
        MotionOptions withI = o;
        withI.intensity = intensity;
        // Window 1 for these presets or p chosen so that q = 0.5.
        return MotionState::glyphPresetPose(preset, Phase::make(isIn, p, withI), withI, slot, 0);
    };
    // converge and tracking have window 1, so q = p.
    const GlyphPose converge = pose(P::converge, true, 0.5);
    // Glyph 1 of 2 has its centre at 1.5 / 2 = 0.75 of the run, 0.25 past the middle; it starts
    // 0.25 · 2.6 away and has half of that left, 0.325.
    EXPECT_NEAR(converge.offset.dx, 0.5 * 0.25 * 2.6, 1e-12);
    EXPECT_NEAR(converge.blur, 0.1, 1e-12);
    const GlyphPose tracking = pose(P::tracking, true, 0.5, 2);
    EXPECT_NEAR(tracking.offset.dx, 0.5 * 0.7 * 2 * 0.5, 1e-12);
    EXPECT_NEAR(tracking.blur, 0.25, 1e-12);
    const GlyphPose count = pose(P::count, true, 0.5);
    EXPECT_NEAR(count.scale, 1.125, 1e-12);
    // lineReveal masks to the line; its start for word 0 of 1 word is 0 and window 1.
    const GlyphPose reveal = pose(P::lineReveal, true, 0.5, 2);
    EXPECT_TRUE(reveal.lineMask);
    EXPECT_NEAR(reveal.offset.dy, -1.25 * 1.4 * 0.5, 1e-12);
    // cascade turns even and odd glyphs opposite ways.
    GlyphSlot even = letter(0, 1);
    const GlyphPose c0 =
        MotionState::glyphPresetPose(P::cascade, Phase::make(true, 0.5, o), o, even, 0);
    // letter(0, 1) and letter(1, 1) are both single units with window 1, so the index is the one
    // thing that differs.
    const GlyphPose c1 =
        MotionState::glyphPresetPose(P::cascade, Phase::make(true, 0.5, o), o, letter(1, 1), 0);
    EXPECT_NEAR(c0.rotation, 0.225, 1e-12);
    EXPECT_NEAR(c1.rotation, -0.225, 1e-12);
    EXPECT_NEAR(c0.offset.dy, 0.55, 1e-12);
    // Exit poses run the other way: at p = 0 the glyph is at rest.
    const GlyphPose leaving = pose(P::converge, false, 0);
    EXPECT_EQ(leaving, GlyphPose{});
    // A whole-clip preset has no glyph pose.
    EXPECT_EQ(pose(P::pop, true, 0.2), GlyphPose{});
}

TEST(GlyphPresetPose, EveryTextPresetAtOneProgress) {
    // Overlap 1 gives every unit the whole window, so q = p = 0.5; with a linear curve R = 0.5
    // entering and leaving. Intensity 2 shows which amounts scale with it.
    const Curve O3 = Curve::bezier(0.33, 1, 0.68, 1);
    const Curve I3 = Curve::bezier(0.32, 0, 0.67, 0);
    GlyphSlot slot = letter(1, 4);
    slot.wordCount = slot.lineCount = 2;
    slot.fromWord = {0.4, -0.2};
    slot.fromLine = {0.8, 0.1};
    // Starts from the resting pose, so a row names only what the preset changes and the other
    // fields are checked against rest.
    auto with = [](auto edit) {
        GlyphPose p;
        edit(p);
        return p;
    };
    struct Case {
        P preset;
        bool isIn;
        std::optional<Curve> curve;
        GlyphPose want;
    };
    const std::optional<Curve> L = Curve::linear();
    // With intensity 2 and R = 0.5 the factor I · (1 − R) is 1, so amounts that scale with
    // intensity appear at full size. Converge's blur is 0.2 against 0.1 in the test above, and
    // cascade's dy 1.1 against 0.55, while its rotation stays at 0.225 and so does not scale.
    // Springy works out at 0 and is held at 0.001, which keeps the scale above zero.
    const Case cases[] = {
        {P::typewriter, true, L, with([](auto& p) { p.alpha = 0.5; })},
        {P::typewriter, true, std::nullopt, with([](auto& p) { p.alpha = 0; })},  // hold
        {P::letters, true, L, with([&](auto& p) {
             p.alpha = O3.evaluate(0.5);
             p.blur = 0.12;
         })},
        {P::letters, false, L, with([&](auto& p) {
             p.alpha = 1 - I3.evaluate(0.5);
             p.blur = 0.12;
         })},
        {P::rise, true, L, with([](auto& p) { p.offset.dy = -0.55; })},
        {P::words, true, L, with([](auto& p) {
             p.scale = 0.45;
             p.offset = {0.4 * -0.55, -0.2 * -0.55};
         })},
        {P::wave, true, L, with([](auto& p) {
             p.offset.dy = 0.76;
             p.scale = 0.875;
         })},
        {P::cascade, true, L, with([](auto& p) {
             p.rotation = -0.225;  // odd index
             p.offset.dy = 1.1;
         })},
        {P::converge, true, L, with([&](auto& p) {
             p.offset.dx = (1.5 / 4 - 0.5) * 2.6;
             p.blur = 0.2;
             // Dividing q by 0.6 lets the fade reach 1 at 60% of the glyph's window while the
             // movement goes on. blurIn, tracking and shimmer do the same with 0.55, 0.7 and 0.8.
             p.alpha = O3.evaluate(0.5 / 0.6);
         })},
        {P::lineReveal, true, L, with([](auto& p) {
             p.offset.dy = -1.25 * 1.4 * 0.5;
             p.lineMask = true;
         })},
        {P::blurIn, true, L, with([&](auto& p) {
             p.alpha = O3.evaluate(0.5 / 0.55);
             p.blur = 0.45;
             p.offset.dy = -0.12;
         })},
        {P::tracking, true, L, with([&](auto& p) {
             p.offset.dx = 0.8 * 0.7;
             p.blur = 0.25;
             p.alpha = O3.evaluate(0.5 / 0.7);
         })},
        {P::flipUp, true, L, with([](auto& p) {
             p.offset.dy = -0.25;
             p.stretch.height = 0.5;
         })},
        {P::springy, true, L, with([](auto& p) { p.scale = 0.001; })},  // 1 - I + I·R = 0
        {P::kinetic, true, L, with([](auto& p) {
             // Larger than at rest, so scale − 1 = 1.4 pushes the letters away from the word's
             // centre, where the words preset pulls them in with −0.55.
             p.scale = 2.4;
             p.offset = {0.4 * 1.4, -0.2 * 1.4};
             p.blur = 0.3;
         })},
        {P::shimmer, true, L, with([&](auto& p) {
             p.alpha = O3.evaluate(0.5 / 0.8);
             p.blur = 0.3;
             p.scale = 1.25;
         })},
        {P::shimmer, false, L, with([&](auto& p) {
             // The exit mirrors the entrance's 0.8: the glyph stays lit for the first 0.2 of its
             // window, so at q = 0.5 the fade is (0.5 − 0.2) / 0.8 = 0.375 of the way.
             p.alpha = 1 - I3.evaluate(0.3 / 0.8);
             p.blur = 0.3;
             p.scale = 1.25;
         })},
        {P::slideWords, true, L, with([](auto& p) {
             p.offset.dx = 1.4;
             p.skew = 0.35;
         })},
        {P::count, true, L, with([](auto& p) { p.scale = 1.25; })},
    };
    for (const auto& c : cases) {
        for (bool curveOnPhase : {true, false}) {
            MotionOptions o = options(c.curve, {}, {}, 1.0);
            o.intensity = 2;
            // The options' curve counts whether or not the phase carries it.
            Phase phase = Phase::make(c.isIn, 0.5, o);
            if (!curveOnPhase) phase.curve.reset();
            const GlyphPose got = MotionState::glyphPresetPose(c.preset, phase, o, slot, 0);
            const std::string name = std::string(getRawValue(c.preset)) +
                                     (c.isIn ? " in" : " out") + (c.curve ? "" : " default");
            EXPECT_NEAR(got.alpha, c.want.alpha, 1e-12) << name;
            EXPECT_NEAR(got.offset.dx, c.want.offset.dx, 1e-12) << name;
            EXPECT_NEAR(got.offset.dy, c.want.offset.dy, 1e-12) << name;
            EXPECT_NEAR(got.scale, c.want.scale, 1e-12) << name;
            EXPECT_NEAR(got.stretch.width, c.want.stretch.width, 1e-12) << name;
            EXPECT_NEAR(got.stretch.height, c.want.stretch.height, 1e-12) << name;
            EXPECT_NEAR(got.rotation, c.want.rotation, 1e-12) << name;
            EXPECT_NEAR(got.skew, c.want.skew, 1e-12) << name;
            EXPECT_NEAR(got.blur, c.want.blur, 1e-12) << name;
            EXPECT_EQ(got.lineMask, c.want.lineMask) << name;
            EXPECT_FALSE(got.color) << name;
            EXPECT_FALSE(got.substitute) << name;
        }
    }

    // slideWords without an option curve slides on Expo out and shears on the 0.58 spring.
    const Curve Q = Curve::bezier(0.16, 1, 0.3, 1);
    const MotionOptions plain = options(std::nullopt, {}, {}, 1.0);
    const GlyphPose sw =
        MotionState::glyphPresetPose(P::slideWords, Phase::make(true, 0.3, plain), plain, slot, 0);
    // An option curve replaces both of these curves, as the slideWords row above shows, where
    // slide and shear follow the same R.
    EXPECT_NEAR(sw.offset.dx, 1.4 * (1 - Q.evaluate(0.3)), 1e-12);
    EXPECT_NEAR(sw.skew, 0.35 * (1 - Curve::spring(0.58).evaluate(0.3)), 1e-12);
}

TEST(GlyphPresetPose, NeonFlickersPerStepUntilLit) {
    const MotionOptions none;
    GlyphSlot slot = letter(2, 3);
    // At progress 1 the glyph must be steadily lit, or the flicker would go on after the entrance.
    const Phase lit = Phase::make(true, 1, none);
    EXPECT_EQ(MotionState::glyphPresetPose(P::neon, lit, none, slot, 0.4).alpha, 1);
    // Single glyph: q = p = 0.5, R = 0.5: alpha 1 when hashNoise(31·index, ⌊28t⌋) < 0.45.
    slot = letter(2, 1);
    for (int step = 0; step < 20; ++step) {
        // The half step keeps t in the middle of its step, so rounding in ⌊28t⌋ cannot land on the
        // step before. 62 is 31 · 2, for index 2.
        const double t = (step + 0.5) / 28;
        const double want = hashNoise(62, step) < 0.45 ? 1 : 0.06;
        EXPECT_EQ(MotionState::glyphPresetPose(P::neon, Phase::make(true, 0.5, none), none, slot, t)
                      .alpha,
                  want)
            << step;
    }
}

TEST(GlyphPresetPose, DecodeScramblesFromItsAlphabet) {
    EXPECT_EQ(MotionState::scrambleAlphabet(), "ABCDEFGHJKLMNPQRSTUVWXYZ0123456789#%&@$");
    const MotionOptions none;
    auto decode = [&](bool isIn, double p, int index, int count, double t) {
        return MotionState::glyphPresetPose(P::decode, Phase::make(isIn, p, none), none,
                                            letter(index, count), t);
    };
    // Entrance, one glyph (q = p): waiting, scrambling, then the real glyph.
    GlyphPose waiting = decode(true, 0, 0, 1, 0);
    EXPECT_EQ(waiting.alpha, 0.4);
    EXPECT_EQ(waiting.substitute, "A");  // hashNoise(0, 0) = 0
    GlyphPose scrambling = decode(true, 0.5, 1, 1, 0);
    EXPECT_EQ(scrambling.alpha, 1);
    EXPECT_EQ(scrambling.substitute, "S");  // ⌊hashNoise(1, 0) · 39⌋ = 16
    EXPECT_EQ(decode(true, 1, 0, 1, 0), GlyphPose{});
    // Exit: the real glyph, scrambling, then gone.
    EXPECT_EQ(decode(false, 0, 0, 1, 0), GlyphPose{});
    EXPECT_EQ(decode(false, 0.5, 1, 1, 1.0 / 18 + 0.01).substitute, "S");  // step 1
    // The far ends differ: a glyph waiting to enter is dimmed to 0.4 and scrambled, while one that
    // has left has alpha 0 and no substitute.
    const GlyphPose gone = decode(false, 1, 0, 1, 0);
    EXPECT_EQ(gone.alpha, 0);
    EXPECT_FALSE(gone.substitute);
    // The option curve is not used.
    MotionOptions hold = options(Curve::hold());
    EXPECT_EQ(MotionState::glyphPresetPose(P::decode, Phase::make(true, 0.5, hold), hold,
                                           letter(1, 1), 0),
              scrambling);

    // 18 changes a second, fixed within a step; just before the start is its own step.
    EXPECT_EQ(decode(true, 0.5, 0, 1, -0.01).substitute, "&");  // step -1, not step 0
    EXPECT_EQ(decode(true, 0.5, 0, 1, 0.5 / 18).substitute, "A");
    EXPECT_EQ(decode(true, 0.5, 0, 1, 1.5 / 18).substitute, "T");
    EXPECT_EQ(decode(true, 0.5, 0, 1, 2.5 / 18).substitute, "C");
    std::set<std::string> seen;
    // Two seconds of steps, each sampled at its middle. The count over 10 shows that the glyph
    // really changes; without it one constant letter from the alphabet would pass.
    for (int step = 0; step < 36; ++step) {
        const auto s = decode(true, 0.5, 3, 1, (step + 0.5) / 18).substitute;
        ASSERT_TRUE(s);
        ASSERT_EQ(s->size(), 1u);
        EXPECT_NE(MotionState::scrambleAlphabet().find(*s), std::string_view::npos);
        seen.insert(*s);
    }
    EXPECT_GT(seen.size(), 10u);
}

TEST(GlyphLoopPose, WaveAndRainbow) {
    GlyphSlot slot = letter(0, 4);
    // The height is 0.12 · sin(2π(0.9t − 0.09 · index)). At t = 0.25 / 0.9 glyph 0 is a quarter
    // turn in, at the peak; glyph 2 lags by 0.18 of a turn, so the wave runs along the text.
    EXPECT_NEAR(MotionState::glyphLoopPose(LoopMotion::wave, slot, 0.25 / 0.9).offset.dy, 0.12,
                1e-12);
    slot.index = 2;
    EXPECT_NEAR(MotionState::glyphLoopPose(LoopMotion::wave, slot, 0.3).offset.dy,
                0.12 * std::sin(2 * kPi * (0.27 - 0.18)), 1e-12);
    EXPECT_EQ(MotionState::glyphLoopPose(LoopMotion::pulse, slot, 0.3), GlyphPose{});

    struct Case {
        double hue;
        RGBA want;
    };
    // Channels run from 0.1 to 1: at 1/12, halfway from red to yellow, green is 0.1 + 0.9 · 0.5 =
    // 0.55. The hue wraps both ways, so 1.5 reads as 0.5 and −0.25 as 0.75.
    const Case cases[] = {
        {0, {1, 0.1, 0.1, 1}}, {1.0 / 12, {1, 0.55, 0.1, 1}}, {0.25, {0.55, 1, 0.1, 1}},
        {0.5, {0.1, 1, 1, 1}}, {0.75, {0.55, 0.1, 1, 1}},     {11.0 / 12, {1, 0.1, 0.55, 1}},
        {1.5, {0.1, 1, 1, 1}}, {-0.25, {0.55, 0.1, 1, 1}},
    };
    for (const auto& c : cases) {
        const RGBA got = MotionState::rainbowColor(c.hue);
        EXPECT_NEAR(got.r, c.want.r, 1e-12) << c.hue;
        EXPECT_NEAR(got.g, c.want.g, 1e-12) << c.hue;
        EXPECT_NEAR(got.b, c.want.b, 1e-12) << c.hue;
        EXPECT_EQ(got.a, 1);
    }
    // NaN survives ordinary arithmetic, so the colour formula has to catch it to stay finite.
    EXPECT_TRUE(std::isfinite(MotionState::rainbowColor(std::nan("")).g));
    // Glyph hue = fractional part of 0.25t + 0.07·index.
    slot.index = 5;
    // For t = 2 and index 5 the hue is 0.5 + 0.35 = 0.85.
    const RGBA c = *MotionState::glyphLoopPose(LoopMotion::rainbow, slot, 2).color;
    const RGBA want = MotionState::rainbowColor(0.85);
    EXPECT_NEAR(c.g, want.g, 1e-12);
    EXPECT_NEAR(c.b, want.b, 1e-12);
}

TEST(GlyphPose, CombiningPoses) {
    GlyphPose a;
    a.alpha = 0.5;
    a.offset = {1, 2};
    a.scale = 2;
    a.stretch = {2, 0.5};
    a.rotation = 0.1;
    a.skew = 0.2;
    a.blur = 0.3;
    a.color = RGBA{1, 0, 0, 1};
    a.substitute = "A";
    GlyphPose b;
    b.alpha = 0.5;
    b.offset = {-1, 1};
    b.scale = 3;
    b.stretch = {0.5, 4};
    b.rotation = 0.2;
    b.skew = -0.2;
    b.blur = 0.1;
    b.lineMask = true;
    // The later pose is the first argument. Alpha, scale and stretch multiply; offset, rotation
    // and skew add; blur takes the larger value (0.3, not 0.4); and one pose asking for the line
    // mask is enough.
    const GlyphPose c = GlyphPose::combined(b, a);
    EXPECT_EQ(c.alpha, 0.25);
    EXPECT_EQ(c.offset, (Vector2{0, 3}));
    EXPECT_EQ(c.scale, 6);
    EXPECT_EQ(c.stretch, (Size{1, 2}));
    EXPECT_NEAR(c.rotation, 0.3, 1e-15);
    EXPECT_EQ(c.skew, 0);
    EXPECT_EQ(c.blur, 0.3);
    EXPECT_TRUE(c.lineMask);
    EXPECT_EQ(c.color, a.color);  // b has none
    EXPECT_EQ(c.substitute, "A");
    b.color = RGBA{0, 1, 0, 1};
    b.substitute = "B";
    EXPECT_EQ(GlyphPose::combined(b, a).color, b.color);  // the later pose wins
    EXPECT_EQ(GlyphPose::combined(b, a).substitute, "B");
    // The resting pose changes nothing, so a chain of poses can start from it.
    EXPECT_EQ(GlyphPose::combined(GlyphPose{}, a), a);
}

LayerContent text(std::string s) {
    return LayerContent::text(TextContent{std::move(s), TextStyle{}});
}

TEST(CountUp, CharactersCountedUpInTheRunsPositions) {
    using V = std::vector<std::string>;
    const std::optional<Curve> linear = Curve::linear();
    struct Case {
        std::string text;
        double v;
        V want;
    };
    // An entry stands for one laid-out character; spaces have none. Digits keep the places of the
    // final number: 5 of "100%" leaves two empty entries before it, while a grouped number fills
    // such places with zeros, so half of 1,250 is 0,625. Keeping the places stops the text from
    // shifting as the count grows.
    const Case cases[] = {
        {"Total 1,250", 0, {"T", "o", "t", "a", "l", "0", ",", "0", "0", "0"}},
        {"Total 1,250", 0.5, {"T", "o", "t", "a", "l", "0", ",", "6", "2", "5"}},
        {"Total 1,250", 1, {"T", "o", "t", "a", "l", "1", ",", "2", "5", "0"}},
        {"100%", 0.05, {"", "", "5", "%"}},
        {"100%", 0.5, {"", "5", "0", "%"}},
        {"100%", 1, {"1", "0", "0", "%"}},
        {"$ 3.5 M", 0.5, {"$", "1", ".", "8", "M"}},       // 1.75 written with one decimal
        {"12 of 30", 0.1, {"1", "2", "o", "f", "", "3"}},  // only the last number counts
        {"2,5.", 1, {"2", ",", "5", "."}},                 // a trailing dot is not part
        {"v1.2.3", 0.5, {"v", "1", ".", "2", ".", "3"}},   // not one number: unchanged
        {"Hello", 0.5, {"H", "e", "l", "l", "o"}},
        {"", 0.5, {}},
        {"ünï 7", 1, {"ü", "n", "ï", "7"}},
        // Marks, skin tones and flags stay with their character.
        {"Cafe\u0301 40", 0.5, {"C", "a", "f", "e\u0301", "2", "0"}},
        {"\U0001F44D\U0001F3FD 9", 1, {"\U0001F44D\U0001F3FD", "9"}},
        {"\U0001F1EB\U0001F1F7\U0001F1EE\U0001F1F9 10",
         1,
         {"\U0001F1EB\U0001F1F7", "\U0001F1EE\U0001F1F9", "1", "0"}},
        {std::string(400, '9'), 0.5, V(400, "9")},  // beyond any finite double: unchanged
    };
    for (const auto& c : cases)
        EXPECT_EQ(MotionState::countUpCharacters(text(c.text), c.v, linear), c.want) << c.text;

    // Captions: words joined with single spaces; other contents count nothing.
    CaptionContent caption;
    caption.words = {{"up", 0, 1, {}}, {"to", 1, 2, {}}, {"40", 2, 3, {}}};
    EXPECT_EQ(MotionState::countUpCharacters(LayerContent::caption(caption), 0.5, linear),
              (V{"u", "p", "t", "o", "2", "0"}));
    EXPECT_EQ(MotionState::countUpCharacters(LayerContent::color(Fill::color(RGBA{})), 0.5, linear),
              V{});
    // The default curve is Quint out; the value never leaves 0...1.
    const double v = Curve::bezier(0.22, 1, 0.36, 1).evaluate(0.3);
    char want[8];
    std::snprintf(want, sizeof want, "%03.0f", v * 100);
    V wantChars{std::string(1, want[0]), std::string(1, want[1]), std::string(1, want[2])};
    // Blanking just the hundreds is enough while the value is at least 10; a smaller one would
    // need the tens place emptied too.
    if (wantChars[0] == "0") wantChars[0] = "";
    EXPECT_EQ(MotionState::countUpCharacters(text("100"), 0.3, std::nullopt), wantChars);
    // Control points at height 2 take this curve above 1 here, so a value that was not held would
    // show more than 80.
    EXPECT_EQ(MotionState::countUpCharacters(text("80"), 0.7, Curve::bezier(0.3, 2, 0.6, 2)),
              (V{"8", "0"}));
}

Clip textClip(std::string s, double duration) {
    Clip c;
    c.duration = duration;
    c.layer.content = text(std::move(s));
    return c;
}

TEST(BlurSamples, NoneWithoutGlyphAnimation) {
    Clip image;
    image.duration = 3;
    image.layer.content = LayerContent::image(ImageContent{});
    image.motionIn = P::pop;
    // An empty result means there are no glyphs to pose. A pop entrance on an image moves the clip
    // as a whole.
    EXPECT_FALSE(MotionState::makeBlurSamples(image, 0.1, 0));

    Clip finished = textClip("Hello", 3);
    finished.motionIn = P::letters;  // 0.9 s
    finished.motionLoop = LoopMotion::pulse;
    EXPECT_TRUE(MotionState::makeBlurSamples(finished, 0.5, 0));
    // The entrance covers 0 up to but not including 0.9, so at 0.9 nothing is left to pose; the
    // pulse loop does not count, as it has no glyph pose.
    EXPECT_FALSE(MotionState::makeBlurSamples(finished, 0.9, 0));
    EXPECT_FALSE(MotionState::makeBlurSamples(finished, 1.5, 0.04));
    finished.motionOut = P::rise;  // 0.9 s
    // With 3 s of clip and a 0.9 s exit the glyphs start leaving at 2.1, between the two times
    // checked.
    EXPECT_FALSE(MotionState::makeBlurSamples(finished, 2.0, 0));
    EXPECT_TRUE(MotionState::makeBlurSamples(finished, 2.2, 0));
    // A zero-length text entrance never animates glyphs.
    Clip instant = textClip("Hello", 3);
    instant.motionIn = P::letters;
    instant.motionInDuration = 0;
    // −0.1 lies before the entrance's end at 0, so comparing time with length alone would call it
    // active, and its progress would be a division by 0.
    EXPECT_FALSE(MotionState::needsGlyphPoses(instant, -0.1));
    // wave and rainbow loops always do.
    for (LoopMotion loop : {LoopMotion::wave, LoopMotion::rainbow}) {
        finished.motionLoop = loop;
        EXPECT_TRUE(MotionState::makeBlurSamples(finished, 1.5, 0));
    }
}

TEST(BlurSamples, OneOrFiveSamplersSpreadOverTheShutter) {
    Clip c = textClip("Hello", 3);
    c.motionIn = P::letters;
    // Without a positive shutter there is no blur, just one sampler at the exact time. NaN needs
    // care because shutter <= 0 is false for it.
    for (double shutter : {0.0, -1.0, std::nan("")}) {
        const auto one = MotionState::makeBlurSamples(c, 0.3, shutter);
        ASSERT_TRUE(one);
        ASSERT_EQ(one->size(), 1u);
        EXPECT_EQ((*one)[0].time(), 0.3);
    }
    const auto five = MotionState::makeBlurSamples(c, 0.3, 0.04);
    ASSERT_TRUE(five);
    ASSERT_EQ(five->size(), 5u);
    // In shutter lengths. The exact time comes first, then the others from early to late, giving
    // 0.30, 0.28, 0.29, 0.31 and 0.32. The checks further down pick samplers by this order.
    const double offsets[] = {0, -0.5, -0.25, 0.25, 0.5};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR((*five)[i].time(), 0.3 + 0.04 * offsets[i], 1e-15) << i;
        ASSERT_TRUE((*five)[i].entrance());
        EXPECT_NEAR((*five)[i].entrance()->phase.progress, (*five)[i].time() / 0.9, 1e-15);
    }
    // Near the start a sampler's time falls below 0: its progress holds at 0.
    const auto early = MotionState::makeBlurSamples(c, 0.01, 0.04);
    EXPECT_EQ((*early)[1].entrance()->phase.progress, 0);
    // Each sampler poses glyphs at its own instant.
    const GlyphSlot slot = letter(0, 5);
    // Sampler 1, at 0.28, has progress 0.311, which is 0.889 of the first letter's window of 0.35;
    // sampler 4, at 0.32, has 0.356 and is past that window, so fully visible.
    EXPECT_LT((*five)[1](slot).alpha, (*five)[4](slot).alpha);
}

TEST(BlurSamples, SamplerCombinesEntranceExitAndLoop) {
    Clip c = textClip("Hi", 1);
    c.motionIn = P::springy;   // 0.9, capped 0.6
    c.motionOut = P::kinetic;  // 1.1, capped 0.5
    c.motionLoop = LoopMotion::rainbow;
    // In a clip of 1 s the entrance runs to 0.6 and the exit from 0.5, so 0.55 is inside both.
    const auto samplers = MotionState::makeBlurSamples(c, 0.55, 0);
    ASSERT_TRUE(samplers);
    const GlyphSampler& s = (*samplers)[0];
    ASSERT_TRUE(s.entrance());
    ASSERT_TRUE(s.exit());
    GlyphSlot slot = letter(1, 2);
    slot.wordCount = 1;
    const GlyphPose in =
        MotionState::glyphPresetPose(P::springy, s.entrance()->phase, std::nullopt, slot, 0.55);
    const GlyphPose out =
        MotionState::glyphPresetPose(P::kinetic, s.exit()->phase, std::nullopt, slot, 0.55);
    const GlyphPose loop = MotionState::glyphLoopPose(LoopMotion::rainbow, slot, 0.55);
    // Entrance first, then exit, then loop on top, so a colour from the loop wins. The comparison
    // is exact, which makes the order count even for parts that multiply or add, as rounding can
    // depend on it.
    const GlyphPose want =
        GlyphPose::combined(loop, GlyphPose::combined(out, GlyphPose::combined(in, GlyphPose{})));
    EXPECT_EQ(s(slot), want);
    // Without these two checks, resting poses on both sides would pass the comparison.
    EXPECT_TRUE(want.color);
    EXPECT_NE(want.scale, 1);
}

TEST(BlurSamples, CountEntranceSubstitutesOnlyTheNumber) {
    Clip c = textClip("up 100%", 3);
    c.motionIn = P::count;  // 1.2 s
    c.motionInOptions = options(Curve::linear());
    const auto samplers = MotionState::makeBlurSamples(c, 0.6, 0);  // v = 0.5
    ASSERT_TRUE(samplers);
    const GlyphSampler& s = (*samplers)[0];
    // Six entries, as the space takes none. A slot's index must follow the same numbering, or
    // digits would land on the wrong glyphs.
    EXPECT_EQ(s.countUpCharacters(), (std::vector<std::string>{"u", "p", "", "5", "0", "%"}));
    auto at = [&](int i) { return s(letter(i, 6)); };
    EXPECT_FALSE(at(0).substitute);  // letters keep the laid-out glyph (and its case)
    EXPECT_EQ(at(2).alpha, 0);       // hidden while the value has two digits
    EXPECT_EQ(at(3).substitute, "5");
    EXPECT_EQ(at(4).substitute, "0");
    EXPECT_FALSE(at(5).substitute);
    EXPECT_FALSE(at(9).substitute);  // beyond the characters
    // An index outside the list, on either side, must give no substitute rather than read beyond
    // its ends.
    EXPECT_FALSE(at(-1).substitute);
    // After the entrance no count-up is built.
    EXPECT_TRUE(MotionState::makeBlurSamples(c, 1.3, 0) == std::nullopt);
}

}  // namespace
}  // namespace pelmora
