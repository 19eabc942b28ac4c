/*
 * Checks how clips, tracks and speed ramps turn stored numbers into times. Small helpers build
 * clips and tracks in memory, and each test compares computed ends, packed starts, source times or
 * motion lengths with values worked out by hand. The clip tests come first; the ramp tests after
 * them pin the speed curve and its integral, which the clip's source times depend on once a ramp
 * is set. Exact comparisons are used where the arithmetic must match to the bit, tolerances where
 * only the value matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/Timeline.h"

namespace pelmora {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Sets only content, frame, start and duration; trim, speed, ramp and motion keep their defaults,
// so a test that depends on one of them sets it itself.
Clip makeClip(double start, double duration) {
    Clip c;
    c.layer.content = LayerContent::video(MediaContent{Uuid::random()});
    c.layer.frame = {{0, 0}, {1920, 1080}};
    c.start = start;
    c.duration = duration;
    return c;
}

Track makeTrack(std::vector<Clip> clips, bool isMain = false) {
    Track t;
    t.clips = std::move(clips);
    t.isMain = isMain;
    return t;
}

std::vector<double> starts(const Track& t) {
    std::vector<double> out;
    for (const Clip& c : t.clips) out.push_back(c.start);
    return out;
}

TEST(ClipTiming, Durations) {
    Timeline t;
    EXPECT_EQ(t.computeDuration(), 0);
    t.tracks = {makeTrack({})};
    EXPECT_EQ(t.computeDuration(), 0);
    EXPECT_EQ(t.tracks[0].computeEndTime(), 0);
    // The tracks end at 2 + 3 = 5, 0 + 4 = 4 and 0, and the timeline lasts as long as the latest
    // of them.
    t.tracks = {makeTrack({makeClip(2, 3)}), makeTrack({makeClip(0, 4)}), makeTrack({})};
    EXPECT_EQ(t.computeDuration(), 5);
    EXPECT_EQ(t.tracks[1].computeEndTime(), 4);
    // Not the last clip in list order but the latest end.
    EXPECT_EQ(makeTrack({makeClip(10, 1), makeClip(0, 2)}).computeEndTime(), 11);
    // Ends before 0 are answered as they are; an empty track still counts as 0.
    t.tracks = {makeTrack({makeClip(-5, 1), makeClip(-9, 2)})};
    // The ends are -5 + 1 = -4 and -9 + 2 = -7. A maximum that started from 0 would hide both, so
    // it has to start from the first clip.
    EXPECT_EQ(t.tracks[0].computeEndTime(), -4);
    EXPECT_EQ(t.computeDuration(), -4);
    // The empty track contributes an end of 0, which is later than -4.
    t.tracks.push_back(makeTrack({}));
    EXPECT_EQ(t.computeDuration(), 0);
}

TEST(ClipTiming, PackMainTrack) {
    Timeline t;
    Clip a = makeClip(10, 3), b = makeClip(0, 2), c = makeClip(5, 4);
    t.tracks = {makeTrack({a, b, c}, true)};
    t.packMainTrack();
    ASSERT_EQ(t.tracks[0].clips.size(), 3u);
    EXPECT_EQ(t.tracks[0].clips[0].id, b.id);
    EXPECT_EQ(t.tracks[0].clips[1].id, c.id);
    EXPECT_EQ(t.tracks[0].clips[2].id, a.id);
    // Sorted by start the order is b, c, a, and each clip begins where the one before it ends: 0,
    // then 0 + 2, then 2 + 4. Durations stay as they were.
    EXPECT_EQ(starts(t.tracks[0]), (std::vector<double>{0, 2, 6}));
    EXPECT_EQ(t.tracks[0].clips[2].duration, 3);

    // Equal starts keep their list order.
    Clip x = makeClip(1, 1), y = makeClip(1, 2), z = makeClip(0, 1);
    t.tracks = {makeTrack({x, y, z}, true)};
    t.packMainTrack();
    EXPECT_EQ(t.tracks[0].clips[1].id, x.id);
    EXPECT_EQ(t.tracks[0].clips[2].id, y.id);

    // Only the main track (the third) changes; the copy taken before is untouched.
    t.tracks = {makeTrack({makeClip(4, 1)}), makeTrack({makeClip(7, 1)}),
                makeTrack({makeClip(3, 1), makeClip(9, 2)}, true)};
    // The copy shares its tracks with `t`, so packing has to detach the main track before writing
    // to it. The sharing check below also shows that a track left alone is not copied.
    const Timeline before = t;
    t.packMainTrack();
    EXPECT_EQ(starts(t.tracks[0]), std::vector<double>{4});
    EXPECT_EQ(starts(t.tracks[1]), std::vector<double>{7});
    EXPECT_EQ(starts(t.tracks[2]), (std::vector<double>{0, 1}));
    EXPECT_EQ(starts(before.tracks[2]), (std::vector<double>{3, 9}));
    EXPECT_TRUE(t.tracks.sharesElement(before.tracks, 0));

    // No main flag: the first track is packed.
    t.tracks = {makeTrack({makeClip(3, 1)}), makeTrack({makeClip(7, 1)})};
    t.packMainTrack();
    EXPECT_EQ(starts(t.tracks[0]), std::vector<double>{0});
    EXPECT_EQ(starts(t.tracks[1]), std::vector<double>{7});
}

TEST(ClipTiming, SourceTimeAndDuration) {
    Clip c = makeClip(0, 10);
    c.trimIn = 2;
    c.speed = 0.5;
    // Without a ramp the source time is trimIn + time * speed: 2 + 4 * 0.5 = 4, and for -4 it is 2
    // - 2 = 0, which lies before the trim point.
    EXPECT_EQ(c.computeSourceTime(4), 4);
    EXPECT_EQ(c.computeSourceTime(-4), 0);  // no clamping without a ramp
    EXPECT_EQ(c.computeSourceDuration(), 5);

    // A single point holds its speed over the whole clip and replaces `speed`: 2 + 4 * 2 = 10.
    // With a ramp the time is held within the clip, so 25 counts as 10 and gives 2 + 10 * 2 = 22,
    // while -3 counts as 0 and gives the trim point.
    c.speedRamp = SpeedRamp{{{0.5, 2}}, std::nullopt};
    EXPECT_NEAR(c.computeSourceTime(4), 10, 1e-12);
    EXPECT_NEAR(c.computeSourceTime(25), 22, 1e-12);  // beyond the end: the end's source time
    EXPECT_EQ(c.computeSourceTime(-3), 2);
    EXPECT_NEAR(c.computeSourceDuration(), 20, 1e-12);

    // An empty ramp plays at normal speed whatever `speed` says.
    c.speedRamp = SpeedRamp{};
    EXPECT_NEAR(c.computeSourceDuration(), 10, 1e-12);
    EXPECT_NEAR(c.computeSourceTime(3), 5, 1e-12);

    // A ramp on a clip without length falls back to the plain speed.
    c.duration = 0;
    EXPECT_EQ(c.computeSourceDuration(), 0);
    // The empty ramp is still set, yet the answer is 2 + 4 * 0.5 = 4; normal speed would give 6.
    EXPECT_EQ(c.computeSourceTime(4), 4);
}

TEST(ClipTiming, MotionDurations) {
    struct Case {
        MotionPreset preset;
        std::optional<double> stored;
        double clipDuration;
        double entrance;
        double exit;
    };
    // The caps for these clips are 0.6 of the clip's length for the entrance and 0.5 for the exit,
    // so a stored 3 on a clip of 4 becomes 2.4 and 2. The preset `none` gives 0 even when a
    // duration is stored.
    const Case cases[] = {
        {MotionPreset::fade, std::nullopt, 1, 0.5, 0.5},  // default 0.5 under both caps
        {MotionPreset::pop, std::nullopt, 1, 0.6, 0.5},   // default 0.7 capped
        {MotionPreset::none, 2, 1, 0, 0},
        {MotionPreset::fade, 0.2, 4, 0.2, 0.2},
        {MotionPreset::fade, 3, 4, 2.4, 2},
    };
    for (const Case& k : cases) {
        Clip c = makeClip(0, k.clipDuration);
        c.motionIn = c.motionOut = k.preset;
        c.motionInDuration = c.motionOutDuration = k.stored;
        EXPECT_DOUBLE_EQ(c.getMotionInDuration(), k.entrance) << getRawValue(k.preset);
        EXPECT_DOUBLE_EQ(c.getMotionOutDuration(), k.exit) << getRawValue(k.preset);
    }
}

TEST(ClipTiming, MotionDurationLimit) {
    struct Case {
        double duration;
        double entrance;
        double exit;
    };
    // The share of the clip is cut down to a step of 0.05 and is at least 0.2: 2.99 * 0.6 = 1.794
    // gives 1.75 and 2.99 * 0.5 = 1.495 gives 1.45, while 0.3 * 0.6 = 0.18 is raised to 0.2, even
    // though a clip of length 0 is shorter than that.
    const Case cases[] = {{0.3, 0.2, 0.2}, {1, 0.6, 0.5}, {2.99, 1.75, 1.45}, {0, 0.2, 0.2}};
    for (const Case& k : cases) {
        Clip c = makeClip(0, k.duration);
        EXPECT_DOUBLE_EQ(c.getMotionDurationLimit(MotionSide::entrance), k.entrance) << k.duration;
        EXPECT_DOUBLE_EQ(c.getMotionDurationLimit(MotionSide::exit), k.exit) << k.duration;
    }
}

TEST(SpeedRampMaths, EvaluateSpeed) {
    EXPECT_EQ(SpeedRamp{}.evaluateSpeed(0.3), 1);
    const SpeedRamp falling{{{1, 0.01}, {0, 1}}, std::nullopt};  // stored out of order
    EXPECT_EQ(falling.evaluateSpeed(0.99), 0.05);                // floored between points
    EXPECT_EQ(falling.evaluateSpeed(1), 0.01);                   // held end value, not floored
    EXPECT_EQ(falling.evaluateSpeed(-2), 1);
    EXPECT_EQ(falling.evaluateSpeed(0.5), 0.505);  // the ease is symmetric about the middle

    const SpeedRamp ramp{{{0, 1}, {0.5, 3}, {1, 2}}, std::nullopt};
    // The ease applied inside each segment. Progress is measured within the segment, so 0.1 lies
    // 0.2 of the way from 0 to 0.5, and 0.75 lies halfway from 0.5 to 1.
    const Curve ease = Curve::bezier(0.37, 0, 0.63, 1);
    EXPECT_DOUBLE_EQ(ramp.evaluateSpeed(0.1), 1 + 2 * ease.evaluate(0.2));
    EXPECT_DOUBLE_EQ(ramp.evaluateSpeed(0.75), 3 - ease.evaluate(0.5));
    EXPECT_EQ(ramp.evaluateSpeed(0.5), 3);

    // Two points at the same place: the later one in stored order starts the next segment.
    const SpeedRamp jump{{{0, 1}, {0.5, 2}, {0.5, 4}, {1, 4}}, std::nullopt};
    EXPECT_EQ(jump.evaluateSpeed(0.5), 4);
    EXPECT_DOUBLE_EQ(jump.evaluateSpeed(0.25), 1 + ease.evaluate(0.5));
}

TEST(SpeedRampMaths, IntegrateSpeed) {
    const SpeedRamp two{{{0.5, 2}}, std::nullopt};
    // The integral runs from 0 to the given place: 0.4 * 2 = 0.8. Places past 1 count as 1, and
    // negative or NaN places give 0.
    EXPECT_NEAR(two.integrateSpeed(0.4), 0.8, 1e-14);
    EXPECT_NEAR(two.integrateSpeed(7), 2, 1e-14);
    for (double x : {-1.0, nan, 0.0}) EXPECT_EQ(two.integrateSpeed(x), 0) << x;

    // A steady rise integrates to its mean; the midpoint rule with 96 slices is what is asked.
    const SpeedRamp up = *SpeedRamp::makePreset("ramp_up", 0.5);
    double expected = 0;
    for (int i = 0; i < 96; ++i) {
        // The sum must match to the last bit, so the slice count, the edges computed from the
        // index and the order of the additions are all part of what is checked.
        double a = 1.0 * i / 96, b = 1.0 * (i + 1) / 96;
        expected += up.evaluateSpeed((a + b) * 0.5) * (b - a);
    }
    EXPECT_EQ(up.integrateSpeed(1), expected);
    EXPECT_NEAR(up.integrateSpeed(1), 1.75, 1e-3);
}

TEST(SpeedRampMaths, Presets) {
    using P = std::vector<SpeedRamp::Point>;
    struct Case {
        const char* name;
        double place;
        P points;
    };
    // In these rows the place acts as if held between 0.1 and 0.9, with NaN taken as 0.1, and
    // points built around it stay within 0.05 and 0.95. For velocity at 0.2, the point 0.2 before
    // the place would fall on 0 and moves to 0.05. The two-point presets do not use the place.
    const Case cases[] = {
        {"velocity", 0.5, P{{0, 1}, {0.3, 3}, {0.5, 0.25}, {0.65, 0.4}, {1, 1.6}}},
        {"velocity", 0.2, P{{0, 1}, {0.05, 3}, {0.2, 0.25}, {0.35, 0.4}, {1, 1.6}}},
        {"ramp_up", 0.7, P{{0, 0.5}, {1, 3}}},
        {"slow_down", 0.1, P{{0, 2.5}, {1, 0.35}}},
        {"bullet", 0.02, P{{0, 1.2}, {0.05, 0.2}, {0.2, 0.2}, {1, 1.2}}},
        {"bullet", 0.9, P{{0, 1.2}, {0.8, 0.2}, {0.95, 0.2}, {1, 1.2}}},
        {"punch", 2, P{{0, 3}, {0.9, 3}, {0.95, 0.3}, {1, 0.8}}},
        {"punch", nan, P{{0, 3}, {0.1, 3}, {0.15, 0.3}, {1, 0.8}}},
    };
    for (const Case& c : cases) {
        auto ramp = SpeedRamp::makePreset(c.name, c.place);
        ASSERT_TRUE(ramp) << c.name;
        EXPECT_EQ(ramp->name, c.name);
        ASSERT_EQ(ramp->points.size(), c.points.size()) << c.name;
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_DOUBLE_EQ(ramp->points[i].at, c.points[i].at)
                << c.name << " " << c.place << " " << i;
            EXPECT_EQ(ramp->points[i].speed, c.points[i].speed) << c.name << " " << i;
        }
    }
    // Names match exactly: case, spaces and trailing blanks all count.
    for (const char* name : {"Bullet", "", "ramp up", "velocity "})
        EXPECT_FALSE(SpeedRamp::makePreset(name, 0.5)) << name;
}

TEST(SpeedRampMaths, SliceRange) {
    const SpeedRamp velocity = *SpeedRamp::makePreset("velocity", 0.5);
    using P = std::vector<SpeedRamp::Point>;
    // Points inside the range are rescaled to run from 0 to 1: 0.3 / 0.5 = 0.6 on the left, (0.65
    // - 0.5) / 0.5 = 0.3 on the right. The point on the cut appears once in each half, so both
    // meet at speed 0.25.
    EXPECT_EQ(velocity.sliceRange(0, 0.5), (P{{0, 1}, {0.6, 3}, {1, 0.25}}));
    const P right = velocity.sliceRange(0.5, 1);
    ASSERT_EQ(right.size(), 3u);
    EXPECT_EQ(right[0], (SpeedRamp::Point{0, 0.25}));
    EXPECT_DOUBLE_EQ(right[1].at, 0.3);
    EXPECT_EQ(right[1].speed, 0.4);
    EXPECT_EQ(right[2], (SpeedRamp::Point{1, 1.6}));

    // Stored order is kept; an empty range still answers both ends.
    const SpeedRamp unordered{{{0.8, 2}, {0.2, 4}}, std::nullopt};
    const P both = unordered.sliceRange(0, 1);
    ASSERT_EQ(both.size(), 4u);
    EXPECT_EQ(both[1], (SpeedRamp::Point{0.8, 2}));
    EXPECT_EQ(both[2], (SpeedRamp::Point{0.2, 4}));
    EXPECT_EQ(unordered.sliceRange(0.5, 0.5).size(), 2u);
}

}  // namespace
}  // namespace pelmora
