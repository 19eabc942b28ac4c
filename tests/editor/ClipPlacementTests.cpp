/*
 * Puts assets, ready-made clips and titles into small montages and checks the track, start, frame,
 * selection and undo entry that result. The asset's kind or the requested track kind decides where
 * a clip goes: the main track is kept in time order without gaps, while other tracks keep a clip
 * at its own time and are reused where it fits. Frames come from the canvas size and the shape of
 * the content. Most tests are tables whose rows open a fresh project, and the copy named `before`
 * must be taken ahead of the edit, since the entry check compares against it.
 */
#include <gtest/gtest.h>

#include "editor/MontageFixture.h"
#include "editor/ProjectEditor.h"
#include "render/TextLayout.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using testing::expectOneEntry;
using testing::idsOf;
using testing::makeAsset;
using testing::makeMontageProject;
using testing::makeTrack;
using testing::startsOf;

// Arguments run left, top, width, height, which keeps the tables below readable.
Rect rect(double x, double y, double w, double h) {
    return {{x, y}, {w, h}};
}

// Frames come out of divisions such as 1000 / 1200, so they are compared with a tolerance. The
// label names the table row in a failure.
void expectRectNear(const Rect& actual, const Rect& expected, const std::string& label) {
    EXPECT_NEAR(actual.minX(), expected.minX(), 1e-9) << label;
    EXPECT_NEAR(actual.minY(), expected.minY(), 1e-9) << label;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << label;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << label;
}

// A full-frame clip gets the canvas as its box, an overlay a centred box of half the width and
// height. Content is fitted into the box, except that a full-frame clip whose shape is close to
// the canvas covers it, trading a thin cut-off edge for no bars.
TEST_F(EditorTest, ClipFramesCoverCloseShapesAndFitOthers) {
    struct Row {
        const char* label;
        Size canvas;
        bool fullFrame;
        double w, h;
        Rect expected;
    };
    // Landscape on portrait: 1080 / 1920 = 0.5625, so the height is 607.5 and y is (1920 - 607.5)
    // / 2 = 656.25. The 1000 × 1800 picture is scaled by 1.08 to cover, which leaves 12 over at
    // top and bottom; as an overlay it is fitted instead. On the square canvas a ratio of 1.2 is
    // already too far off, 1.199 is not. A width or height that isn't positive takes the whole
    // box.
    const Row rows[] = {
        {"same shape", {1080, 1920}, true, 1080, 1920, rect(0, 0, 1080, 1920)},
        {"landscape on portrait", {1080, 1920}, true, 1920, 1080, rect(0, 656.25, 1080, 607.5)},
        {"landscape overlay", {1080, 1920}, false, 1920, 1080, rect(270, 808.125, 540, 303.75)},
        {"close shape covers", {1080, 1920}, true, 1000, 1800, rect(0, -12, 1080, 1944)},
        {"close overlay fits",
         {1080, 1920},
         false,
         1000,
         1800,
         rect(540 - 800.0 / 3, 480, 1600.0 / 3, 960)},
        {"difference of 0.2 fits",
         {1000, 1000},
         true,
         1200,
         1000,
         rect(0, 500 - 1000.0 / 1200 * 500, 1000, 1000 * 1000.0 / 1200)},
        {"just under 0.2 covers", {1000, 1000}, true, 1199, 1000, rect(-99.5, 0, 1199, 1000)},
        {"width 0, full frame", {1080, 1920}, true, 0, 500, rect(0, 0, 1080, 1920)},
        {"width 0, overlay", {1080, 1920}, false, 0, 0, rect(270, 480, 540, 960)},
        {"height 0 takes the box", {1080, 1920}, true, 640, 0, rect(0, 0, 1080, 1920)},
        {"negative height takes the box", {1080, 1920}, false, 640, -5, rect(270, 480, 540, 960)},
    };
    for (const Row& row : rows) {
        ProjectEditor& editor = open(makeMontageProject(row.canvas.width, row.canvas.height));
        EXPECT_EQ(editor.getCanvasSize(), row.canvas);
        expectRectNear(editor.computeClipFrame(row.fullFrame, row.w, row.h), row.expected,
                       row.label);
    }
}

// On the empty main track a clip starts at 0 whatever the playhead says; overlays and sounds start
// at the playhead. The slow zoom is switched on just for a picture on the main track.
TEST_F(EditorTest, AssetsBecomeClipsByKind) {
    struct Row {
        const char* label;
        AssetKind kind;
        std::int64_t w, h;
        double assetDuration;
        bool asOverlay;
        const char* undoName;
        TrackKind trackKind;
        std::size_t trackIndex;
        double start, duration;
        bool kenBurns;
        Rect frame;
    };
    // Not 0, so that a start taken from the playhead can be told from one packed to the beginning
    // of the main track.
    const double playhead = 2.5;
    // Pictures have no length of their own and get 4 s. Videos and sounds use the asset's length,
    // with 0.1 s in place of 0 so the clip is never empty. The two sound rows differ in the
    // overlay flag and still land on an audio track, so the flag plays no part for sound.
    const Row rows[] = {
        {"picture", AssetKind::image, 1920, 1080, 0, false, "Add to video", TrackKind::video, 0, 0,
         4, true, rect(0, 656.25, 1080, 607.5)},
        {"picture overlay", AssetKind::image, 1920, 1080, 0, true, "Add overlay",
         TrackKind::overlay, 1, playhead, 4, false, rect(270, 808.125, 540, 303.75)},
        {"video", AssetKind::video, 1080, 1920, 7.5, false, "Add to video", TrackKind::video, 0, 0,
         7.5, false, rect(0, 0, 1080, 1920)},
        {"video without a length", AssetKind::video, 1080, 1920, 0, false, "Add to video",
         TrackKind::video, 0, 0, 0.1, false, rect(0, 0, 1080, 1920)},
        {"sound", AssetKind::audio, 0, 0, 12, true, "Add sound", TrackKind::audio, 1, playhead, 12,
         false, rect(0, 0, 0, 0)},
        {"silent sound", AssetKind::audio, 0, 0, 0, false, "Add sound", TrackKind::audio, 1,
         playhead, 0.1, false, rect(0, 0, 0, 0)},
    };
    for (const Row& row : rows) {
        ProjectEditor& editor = open(makeMontageProject());
        editor.setPlayhead(playhead);
        const Project before = editor.getProject();
        const Asset asset = makeAsset(row.kind, "Sunset", row.w, row.h, row.assetDuration);
        // No time is given, so the playhead decides where it matters.
        editor.addAssetClip(asset, std::nullopt, row.asOverlay);

        const auto& tracks = editor.getProject().timeline.tracks;
        // Ends the test here if the expected track was not made; the next line would otherwise
        // index past the end.
        ASSERT_GT(tracks.size(), row.trackIndex) << row.label;
        const Track& track = tracks[row.trackIndex];
        EXPECT_EQ(track.kind, row.trackKind) << row.label;
        ASSERT_EQ(track.clips.size(), 1u) << row.label;
        const Clip& clip = track.clips[0];

        // Every other field is a new clip's and a new layer's.
        Clip expected;
        // Ids are new for each clip and can't be predicted, so they are copied over and the
        // comparison below judges everything else.
        expected.id = clip.id;
        expected.layer.id = clip.layer.id;
        expected.layer.name = "Sunset";
        expected.start = row.start;
        expected.duration = row.duration;
        expected.kenBurns = row.kenBurns;
        if (row.kind == AssetKind::image) {
            ImageContent image;
            image.assetID = asset.id;
            expected.layer.content = LayerContent::image(image);
        } else if (row.kind == AssetKind::video) {
            expected.layer.content = LayerContent::video(MediaContent{asset.id, rect(0, 0, 1, 1)});
        } else {
            expected.layer.content = LayerContent::audio(MediaContent{asset.id, rect(0, 0, 1, 1)});
        }
        // The frame is checked with a tolerance first and then copied, because the comparison of
        // whole clips is exact and would trip over rounding.
        expectRectNear(clip.layer.frame, row.frame, row.label);
        expected.layer.frame = clip.layer.frame;
        EXPECT_EQ(clip, expected) << row.label;
        EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{clip.id}) << row.label;
        expectOneEntry(editor, before, row.undoName);
    }
}

// The playhead is at 9 on purpose: a given time wins over it.
TEST_F(EditorTest, AnOverlayAssetStartsAtTheGivenTime) {
    ProjectEditor& editor = open(makeMontageProject());
    editor.setPlayhead(9);
    editor.addAssetClip(makeAsset(AssetKind::video, "Waves", 1920, 1080, 3), 1.5, true);
    EXPECT_EQ(editor.getProject().timeline.tracks[1].clips[0].start, 1.5);
}

// A main track of three 2 s clips, stored out of time order: B (2 s), A (0 s), C (4 s).
Project makeThreeClipProject() {
    Project project = makeMontageProject();
    Track& main = project.timeline.tracks.mutableAt(0);
    // The stored order differs from the order in time, so a test passes only if the editor goes by
    // start times and not by positions in the list.
    main.clips.push_back(testing::makeVideoClip(2, 2, "B"));
    main.clips.push_back(testing::makeVideoClip(0, 2, "A"));
    main.clips.push_back(testing::makeVideoClip(4, 2, "C"));
    return project;
}

// The new clip goes in front of the first clip whose midpoint lies later than the given time, and
// the track is then laid end to end. A time equal to a midpoint counts as past it: 0.99 gives
// position 0, 1 gives position 1. Times before the start go to the front; times past the end, or
// none, go last.
TEST_F(EditorTest, AddingToTheVideoInsertsBeforeTheFirstLaterMidpoint) {
    struct Row {
        std::optional<double> time;
        std::size_t position;
    };
    // Midpoints at 1, 3 and 5.
    const Row rows[] = {{0.5, 0}, {0.99, 0}, {1, 1},  {2.9, 1},         {4.99, 2},
                        {5, 3},   {60, 3},   {-3, 0}, {std::nullopt, 3}};
    for (const Row& row : rows) {
        ProjectEditor& editor = open(makeThreeClipProject());
        const Project before = editor.getProject();
        const Track& old = before.timeline.tracks[0];
        // The old clips in time order: A, B, C are stored at 1, 0 and 2.
        std::vector<Uuid> order = {old.clips[1].id, old.clips[0].id, old.clips[2].id};

        Clip clip = testing::makeVideoClip(100, 1.5, "New");  // its own start plays no part
        // `order` becomes the expected result, with the new id at the row's position.
        order.insert(order.begin() + static_cast<long>(row.position), clip.id);
        editor.addClipToVideo(clip, row.time);

        const Track& main = editor.getProject().timeline.tracks[0];
        const std::string label = row.time ? std::to_string(*row.time) : "none";
        EXPECT_EQ(idsOf(main), order) << label;
        std::vector<double> starts;
        double t = 0;
        // Sums the durations to get gapless starts. For the row at 0.5 the new 1.5 s clip leads,
        // and the starts are 0, 1.5, 3.5 and 5.5.
        for (const Clip& c : main.clips) starts.push_back(t), t += c.duration;
        EXPECT_EQ(startsOf(main), starts) << label;
        EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{clip.id});
        expectOneEntry(editor, before, "Add to video");
    }
}

// Neither the clip's own start of 8 nor the requested time of 5 survives, since the main track has
// no gap at its beginning.
TEST_F(EditorTest, AClipAddedToAnEmptyMainTrackStartsAtZero) {
    ProjectEditor& editor = open(makeMontageProject());
    const Clip clip = testing::makeVideoClip(8, 3);
    editor.addClipToVideo(clip, 5);
    const Track& main = editor.getProject().timeline.tracks[0];
    ASSERT_EQ(main.clips.size(), 1u);
    EXPECT_EQ(main.clips[0].start, 0);
}

// The missing main track is made as part of the same edit, so one undo entry covers both the track
// and the clip.
TEST_F(EditorTest, ATimelineWithoutTracksGetsAMainTrack) {
    Project project = makeMontageProject();
    project.timeline.tracks.clear();
    ProjectEditor& editor = open(project);
    const Project before = editor.getProject();

    editor.addAssetClip(makeAsset(AssetKind::image, "Dune", 1080, 1920), 3, false);
    const auto& tracks = editor.getProject().timeline.tracks;
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_TRUE(tracks[0].isMain);
    EXPECT_EQ(tracks[0].kind, TrackKind::video);
    ASSERT_EQ(tracks[0].clips.size(), 1u);
    EXPECT_EQ(tracks[0].clips[0].start, 0);
    expectOneEntry(editor, before, "Add to video");
}

// A track is free when no clip on it overlaps the new one in time. The first free track of the
// kind is used, otherwise a new one is added; the clip keeps its own start either way.
TEST_F(EditorTest, InsertingByKindUsesTheFirstFreeTrackButNeverTheMainOne) {
    ProjectEditor& editor = open(makeMontageProject());
    editor.editProject("Setup", [](Project& p) {
        // The main track's clip is at 10 to 12, so 0 to 2 is free there. The video clip inserted
        // next must go to a new track all the same.
        p.timeline.tracks.mutableAt(0).clips.push_back(testing::makeVideoClip(10, 2));
    });
    editor.insertClip(testing::makeVideoClip(0, 2), TrackKind::video, "Add");
    editor.insertClip(testing::makeVideoClip(0, 2), TrackKind::overlay, "Add overlay");
    // Overlaps the clip at 0 to 2, so it needs a second overlay track. The next one starts exactly
    // where that clip ends, which is no overlap, and returns to the first.
    editor.insertClip(testing::makeVideoClip(1, 2), TrackKind::overlay, "Add overlay");
    editor.insertClip(testing::makeVideoClip(2, 1), TrackKind::overlay, "Add overlay");  // touches

    const auto& tracks = editor.getProject().timeline.tracks;
    ASSERT_EQ(tracks.size(), 4u);
    EXPECT_EQ(tracks[0].clips.size(), 1u);  // the free main video track is left alone
    EXPECT_EQ(tracks[1].kind, TrackKind::video);
    EXPECT_EQ(tracks[2].kind, TrackKind::overlay);
    EXPECT_EQ(startsOf(tracks[2]), (std::vector<double>{0, 2}));
    EXPECT_EQ(tracks[3].kind, TrackKind::overlay);
    EXPECT_EQ(startsOf(tracks[3]), (std::vector<double>{1}));
    EXPECT_FALSE(tracks[3].isMain || tracks[3].isMuted || tracks[3].isHidden || tracks[3].isLocked);
    // Selection follows the latest insertion, which went back to track 2 and not to the track made
    // last.
    EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{tracks[2].clips[1].id});

    // Locked, muted and hidden tracks are used like the others.
    editor.editProject("Lock", [](Project& p) {
        // Track 3 is also free at 5 to 6 and carries none of these flags, so a clip landing on
        // track 2 shows that they are not looked at.
        Track& overlay = p.timeline.tracks.mutableAt(2);
        overlay.isLocked = overlay.isMuted = overlay.isHidden = true;
    });
    editor.insertClip(testing::makeVideoClip(5, 1), TrackKind::overlay, "Add overlay");
    EXPECT_EQ(editor.getProject().timeline.tracks[2].clips.size(), 3u);
}

// The new clip runs from 1 to 3. It has to end up above every picture track that is busy at that
// time, so a free track of the right kind is reused only if it lies higher than those; otherwise a
// new track is put in. A higher index is drawn over a lower one.
TEST_F(EditorTest, LayerClipsGoOverEveryBusyPicture) {
    using K = TrackKind;
    struct Row {
        const char* label;
        std::vector<K> kinds;    // the timeline's tracks; main is index 0
        std::vector<bool> busy;  // a clip at 0...5 (else one at 20...25)
        K kind;
        bool aboveCamera;
        std::size_t expectedIndex;
        std::size_t expectedTracks;
    };
    // In the first row the free text track 2 lies under the busy overlay 3, so a new track goes in
    // at 4. Above the camera, the text track 1 is passed over although nothing is busy, and the
    // new track goes to the very end. The free main track is passed over as well, and an empty
    // timeline gets its first track at 0.
    const Row rows[] = {
        {"busy overlay above a free text track",
         {K::video, K::audio, K::text, K::overlay, K::audio, K::camera},
         {true, false, false, true, false, false},
         K::text,
         false,
         4,
         7},
        {"free text track above the busy ones",
         {K::video, K::overlay, K::text, K::audio},
         {true, true, false, false},
         K::text,
         false,
         2,
         4},
        {"busy audio and camera tracks do not count",
         {K::video, K::text, K::audio, K::camera},
         {false, false, true, true},
         K::text,
         false,
         1,
         4},
        {"above the camera",
         {K::video, K::text, K::camera, K::audio},
         {false, false, false, false},
         K::text,
         true,
         4,
         5},
        {"free main track of the kind",
         {K::video, K::audio},
         {false, false},
         K::video,
         false,
         1,
         3},
        {"no tracks", {}, {}, K::overlay, false, 0, 1},
    };
    for (const Row& row : rows) {
        Project project = makeMontageProject();
        // The montage comes with a main track of its own; it is removed so the row alone decides
        // the tracks.
        project.timeline.tracks.clear();
        for (std::size_t i = 0; i < row.kinds.size(); ++i) {
            // The 5 s clip starts at 0 to collide with the new one, or at 20 to leave the track
            // filled but free.
            const double start = row.busy[i] ? 0 : 20;
            project.timeline.tracks.push_back(
                makeTrack(row.kinds[i], {testing::makeVideoClip(start, 5)}, i == 0));
        }
        ProjectEditor& editor = open(project);
        const Project before = editor.getProject();
        const Clip clip = testing::makeTitleClip(1, 2);
        editor.insertLayerClip(clip, row.kind, "Add title", row.aboveCamera);

        const auto& tracks = editor.getProject().timeline.tracks;
        // The count tells reuse from a new track: it equals the row's number of kinds in the first
        // case and is one higher in the second.
        ASSERT_EQ(tracks.size(), row.expectedTracks) << row.label;
        const Track& track = tracks[row.expectedIndex];
        EXPECT_EQ(track.kind, row.kind) << row.label;
        // The clip is appended, so on a reused track it is stored after the one at 20 although it
        // plays earlier. The comparison also shows that it went in unchanged.
        EXPECT_EQ(track.clips.back(), clip) << row.label;
        EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{clip.id}) << row.label;
        expectOneEntry(editor, before, "Add title");
    }
}

// A title is as wide as its text, up to 0.86 of the canvas: 1080 × 0.86 = 928.8. Its centre sits
// at half the width and 0.3 of the height, at (540, 576), so a title with more lines grows both up
// and down.
TEST_F(EditorTest, TitlesSitInTheUpperThirdAndWrapAtMostOfTheWidth) {
    struct Row {
        const char* text;
        std::optional<RGBA> stroke;
        double strokeWidth;
        RGBA expectedStroke;
        double expectedWidth;
        bool wraps;
    };
    const RGBA red{1, 0, 0, 1};
    // No stroke colour becomes black, and a stroke width of 0 or less becomes 0.06. A positive
    // width is kept, as with 0.1.
    const Row rows[] = {
        {"Hello", std::nullopt, 0, RGBA{0, 0, 0, 1}, 0.06, false},
        {"Hello", red, 0.1, red, 0.1, false},
        {"Hello", red, -1, red, 0.06, false},
        {"A title much longer than the canvas is wide, so it wraps", std::nullopt, 0,
         RGBA{0, 0, 0, 1}, 0.06, true},
    };
    for (const Row& row : rows) {
        ProjectEditor& editor = open(makeMontageProject());
        editor.setPlayhead(3);
        const Project before = editor.getProject();
        TextStyle style;
        style.size = 80;
        style.strokeColor = row.stroke;
        style.strokeWidth = row.strokeWidth;
        editor.addTextClip(row.text, style, 2.5);

        const auto& tracks = editor.getProject().timeline.tracks;
        ASSERT_EQ(tracks.size(), 2u) << row.text;
        EXPECT_EQ(tracks[1].kind, TrackKind::text);
        const Clip& clip = tracks[1].clips[0];
        // `get` yields null when the layer holds another kind of content, hence the check before
        // it is used.
        const TextContent* text = clip.layer.content.get<LayerContent::Text>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text, row.text);
        EXPECT_EQ(text->style.strokeColor, row.expectedStroke);
        EXPECT_EQ(text->style.strokeWidth, row.expectedWidth);

        const double natural = measureWidth(*text);
        const double width = row.wraps ? 1080 * 0.86 : natural;
        // Guards the table itself: if a different font made the short text too wide or the long
        // one narrow enough, the row would no longer test what it claims.
        EXPECT_EQ(natural > 1080 * 0.86, row.wraps) << row.text;
        // Measured at the final width, because wrapping adds lines. With the natural width a long
        // title would come out one line high.
        const double height = measureHeight(*text, width).height;
        // An exact comparison works because the expected frame uses the same measuring functions
        // on the text as stored, with the stroke already filled in.
        EXPECT_EQ(clip.layer.frame, rect(540 - width / 2, 1920 * 0.3 - height / 2, width, height));
        EXPECT_EQ(clip.layer.name, row.text);
        EXPECT_EQ(clip.start, 3);
        EXPECT_EQ(clip.duration, 2.5);
        EXPECT_EQ(clip.motionIn, MotionPreset::pop);
        expectOneEntry(editor, before, "Add text");
    }
}

}  // namespace
}  // namespace pelmora
