/*
 * Checks what a new canvas format does to a project's pages, layers, clips, guides and history.
 * With sx and sy as new over old width and height, and s as the smaller of the two, centres move
 * by sx and sy while sizes and fonts scale by s. resizeProject applies this in place as one
 * undoable entry. resizeCopy first has to put the open project away, then opens a copy and resizes
 * that, so its tests also cover failed saves and recovery. The last two tests pin the timeline's
 * zoom to fit and the canvas fill.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "editor/EditorFixture.h"
#include "platform/core/AtomicFile.h"
#include "state/MediaLibrary.h"
#include "storage/JsonCoders.h"

namespace pelmora {
namespace {

using testing::EditorTest;

const CanvasFormat square{"square", "Square post", {1080, 1080}, "square", false};
const CanvasFormat story{"story", "Story", {1080, 1920}, "rectangle.portrait", true};
// Between story and landscape the smaller factor is 1080 / 1920 = 0.5625, which a double holds
// exactly, so expected sizes can be plain decimals. The larger, 1920 / 1080, is not exact and is
// spelt out where it matters.
const CanvasFormat landscape{"youtube", "YouTube", {1920, 1080}, "rectangle", true};

Layer makeFormatText(Rect frame, double fontSize) {
    TextStyle style;
    style.size = fontSize;
    Layer layer = testing::makeLayer("Title");
    layer.content = LayerContent::text(TextContent{"Hello", style});
    layer.frame = frame;
    return layer;
}

double fontSize(const Layer& layer) {
    // The result of get is used unchecked, so the layer passed in must hold text.
    return layer.content.get<LayerContent::Text>()->style.size;
}

// Frames are stored by their top-left corner, but resizing moves centres. For example,
// centredAt(540, 540, 200, 100) has its origin at (440, 490).
Rect centredAt(double x, double y, double width, double height) {
    return {{x - width / 2, y - height / 2}, {width, height}};
}

class ProjectFormatTest : public EditorTest {
protected:
    // A project of the format with one page of its size holding the layers.
    static Project makeOn(const CanvasFormat& format, std::vector<Layer> layers) {
        Project project = Project::create(format, "Trip");
        // Relies on Project::create having made the first page, with the format's size; resizing
        // skips pages of another size.
        project.designs.mutableAt(0).layers = std::move(layers);
        return project;
    }
};

TEST_F(ProjectFormatTest, LayersKeepTheirProportionsWhileTheLayoutStretches) {
    struct Row {
        const char* label;
        CanvasFormat from, to;
        Rect frame, expected;
        double font, expectedFont;
    };
    // The last row in numbers: sx is 0.5625, sy is 1 and s is 0.5625. The centre (240, 135) moves
    // to (135, 135), the size becomes 270 by 151.875, and so the top edge lies at 135 - 75.9375 =
    // 59.0625.
    const Row rows[] = {
        // sx 1, sy 1.778, s 1: the layer moves down and keeps its size.
        {"square to portrait", square, story, centredAt(540, 540, 200, 100),
         centredAt(540, 960, 200, 100), 40, 40},
        // s 0.5625: a full-frame background stops filling the frame; text shrinks alike.
        {"portrait to landscape",
         story,
         landscape,
         {{0, 0}, {1080, 1920}},
         {{656.25, 0}, {607.5, 1080}},
         80,
         45},
        {"landscape to square",
         landscape,
         square,
         {{0, 0}, {480, 270}},
         {{0, 59.0625}, {270, 151.875}},
         64,
         36},
    };
    for (const Row& row : rows) {
        ProjectEditor& editor = open(makeOn(row.from, {makeFormatText(row.frame, row.font)}));
        // A copy, because the editor's own project changes under the reference that getProject
        // returns.
        const Project before = editor.getProject();
        // Read beforehand so the check is relative: one resize asks the view to fit the page
        // exactly once more.
        const std::int64_t fit = editor.getFitRequest();

        editor.resizeProject(row.to);
        const Design& page = editor.getProject().designs[0];
        EXPECT_EQ(editor.getProject().format, row.to) << row.label;
        EXPECT_EQ(page.size, row.to.size) << row.label;
        EXPECT_EQ(page.layers[0].frame, row.expected) << row.label;
        EXPECT_EQ(fontSize(page.layers[0]), row.expectedFont) << row.label;
        EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Resize"}) << row.label;
        EXPECT_EQ(editor.getFitRequest(), fit + 1) << row.label;

        editor.undo();
        // One undo brings back the format, the page size, the frames and the fonts together, so
        // all of them belong to the single entry.
        EXPECT_EQ(editor.getProject(), before) << row.label;
    }
}

TEST_F(ProjectFormatTest, OnlyPagesOfTheOldSizeChange) {
    Project project = makeOn(story, {makeFormatText(centredAt(540, 960, 100, 100), 40)});
    Design other;
    other.name = "Banner";
    // Neither side matches story's 1080 by 1920, so this page counts as having a size of its own
    // and keeps its layers and its guide.
    other.size = {1500, 500};
    other.layers = {makeFormatText(centredAt(750, 250, 100, 100), 40)};
    other.guides = std::vector<PageGuide>{{Uuid::random(), PageGuide::Axis::vertical, 750}};
    project.designs.push_back(other);
    ProjectEditor& editor = open(project);
    const Project before = editor.getProject();

    editor.resizeProject(landscape);
    EXPECT_EQ(editor.getProject().designs[0].layers[0].frame, centredAt(960, 540, 56.25, 56.25));
    EXPECT_EQ(editor.getProject().designs[1], other);
    // Stronger than equality: the untouched page must still share its storage with the earlier
    // project, so the resize may not even ask for write access to it.
    EXPECT_TRUE(editor.getProject().designs.sharesElement(before.designs, 1));
}

TEST_F(ProjectFormatTest, ClipsMoveWithTheirKeyframesAndSoundIsLeftAlone) {
    Project project = Project::create(story, "Reel");
    Track& main = project.timeline.tracks.mutableAt(0);
    Clip title = testing::makeClip(0, 4);
    title.layer = makeFormatText(centredAt(540, 960, 400, 200), 80);
    // Keyframe centres are points on the page, so they need the same stretch as the layer. The
    // second goes from (100, 1800) to about (177.8, 1012.5).
    title.keyframes = std::vector<ClipKeyframe>{{Uuid::random(), 0, {540, 960}, 2, 15, 1},
                                                {Uuid::random(), 1, {100, 1800}, 0.5, 0, 0.4}};
    // Last use of `main`: it refers into the track list, and adding the sound track below could
    // move the elements.
    main.clips.push_back(title);
    Track sound;
    sound.kind = TrackKind::audio;
    Clip music = testing::makeClip(0, 4);
    music.layer.content = LayerContent::audio(MediaContent{Uuid::random()});
    // An arbitrary frame that any scaling would alter, so equality with `music` shows that sound
    // clips are passed over.
    music.layer.frame = {{10, 20}, {30, 40}};
    sound.clips.push_back(music);
    project.timeline.tracks.push_back(sound);
    ProjectEditor& editor = open(project);
    const Project before = editor.getProject();

    editor.resizeProject(landscape);
    const Timeline& timeline = editor.getProject().timeline;
    const Clip& moved = timeline.tracks[0].clips[0];
    EXPECT_EQ(moved.layer.frame, centredAt(960, 540, 225, 112.5));
    EXPECT_EQ(fontSize(moved.layer), 45);
    ASSERT_TRUE(moved.keyframes);
    const std::vector<ClipKeyframe>& keys = *moved.keyframes;
    EXPECT_EQ(keys[0].center, (Point{960, 540}));
    EXPECT_EQ(keys[1].center, (Point{100 * 1920.0 / 1080, 1800 * 1080.0 / 1920}));
    // Only the centres move: scale, rotation and opacity stay.
    EXPECT_EQ(keys[0].scale, 2);
    EXPECT_EQ(keys[1].scale, 0.5);
    EXPECT_EQ(keys[0].rotation, 15);
    EXPECT_EQ(keys[1].opacity, 0.4);
    EXPECT_EQ(timeline.tracks[1].clips[0], music);
    EXPECT_TRUE(timeline.tracks.sharesElement(before.timeline.tracks, 1));

    editor.undo();
    EXPECT_EQ(editor.getProject(), before);
}

TEST_F(ProjectFormatTest, AdjustmentLayersGuidesAndGroupsFollowTheNewPage) {
    Layer adjustment = testing::makeLayer("Levels");
    adjustment.content =
        LayerContent::adjustment(AdjustmentLayerContent::makeDefault(AdjustmentKind::levels));
    adjustment.frame = {{0, 0}, {1080, 1920}};
    Layer low = testing::makeLayer("Low");
    low.frame = centredAt(100, 100, 100, 100);
    Layer high = testing::makeLayer("High");
    high.frame = centredAt(980, 1820, 100, 100);
    Project project = makeOn(story, {adjustment, low, high});
    Design& page = project.designs.mutableAt(0);
    // The group must be made while both members are on the page; the returned ID is dereferenced
    // without a check and used to find the group after the resize.
    const Uuid groupID = *page.groupLayers({low.id, high.id}, "Group");
    page.guides = std::vector<PageGuide>{{Uuid::random(), PageGuide::Axis::vertical, 540},
                                         {Uuid::random(), PageGuide::Axis::horizontal, 960}};
    ProjectEditor& editor = open(project);
    const Project before = editor.getProject();

    editor.resizeProject(landscape);
    const Design& resized = editor.getProject().designs[0];
    // The adjustment covers the whole new page, not a uniformly scaled box.
    EXPECT_EQ(resized.findLayer(adjustment.id)->frame, (Rect{{0, 0}, {1920, 1080}}));
    // Guides stretch with the page: x by the width, y by the height.
    ASSERT_TRUE(resized.guides);
    EXPECT_EQ((*resized.guides)[0].position, 960);
    EXPECT_EQ((*resized.guides)[1].position, 540);
    // The group again bounds its members.
    const Rect lowFrame = resized.findLayer(low.id)->frame;
    const Rect highFrame = resized.findLayer(high.id)->frame;
    EXPECT_EQ(lowFrame, centredAt(100 * 1920.0 / 1080, 100 * 1080.0 / 1920, 56.25, 56.25));
    // The group's frame is recomputed from its members, not scaled. It was 980 wide; scaling by s
    // would give 551.25, but the members' centres spread by sx, and from the left edge of one to
    // the right edge of the other it is now about 1620.7.
    EXPECT_EQ(resized.findLayer(groupID)->frame,
              (Rect{lowFrame.origin,
                    {highFrame.maxX() - lowFrame.minX(), highFrame.maxY() - lowFrame.minY()}}));

    editor.undo();
    EXPECT_EQ(editor.getProject(), before);
}

TEST_F(ProjectFormatTest, ACanvasWithoutSizeIsResizedWithoutDividingByZero) {
    CanvasFormat empty = square;
    empty.size = {0, 0};
    // The page takes the same 0 by 0 size from the format, so it counts as a page of the old size
    // and is given the new one.
    ProjectEditor& editor = open(makeOn(empty, {makeFormatText({{10, 10}, {100, 50}}, 40)}));

    editor.resizeProject(story);
    const Design& page = editor.getProject().designs[0];
    EXPECT_EQ(page.size, story.size);
    // No factor to stretch by: the layout stays as it was.
    EXPECT_EQ(page.layers[0].frame, (Rect{{10, 10}, {100, 50}}));
    EXPECT_EQ(fontSize(page.layers[0]), 40);

    // A new size without area would flatten everything: nothing happens.
    for (Size size : {Size{0, 1920}, Size{1080, -1}, Size{std::nan(""), 1080}}) {
        CanvasFormat flat = story;
        flat.size = size;
        editor.resizeProject(flat);
        // The one entry is the resize to story above. A refused size must leave neither an entry
        // nor a changed format.
        EXPECT_EQ(editor.getUndoStack().size(), 1u);
        EXPECT_EQ(editor.getProject().format, story);
    }
}

TEST_F(ProjectFormatTest, AResizedCopyOpensWithItsResizeAsTheFirstEntry) {
    Project original = makeOn(story, {makeFormatText(centredAt(540, 960, 200, 100), 80)});
    ProjectEditor& editor = open(original);
    editor.renameProject("Holiday");  // unsaved until the copy's first step saves it
    // Must be a copy taken now: resizeCopy destroys this editor, and both `editor` and references
    // into its project are invalid afterwards.
    const Project saved = editor.getProject();

    editor.resizeCopy(landscape);  // releases `editor`

    ProjectEditor* copy = app->getEditor();
    ASSERT_TRUE(copy);
    // A new ID keeps the copy's file apart from the original's, so both can be stored. The name
    // joins the project's current name and the format's.
    EXPECT_NE(copy->getProject().id, original.id);
    EXPECT_EQ(copy->getProject().name, "Holiday · YouTube");
    EXPECT_EQ(copy->getProject().format, landscape);
    EXPECT_EQ(copy->getProject().designs[0].layers[0].frame, centredAt(960, 540, 112.5, 56.25));
    // The copy starts a history of its own. Its one entry is the resize, so undoing it gives the
    // original layout under the copy's ID.
    EXPECT_EQ(copy->getHistory().applied, std::vector<std::string>{"Resize"});
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message, "Copy resized to YouTube");
    EXPECT_EQ(app->getToast()->style, Toast::Style::success);

    // The project that was open is stored as it was, and the copy is stored too.
    const std::optional<Project> stored = readSaved(original.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "Holiday");
    EXPECT_EQ(stored->format, story);
    // The stored original has the rename but the old pages, which shows that it was saved before
    // any resizing and that the resize touched the copy alone.
    EXPECT_EQ(stored->designs, saved.designs);
    EXPECT_TRUE(readSaved(copy->getProject().id));
}

// A copy that cannot be opened leaves the project that is open exactly as it was: nothing
// else is resized in its place, and the error stays shown.
TEST_F(ProjectFormatTest, AResizedCopyThatCannotBeOpenedResizesNothing) {
    ProjectEditor& editor =
        open(makeOn(story, {makeFormatText(centredAt(540, 960, 200, 100), 80)}));
    // Leaves an edit that is not saved yet, so that closing this project has something to lose.
    editor.renameProject("Holiday");
    const Project before = editor.getProject();
    const std::vector<std::string> history = editor.getHistory().applied;
    // With both folders broken the rename can be stored neither as a save nor as a recovery copy.
    // Letting the editor go would lose it, so the switch to the copy has to stop.
    breakProjectsFolder();
    breakRecoveryFolder();

    editor.resizeCopy(landscape);

    // Compares addresses and aborts on a mismatch, because the lines below read through `editor`,
    // which would dangle if it had been replaced.
    ASSERT_EQ(app->getEditor(), &editor);
    EXPECT_EQ(editor.getProject(), before);
    EXPECT_EQ(editor.getHistory().applied, history);
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);
    EXPECT_EQ(app->getToast()->message, AppModel::unrecoverableMessage);
}

// When only the save fails, the edits go to a recovery copy and the copy opens and is resized.
TEST_F(ProjectFormatTest, AResizedCopyAfterAFailedSaveResizesOnlyTheCopy) {
    const Project original = makeOn(story, {makeFormatText(centredAt(540, 960, 200, 100), 80)});
    ProjectEditor& editor = open(original);
    editor.renameProject("Holiday");
    // Only the regular save fails now. The recovery folder still works, so the rename has
    // somewhere to go and the editor may be released.
    breakProjectsFolder();

    editor.resizeCopy(landscape);

    ProjectEditor* copy = app->getEditor();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->getProject().id, original.id);
    EXPECT_EQ(copy->getProject().format, landscape);
    EXPECT_EQ(copy->getHistory().applied, std::vector<std::string>{"Resize"});
    // Has to abort on failure, since recoveryCopies()[0] is read below.
    ASSERT_EQ(recoveryCopies().size(), 1u);
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message,
              std::string(AppModel::recoveredMessage) + recoveryCopies()[0].string());
    const std::optional<std::string> text = readWholeFile(recoveryCopies()[0]);
    ASSERT_TRUE(text);
    // The recovery copy is readable with the library's ordinary project decoder. It keeps the
    // original's ID, the new name and the story format, so it holds the edits but not the resize.
    const Project recovered = MediaLibrary::makeDecoder().decode<Project>(*text);
    EXPECT_EQ(recovered.id, original.id);
    EXPECT_EQ(recovered.name, "Holiday");
    EXPECT_EQ(recovered.format, story);
}

TEST_F(ProjectFormatTest, TheTimelineZoomsToFitTheView) {
    struct Row {
        double viewport;
        double length;  // seconds of the one clip; 0: no clip
        double expected;
    };
    // The zoom is the viewport less 60, over the length in seconds, held between 8 and 400. So 940
    // / 10 gives 94 and 300 / 3 gives 100, while an empty timeline's 940 / 1 is cut to 400. A NaN
    // width must end at 8; std::clamp alone would pass NaN through.
    const Row rows[] = {
        {1000, 0, 400},  // an empty timeline counts as 1 s, capped at the upper limit
        {1000, 600, 8},  // 940 / 600 is under the lower limit
        {1000, 10, 94}, {360, 3, 100}, {std::nan(""), 10, 8},
    };
    for (const Row& row : rows) {
        Project project = makeProject();
        if (row.length > 0)
            project.timeline.tracks.mutableAt(0).clips.push_back(testing::makeClip(0, row.length));
        ProjectEditor& editor = open(project);
        editor.setTimelineViewportWidth(row.viewport);
        editor.zoomTimelineToFit();
        EXPECT_EQ(editor.getPixelsPerSecond(), row.expected) << row.viewport << " " << row.length;
        // Zoom belongs to the view, not to the project, so fitting leaves nothing to undo.
        EXPECT_FALSE(editor.canUndo());
    }
}

TEST_F(ProjectFormatTest, TheCanvasFillIsOneEntry) {
    ProjectEditor& editor = open(makeProject());
    const Project before = editor.getProject();
    editor.setCanvasFill(CanvasFill::blur());
    EXPECT_EQ(editor.getProject().timeline.canvas, CanvasFill::blur());
    // Going from blur back to black is a change of its own. Two entries with the same name in a
    // row are kept apart, not merged.
    editor.setCanvasFill(CanvasFill::black());
    EXPECT_FALSE(editor.getProject().timeline.canvas);  // black is the default, stored absent
    EXPECT_EQ(editor.getHistory().applied, (std::vector<std::string>{"Canvas", "Canvas"}));
    // Entries count from 0, so -1 stands for the state before the first one, and both fills are
    // undone in one call.
    editor.undoToEntry(-1);
    EXPECT_EQ(editor.getProject(), before);
}

}  // namespace
}  // namespace pelmora
