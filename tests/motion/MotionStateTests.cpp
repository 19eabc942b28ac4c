/*
 * Checks how MotionState turns a preset, a loop or a whole clip into a transform, an opacity and
 * effect amounts. The preset tests call applyPreset through applied, with the progress given
 * directly; the evaluate tests start from a clip and a time, so that windows, capped durations and
 * the order of entrance and exit count too. Expected states are mostly built with make and
 * compared by expectNear. Many expectations call Curve and hashNoise themselves, so they test how
 * those are used, not whether their values are right.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "motion/MotionState.h"
#include "motion/Noise.h"

namespace pelmora {
namespace {

constexpr double pi = std::numbers::pi;
using P = MotionPreset;
using Phase = MotionState::Phase;

// Reference curves for the expected values: M shapes fade, X the exits of slideUp and slam, O3 the
// opening and I3 the closing fade windows.
const Curve M = Curve::bezier(0.4, 0, 0.2, 1);
const Curve X = Curve::bezier(0.7, 0, 0.84, 0);
const Curve I3 = Curve::bezier(0.32, 0, 0.67, 0);
const Curve O3 = Curve::bezier(0.33, 1, 0.68, 1);

// Begins with a default state, which leaves the picture as it is, so a case names just the fields
// its preset changes.
MotionState make(const std::function<void(MotionState&)>& edit) {
    MotionState s;
    edit(s);
    return s;
}

// Scales about a height instead of the origin: the last term puts pivotY back where it was. With
// sy = 0.5 and pivotY = -250 it is -125, and -250 × 0.5 - 125 = -250.
AffineTransform scaleAbout(double sx, double sy, double pivotY) {
    return {sx, 0, 0, sy, 0, pivotY - sy * pivotY};
}

// Compares field by field, so that a failure tells which value is off as well as which case.
void expectNear(const MotionState& got, const MotionState& want, const std::string& name) {
    constexpr double tol = 1e-9;
    const auto& g = got.transform;
    const auto& w = want.transform;
    EXPECT_NEAR(g.a, w.a, tol) << name;
    EXPECT_NEAR(g.b, w.b, tol) << name;
    EXPECT_NEAR(g.c, w.c, tol) << name;
    EXPECT_NEAR(g.d, w.d, tol) << name;
    EXPECT_NEAR(g.tx, w.tx, tol) << name;
    EXPECT_NEAR(g.ty, w.ty, tol) << name;
    EXPECT_NEAR(got.opacity, want.opacity, tol) << name;
    EXPECT_NEAR(got.blur, want.blur, tol) << name;
    EXPECT_NEAR(got.inset.left, want.inset.left, tol) << name;
    EXPECT_NEAR(got.inset.right, want.inset.right, tol) << name;
    // Top and bottom are held to 0 rather than to want, as no expected state here cuts those
    // edges.
    EXPECT_EQ(got.inset.top, 0) << name;
    EXPECT_EQ(got.inset.bottom, 0) << name;
    EXPECT_NEAR(got.inner.dx, want.inner.dx, tol) << name;
    EXPECT_NEAR(got.inner.dy, want.inner.dy, tol) << name;
    EXPECT_NEAR(got.iris, want.iris, tol) << name;
    EXPECT_NEAR(got.turnY, want.turnY, tol) << name;
    EXPECT_NEAR(got.zoomBlur, want.zoomBlur, tol) << name;
    EXPECT_NEAR(got.glitch, want.glitch, tol) << name;
    EXPECT_NEAR(got.glitchOffset, want.glitchOffset, tol) << name;
    EXPECT_NEAR(got.pixel, want.pixel, tol) << name;
    EXPECT_NEAR(got.shatter, want.shatter, tol) << name;
}

// Frame geometry of the table: scale k = 2, a 1000 × 500 frame, so Dh = max(280, 450)·I and
// Dv = max(180, 275)·I.
constexpr double k = 2, W = 1000, H = 500;

// Runs one preset on an untouched state. The linear default makes eased progress equal to p, so
// expected values can be worked out by hand; an empty curve selects the preset's own default. The
// time t matters to presets that draw noise.
MotionState applied(P preset, bool isIn, double p, double intensity,
                    std::optional<Curve> curve = Curve::linear(), bool glyphs = false,
                    double t = 0) {
    MotionState s;
    Phase phase{isIn, p, std::move(curve), intensity};
    // With glyphs set, the text presets and typewriter leave this whole-clip state untouched, as
    // the cases drawn by glyphs expect.
    s.applyPreset(preset, phase, glyphs, t, k, W, H);
    return s;
}

// With a linear curve an entrance has 1 - p of its effect left and an exit has reached p of it.
// slideUp entering at 0.5 is still 0.5 × 275 = 137.5 too low; slideRight leaving at 0.25 stands at
// x = -112.5.
TEST(MotionStatePresets, WholeClipPresetsWithALinearCurve) {
    struct Case {
        std::string name;
        MotionState got;
        MotionState want;
    };
    const Case cases[] = {
        {"none", applied(P::none, true, 0.3, 1), MotionState{}},
        {"pop in", applied(P::pop, true, 0.5, 1),
         make([](auto& s) { s.transform = AffineTransform::scaling(0.775, 0.775); })},
        {"pop out, fading", applied(P::pop, false, 0.9, 1), make([](auto& s) {
             // Pop gives up 0.45 of its size: 1 - 0.45 × 0.9 = 0.595, just as the entrance above
             // has 0.55 + 0.45 × 0.5 = 0.775.
             s.transform = AffineTransform::scaling(0.595, 0.595);
             // The fade fills the last fifth of the exit, so p = 0.9 is halfway through it: (0.9 -
             // 0.8) / 0.2 = 0.5.
             s.opacity = 1 - I3.evaluate(0.5);
         })},
        {"bounce at rest point about the bottom edge", applied(P::bounce, true, 0, 2),
         make([](auto& s) {
             // The scale stops at 0.001 instead of 0, which keeps the matrix invertible even at
             // the first instant.
             s.transform = scaleAbout(0.001, 0.001, -H / 2);
             s.opacity = 0;
         })},
        {"slide up", applied(P::slideUp, true, 0.5, 1),
         make([](auto& s) { s.transform = AffineTransform::translation(0, -0.5 * 275); })},
        {"slide down, intensity 2", applied(P::slideDown, true, 0.5, 2),
         make([](auto& s) { s.transform = AffineTransform::translation(0, 0.5 * 550); })},
        {"slide left", applied(P::slideLeft, true, 0.5, 1),
         make([](auto& s) { s.transform = AffineTransform::translation(0.5 * 450, 0); })},
        {"slide right out", applied(P::slideRight, false, 0.25, 1),
         make([](auto& s) { s.transform = AffineTransform::translation(-0.25 * 450, 0); })},
        {"zoom in", applied(P::zoomIn, true, 0.5, 1), make([](auto& s) {
             s.transform = AffineTransform::scaling(1.225, 1.225);
             s.blur = 14;
         })},
        {"zoom out", applied(P::zoomOut, true, 0.5, 1), make([](auto& s) {
             s.transform = AffineTransform::scaling(0.8, 0.8);
             s.blur = 8;
             s.opacity = 1;
         })},
        {"blur", applied(P::blur, true, 0.75, 1), make([](auto& s) {
             // At p = 0.75 a quarter of the effect is left: 1 + 0.06 × 0.25 = 1.015 in size and 34
             // × 2 × 0.25 = 17 in blur, where the 2 is k.
             s.transform = AffineTransform::scaling(1.015, 1.015);
             s.blur = 34 * 2 * 0.25;
         })},
        {"drop", applied(P::drop, true, 0.5, 1),
         make([](auto& s) { s.transform = AffineTransform::translation(0, 0.5 * 600); })},
        {"spin", applied(P::spin, true, 0.5, 1), make([](auto& s) {
             const double sc = 0.675, r = -0.45 * pi;
             // Rotation and scale share one matrix; the scale is equal in both directions, so
             // their order makes no difference.
             s.transform = {
                 sc * std::cos(r), sc * std::sin(r), -sc * std::sin(r), sc * std::cos(r), 0, 0};
         })},
        {"stretch about the bottom edge", applied(P::stretch, true, 0.5, 1),
         make([](auto& s) { s.transform = scaleAbout(1.3, 0.5, -H / 2); })},
        {"wipe in cuts the right", applied(P::wipe, true, 0.25, 1), make([](auto& s) {
             // Insets are shares of the frame: at p = 0.25 three quarters are still hidden. The
             // enlargement follows the hidden share, 1 + 0.04 × 0.75 = 1.03, and gives 1.01 in the
             // exit below, where a quarter is hidden.
             s.inset.right = 0.75;
             s.transform = AffineTransform::scaling(1.03, 1.03);
         })},
        {"wipe out cuts the left", applied(P::wipe, false, 0.25, 1), make([](auto& s) {
             s.inset.left = 0.25;
             s.transform = AffineTransform::scaling(1.01, 1.01);
         })},
        {"reveal up, intensity capped at 1", applied(P::revealUp, true, 0.5, 3),
         make([](auto& s) { s.inner.dy = -250; })},
        {"whip in from the right", applied(P::whip, true, 0.5, 1),
         make([](auto& s) { s.transform = AffineTransform::translation(700, 0); })},
        {"whip out to the left", applied(P::whip, false, 0.5, 1),
         make([](auto& s) { s.transform = AffineTransform::translation(-700, 0); })},
        {"flip", applied(P::flip, true, 0.5, 2), make([](auto& s) { s.turnY = 0.25 * pi; })},
        {"punch", applied(P::punch, true, 0.5, 1), make([](auto& s) {
             s.transform = AffineTransform::scaling(1.175, 1.175);
             s.zoomBlur = 16;
         })},
        {"skew: shear, then slide", applied(P::skew, true, 0.5, 1),
         make([](auto& s) { s.transform = {1, 0, -0.25, 1, 0.8 * 450 * 0.5, 0}; })},
        {"iris", applied(P::iris, true, 0.3, 1), make([](auto& s) { s.iris = 0.3; })},
        {"elastic at the start", applied(P::elastic, true, 0, 1), make([](auto& s) {
             s.transform = AffineTransform::scaling(0.001, 0.001);
             s.opacity = 0;
         })},
        {"shatter in ignores the curve", applied(P::shatter, true, 0.3, 1, Curve::hold()),
         make([](auto& s) { s.shatter = 0.7; })},
        {"shatter out", applied(P::shatter, false, 0.3, 1), make([](auto& s) { s.shatter = 0.3; })},
        {"typewriter cuts the right", applied(P::typewriter, true, 0.4, 1),
         make([](auto& s) { s.inset.right = 0.6; })},
        {"typewriter out cuts the right too", applied(P::typewriter, false, 0.4, 1),
         make([](auto& s) { s.inset.right = 0.4; })},
        {"swing about the top edge", applied(P::swing, true, 0.5, 1), make([](auto& s) {
             const double r = 0.35;
             // The two offsets keep (0, 250) fixed: 250 sin r cancels the -250 sin r that the
             // rotation gives this point in x, and 250 - 250 cos r restores its height.
             s.transform = {std::cos(r), std::sin(r),       -std::sin(r),
                            std::cos(r), 250 * std::sin(r), 250 - 250 * std::cos(r)};
             s.opacity = 1;
         })},
        {"text preset leaving the whole clip", applied(P::kinetic, false, 0.75, 2),
         make([](auto& s) {
             // Both k and the intensity are 2 here, hence the two factors: -30 × 2 × 2 × 0.75 =
             // -90.
             s.transform = AffineTransform::translation(0, -30 * 2 * 2 * 0.75);
             s.blur = 10 * 2 * 2 * 0.75;
             // The fade takes the second half of the exit: (0.75 - 0.5) / 0.5 = 0.5.
             s.opacity = 1 - I3.evaluate(0.5);
         })},
        {"text preset on the whole clip", applied(P::letters, true, 0.5, 1), make([](auto& s) {
             s.transform = AffineTransform::translation(0, -30 * 2 * 0.5);
             s.blur = 10;
         })},
        {"text preset drawn by glyphs", applied(P::letters, true, 0.5, 1, {}, true), MotionState{}},
        {"typewriter drawn by glyphs", applied(P::typewriter, true, 0.4, 1, {}, true),
         MotionState{}},
    };
    for (const auto& c : cases) expectNear(c.got, c.want, c.name);
}

TEST(MotionStatePresets, DefaultCurvesAndFixedCurves) {
    // fade and slam keep their own curve whatever the options say.
    expectNear(applied(P::fade, true, 0.5, 1, Curve::linear()),
               make([](auto& s) { s.opacity = M.evaluate(0.5); }), "fade in");
    expectNear(applied(P::fade, false, 0.5, 1, Curve::hold()),
               make([](auto& s) { s.opacity = 1 - M.evaluate(0.5); }), "fade out");
    // Both sides use the same p and t, so any shake is equal too and only the given curve could
    // make a difference.
    for (bool isIn : {true, false})
        for (double p : {0.1, 0.3, 0.5, 0.9})
            expectNear(applied(P::slam, isIn, p, 1, Curve::linear(), false, 0.2),
                       applied(P::slam, isIn, p, 1, std::nullopt, false, 0.2), "slam");
    // Without an option curve the defaults apply: slide up enters on Expo out, leaves on
    // Expo in.
    const Curve Q = Curve::bezier(0.16, 1, 0.3, 1);
    // The opening fade takes the first 0.4 of the phase, so at p = 0.3 it is 0.75 done, while the
    // slide itself runs over the whole phase.
    const MotionState in = applied(P::slideUp, true, 0.3, 1, std::nullopt);
    EXPECT_NEAR(in.transform.ty, -(1 - Q.evaluate(0.3)) * 275, 1e-9);
    EXPECT_NEAR(in.opacity, O3.evaluate(0.3 / 0.4), 1e-12);
    const MotionState out = applied(P::slideUp, false, 0.3, 1, std::nullopt);
    EXPECT_NEAR(out.transform.ty, -X.evaluate(0.3) * 275, 1e-9);
    // The closing fade starts at p = 0.6; at 0.3 the curve's argument is -0.75, before it begins.
    EXPECT_NEAR(out.opacity, 1 - I3.evaluate((0.3 - 0.6) / 0.4), 1e-12);
}

TEST(MotionStatePresets, SlamEntranceAndExit) {
    // Before the impact (p ≤ 0.38) there is no shake: only the scale.
    const MotionState early = applied(P::slam, true, 0.19, 1, std::nullopt, false, 0.1);
    const double e = I3.evaluate(0.5);
    expectNear(early, make([&](auto& s) {
                   s.transform = AffineTransform::scaling(1 + 1.6 * (1 - e), 1 + 1.6 * (1 - e));
               }),
               "slam before impact");
    // After it the picture shakes, fading out as p reaches 1.
    const MotionState shaking = applied(P::slam, true, 0.5, 1, std::nullopt, false, 0.25);
    // Only the presence of the shake is checked, as a shift and as a turn.
    EXPECT_NE(shaking.transform.tx, 0);
    EXPECT_NE(shaking.transform.b, 0);
    const MotionState settled = applied(P::slam, true, 1, 1, std::nullopt, false, 0.25);
    expectNear(settled, MotionState{}, "slam settled");
    // The exit has no impact stage: one value of X drives both the growth, up to 1.7, and the
    // fading.
    const MotionState out = applied(P::slam, false, 0.5, 1, std::nullopt);
    const double x = X.evaluate(0.5);
    expectNear(out, make([&](auto& s) {
                   s.transform = AffineTransform::scaling(1 + 0.7 * x, 1 + 0.7 * x);
                   s.opacity = 1 - x;
               }),
               "slam out");
}

TEST(MotionStatePresets, PixelateTakesSixCellSizes) {
    // max(W, H) = 1000; intensity 3 counts as 2.
    for (int n = 0; n <= 6; ++n) {
        // Sits just below each sixth, so that rounding up gives n / 6: for n = 3, q = 0.49 and
        // ceil(2.94) / 6 = 0.5. For n = 0 it is negative and is raised to 0 before use.
        const double q = n / 6.0 - 0.01;
        const MotionState s = applied(P::pixelate, false, std::max(q, 0.0), 3);
        const double steps = std::ceil(6 * std::max(q, 0.0)) / 6;
        // At intensity 1 the largest cell is a quarter of the longer side. For n = 3 this gives 2
        // × 1000 × 0.5^1.5 × 0.25, about 176.8.
        EXPECT_NEAR(s.pixel, 2 * 1000 * std::pow(steps, 1.5) * 0.25, 1e-9) << n;
    }
    EXPECT_EQ(applied(P::pixelate, false, 0, 1).pixel, 0);  // at rest
    EXPECT_NEAR(applied(P::pixelate, true, 0, 1).pixel, 250, 1e-9);
    // Transparent only in the coarsest fifth.
    EXPECT_EQ(applied(P::pixelate, true, 0, 1).opacity, 0);
    // With 0.9 of the effect left the fade is at its middle: (0.9 - 0.8) / 0.2 = 0.5. At p = 0.25
    // only 0.75 is left, below 0.8, so the picture is opaque.
    EXPECT_NEAR(applied(P::pixelate, true, 0.1, 1).opacity, 1 - M.evaluate(0.5), 1e-12);
    EXPECT_EQ(applied(P::pixelate, true, 0.25, 1).opacity, 1);
}

TEST(MotionStatePresets, FlickerAndGlitchDrawPerTimeStep) {
    // Entrance at e = 0.5: a dark frame (× 0.04) when hashNoise(⌊24t⌋, 7) ≥ 0.625, else × 0.8.
    // Step -1 (just before the start) is dark, step 0 is not.
    struct Case {
        double t, opacity;
    };
    // The times lie inside their steps, away from edges where rounding could pick a neighbour: 24
    // × -0.02 = -0.48 goes down to -1, and 1.5 / 24 is the middle of step 1.
    const Case cases[] = {{-0.02, 0.04}, {0.02, 0.8}, {1.5 / 24, 0.04}, {2.5 / 24, 0.8}};
    for (const auto& c : cases)
        EXPECT_NEAR(applied(P::flicker, true, 0.5, 1, Curve::linear(), false, c.t).opacity,
                    c.opacity, 1e-12)
            << c.t;
    // At rest nothing changes.
    EXPECT_EQ(applied(P::flicker, false, 0, 1, std::nullopt, false, -0.02).opacity, 1);

    const MotionState g = applied(P::glitch, true, 0.25, 1, Curve::linear(), false, 0.1);
    EXPECT_NEAR(g.glitch, 0.75, 1e-12);
    // Subtracting 0.5 lets the offset go either way; with 0.75 of the effect left and k = 2 it
    // stays within 30 of zero.
    EXPECT_NEAR(g.glitchOffset, 2 * 0.75 * (hashNoise(3, 3) - 0.5) * 40, 1e-9);
    EXPECT_LE(std::fabs(g.transform.tx), 2 * 0.75 * 17);
    // Exact shifts: step ⌊30t⌋ = 3 for the sideways jitter; ⌊12t⌋ = 1 draws a vertical jump
    // (hashNoise(1, 9) < 0.3u), step 0 at t = 0.01 does not; the jump ignores intensity.
    struct Jump {
        double t, intensity, tx, ty;
    };
    // With u = 0.75 the jump needs noise below 0.3 × 0.75 = 0.225. The second row doubles the
    // intensity, and only tx doubles with it.
    const Jump jumps[] = {
        {0.1, 1, 2 * 0.75 * (hashNoise(3, 5) - 0.5) * 34, 2 * 0.75 * (hashNoise(1, 10) - 0.5) * 30},
        {0.1, 2, 2 * 2 * 0.75 * (hashNoise(3, 5) - 0.5) * 34,
         2 * 0.75 * (hashNoise(1, 10) - 0.5) * 30},
        {0.01, 1, 2 * 0.75 * (hashNoise(0, 5) - 0.5) * 34, 0},
    };
    for (const auto& j : jumps) {
        const MotionState s =
            applied(P::glitch, true, 0.25, j.intensity, Curve::linear(), false, j.t);
        EXPECT_NEAR(s.transform.tx, j.tx, 1e-9) << j.t;
        EXPECT_NEAR(s.transform.ty, j.ty, 1e-9) << j.t;
        EXPECT_NEAR(s.opacity, O3.evaluate(0.25 / 0.3), 1e-12) << j.t;
    }
    // The same step gives the same picture; at rest the glitch is gone.
    expectNear(applied(P::glitch, true, 0.25, 1, Curve::linear(), false, 0.1 + 1e-4), g, "step");
    EXPECT_EQ(applied(P::glitch, true, 1, 1, Curve::linear(), false, 0.1).glitch, 0);
}

// An entrance fades in over the first share of the phase, an exit fades out over the last. With a
// share of 0.4 the midpoints are p = 0.2 and p = 0.8; at the window's ends the value is exactly 0
// or 1.
TEST(MotionStatePresets, FadeWindow) {
    EXPECT_EQ(MotionState::fadeWindow(true, 0, 0.4), 0);
    EXPECT_NEAR(MotionState::fadeWindow(true, 0.2, 0.4), O3.evaluate(0.5), 1e-15);
    EXPECT_EQ(MotionState::fadeWindow(true, 0.4, 0.4), 1);
    EXPECT_EQ(MotionState::fadeWindow(false, 0.6, 0.4), 1);
    EXPECT_NEAR(MotionState::fadeWindow(false, 0.8, 0.4), 1 - I3.evaluate(0.5), 1e-15);
    EXPECT_EQ(MotionState::fadeWindow(false, 1, 0.4), 0);
}

TEST(MotionStateTransform, PivotShearScaleRotateTranslate) {
    MotionState::TransformParts parts;
    parts.translation = {10, 20};
    // Unequal scales make the order of steps visible: scaling before shearing would turn (4, 2)
    // into (8, 6) and then (11, 6) instead of (10, 6).
    parts.scaleX = 2;
    parts.scaleY = 3;
    parts.rotation = pi / 2;
    parts.shear = 0.5;
    parts.pivot = {0, -50};
    const AffineTransform t = MotionState::makeTransform(parts);
    // (4, -48) → relative to the pivot (4, 2) → shear (5, 2) → scale (10, 6) → rotate
    // (-6, 10) → back and translate (4, -20).
    const Vector2 p = t.apply(4, -48);
    EXPECT_NEAR(p.dx, 4, 1e-12);
    EXPECT_NEAR(p.dy, -20, 1e-12);
}

// Only the duration varies. The times passed to evaluate count from the clip's start, so negative
// ones lie before it.
Clip makeClip(double duration) {
    Clip c;
    c.duration = duration;
    c.layer.content = LayerContent::text(TextContent{"Hello world", TextStyle{}});
    return c;
}

// As in applied, a linear curve keeps eased values equal to progress, so the expected numbers can
// be worked out by hand.
MotionOptions linearOptions(double intensity = 1) {
    MotionOptions o;
    o.curve = Curve::linear();
    o.intensity = intensity;
    return o;
}

// Tries times before, inside and after the clip, and checks that LoopMotion::none behaves like no
// loop at all, with glyph drawing on as well.
TEST(MotionStateEvaluate, MotionlessClipIsIdentityAtAnyTime) {
    Clip c = makeClip(3);
    for (double t : {-1.0, 0.0, 0.2, 1.5, 2.99, 3.0, 5.0})
        EXPECT_EQ(MotionState::evaluate(c, false, t, 2, 400, 300), MotionState{}) << t;
    c.motionLoop = LoopMotion::none;
    EXPECT_EQ(MotionState::evaluate(c, true, 1, 2, 400, 300), MotionState{});
}

// With a length of 2 and windows of 0.5, the entrance acts while t < 0.5 and the exit once t >
// 1.5; on the edges themselves neither does. 0.25 and 1.75 are the midpoints of the two windows.
TEST(MotionStateEvaluate, WindowsHaveStrictEdges) {
    Clip c = makeClip(2);
    c.motionIn = P::fade;  // 0.5 s
    c.motionOut = P::fade;
    struct Case {
        double t, opacity;
    };
    const Case cases[] = {
        {-0.1, 0},  // before the start the entrance holds at 0
        {0, 0},
        {0.25, M.evaluate(0.5)},
        {0.5, 1},  // t = Tin: the entrance is over
        {1.5, 1},  // D - t = Tout: the exit has not begun
        {1.75, 1 - M.evaluate(0.5)},
        {2, 0},
        {2.5, 0},  // clamped
    };
    for (const auto& cs : cases)
        EXPECT_NEAR(MotionState::evaluate(c, false, cs.t, 1, 100, 100).opacity, cs.opacity, 1e-12)
            << cs.t;
    // A zero-length exit (duration 0) applies fully as soon as it counts.
    Clip empty = makeClip(0);
    empty.motionOut = P::fade;
    EXPECT_EQ(MotionState::evaluate(empty, false, 0.1, 1, 100, 100).opacity, 0);
}

TEST(MotionStateEvaluate, OverlappingEntranceAndExitBothApplyEntranceFirst) {
    Clip c = makeClip(1);
    c.motionIn = P::pop;       // 0.7 s, capped to 0.6
    c.motionOut = P::slideUp;  // 0.7 s, capped to 0.5
    c.motionInOptions = linearOptions();
    c.motionOutOptions = linearOptions();
    // Both windows are open at 0.55: the entrance, lasting until 0.6, is at 0.55 / 0.6, about
    // 0.917, and the exit, begun at 0.5, is at 0.05 / 0.5 = 0.1.
    const MotionState s = MotionState::evaluate(c, false, 0.55, 2, 1000, 500);
    const double scale = 0.55 + 0.45 * (0.55 / 0.6);
    // Scale first, then the slide acts on the scaled picture: its offset is not scaled.
    const double ty = -(1 - 0.9) * 275;
    EXPECT_NEAR(s.transform.a, scale, 1e-12);
    EXPECT_NEAR(s.transform.d, scale, 1e-12);
    // The slide is at -27.5; were the scale of about 0.9625 applied after it, this would shrink to
    // about -26.5.
    EXPECT_NEAR(s.transform.ty, ty, 1e-9);
    EXPECT_NEAR(s.opacity, 1 - I3.evaluate((0.1 - 0.6) / 0.4), 1e-12);
}

TEST(MotionStateEvaluate, LoopsAtSeveralTimes) {
    struct Case {
        LoopMotion loop;
        double t;
        bool glyphs;
        MotionState want;
    };
    // At 0.1 s the first of two bumps peaks; the second, 0.7 as strong and 0.22 s away, adds
    // almost nothing, so beat is about 1.09. The times 1.3 and -1.1 lie one 1.2 s period away and
    // must give the same value.
    const double beat = 1 + 0.09 * (1 + 0.7 * std::exp(-std::pow(0.22 / 0.06, 2)));
    // The tilt of the float loop runs on its own 3.1 s cycle, apart from the vertical drift; at
    // 0.6 s it is about 0.011 radians.
    const double fr = 0.012 * std::sin(2 * pi * 0.6 / 3.1);
    const Case cases[] = {
        {LoopMotion::pulse, 0, false, MotionState{}},
        {LoopMotion::pulse, 0.6, false,
         make([](auto& s) { s.transform = AffineTransform::scaling(1.05, 1.05); })},
        {LoopMotion::pulse, 1.2, false, MotionState{}},
        {LoopMotion::float_, 0.6, false, make([&](auto& s) {
             s.transform = {std::cos(fr), std::sin(fr), -std::sin(fr), std::cos(fr), 0, 24};
         })},
        {LoopMotion::swing, 0.45, false, make([](auto& s) {
             const double r = 0.07;
             // About the top edge (0, 250): that point stays put.
             s.transform = {std::cos(r), std::sin(r),       -std::sin(r),
                            std::cos(r), 250 * std::sin(r), 250 - 250 * std::cos(r)};
         })},
        {LoopMotion::heartbeat, 0.1, false,
         make([&](auto& s) { s.transform = AffineTransform::scaling(beat, beat); })},
        {LoopMotion::heartbeat, 1.3, false,
         make([&](auto& s) { s.transform = AffineTransform::scaling(beat, beat); })},
        {LoopMotion::heartbeat, -1.1, false,
         make([&](auto& s) { s.transform = AffineTransform::scaling(beat, beat); })},
        {LoopMotion::jelly, 0.225, false,
         make([](auto& s) { s.transform = scaleAbout(1.06, 0.94, -250); })},
        {LoopMotion::wave, 0.6, false,
         make([](auto& s) { s.transform = AffineTransform::translation(0, 24); })},
        {LoopMotion::wave, 0.6, true, MotionState{}},
        {LoopMotion::rainbow, 0.6, false, MotionState{}},
        {LoopMotion::spin, 3.5, false,
         make([](auto& s) { s.transform = AffineTransform::rotation(-pi / 2); })},
        {LoopMotion::flicker, 0.5 / 14, false, MotionState{}},
        {LoopMotion::flicker, 1.5 / 14, false, make([](auto& s) { s.opacity = 0.35; })},
        {LoopMotion::flicker, 9.5 / 14, false, make([](auto& s) { s.opacity = 0.35; })},
    };
    for (const auto& c : cases) {
        Clip clip = makeClip(10);
        // No entrance or exit is set, so the state comes from the loop alone.
        clip.motionLoop = c.loop;
        expectNear(MotionState::evaluate(clip, c.glyphs, c.t, 2, 1000, 500), c.want,
                   std::string(getRawValue(c.loop)) + " at " + std::to_string(c.t));
    }

    // Shake depends on noise and is checked apart from the table. t = 0 falls in step 0, and noise
    // × 2 - 1 centres the value on zero. Shift in x, shift in y and turn use the second arguments
    // 1, 2 and 3, so each gets its own draw.
    Clip shake = makeClip(10);
    shake.motionLoop = LoopMotion::shake;
    const MotionState s = MotionState::evaluate(shake, false, 0, 2, 1000, 500);
    EXPECT_NEAR(s.transform.tx, 14 * (hashNoise(0, 1) * 2 - 1), 1e-9);
    EXPECT_NEAR(s.transform.ty, 14 * (hashNoise(0, 2) * 2 - 1), 1e-9);
    // The angle is read back from the matrix's first column, where any positive uniform scale
    // would cancel out.
    EXPECT_NEAR(std::atan2(s.transform.b, s.transform.a), 0.03 * (hashNoise(0, 3) * 2 - 1), 1e-12);
}

TEST(MotionStateEvaluate, BadTimesGiveFiniteStates) {
    Clip c = makeClip(2);
    c.motionIn = P::glitch;
    c.motionOut = P::slam;
    c.motionLoop = LoopMotion::shake;
    // Times such as 1e20 give step numbers too large for a 64-bit integer, where an unchecked
    // conversion is undefined in C++. Glitch and shake pick their noise by step, so both are set
    // on this clip.
    for (double t : {-1e300, -5.0, 1e20, 1e300}) {
        const MotionState s = MotionState::evaluate(c, false, t, 1, 100, 100);
        EXPECT_TRUE(std::isfinite(s.opacity) && std::isfinite(s.transform.a)) << t;
    }
}

}  // namespace
}  // namespace pelmora
