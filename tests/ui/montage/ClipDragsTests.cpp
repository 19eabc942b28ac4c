// Moving, reordering and trimming clips on the timeline: the arithmetic as tables, then drags
// through the window on a real editor (one undo entry a drag, none for a drag back).

#include <cmath>

#include <gtest/gtest.h>

#include "editor/KeyboardModifiers.h"
#include "editor/ProjectEditor.h"
#include "state/MediaLibrary.h"
#include "support/MediaFixtures.h"
#include "ui/montage/ClipDrags.h"
#include "ui/montage/ClipView.h"
#include "ui/montage/TimelineEditFixture.h"

namespace pelmora {
namespace {

using testing::makeColourClip;
using testing::makeKindClip;
using testing::makeTrack;

Clip named(const std::string& name, double start, double duration) {
    return makeColourClip(start, duration, {0.9, 0.3, 0.2, 1}, {{0, 0}, {1080, 1920}}, name);
}

TEST(ClipDragArithmetic, TheShortestClipIsAFrameOrTheFramesNearestATenth) {
    const std::pair<int, double> table[] = {{30, 0.1}, {24, 2.0 / 24}, {25, 0.12}, {5, 0.2},
                                            {1, 1.0},  {0, 1.0},       {-3, 1.0},  {60, 0.1}};
    for (const auto& [fps, length] : table) EXPECT_NEAR(minClipLength(fps), length, 1e-12) << fps;
}

TEST(ClipDragArithmetic, ALeadingTrimOnTheMainTrackKeepsItsOrder) {
    // Main [A 0–1, B 1–11 with 5 s trimmed in]; B's leading edge pulled 3 s left.
    Clip a = makeKindClip(LayerContent::video({Uuid::random()}), 0, 1, "A");
    Clip b = makeKindClip(LayerContent::video({Uuid::random()}), 1, 10, "B");
    b.trimIn = 5;
    TrimContext context;
    context.fps = 30;
    context.onMainTrack = true;
    context.snap = [](double t) { return SnappedTime{t, std::nullopt}; };
    const TrimStep step = trimStep(b, TrimEdge::leading, -3, context);
    EXPECT_DOUBLE_EQ(step.start, 1);
    EXPECT_DOUBLE_EQ(step.duration, 13);
    EXPECT_DOUBLE_EQ(step.trimIn, 2);
    EXPECT_FALSE(step.guide);
    Timeline timeline;
    timeline.tracks = {};
    b.start = step.start;
    b.duration = step.duration;
    b.trimIn = step.trimIn;
    timeline.tracks.push_back(makeTrack(TrackKind::video, true, {a, b}));
    timeline.packMainTrack();
    EXPECT_EQ(timeline.tracks[0].clips[0].layer.name, "A");
    EXPECT_DOUBLE_EQ(timeline.tracks[0].clips[1].start, 1);

    // Pulled further than the media allows: trimIn stops at 0, in whole frames.
    const TrimStep far = trimStep(b, TrimEdge::leading, -9.013, context);
    EXPECT_DOUBLE_EQ(far.trimIn + 0, 2 - 2);  // base trimIn 2 now: at most 2 s revealed
    // Shorter than a frame's worth stops at L.
    const TrimStep tiny = trimStep(b, TrimEdge::leading, 40, context);
    EXPECT_NEAR(tiny.duration, 0.1, 1e-9);
}

TEST(ClipDragArithmetic, TrimLimitsByKindAndEdge) {
    TrimContext context;
    context.fps = 25;
    context.longest = 4;
    context.snap = [](double t) { return SnappedTime{std::round(std::max(t, 0.0) * 25) / 25, std::nullopt}; };
    Clip image = makeKindClip(LayerContent::image({Uuid::random()}), 2, 3, "P");
    EXPECT_DOUBLE_EQ(trimStep(image, TrimEdge::leading, -5, context).start, 0);
    EXPECT_DOUBLE_EQ(trimStep(image, TrimEdge::leading, -5, context).duration, 5);
    EXPECT_NEAR(trimStep(image, TrimEdge::leading, 10, context).duration, 0.12, 1e-9);
    Clip video = makeKindClip(LayerContent::video({Uuid::random()}), 2, 3, "V");
    video.trimIn = 0.5;
    video.speed = 2;
    TrimContext exact = context;
    exact.snap = [](double t) { return SnappedTime{t, std::nullopt}; };
    const TrimStep revealed = trimStep(video, TrimEdge::leading, -5, exact);
    EXPECT_DOUBLE_EQ(revealed.start, 1.75);
    EXPECT_DOUBLE_EQ(revealed.trimIn, 0);
    EXPECT_DOUBLE_EQ(trimStep(video, TrimEdge::trailing, 30, context).duration, 4);
    EXPECT_NEAR(trimStep(video, TrimEdge::trailing, -30, context).duration, 0.12, 1e-9);
}

TEST(ClipDragArithmetic, ALeadingTrimWithADamagedSpeedMovesTrimInAsAtSpeedOne) {
    // A clip 2–5 with 1 s trimmed in; a stored speed that is not a positive number both bounds
    // the trim and moves trimIn as speed 1 does.
    TrimContext context;
    context.fps = 25;
    context.snap = [](double t) { return SnappedTime{t, std::nullopt}; };
    struct Case {
        double speed;
        double dx;
        double start, duration, trimIn;
    };
    const Case cases[] = {
        {0, -0.5, 1.5, 3.5, 0.5},          // revealed half a second
        {-2, -5, 1, 4, 0},                 // stops where the media begins
        {std::nan(""), 1, 3, 2, 2},        // trimmed a second more
        {INFINITY, -0.25, 1.75, 3.25, 0.75},
        {2, -5, 1.5, 3.5, 0},              // a usable speed: 0.5 s of timeline reveals 1 s
    };
    for (const Case& c : cases) {
        Clip clip = makeKindClip(LayerContent::video({Uuid::random()}), 2, 3, "V");
        clip.trimIn = 1;
        clip.speed = c.speed;
        const TrimStep step = trimStep(clip, TrimEdge::leading, c.dx, context);
        EXPECT_DOUBLE_EQ(step.start, c.start) << c.speed;
        EXPECT_DOUBLE_EQ(step.duration, c.duration) << c.speed;
        EXPECT_DOUBLE_EQ(step.trimIn, c.trimIn) << c.speed;
        EXPECT_TRUE(std::isfinite(step.trimIn)) << c.speed;
    }
}

TEST(ClipDragArithmetic, TheTargetRowIsTheOneUnderThePointer) {
    // Main 66 high at the bottom, two overlays of 40 over it, a sound of 46 on top.
    Timeline timeline;
    timeline.tracks = {};
    timeline.tracks.push_back(makeTrack(TrackKind::video, true));
    timeline.tracks.push_back(makeTrack(TrackKind::overlay));
    timeline.tracks.push_back(makeTrack(TrackKind::overlay));
    timeline.tracks.push_back(makeTrack(TrackKind::audio));
    const TimelineGeometry g(timeline, 60);
    const double mainMiddle = g.rowOfTrack(0)->top + 33;
    // 93 up from the main row's middle lies over the second overlay row.
    EXPECT_EQ(targetTrackIndex(g, 0, mainMiddle - 93), 2u);
    EXPECT_EQ(targetTrackIndex(g, 0, mainMiddle - 50), 1u);
    EXPECT_EQ(targetTrackIndex(g, 0, mainMiddle + 500), 0u);
    // The audio row, or above every row, keeps a picture on its own track; a sound moves only
    // among sounds.
    EXPECT_EQ(targetTrackIndex(g, 1, g.rowOfTrack(3)->top + 5), 1u);
    EXPECT_EQ(targetTrackIndex(g, 0, -40), 0u);
    EXPECT_EQ(targetTrackIndex(g, 3, mainMiddle), 3u);
}

class ClipDragTest : public testing::TimelineEditTest {
protected:
    // Main "M" 0–10, overlay "O" 1–3, sound "S" 0–2 on top.
    ProjectEditor& openThree() {
        ProjectEditor& editor = openTracks(
            {makeTrack(TrackKind::video, true, {named("M", 0, 10)}),
             makeTrack(TrackKind::overlay, false, {named("O", 1, 2)}),
             makeTrack(TrackKind::audio, false,
                       {makeKindClip(LayerContent::audio({Uuid::random()}), 0, 2, "S")})});
        return editor;
    }
    void press(QPointF at, Qt::KeyboardModifiers modifiers = {}) { testing::mousePress(strip(), at, modifiers); }
    void move(QPointF at, Qt::KeyboardModifiers modifiers = {}) {
        testing::mouseMove(strip(), at, modifiers, Qt::LeftButton);
    }
    void release(QPointF at, Qt::KeyboardModifiers modifiers = {}) {
        testing::mouseRelease(strip(), at, modifiers);
        settle();
    }
};

TEST_F(ClipDragTest, TwoPointsAreAClickThreeAMoveThatUndoesInOneStep) {
    ProjectEditor& editor = openThree();
    const std::size_t entries = editor.getUndoStack().size();
    const QPointF grip = inRow(1, 2);
    press(grip);
    move(grip + QPointF(2, 0));
    release(grip + QPointF(2, 0));
    EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{clipNamed("O").id});
    EXPECT_DOUBLE_EQ(clipNamed("O").start, 1);
    EXPECT_EQ(editor.getUndoStack().size(), entries);

    // Pressed elsewhere on the clip than before, so the press is no double click.
    const QPointF second = grip + QPointF(-20, 0);
    press(second);
    move(second + QPointF(3, 0));
    move(second + QPointF(60, 0));
    // While the pointer moves the project stays; the readout shows the snapped start.
    EXPECT_DOUBLE_EQ(clipNamed("O").start, 1);
    ASSERT_TRUE(editor.getClipReadout());
    EXPECT_EQ(editor.getClipReadout()->text, "0:02.00");
    EXPECT_FALSE(editor.getClipReadout()->atEnd);
    release(second + QPointF(60, 0));
    EXPECT_DOUBLE_EQ(clipNamed("O").start, 2);
    EXPECT_EQ(trackOf("O"), 1u);
    EXPECT_FALSE(editor.getClipReadout());
    EXPECT_FALSE(editor.getTimelineGuide());
    ASSERT_EQ(editor.getUndoStack().size(), entries + 1);
    EXPECT_EQ(editor.getUndoName(), "Move clip");
    editor.undo();
    EXPECT_DOUBLE_EQ(clipNamed("O").start, 1);

    // A drag that comes back to where it began leaves no entry.
    const QPointF third = grip + QPointF(25, 0);
    press(third);
    move(third + QPointF(90, 0));
    move(third);
    release(third);
    EXPECT_EQ(editor.getUndoStack().size(), entries);
}

TEST_F(ClipDragTest, SnappingShowsAGuideAndCtrlPutsTheClipOnTheFrameGrid) {
    ProjectEditor& editor = openThree();
    const QPointF grip = inRow(1, 2);
    // O's end (3 s) dragged to 4 pt short of M's end (10 s): the end snaps there.
    const QPointF near = grip + QPointF(7 * 60 - 4, 0);
    press(grip);
    move(grip + QPointF(10, 0));
    move(near);
    ASSERT_TRUE(editor.getTimelineGuide());
    EXPECT_DOUBLE_EQ(*editor.getTimelineGuide(), 10);
    move(near + QPointF(1, 0), Qt::ControlModifier);
    EXPECT_FALSE(editor.getTimelineGuide());
    release(near + QPointF(1, 0), Qt::ControlModifier);
    // 1 + (417 / 60) s on the 30 fps grid.
    EXPECT_NEAR(clipNamed("O").start, std::round((1 + 417.0 / 60) * 30) / 30, 1e-9);
}

TEST_F(ClipDragTest, ASoundStaysOnItsTrackAndPicturesChangeRows) {
    ProjectEditor& editor = openThree();
    const QPointF sound = inRow(2, 1);
    press(sound);
    move(sound + QPointF(5, 20));
    move(inRow(1, 1.5));
    release(inRow(1, 1.5));
    EXPECT_EQ(trackOf("S"), 2u);
    EXPECT_NEAR(clipNamed("S").start, 0.5, 1e-9);

    // The overlay clip dropped on the main row joins the main track, laid end to end.
    const QPointF overlay = inRow(1, 2);
    press(overlay);
    move(overlay + QPointF(0, 10));
    move(inRow(0, 12));
    release(inRow(0, 12));
    EXPECT_EQ(trackOf("O"), 0u);
    EXPECT_DOUBLE_EQ(clipNamed("O").start, 10);
    EXPECT_EQ(editor.getUndoName(), "Move clip");
}

TEST_F(ClipDragTest, AMainTrackClipDraggedAlongItsLaneIsReordered) {
    ProjectEditor& editor = openTracks(
        {makeTrack(TrackKind::video, true, {named("A", 0, 2), named("B", 2, 3), named("C", 5, 1)})});
    const std::size_t entries = editor.getUndoStack().size();
    const QPointF grip = inRow(0, 1);
    press(grip);
    move(grip + QPointF(10, 0));
    // Along its own lane: no guide, no readout.
    EXPECT_FALSE(editor.getTimelineGuide());
    EXPECT_FALSE(editor.getClipReadout());
    move(grip + QPointF(180, 0));
    release(grip + QPointF(180, 0));
    const Track& main = editor.getProject().timeline.tracks[0];
    ASSERT_EQ(main.clips.size(), 3u);
    EXPECT_EQ(main.clips[0].layer.name, "B");
    EXPECT_EQ(main.clips[1].layer.name, "A");
    EXPECT_DOUBLE_EQ(main.clips[1].start, 3);
    EXPECT_EQ(editor.getUndoStack().size(), entries + 1);
    EXPECT_EQ(editor.getUndoName(), "Reorder");
    editor.undo();
    EXPECT_EQ(editor.getProject().timeline.tracks[0].clips[0].layer.name, "A");
}

TEST_F(ClipDragTest, TrimsStopAtZeroAtTheShortestAndAtTheMedia) {
    ProjectEditor& editor = openThree();
    editor.setSelectedClips({clipNamed("O").id});
    settle();
    const std::size_t entries = editor.getUndoStack().size();
    // The leading handle of O (1–3) pulled far left: an image stops at time 0.
    const QPointF leading = inRow(1, 1) + QPointF(3, 0);
    press(leading);
    move(leading + QPointF(-1, 0));
    move(leading + QPointF(-200, 0));
    ASSERT_TRUE(editor.getClipReadout());
    EXPECT_FALSE(editor.getClipReadout()->atEnd);
    EXPECT_EQ(editor.getClipReadout()->text, "0:03.00");
    release(leading + QPointF(-200, 0));
    EXPECT_DOUBLE_EQ(clipNamed("O").start, 0);
    EXPECT_DOUBLE_EQ(clipNamed("O").duration, 3);
    EXPECT_EQ(editor.getUndoStack().size(), entries + 1);
    EXPECT_EQ(editor.getUndoName(), "Trim");

    // The trailing handle pushed far left stops at one tenth at 30 fps.
    const QPointF trailing = inRow(1, 3) + QPointF(-3, 0);
    press(trailing);
    move(trailing + QPointF(-400, 0), Qt::ControlModifier);
    EXPECT_TRUE(editor.getClipReadout()->atEnd);
    release(trailing + QPointF(-400, 0), Qt::ControlModifier);
    EXPECT_NEAR(clipNamed("O").duration, 0.1, 1e-9);
    editor.undo();
    EXPECT_DOUBLE_EQ(clipNamed("O").duration, 3);
    editor.undo();
    EXPECT_DOUBLE_EQ(clipNamed("O").start, 1);
    EXPECT_DOUBLE_EQ(clipNamed("O").duration, 2);
}

TEST_F(ClipDragTest, AVideoTrimRevealsNoMediaBeforeItsStartNorPastItsEnd) {
    const Asset movie = app->getLibrary().importFiles({testing::MediaFixtures::get("landscape.mp4")},
                                                      AssetOrigin::imported()).at(0);
    Clip video = makeKindClip(LayerContent::video({movie.id}), 2, 0.5, "V");
    video.trimIn = 0.2;
    ProjectEditor& editor = openTracks({makeTrack(TrackKind::video, true, {named("M", 0, 10)}),
                                        makeTrack(TrackKind::overlay, false, {video})});
    editor.setPixelsPerSecond(200);
    editor.setSelectedClips({clipNamed("V").id});
    settle();
    const QPointF leading = inRow(1, 2) + QPointF(3, 0);
    press(leading);
    move(leading + QPointF(-300, 0));
    release(leading + QPointF(-300, 0));
    EXPECT_NEAR(clipNamed("V").trimIn, 0, 1e-9);
    EXPECT_NEAR(clipNamed("V").start, 1.8, 1e-9);
    const Clip now = clipNamed("V");
    const QPointF trailing = inRow(1, now.start + now.duration) + QPointF(-3, 0);
    press(trailing);
    move(trailing + QPointF(600, 0));
    release(trailing + QPointF(600, 0));
    EXPECT_NEAR(clipNamed("V").duration, editor.maxClipDuration(clipNamed("V")), 1e-9);
    EXPECT_NEAR(clipNamed("V").duration, movie.duration, 1e-6);
}

}  // namespace
}  // namespace pelmora
