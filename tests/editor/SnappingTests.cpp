/*
 * Checks how the editor pulls times and dragged clips to nearby targets, and how long a clip may
 * last. A test opens a small project, sets zoom and playhead where they matter, then compares the
 * returned time and guide; the guide holds the target that pulled, and is empty when the time only
 * fell on the frame grid. Held modifier keys come from a replaceable query, which the fixture pins
 * to none so that the real keyboard has no say. Tables of rows open a fresh project per row, while
 * the media library keeps its assets between them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "editor/EditorFixture.h"
#include "editor/KeyboardModifiers.h"
#include "editor/ProjectEditor.h"
#include "state/MediaLibrary.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using testing::makeClip;

// Holds the given modifier keys down for the test's lifetime.
class HeldKeys {
public:
    // Installs a query that reports these keys and keeps the one it replaced, so instances nest:
    // the inner one answers until its scope ends. They must end in reverse order of creation, or a
    // stale query would be put back.
    explicit HeldKeys(Qt::KeyboardModifiers keys)
        : previous_(setModifierQuery([keys] { return keys; })) {}
    ~HeldKeys() { setModifierQuery(std::move(previous_)); }
    // A copy would put the previous query back a second time, so copying is ruled out.
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    ModifierQuery previous_;
};

class SnappingTest : public EditorTest {
protected:
    // Lives as long as the fixture. A test that holds other keys in an inner block falls back to
    // this one when the block closes.
    HeldKeys noKeys_{Qt::NoModifier};

    // A main track with one clip from `start` to `end`, and the given markers.
    ProjectEditor& openWithClip(double start, double end, std::vector<double> markers = {}) {
        Project project = makeProject();
        project.timeline.tracks.mutableAt(0).clips.push_back(makeClip(start, end - start));
        for (const double time : markers)
            project.timeline.markers.push_back({Uuid::random(), time, ""});
        return open(std::move(project));
    }
    // The library takes its list as a whole, so the current assets are read, extended and set
    // again; setting just the new one would drop those added earlier.
    Uuid addAsset(AssetKind kind, double duration) {
        Asset asset;
        asset.kind = kind;
        asset.duration = duration;
        std::vector<Asset> assets = app->getLibrary().assets();
        assets.push_back(asset);
        app->getLibrary().setAssets(assets);
        return asset.id;
    }
};

double onGrid(double x, int fps) {
    return std::round(std::max(x, 0.0) * fps) / fps;
}

TEST_F(SnappingTest, TimesFallOnTheFrameGridUnlessPulled) {
    struct Row {
        int fps;
        double pixelsPerSecond;
        double x;
        SnappedTime expected;
    };
    const Row rows[] = {
        {30, 60, 1.02, {31.0 / 30, std::nullopt}},  // frame 31, nothing within 0.133 s
        {30, 60, -0.2, {0, std::nullopt}},          // 0 is 0.2 away, beyond the pull
        {30, 20, -0.2, {0, 0}},                     // a pull of 0.4 s reaches 0
        {0, 60, 2.5, {3, std::nullopt}},            // no rate: whole seconds, halves up
        {24, 60, 2.51, {60.0 / 24, std::nullopt}},
    };
    for (const Row& row : rows) {
        Project project = makeProject();
        project.timeline.fps = row.fps;
        ProjectEditor& editor = open(std::move(project));
        editor.setPixelsPerSecond(row.pixelsPerSecond);
        EXPECT_EQ(editor.snapTime({}, true, row.x), row.expected) << row.fps << " " << row.x;
    }
}

// The pull in seconds is 8 divided by the pixels per second: 0.1 s at 80, where 5.15 stays free,
// and 0.2 s at 40, where the same time reaches the clip end at 5.
TEST_F(SnappingTest, ThePullReachesEightPointsAtTheCurrentZoom) {
    ProjectEditor& editor = openWithClip(2, 5);
    editor.setPixelsPerSecond(80);  // 0.1 s
    EXPECT_EQ(editor.snapTime({}, true, 5.05), (SnappedTime{5, 5}));
    EXPECT_EQ(editor.snapTime({}, true, 4.95), (SnappedTime{5, 5}));
    EXPECT_EQ(editor.snapTime({}, true, 5.15), (SnappedTime{onGrid(5.15, 30), std::nullopt}));
    EXPECT_EQ(editor.snapTime({}, true, 2.04), (SnappedTime{2, 2}));  // the start too

    // Zooming out widens the pull.
    editor.setPixelsPerSecond(40);
    EXPECT_EQ(editor.snapTime({}, true, 5.15), (SnappedTime{5, 5}));
}

// The tied rows use quarters and eighths, which doubles hold exactly. With x at 3.0, the marker at
// 2.75 and the clip start at 3.25 are both exactly 0.25 away, so order alone decides; decimals
// such as 0.1 could tip the tie by rounding.
TEST_F(SnappingTest, TheNearestTargetWinsAndTiesGoToTheFirstInOrder) {
    // Targets in order: 0, markers, the playhead, clip starts and ends track by track.
    struct Row {
        const char* what;
        std::vector<double> markers;
        double playhead;
        bool includePlayhead;
        bool excludeClip;
        double x;
        double expected;
    };
    // The clip runs from 3.25 to 8; the pull is 0.4 s.
    const Row rows[] = {
        {"marker before clip start", {2.75}, 9, true, false, 3.0, 2.75},
        {"nearer clip start", {2.5}, 9, true, false, 3.0, 3.25},
        {"marker and clip start together", {3.25}, 9, true, false, 3.2, 3.25},
        {"zero before marker", {0.5}, 9, true, false, 0.25, 0},
        {"marker before playhead", {5.75}, 6.25, true, false, 6.0, 5.75},
        {"playhead before clip end", {}, 7.75, true, false, 7.875, 7.75},
        {"playhead left out", {}, 7.9, false, false, 7.875, 8},
        {"dragged clip left out", {}, 9, true, true, 3.2, onGrid(3.2, 30)},
    };
    for (const Row& row : rows) {
        ProjectEditor& editor = openWithClip(3.25, 8, row.markers);
        editor.setPixelsPerSecond(20);
        editor.setPlayhead(row.playhead);
        std::set<Uuid> excluded;
        if (row.excludeClip) excluded.insert(clipID(editor, 0));
        const SnappedTime snapped = editor.snapTime(excluded, row.includePlayhead, row.x);
        EXPECT_EQ(snapped.time, row.expected) << row.what;
        // Only the row that excludes the clip has no target within 0.4 s, so it alone expects no
        // guide.
        EXPECT_EQ(snapped.guide.has_value(), !row.excludeClip) << row.what;
    }
}

TEST_F(SnappingTest, CtrlOrTheMagnetSwitchTurnsSnappingOff) {
    ProjectEditor& editor = openWithClip(2, 5);
    editor.setPixelsPerSecond(80);
    {
        HeldKeys ctrl(Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(editor.snapTime({}, true, 5.05), (SnappedTime{onGrid(5.05, 30), std::nullopt}));
        // Both ends would otherwise be pulled: the start is 0.04 s from 2 and the end, at 4.96, is
        // 0.04 s from 5.
        EXPECT_EQ(editor.snapClipMove({}, 1.96, 3), (SnappedTime{onGrid(1.96, 30), std::nullopt}));
    }
    {
        HeldKeys shift(Qt::ShiftModifier | Qt::AltModifier);  // other keys change nothing
        EXPECT_EQ(editor.snapTime({}, true, 5.05), (SnappedTime{5, 5}));
    }
    // The Ctrl block has closed, so the switch alone must now turn the pull off.
    editor.setSnapping(false);
    EXPECT_EQ(editor.snapTime({}, true, 5.05), (SnappedTime{onGrid(5.05, 30), std::nullopt}));
}

// When the end wins, the start becomes the target minus the duration, and the guide stays on the
// target. From 1.96 with 5.07 the end is at 7.03, 0.03 s from the playhead against 0.04 s for the
// start, so the clip moves to 1.93 with the guide at 7. An end pulled to 0 would put the start at
// -1, which is held at 0.
TEST_F(SnappingTest, AMovedClipSnapsByItsStartOrByItsEnd) {
    struct Row {
        const char* what;
        double start;
        double duration;
        SnappedTime expected;
    };
    // A clip from 0 to 2 and the playhead at 7; the pull is 0.133 s.
    const Row rows[] = {
        {"end strictly nearer", 1.96, 5.07, {7.0 - 5.07, 7}},
        {"start nearer", 1.99, 4.96, {2, 2}},
        {"equal distances: the start", 1.875, 5.25, {2, 2}},
        {"only the end pulled", 3.5, 3.55, {7.0 - 3.55, 7}},
        {"only the start pulled", 2.05, 3.0, {2, 2}},
        {"nothing pulled", 3.5, 1.0, {onGrid(3.5, 30), std::nullopt}},
        {"end on 0 keeps the start at 0", -1.05, 1.0, {0, 0}},
    };
    for (const Row& row : rows) {
        ProjectEditor& editor = openWithClip(0, 2);
        editor.setPlayhead(7);
        const SnappedTime moved = editor.snapClipMove({}, row.start, row.duration);
        // The start may come from a subtraction, hence the tolerance; the guide is the target
        // itself and is compared exactly.
        EXPECT_NEAR(moved.time, row.expected.time, 1e-12) << row.what;
        EXPECT_EQ(moved.guide, row.expected.guide) << row.what;
    }
}

// The limit is the media left after the trim divided by the speed, (10 - 4) / 2 = 3, and at least
// 0.1 s. A title has no media and gets 3600 s; a clip whose asset is not in the library keeps its
// own duration, whatever its speed.
TEST_F(SnappingTest, AClipLastsAtMostWhatIsLeftOfItsMedia) {
    const Uuid movieID = addAsset(AssetKind::video, 10);
    const Uuid soundID = addAsset(AssetKind::audio, 10);
    auto media = [](const Uuid& asset, bool audio) {
        MediaContent content{asset, {{0, 0}, {1, 1}}};
        return audio ? LayerContent::audio(content) : LayerContent::video(content);
    };
    const SpeedRamp meanTwo{{{0, 2}, {1, 2}}, std::nullopt};

    struct Row {
        const char* what;
        LayerContent content;
        double duration;
        double trimIn;
        double speed;
        std::optional<SpeedRamp> ramp;
        double expected;
    };
    // The last rows show two different lowest speeds: 6 s left at speed 0 gives 60, so 0.1, while
    // 1 s left under a ramp at 0 gives 20, so 0.05.
    const Row rows[] = {
        {"video at speed 2", media(movieID, false), 2, 4, 2, {}, 3},
        {"sound at speed 2", media(soundID, true), 2, 4, 2, {}, 3},
        {"nothing left", media(movieID, false), 2, 10, 1, {}, 0.1},
        {"trimmed past the end", media(movieID, false), 2, 12, 1, {}, 0.1},
        {"ramp's mean speed", media(movieID, false), 2, 0, 1, meanTwo, 5},
        {"title", LayerContent::text({"Hi", {}}), 2, 0, 1, {}, 3600},
        {"asset gone", media(Uuid::random(), false), 6, 0, 1, {}, 6},
        {"asset gone at speed 2", media(Uuid::random(), false), 6, 0, 2, {}, 6},
        // Speeds of 0 or below come only from files written elsewhere: the slowest speed.
        {"speed 0", media(movieID, false), 2, 4, 0, {}, 60},
        {"negative speed", media(movieID, false), 2, 4, -3, {}, 60},
        {"speed 0, asset gone", media(Uuid::random(), false), 5, 0, 0, {}, 5},
        {"ramp stuck at 0", media(movieID, false), 2, 9, 1, SpeedRamp{{{0.5, 0}}, {}}, 20},
    };
    for (const Row& row : rows) {
        ProjectEditor& editor = open(makeProject());
        Clip clip = makeClip(0, row.duration);
        clip.layer.content = row.content;
        clip.trimIn = row.trimIn;
        clip.speed = row.speed;
        clip.speedRamp = row.ramp;
        EXPECT_NEAR(editor.maxClipDuration(clip), row.expected, 1e-9) << row.what;
    }
}

}  // namespace
}  // namespace pelmora
