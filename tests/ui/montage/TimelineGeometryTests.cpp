// Where the timeline places things (rows, widths, clips, the guide, the ruler's ticks) and the
// shapes of the clip marks (the wedges' ease, the speed graph's axis).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/montage/ClipMarks.h"
#include "ui/montage/TimelineGeometry.h"
#include "ui/montage/TimelineRuler.h"

namespace pelmora {
namespace {

// Builds tiny timelines by hand and checks the pixel numbers worked out from them, with no editor
// or widget involved. The helpers put tracks and clips together, a geometry is made from the
// timeline and a scale in pixels per second, and each test compares rows, rectangles and hits with
// sums written out by hand. The later tests do the same for the ruler's ticks and for the curves
// drawn on clips. No state is shared between tests, so they can run in any order.
Track geometryTrack(TrackKind kind, bool isMain = false) {
    Track track;
    track.kind = kind;
    track.isMain = isMain;
    return track;
}

// The clip keeps the id it is constructed with. The overlap test below selects a clip by id, so it
// relies on two clips made here having different ids.
Clip makeClip(double start, double duration) {
    Clip clip;
    clip.start = start;
    clip.duration = duration;
    return clip;
}

// The braces at the call sites copy the tracks into the vector, so moving out of it leaves a
// caller's `main` whole, with the same clip ids as the timeline.
Timeline makeTimeline(std::vector<Track> tracks) {
    Timeline timeline;
    for (Track& track : tracks) timeline.tracks.push_back(std::move(track));
    return timeline;
}

TEST(TimelineGeometry, WidthsHeightsAndRowOrder) {
    Track main = geometryTrack(TrackKind::video, true);
    main.clips.push_back(makeClip(0, 30));
    Track shortMain = geometryTrack(TrackKind::video, true);
    shortMain.clips.push_back(makeClip(0, 10));
    struct Case {
        const char* name;
        Timeline timeline;
        double pps, width, height;
    };
    // The widths fit (end of the last clip + 20 s) × scale, but at least 900: (30 + 20) × 60 =
    // 3000, an empty timeline 20 × 60 = 1200, and (10 + 20) × 8 = 240 raised to 900. Heights are
    // 26 above the rows plus each row: 66 for the main track even when it is audio, 46 for audio,
    // 40 for captions.
    const Case cases[] = {
        {"30 s at 60", makeTimeline({main}), 60, 3000, 26 + 66},
        {"empty", makeTimeline({geometryTrack(TrackKind::video, true)}), 60, 1200, 26 + 66},
        {"10 s at 8", makeTimeline({shortMain}), 8, 900, 26 + 66},
        {"no tracks", makeTimeline({}), 60, 1200, 26},
        {"audio main", makeTimeline({geometryTrack(TrackKind::audio, true)}), 60, 1200, 26 + 66},
        {"audio, caption",
         makeTimeline({geometryTrack(TrackKind::audio), geometryTrack(TrackKind::caption)}), 60,
         1200, 26 + 46 + 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TimelineGeometry g(c.timeline, c.pps);
        EXPECT_DOUBLE_EQ(g.contentWidth(), c.width);
        EXPECT_DOUBLE_EQ(g.contentHeight(), c.height);
    }

    // Main, overlay, audio: the audio row on top, the main row at the bottom.
    const TimelineGeometry g(
        makeTimeline({geometryTrack(TrackKind::video, true), geometryTrack(TrackKind::overlay),
                      geometryTrack(TrackKind::audio)}),
        60);
    // The timeline handed to the constructor was a temporary and is gone here, so the geometry
    // must hold what it needs itself. The assertion stops the test before the loop indexes missing
    // rows.
    ASSERT_EQ(g.rows().size(), 3u);
    // Each top is the one before plus that row's height: audio from 26, overlay from 72, main from
    // 112 to 178.
    const double tops[] = {26, 26 + 46, 26 + 46 + 40};
    const std::size_t indices[] = {2, 1, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(g.rows()[i].index, indices[i]);
        EXPECT_DOUBLE_EQ(g.rows()[i].top, tops[i]);
    }
    // Indices are those of the track list, not of the rows on screen. A row's bottom edge lies
    // outside it: 177 still hits the main row, 178 hits nothing, and so does 20, above the first
    // row.
    EXPECT_EQ(g.rowAt(30)->index, 2u);
    EXPECT_EQ(g.rowAt(26 + 46 + 40 + 65)->index, 0u);
    EXPECT_EQ(g.rowAt(20), nullptr);
    EXPECT_EQ(g.rowAt(26 + 46 + 40 + 66), nullptr);

    // The guide at 2 s: 1.5 wide from 119.25, as tall as the content.
    const QRectF guide = *g.guideRect(2);
    // The guide is centred on its time: 2 × 60 = 120, less half of 1.5.
    EXPECT_DOUBLE_EQ(guide.left(), 119.25);
    EXPECT_DOUBLE_EQ(guide.width(), 1.5);
    EXPECT_DOUBLE_EQ(guide.height(), 26 + 46 + 40 + 66);
    EXPECT_DOUBLE_EQ(*g.timeAt(120), 2.0);
}

TEST(TimelineGeometry, ClipsAreAtLeast6WideAndTheSelectedOneIsOnTop) {
    Track main = geometryTrack(TrackKind::video, true);
    main.clips.push_back(makeClip(1, 0.05));  // 3 points at 60
    main.clips.push_back(makeClip(2, 2));
    main.clips.push_back(makeClip(3, 2));  // overlaps the one before
    const TimelineGeometry g(makeTimeline({main}), 60);
    const TimelineRow& row = g.rows().front();
    const QRectF small = *g.clipRect(main.clips[0], row);
    // 0.05 × 60 gives 3, raised to the minimum of 6. Clips stand 3 in from both edges of the row,
    // hence top 26 + 3 and height 66 − 6.
    EXPECT_DOUBLE_EQ(small.width(), 6);
    EXPECT_DOUBLE_EQ(small.top(), 29);
    EXPECT_DOUBLE_EQ(small.height(), 60);
    // The clip starts at 60 and would end at 63, so 64 hits it only if hit testing uses the
    // widened rectangle.
    EXPECT_EQ(g.clipAt(64, 40, {})->clipIndex, 0u);  // inside the 6-point width
    // The second clip covers 120 to 240 and the third 180 to 300, so 200 lies in both.
    EXPECT_EQ(g.clipAt(200, 40, {})->clipIndex, 2u);  // the later of two equals
    EXPECT_EQ(g.clipAt(200, 40, {main.clips[1].id})->clipIndex, 1u);  // the selected one
    EXPECT_FALSE(g.clipAt(200, 28, {}));  // in the gap above the clips
}

TEST(TimelineGeometry, NumbersThatAreNotFiniteDrawAndSeekNowhere) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Track main = geometryTrack(TrackKind::video, true);
    main.clips.push_back(makeClip(nan, 2));
    main.clips.push_back(makeClip(0, inf));
    // Both numbers are finite, but their sum overflows to infinity. Checking start and duration
    // one by one would let this clip through.
    main.clips.push_back(makeClip(1e308, 1e308));
    main.clips.push_back(makeClip(0, 10));
    const Timeline timeline = makeTimeline({main});
    const TimelineGeometry g(timeline, 60);
    const TimelineRow& row = g.rows().front();
    EXPECT_FALSE(g.clipRect(main.clips[0], row));
    EXPECT_FALSE(g.clipRect(main.clips[1], row));
    EXPECT_FALSE(g.clipRect(main.clips[2], row));
    EXPECT_DOUBLE_EQ(g.contentWidth(), 60 * 30);  // only the clip that can be placed counts
    // Rows don't depend on the scale, so front() is valid even here. clips[3] is the sound clip of
    // the four, so an empty answer can come only from the scale.
    for (const double pps : {0.0, -5.0, nan, inf}) {
        const TimelineGeometry bad(timeline, pps);
        EXPECT_FALSE(bad.isPlaceable()) << pps;
        EXPECT_FALSE(bad.timeAt(120)) << pps;
        EXPECT_FALSE(bad.clipRect(main.clips[3], bad.rows().front())) << pps;
        EXPECT_FALSE(bad.clipAt(10, 40, {})) << pps;
        EXPECT_FALSE(bad.guideRect(1)) << pps;
        EXPECT_TRUE(TimelineGeometry::rulerTicks(pps, 900, 0, 900).empty()) << pps;
    }
}

TEST(Ruler, TickStepsLabelsAndTheirTimes) {
    struct Case {
        double pps, step;
        std::vector<double> labelled;  // the first labelled times
    };
    // 60 and 61 stand on either side of a change of step, from 2 s to 1 s. Labels are not a fixed
    // number of steps apart: five in most rows, but two at a step of 0.5.
    const Case cases[] = {
        {60, 2, {0, 10, 20}},  {61, 1, {0, 5, 10}},     {150, 1, {0, 5, 10}},
        {200, 0.5, {0, 1, 2}}, {25, 5, {0, 25, 50}},    {12, 10, {0, 50, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pps);
        EXPECT_DOUBLE_EQ(TimelineGeometry::rulerScale(c.pps).step, c.step);
        // The stretch ends exactly on the last expected label, so a tick at the end must be
        // included. The width of 1e6 is large enough not to cut anything off.
        const auto ticks = TimelineGeometry::rulerTicks(c.pps, 1e6, 0, c.pps * c.labelled.back());
        ASSERT_GE(ticks.size(), 3u);
        EXPECT_DOUBLE_EQ(ticks[1].time, c.step);
        std::vector<double> labelled;
        for (const RulerTick& tick : ticks)
            if (tick.major) labelled.push_back(tick.time);
        EXPECT_EQ(labelled, c.labelled);
    }
    // Only the stretch asked for, and nothing at or past the width.
    const auto middle = TimelineGeometry::rulerTicks(60, 1200, 590, 730);
    ASSERT_FALSE(middle.empty());
    // Ticks stand every 120 points. The first one returned is at 480, the last before the stretch
    // begins at 590; the last is at 720, as the next would be at 840.
    EXPECT_DOUBLE_EQ(middle.front().time, 8);
    EXPECT_DOUBLE_EQ(middle.back().time, 12);
    // The tick of 20 s would fall at 1200, exactly on the width, so 18 s at 1080 is the last.
    EXPECT_DOUBLE_EQ(TimelineGeometry::rulerTicks(60, 1200, 0, 5000).back().x, 1080);
    EXPECT_TRUE(TimelineGeometry::rulerTicks(60, 0, 0, 100).empty());

    // Fractions are cut, not rounded: 65.9 still reads 1:05.
    for (const auto& [time, label] : std::vector<std::pair<double, const char*>>{
             {0, "0:00"}, {10, "0:10"}, {65, "1:05"}, {3600, "1:00:00"}, {65.9, "1:05"}})
        EXPECT_EQ(Ruler::label(time), label) << time;
    EXPECT_FALSE(MarkersLayer::isBeat({Uuid::random(), 1, "Beat"}));
    EXPECT_TRUE(MarkersLayer::isBeat({Uuid::random(), 1, "beat"}));
}

// x(t) = p by plain bisection to the last bit: the reference for the solver.
double referenceEase(double p) {
    // The x of a cubic Bézier from 0 to 1 with control points at 0.16 and 0.3. It rises
    // throughout, which the bisection needs to find the one t for a given p.
    auto x = [](double t) { return 3 * 0.16 * t * (1 - t) * (1 - t) + 3 * 0.3 * t * t * (1 - t) + t * t * t; };
    double low = 0, high = 1;
    for (int i = 0; i < 200; ++i) {
        const double mid = (low + high) / 2;
        (x(mid) < p ? low : high) = mid;
    }
    const double t = (low + high) / 2;
    // The same t put into the curve's y, whose control points are both at 1.
    return 3 * t * (1 - t) * (1 - t) + 3 * t * t * (1 - t) + t * t * t;
}

TEST(ClipMarks, TheWedgeEaseIsTheCurveSolved) {
    // Input outside 0 to 1 is held to the ends, and NaN gives 0. These must match exactly, without
    // the tolerance used below.
    for (const auto& [p, e] : std::vector<std::pair<double, double>>{
             {-1, 0}, {0, 0}, {1, 1}, {2, 1}, {std::nan(""), 0}})
        EXPECT_EQ(easeMotionRamp(p), e) << p;
    double previous = 0;
    for (int i = 1; i < 1000; ++i) {
        const double p = i / 1000.0;
        const double e = easeMotionRamp(p);
        EXPECT_GE(e, previous) << p;
        EXPECT_NEAR(e, referenceEase(p), 1e-4) << p;
        previous = e;
    }
    // 25 points from 3 above the bottom at the edge to 5 below the top at the inner end.
    const auto entry = MotionRamp{true}.curve(100, 40);
    ASSERT_EQ(entry.size(), 25u);
    EXPECT_EQ(entry.front(), QPointF(0, 37));
    EXPECT_EQ(entry.back(), QPointF(100, 5));
    // The exit is the mirror image: its first point is at the right edge, and the curve runs
    // inward to the left.
    const auto exit = MotionRamp{false}.curve(100, 40);
    EXPECT_EQ(exit.front(), QPointF(100, 37));
    EXPECT_EQ(exit.back(), QPointF(0, 5));
}

TEST(ClipMarks, TheSpeedAxisReachesAtLeastTimesThree) {
    auto ramp = [](std::vector<SpeedRamp::Point> points) { return SpeedGraph{SpeedRamp{points, {}}}; };
    // The axis is log2(1 + speed) with a floor of log2(1 + 3) = 2. A top speed of 2 gives about
    // 1.58 and is raised to 2, 3 gives exactly 2, and 8 goes past it.
    EXPECT_DOUBLE_EQ(ramp({{0, 1}, {1, 2}}).top(), 2);
    EXPECT_DOUBLE_EQ(ramp({{0, 1}, {1, 3}}).top(), 2);
    EXPECT_DOUBLE_EQ(ramp({{0, 1}, {1, 8}}).top(), std::log2(9));
    const SpeedGraph empty = ramp({});
    EXPECT_DOUBLE_EQ(empty.top(), 2);
    // Speed 0 stands 4 above the bottom; speed 1 at base − span / top.
    EXPECT_DOUBLE_EQ(empty.yOf(0, 40), 36);
    // Speed 1 is log2(2) = 1 on an axis of 2, so it stands half of the 30-point span above 36, at
    // 21.
    EXPECT_DOUBLE_EQ(empty.yOf(1, 40), 36 - 30 / 2.0);
    // With no points the curve is a level line at speed 1.
    const auto flat = empty.curve(30, 40);
    ASSERT_EQ(flat.size(), 13u);  // at least 12 segments
    for (const QPointF& point : flat) EXPECT_DOUBLE_EQ(point.y(), empty.yOf(1, 40));
    // Fits one segment for every 3 points of width: 300 / 3 = 100 segments, so 101 points. The
    // 30-wide curve above would get 10 and is raised to 12.
    EXPECT_EQ(ramp({{0, 1}, {1, 2}}).curve(300, 40).size(), 101u);
}

}  // namespace
}  // namespace pelmora
