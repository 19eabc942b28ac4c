/*
 * Moves content between the montage and the design pages and checks both directions. Editing a
 * clip in design opens the page it already shows, turns its picture into a new page, or captures a
 * video frame as a picture on a new page; sending a page to the video adds a clip unless one shows
 * the page already, and returns to the montage. The tests watch the state these calls share:
 * playhead, workspace, current page, selections and the return clip. Capturing a video frame ends
 * later in the event loop, so those tests wait for the callback before they look.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "editor/EditorFixture.h"
#include "editor/MontageFixture.h"
#include "model/Asset.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"
#include "support/EventLoopWait.h"
#include "support/MediaFixtures.h"
#include "platform/ScratchFolder.h"

namespace pelmora {
namespace {

using testing::EditorTest;

// Also the frame of a picture with the canvas's shape, since fitting then fills it exactly.
const Rect portraitCanvas{{0, 0}, {1080, 1920}};

class DesignToVideoTest : public EditorTest {
protected:
    // A story project: a portrait canvas, one page, and a main track of three 2 s clips.
    static Project makeStory() {
        CanvasFormat format{"story", "Story", {1080, 1920}, "rectangle.portrait", true};
        Project project = Project::create(format, "Story");
        project.designs.mutableAt(0).name = "Cover";
        // The clips cover 0 to 2, 2 to 4 and 4 to 6 s, with no gaps. The playheads in the tests
        // below are to be read against these edges.
        Track& main = project.timeline.tracks.mutableAt(0);
        for (int i = 0; i < 3; ++i) main.clips.push_back(testing::makeClip(2.0 * i, 2));
        return project;
    }

    // A real picture file in the library.
    Asset addPicture(int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, "png"));
        std::optional<Asset> asset = app->getLibrary().addData(
            std::string_view(png.constData(), static_cast<std::size_t>(png.size())),
            AssetKind::image, "Beach", "png", AssetOrigin::imported(), {});
        EXPECT_TRUE(asset);
        return *asset;
    }

    // Puts a clip with the content and frame at index 1 of the main track; returns its id.
    static Uuid putClip(Project& project, LayerContent content, Rect frame) {
        // Overwrites the middle clip in place: its id, its start at 2 s and its length of 2 s
        // stay. The tests do this before opening the project, and the returned id still finds the
        // clip in the editor afterwards.
        Clip& clip = project.timeline.tracks.mutableAt(0).clips.mutableAt(1);
        clip.layer.name = "Shot";
        clip.layer.content = std::move(content);
        clip.layer.frame = frame;
        return clip.id;
    }

    static const Clip& mainClip(const ProjectEditor& editor, std::size_t index) {
        return editor.getProject().timeline.tracks[0].clips[index];
    }
};

TEST_F(DesignToVideoTest, EditInDesignTurnsAPictureClipIntoAPageTheClipShows) {
    const Asset picture = addPicture(1080, 1920);
    Project project = makeStory();
    const Uuid clipID =
        putClip(project, LayerContent::image(ImageContent{picture.id}), {{100, 200}, {300, 400}});
    Clip& clip = project.timeline.tracks.mutableAt(0).clips.mutableAt(1);
    clip.duration = 3;
    clip.layer.opacity = 0.5;
    clip.layer.adjustments.exposure = 0.3;
    clip.layer.filter = FilterPreset{"noir", 0.8};
    // Copied after all changes, as the model for both expected layers below.
    const Layer clipLayer = clip.layer;
    ProjectEditor& editor = open(project);
    const Project before = editor.getProject();
    // Set so that the switch to design checked below is a real change.
    editor.setWorkspace(Workspace::montage);

    editor.editInDesign(clipID);

    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Edit in Design"});
    // The story begins with one page, so the new one is at index 1.
    ASSERT_EQ(editor.getProject().designs.size(), 2u);
    const Design& page = editor.getProject().designs[1];
    EXPECT_EQ(page.name, "Shot");
    EXPECT_EQ(page.size, (Size{1080, 1920}));
    EXPECT_EQ(page.background, Fill::color(RGBA{0, 0, 0, 1}));
    EXPECT_EQ(page.duration, 3);
    ASSERT_EQ(page.layers.size(), 1u);
    Layer expectedLayer = clipLayer;  // the look moves to the page with the picture
    expectedLayer.id = page.layers[0].id;
    // The clip's own frame of 300 x 400 at (100, 200) is not carried over; the picture has the
    // canvas's shape and fills the page.
    expectedLayer.frame = portraitCanvas;
    EXPECT_NE(page.layers[0].id, clipLayer.id);
    EXPECT_EQ(page.layers[0], expectedLayer);

    Layer shownLayer = clipLayer;  // the clip now frames the page and nothing else changes
    shownLayer.content = LayerContent::design(page.id);
    shownLayer.frame = portraitCanvas;
    // The page's layer now carries the look. Left on the clip as well, exposure and filter would
    // be applied twice.
    shownLayer.adjustments = Adjustments::makeDefault();
    shownLayer.filter.reset();
    EXPECT_EQ(mainClip(editor, 1).layer, shownLayer);
    EXPECT_EQ(mainClip(editor, 1).duration, 3);

    EXPECT_EQ(editor.getReturnClipID(), clipID);
    EXPECT_EQ(editor.getCurrentDesignID(), page.id);
    EXPECT_EQ(editor.getSelection(), std::set<Uuid>{page.layers[0].id});
    EXPECT_EQ(editor.getWorkspace(), Workspace::design);

    editor.undo();
    EXPECT_EQ(editor.getProject().designs, before.designs);
    // Designs and timeline are compared rather than the whole project, because a project also
    // holds the workspace.
    EXPECT_EQ(editor.getProject().timeline, before.timeline);
}

TEST_F(DesignToVideoTest, ThePictureIsFramedByItsAssetElseByItsLayer) {
    struct Row {
        const char* label;
        std::optional<Size> asset;  // none: not in the library
        Size layer;
        Rect expected;
    };
    // A 1920 x 1080 picture is scaled by 1080 / 1920 = 0.5625 to a height of 607.5 and centred at
    // (1920 - 607.5) / 2 = 656.25. The second row gives the layer the opposite shape, so a fit by
    // the layer would fill the canvas and fail.
    const Row rows[] = {
        {"same shape as the canvas", Size{1080, 1920}, {10, 10}, portraitCanvas},
        {"the asset's size wins", Size{1920, 1080}, {1080, 1920}, {{0, 656.25}, {1080, 607.5}}},
        {"missing, landscape layer", std::nullopt, {1920, 1080}, {{0, 656.25}, {1080, 607.5}}},
        {"missing, portrait layer", std::nullopt, {540, 960}, portraitCanvas},
    };
    for (const Row& row : rows) {
        // A random id stands for a picture the library does not know; then the size of the layer
        // is the one thing left to take the shape from.
        const Uuid assetID = row.asset ? addPicture(static_cast<int>(row.asset->width),
                                                    static_cast<int>(row.asset->height))
                                             .id
                                       : Uuid::random();
        Project project = makeStory();
        const Uuid clipID =
            putClip(project, LayerContent::image(ImageContent{assetID}), {{5, 5}, row.layer});
        ProjectEditor& editor = open(project);
        editor.editInDesign(clipID);
        ASSERT_EQ(editor.getProject().designs.size(), 2u) << row.label;
        EXPECT_EQ(editor.getProject().designs[1].layers[0].frame, row.expected) << row.label;
    }
}

TEST_F(DesignToVideoTest, EditInDesignOpensAShownPageWithoutAnEntry) {
    Project project = makeStory();
    Design second;
    second.name = "Second";
    second.size = {1080, 1920};
    second.layers = {testing::makeLayer("Title")};
    project.designs.push_back(second);
    const Uuid clipID = putClip(project, LayerContent::design(second.id), portraitCanvas);
    ProjectEditor& editor = open(project);
    // A leftover selection, so that the empty one below shows it was cleared.
    editor.setSelection({Uuid::random()});
    const Project before = editor.getProject();

    editor.editInDesign(clipID);
    // The clip already shows this page, so there is nothing to change in the project and nothing
    // to undo.
    EXPECT_FALSE(editor.canUndo());
    EXPECT_EQ(editor.getProject().designs, before.designs);
    EXPECT_EQ(editor.getProject().timeline, before.timeline);
    EXPECT_EQ(editor.getReturnClipID(), clipID);
    EXPECT_EQ(editor.getCurrentDesignID(), second.id);
    EXPECT_TRUE(editor.getSelection().empty());
    EXPECT_EQ(editor.getWorkspace(), Workspace::design);
}

TEST_F(DesignToVideoTest, EditInDesignOnAVideoMakesAPageHoldingTheFrameUnderThePlayhead) {
    const std::vector<Asset> imported = app->getLibrary().importFiles(
        {testing::MediaFixtures::get("indexed.mp4")}, AssetOrigin::imported());
    ASSERT_EQ(imported.size(), 1u);
    Project project = makeStory();
    const Uuid clipID =
        putClip(project, LayerContent::video(MediaContent{imported[0].id}), portraitCanvas);
    // The clip now starts 0.32 s into its movie, so source time is 0.32 plus the playhead less 2.
    project.timeline.tracks.mutableAt(0).clips.mutableAt(1).trimIn = 0.32;
    ProjectEditor& editor = open(project);
    editor.setWorkspace(Workspace::montage);
    const Project before = editor.getProject();

    struct Row {
        double playhead;
        int frame;
    };
    // Before the clip (which starts at 2 s) its first source frame, 0.32 s (the next frame
    // shows: 4); 1.1 s into it 1.42 s, frame 15.
    for (const Row row : {Row{0.5, 4}, Row{3.1, 15}}) {
        editor.setPlayhead(row.playhead);
        bool done = false;
        editor.editInDesign(clipID, [&] { done = true; });
        // The capture runs on after the call returns. The flag is local to this round, so the loop
        // must not go on before the callback has set it.
        ASSERT_TRUE(testing::runEventsUntil([&] { return done; }));

        // New pages are appended, so the last one belongs to this round.
        const Design& page = editor.getProject().designs.back();
        EXPECT_EQ(page.name, "Frame of Shot");
        // A captured page gets 5 s, not the 2 s of its clip.
        EXPECT_EQ(page.duration, 5);
        EXPECT_EQ(page.size, (Size{1080, 1920}));
        EXPECT_EQ(page.background, Fill::color(RGBA{0, 0, 0, 1}));
        ASSERT_EQ(page.layers.size(), 1u);
        const Layer& layer = page.layers[0];
        const ImageContent* image = layer.content.get<LayerContent::Image>();
        ASSERT_TRUE(image);
        const std::optional<Asset> asset = app->getLibrary().findAsset(image->assetID);
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->name, "Frame of Shot");
        EXPECT_EQ(asset->origin, AssetOrigin::edited("frame"));
        EXPECT_EQ(layer.name, asset->name);
        EXPECT_EQ(layer.frame, editor.computeClipFrame(true, 64, 48));
        const QImage picture(
            QString::fromStdString(AssetFiles::shared().lookupURL(asset->id)->string()));
        // The movie's pictures encode their frame number in the red level; the middle pixel of the
        // 64 x 48 frame is read and turned back into the number.
        EXPECT_EQ(testing::indexedFrame(qRed(picture.pixel(32, 24))), row.frame);

        EXPECT_EQ(editor.getCurrentDesignID(), page.id);
        EXPECT_EQ(editor.getSelection(), std::set<Uuid>{layer.id});
        EXPECT_EQ(editor.getWorkspace(), Workspace::design);
        EXPECT_EQ(app->getToast()->message, "Frame captured: retouch it, then “Send to video”.");
        EXPECT_EQ(editor.getProject().timeline, before.timeline);  // the clip is unchanged
        // The clip does not show this page, so there is no clip to come back to. Compare the
        // picture clip above, where the id is set.
        EXPECT_FALSE(editor.getReturnClipID());
        // Back to montage, or the next round's check of the switch would pass by itself.
        editor.setWorkspace(Workspace::montage);
    }
    EXPECT_EQ(editor.getHistory().applied,
              (std::vector<std::string>{"Frame in Design", "Frame in Design"}));
}

TEST_F(DesignToVideoTest, EditInDesignAfterTheClipGrabsItsLastFrame) {
    const std::vector<Asset> imported = app->getLibrary().importFiles(
        {testing::MediaFixtures::get("indexed.mp4")}, AssetOrigin::imported());
    ASSERT_EQ(imported.size(), 1u);
    Project project = makeStory();
    const Uuid clipID =
        putClip(project, LayerContent::video(MediaContent{imported[0].id}), portraitCanvas);
    Clip& clip = project.timeline.tracks.mutableAt(0).clips.mutableAt(1);
    clip.trimIn = 0.32;
    clip.duration = 1;  // shows 0.32...1.32 s of the movie from 2 s to 3 s
    ProjectEditor& editor = open(project);
    // The playhead at the clip's end or far after it: its last frame, one 30 fps frame before
    // its end (1.2867 s of the movie, whose next frame is 13), not nothing.
    for (const double playhead : {3.0, 9.0}) {
        editor.setWorkspace(Workspace::montage);
        // 3.0 is the first moment the clip no longer covers and 9.0 is far behind it. Both are
        // pulled back to 3 - 1/30, which is 0.32 + 1 - 1/30 = 1.2867 s in the movie.
        editor.setPlayhead(playhead);
        bool done = false;
        editor.editInDesign(clipID, [&] { done = true; });
        ASSERT_TRUE(testing::runEventsUntil([&] { return done; })) << playhead;
        EXPECT_EQ(editor.getUndoName(), "Frame in Design") << playhead;
        EXPECT_EQ(editor.getWorkspace(), Workspace::design) << playhead;
        const Design& page = editor.getProject().designs.back();
        ASSERT_EQ(page.layers.size(), 1u);
        const ImageContent* image = page.layers[0].content.get<LayerContent::Image>();
        ASSERT_TRUE(image);
        const QImage picture(
            QString::fromStdString(AssetFiles::shared().lookupURL(image->assetID)->string()));
        EXPECT_EQ(testing::indexedFrame(qRed(picture.pixel(32, 24))), 13) << playhead;
    }
    EXPECT_EQ(editor.getHistory().applied.size(), 2u);
}

TEST_F(DesignToVideoTest, AFramePageSentToVideoTakesTheTimedClipsAlong) {
    const std::vector<Asset> imported = app->getLibrary().importFiles(
        {testing::MediaFixtures::get("indexed.mp4")}, AssetOrigin::imported());
    ASSERT_EQ(imported.size(), 1u);
    Project project = makeStory();
    const Uuid clipID =
        putClip(project, LayerContent::video(MediaContent{imported[0].id}), portraitCanvas);
    // Captions over the first and the video clip, a sound placed against the last clip, and a
    // song under the whole film.
    const Clip early = testing::makeCaptionClip(0.5, 1, {{"Hi", 0, 0.5, std::nullopt}});
    // Starts inside the video clip's 2 to 4 s, so it belongs to that clip and not to the first.
    const Clip spoken = testing::makeCaptionClip(2.2, 1.5, {{"Look", 0, 0.6, std::nullopt}});
    const Clip late = testing::makeCaptionClip(4.1, 1, {{"Bye", 0, 0.5, std::nullopt}});
    const Clip whoosh = testing::makeContentClip(LayerContent::audio(MediaContent{Uuid::random()}), 4, 0.5);
    const Clip song = testing::makeContentClip(LayerContent::audio(MediaContent{Uuid::random()}), 0, 6);
    project.timeline.tracks.push_back(testing::makeTrack(TrackKind::caption, {early, spoken, late}));
    project.timeline.tracks.push_back(testing::makeTrack(TrackKind::audio, {song, whoosh}));
    ProjectEditor& editor = open(project);
    editor.setWorkspace(Workspace::montage);
    editor.setPlayhead(2.5);  // before the video clip's middle: the frame goes in before it
    bool done = false;
    editor.editInDesign(clipID, [&] { done = true; });
    ASSERT_TRUE(testing::runEventsUntil([&] { return done; }));
    // Taken after the capture, since the undo below must take back the sending and leave the
    // captured page.
    const Project captured = editor.getProject();

    editor.sendPageToVideo();
    EXPECT_EQ(editor.getUndoName(), "Add to video");
    const Timeline& timeline = editor.getProject().timeline;
    // The 5 s page goes in at 2 s and pushes the video clip to 7 and the last clip to 9.
    EXPECT_EQ(testing::startsOf(timeline.tracks[0]), (std::vector<double>{0, 2, 7, 9}));
    EXPECT_EQ(timeline.tracks[0].clips[2].id, clipID);
    // What was timed to the clips that moved moved with them; the rest stayed.
    EXPECT_EQ(testing::startsOf(timeline.tracks[1]), (std::vector<double>{0.5, 7.2, 9.1}));
    // The three timed clips that start after 2 s move by 5: 2.2 to 7.2, 4.1 to 9.1 and 4 to 9. The
    // song starts at 0 and stays, although it runs on under the clips that moved.
    EXPECT_EQ(testing::startsOf(timeline.tracks[2]), (std::vector<double>{0, 9}));
    // Word times count from the start of their caption clip, so moving the clip must not touch
    // them.
    EXPECT_EQ(timeline.tracks[1].clips[1].layer, spoken.layer);  // words keep their timing

    editor.undo();
    EXPECT_EQ(editor.getProject().timeline, captured.timeline);
}

TEST_F(DesignToVideoTest, EditInDesignOnAFullSizeMovieHoldsTheFrameFfmpegTakes) {
    testing::ScratchFolder scratch;
    struct Row {
        const char* movie;
        double playhead;  // the clip starts at 2 s: its source time is the playhead less 2
        Size size;
    };
    for (const Row row : {Row{"portrait-1080.mp4", 3.0, {1080, 1920}},
                          Row{"portrait-360.mp4", 2.5, {360, 640}}}) {
        const std::filesystem::path movie = testing::MediaFixtures::get(row.movie);
        const std::vector<Asset> imported =
            app->getLibrary().importFiles({movie}, AssetOrigin::imported());
        ASSERT_EQ(imported.size(), 1u);
        Project project = makeStory();
        const Uuid clipID =
            putClip(project, LayerContent::video(MediaContent{imported[0].id}), portraitCanvas);
        ProjectEditor& editor = open(project);
        editor.setWorkspace(Workspace::montage);
        editor.setPlayhead(row.playhead);
        bool done = false;
        editor.editInDesign(clipID, [&] { done = true; });
        ASSERT_TRUE(testing::runEventsUntil([&] { return done; }, std::chrono::seconds(60)))
            << row.movie;

        // Fails here when the capture gave nothing, before the code below reads a page that is not
        // the captured one.
        ASSERT_EQ(editor.getWorkspace(), Workspace::design) << row.movie;
        const Design& page = editor.getProject().designs.back();
        ASSERT_EQ(page.layers.size(), 1u);
        const ImageContent* image = page.layers[0].content.get<LayerContent::Image>();
        ASSERT_TRUE(image);
        const QImage picture(
            QString::fromStdString(AssetFiles::shared().lookupURL(image->assetID)->string()));
        // The picture keeps the movie's own pixels, so the small movie is not enlarged to the
        // canvas; the layer's frame on the page does the scaling.
        ASSERT_EQ(picture.size(), QSize(int(row.size.width), int(row.size.height))) << row.movie;
        EXPECT_EQ(page.layers[0].frame, editor.computeClipFrame(true, row.size.width, row.size.height));
        // The test sets no trim on the clip, so 3.0 asks for 1.0 s of the movie and 2.5 for 0.5 s.
        const QImage reference = testing::ffmpegFrame(movie, row.playhead - 2, scratch.path());
        const testing::PictureDistance d = testing::pictureDistance(picture, reference);
        // The two pictures are compared by distance and not for equality, so small differences in
        // levels do not fail the test.
        EXPECT_LT(d.meanLevels, 2.5) << row.movie << ": " << d;
        EXPECT_LT(d.farShare, 0.02) << row.movie << ": " << d;
    }
}

TEST_F(DesignToVideoTest, EditInDesignDoesNothingForOtherClips) {
    const Uuid asset = Uuid::random();
    struct Row {
        const char* label;
        std::optional<LayerContent> content;  // none: an id that names no clip
    };
    const Row rows[] = {
        {"video whose file is unknown", LayerContent::video(MediaContent{asset})},
        {"sound", LayerContent::audio(MediaContent{asset})},
        {"title", LayerContent::text(TextContent{"Hello", TextStyle{}})},
        {"page that has gone", LayerContent::design(Uuid::random())},
        {"no such clip", std::nullopt},
    };
    for (const Row& row : rows) {
        Project project = makeStory();
        // Stays random in the row without content and so names no clip; the other rows replace it.
        Uuid clipID = Uuid::random();
        if (row.content) clipID = putClip(project, *row.content, portraitCanvas);
        ProjectEditor& editor = open(project);
        editor.setWorkspace(Workspace::montage);
        // Taken after the switch to montage, since the project holds the workspace and is compared
        // whole here.
        const Project before = editor.getProject();

        editor.editInDesign(clipID);
        EXPECT_FALSE(editor.canUndo()) << row.label;
        EXPECT_EQ(editor.getProject(), before) << row.label;
        EXPECT_EQ(editor.getWorkspace(), Workspace::montage) << row.label;
        EXPECT_FALSE(editor.getReturnClipID()) << row.label;
    }
}

TEST_F(DesignToVideoTest, SendToVideoAddsAPageNoClipShowsAtThePlayhead) {
    Project project = makeStory();
    project.designs.mutableAt(0).duration = 3;
    ProjectEditor& editor = open(project);
    const Project before = editor.getProject();
    editor.setPlayhead(2.5);  // before the middle of the second clip

    editor.sendPageToVideo();

    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Add to video"});
    const auto& clips = editor.getProject().timeline.tracks[0].clips;
    ASSERT_EQ(clips.size(), 4u);
    const Clip& added = clips[1];
    EXPECT_EQ(added.layer.content, LayerContent::design(project.designs[0].id));
    EXPECT_EQ(added.layer.name, "Cover");
    EXPECT_EQ(added.layer.frame, portraitCanvas);
    // The playhead's 2.5 lies before the middle at 3, so the page goes in front of the second
    // clip, at that clip's start and not at the playhead. From there 2 + 3 = 5 is the next start.
    EXPECT_EQ(added.start, 2);
    EXPECT_EQ(added.duration, 3);
    EXPECT_EQ(clips[2].start, 5);  // the main track is laid end to end again
    EXPECT_EQ(editor.getWorkspace(), Workspace::montage);
    EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{added.id});

    editor.undo();
    EXPECT_EQ(editor.getProject().timeline, before.timeline);
}

TEST_F(DesignToVideoTest, SendToVideoComesBackToTheClipThePageCameFrom) {
    const Asset picture = addPicture(1080, 1920);
    Project project = makeStory();
    const Uuid clipID =
        putClip(project, LayerContent::image(ImageContent{picture.id}), portraitCanvas);
    ProjectEditor& editor = open(project);
    editor.editInDesign(clipID);
    const Project opened = editor.getProject();
    // Cleared first, so a selected clip afterwards comes from the call below.
    editor.setSelectedClips({});

    // The clip already shows the page: nothing is added, the clip is selected again.
    editor.sendPageToVideo();
    // Still the one entry of the way in: the return added none.
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Edit in Design"});
    EXPECT_EQ(editor.getProject().designs, opened.designs);
    EXPECT_EQ(editor.getProject().timeline, opened.timeline);
    EXPECT_EQ(editor.getWorkspace(), Workspace::montage);
    EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{clipID});
    EXPECT_EQ(editor.getReturnClipID(), clipID);  // kept for the next way back

    // Another page is added, and the way back still selects the remembered clip.
    editor.setCurrentDesignID(opened.designs[0].id);
    editor.sendPageToVideo();
    EXPECT_EQ(editor.getUndoName(), "Add to video");
    EXPECT_EQ(editor.getProject().timeline.tracks[0].clips.size(), 4u);
    // The remembered clip outranks the clip just added; compare the test above, where nothing was
    // remembered and the added clip is selected.
    EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{clipID});

    // With the remembered clip deleted its page goes in again, and the way back still names
    // the remembered clip rather than the one just added.
    editor.setSelectedClips({clipID});
    // Removes the remembered clip but not its page, and the editor keeps the id.
    editor.deleteSelectedClips();
    editor.setCurrentDesignID(opened.designs[1].id);
    editor.sendPageToVideo();
    EXPECT_EQ(editor.getUndoName(), "Add to video");
    EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{clipID});
    // The selection holds an id whose clip is gone, so looking the clip up gives nothing. Code
    // that reads the selection must allow for this.
    EXPECT_FALSE(editor.getSelectedClip());
}

TEST_F(DesignToVideoTest, AddDesignAsOverlayOrIntoTheMainTrack) {
    struct Row {
        bool asOverlay;
        const char* undoName;
        Rect frame;  // of a square page on the portrait canvas
        double start;
    };
    // The overlay is half the canvas wide and centred: (1080 - 540) / 2 = 270 and (1920 - 540) / 2
    // = 690. In the main track the square fills the width and sits at (1920 - 1080) / 2 = 420. The
    // overlay starts at the playhead itself, the main clip at an edge between clips, as that track
    // is kept end to end.
    const Row rows[] = {
        {true, "Add design", {{270, 690}, {540, 540}}, 2.5},
        {false, "Add to video", {{0, 420}, {1080, 1080}}, 2},
    };
    for (const Row& row : rows) {
        Project project = makeStory();
        Design square;
        square.name = "Square";
        square.size = {1080, 1080};
        square.duration = 4;
        project.designs.push_back(square);
        ProjectEditor& editor = open(project);
        const Project before = editor.getProject();
        editor.setPlayhead(2.5);

        editor.addDesignToVideo(square.id, row.asOverlay);
        EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{row.undoName});
        const Timeline& timeline = editor.getProject().timeline;
        ASSERT_EQ(editor.getSelectedClips().size(), 1u);
        // The new clip's id is known from the selection alone, so the clip is located through it.
        const std::optional<ClipLocation> at =
            timeline.locateClip(*editor.getSelectedClips().begin());
        ASSERT_TRUE(at);
        const Clip& clip = timeline.tracks[at->trackIndex].clips[at->clipIndex];
        EXPECT_EQ(timeline.tracks[at->trackIndex].kind,
                  row.asOverlay ? TrackKind::overlay : TrackKind::video);
        EXPECT_EQ(clip.layer.content, LayerContent::design(square.id));
        EXPECT_EQ(clip.layer.name, "Square");
        EXPECT_EQ(clip.layer.frame, row.frame);
        EXPECT_EQ(clip.start, row.start);
        EXPECT_EQ(clip.duration, 4);
        // Unlike sending the current page, adding one by id leaves the user where they are.
        EXPECT_EQ(editor.getWorkspace(), before.workspace);  // unchanged

        editor.undo();
        EXPECT_EQ(editor.getProject().timeline, before.timeline);
    }

    // An unknown page adds nothing.
    ProjectEditor& editor = open(makeStory());
    editor.addDesignToVideo(Uuid::random(), false);
    EXPECT_FALSE(editor.canUndo());
}

}  // namespace
}  // namespace pelmora
