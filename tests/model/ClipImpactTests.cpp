// Impacts written into a clip's keyframes: where the keys land, their poses and curves, the
// shake's step count and its fixed noise, and the kinds that change nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "model/Clip.h"

namespace pelmora {
namespace {

const Curve snap = Curve::bezier(0.16, 1, 0.3, 1);
const Curve settle = Curve::bezier(0.4, 0, 0.2, 1);
const Curve accelerate = Curve::bezier(0.32, 0, 0.67, 0);

// A clip of the given length whose layer sits at (50, 40), turned 10 degrees, at opacity 0.8.
Clip makeShot(double duration = 5) {
    Clip clip;
    clip.duration = duration;
    clip.layer.frame = {{0, 0}, {100, 80}};
    clip.layer.rotation = 10;
    clip.layer.opacity = 0.8;
    return clip;
}

std::vector<double> timesOf(const Clip& clip) {
    std::vector<double> times;
    for (const ClipKeyframe& k : clip.keyframes.value_or(std::vector<ClipKeyframe>{}))
        times.push_back(k.time);
    return times;
}

void expectTimes(const Clip& clip, const std::vector<double>& expected) {
    const std::vector<double> times = timesOf(clip);
    ASSERT_EQ(times.size(), expected.size());
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], expected[i], 1e-4) << i;
}

// The pose of a key equals the layer's own pose.
void expectBasePose(const ClipKeyframe& k) {
    EXPECT_DOUBLE_EQ(k.center.x, 50);
    EXPECT_DOUBLE_EQ(k.center.y, 40);
    EXPECT_DOUBLE_EQ(k.scale, 1);
    EXPECT_DOUBLE_EQ(k.rotation, 10);
    EXPECT_DOUBLE_EQ(k.opacity, 0.8);
}

TEST(ClipImpact, PunchZoomsInAndSettlesBack) {
    Clip clip = makeShot();
    clip.addImpact("punch", std::nullopt, 30, 1.0, 1);
    expectTimes(clip, {0.9667, 1.05, 1.35});
    const auto& keys = *clip.keyframes;
    expectBasePose(keys[0]);
    EXPECT_EQ(keys[0].curve, snap);
    EXPECT_DOUBLE_EQ(keys[1].scale, 1.12);
    EXPECT_EQ(keys[1].curve, settle);
    expectBasePose(keys[2]);
    EXPECT_EQ(keys[2].curve, std::nullopt);

    // The strength scales the push; the duration moves the settling key.
    Clip strong = makeShot();
    strong.addImpact("punch", 0.5, 30, 1.0, 2);
    expectTimes(strong, {0.9667, 1.05, 1.5});
    EXPECT_DOUBLE_EQ((*strong.keyframes)[1].scale, 1.24);
}

TEST(ClipImpact, KeysAreClampedToTheClipAndMergeAtItsEnds) {
    Clip start = makeShot();
    start.addImpact("punch", std::nullopt, 30, 0, 1);
    expectTimes(start, {0, 0.05, 0.35});

    // Near the end the two later keys both land on the clip's end: one keyframe, the last pose
    // written with the curve the first of them set.
    Clip end = makeShot(2);
    end.addImpact("punch", std::nullopt, 30, 1.99, 1);
    expectTimes(end, {1.99 - 1.0 / 30, 2});
    expectBasePose(end.keyframes->back());
    EXPECT_EQ(end.keyframes->back().curve, settle);

    // A second impact within 0.03 s reuses the keyframes instead of stacking new ones.
    Clip twice = makeShot();
    twice.addImpact("punch", std::nullopt, 30, 1.0, 1);
    const std::vector<Uuid> ids{(*twice.keyframes)[0].id, (*twice.keyframes)[1].id,
                                (*twice.keyframes)[2].id};
    twice.addImpact("punch", std::nullopt, 30, 1.02, 1);
    ASSERT_EQ(twice.keyframes->size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ((*twice.keyframes)[i].id, ids[i]);
}

TEST(ClipImpact, ShakeStepsEveryTwoFramesAndCalmsToTheBasePose) {
    struct Case {
        double duration;
        int fps;
        std::size_t steps;
    };
    // d x fps / 2, at least three; 3.76 s at 25 fps is 47 (a division by 2 / fps gives 46).
    for (const Case& c : {Case{0.4, 30, 6}, Case{0.4, 10, 3}, Case{3.76, 25, 47},
                          Case{0.1, 30, 3}, Case{0.4, 0, 3}}) {
        Clip clip = makeShot(10);
        clip.addImpact("shake", c.duration, c.fps, 1.0, 1);
        ASSERT_EQ(clip.keyframes->size(), 1 + c.steps) << c.duration << " s at " << c.fps;
        const auto& keys = *clip.keyframes;
        EXPECT_NEAR(keys.back().time, 1.0 + c.duration, 1e-9);
        expectBasePose(keys.back());
        for (const ClipKeyframe& k : keys) EXPECT_EQ(k.curve, Curve::linear());
    }

    // A duration that is not a number is the default 0.4 s.
    Clip clip = makeShot();
    clip.addImpact("shake", std::numeric_limits<double>::quiet_NaN(), 30, 1.0, 1);
    expectTimes(clip, {1 - 1.0 / 30, 1 + 0.4 / 6, 1 + 0.8 / 6, 1.2, 1 + 1.6 / 6, 1 + 2.0 / 6, 1.4});

    // A shake far longer than the clip takes only the steps that fit in the clip: 1 s at 30 fps
    // holds 15; their keys past the end merge into one there.
    Clip shortClip = makeShot(1);
    shortClip.addImpact("shake", 1e9, 30, 0, 1);
    ASSERT_TRUE(shortClip.keyframes);
    EXPECT_EQ(shortClip.keyframes->size(), 2u);  // the start key, and every step at the end
    EXPECT_NEAR(shortClip.keyframes->back().time, 1, 1e-9);
}

TEST(ClipImpact, ShakeNoiseIsFixedPerStep) {
    Clip clip = makeShot();
    clip.addImpact("shake", 0.4, 30, 1.0, 1);
    const ClipKeyframe& first = (*clip.keyframes)[1];
    const double decay = (1 - 1.0 / 6) * (1 - 1.0 / 6);
    EXPECT_NEAR((first.center.x - 50) / (40 * decay) + 0.5, 0.088062, 1e-6);
    EXPECT_NEAR((first.center.y - 40) / (32 * decay) + 0.5, 0.745434, 1e-6);
    EXPECT_NEAR((first.rotation - 10) / (3 * decay) + 0.5, 0.351048, 1e-6);
    EXPECT_DOUBLE_EQ(first.scale, 1);
    EXPECT_DOUBLE_EQ(first.opacity, 0.8);

    // The same step index always gives the same offsets, scaled by the strength.
    Clip again = makeShot();
    again.addImpact("shake", 0.4, 30, 2.0, 2);
    EXPECT_NEAR((*again.keyframes)[1].center.x - 50, 2 * (first.center.x - 50), 1e-9);
}

TEST(ClipImpact, SlamArrivesBigFromNothingThenShakes) {
    Clip clip = makeShot();
    clip.addImpact("slam", std::nullopt, 30, 1.0, 1);
    const auto& keys = *clip.keyframes;
    ASSERT_EQ(keys.size(), 2u + 6u);
    EXPECT_NEAR(keys[0].time, 1 - 1.0 / 30, 1e-9);
    EXPECT_DOUBLE_EQ(keys[0].scale, 1.5);
    EXPECT_DOUBLE_EQ(keys[0].opacity, 0);
    EXPECT_EQ(keys[0].curve, accelerate);
    EXPECT_NEAR(keys[1].time, 1.08, 1e-9);
    expectBasePose(keys[1]);
    EXPECT_EQ(keys[1].curve, Curve::linear());
    EXPECT_NEAR(keys.back().time, 1.48, 1e-9);
    // Invisible from its first key back to the clip's start.
    EXPECT_DOUBLE_EQ(clip.sampleKeyframes(0)->opacity, 0);
}

TEST(ClipImpact, ZoomsPushOverTheirDuration) {
    Clip in = makeShot();
    in.addImpact("zoom_in", std::nullopt, 30, 1.0, 2);
    expectTimes(in, {1.0, 2.0});
    EXPECT_EQ((*in.keyframes)[0].curve, snap);
    EXPECT_DOUBLE_EQ((*in.keyframes)[0].scale, 1);
    EXPECT_DOUBLE_EQ((*in.keyframes)[1].scale, 1.5);

    Clip out = makeShot();
    out.addImpact("zoom_out", 0.5, 30, 1.0, 1);
    expectTimes(out, {1.0, 1.5});
    EXPECT_DOUBLE_EQ((*out.keyframes)[0].scale, 1.25);
    EXPECT_EQ((*out.keyframes)[1].curve, std::nullopt);
}

TEST(ClipImpact, StartsFromThePoseTheKeyframesGive) {
    Clip clip = makeShot();
    clip.setKeyframe({{200, 300}, 2, 0, 1}, 0);
    clip.setKeyframe({{200, 300}, 2, 0, 1}, 4);
    clip.addImpact("punch", std::nullopt, 30, 2.0, 1);
    const ClipKeyframe peak = *clip.findKeyframe(2.05);
    EXPECT_DOUBLE_EQ(peak.center.x, 200);
    EXPECT_DOUBLE_EQ(peak.scale, 2 * 1.12);
}

TEST(ClipImpact, UnknownKindsAndMomentsThatAreNotNumbersChangeNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (auto [kind, time] : {std::pair<const char*, double>{"bounce", 1.0}, {"Punch", 1.0},
                              {"", 1.0}, {"punch", nan},
                              {"punch", std::numeric_limits<double>::infinity()}}) {
        Clip clip = makeShot();
        clip.addImpact(kind, std::nullopt, 30, time, 1);
        EXPECT_EQ(clip.keyframes, std::nullopt) << kind;
    }
}

}  // namespace
}  // namespace pelmora
