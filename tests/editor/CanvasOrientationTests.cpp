/*
 * Checks trimming, quarter turns and flips of a page through the editor: each test opens a page
 * built from the fixture's layers, calls the operation, then reads the page, its history or its
 * masks back. One mapping of page points per operation gives the expected numbers, and layers,
 * guides and mask pixels have to follow it. Adjustment layers are the exception and keep covering
 * the page. Without a page-wide mask the edit is made before the call returns; with one it arrives
 * only after drainBackgroundWork, so the mask tests drain before they read.
 */
#include <gtest/gtest.h>

#include "editor/CanvasFixture.h"

namespace pelmora {
namespace {

using testing::CanvasTest;
using testing::drainBackgroundWork;
using Axis = PageGuide::Axis;

class CanvasOrientationTest : public CanvasTest {};

// Box spans x 100.4 to 400.4 and y 200.6 to 600.6. The near edges round down to 100 and 200, the
// far ones up to 401 and 601, so the page becomes 301 x 401 and no partly covered pixel is cut
// off.
TEST_F(CanvasOrientationTest, TrimCropsToWholePixelsOfVisibleContent) {
    const Layer layer = box("Box", {{100.4, 200.6}, {300, 400}});
    // Covers the whole page but must not count as content, or there would be nothing to trim.
    const Layer look = adjustment("Look", {1080, 1350});
    ProjectEditor& editor =
        openPage({1080, 1350}, {layer, look},
                 std::vector<PageGuide>{guide(Axis::horizontal, 300), guide(Axis::vertical, 150)});
    const Project before = editor.getProject();
    // A counter, so the test can only compare it with its earlier value: one trim adds one.
    const auto fit = editor.getFitRequest();
    editor.trimCanvas();
    EXPECT_EQ(page(editor).size, (Size{301, 401}));
    // Layers move by the whole-pixel crop, so the fraction stays: 100.4 - 100 = 0.4, inexact in
    // binary and hence the tolerance.
    EXPECT_NEAR(at(editor, 0).frame.minX(), 0.4, 1e-9);
    EXPECT_NEAR(at(editor, 0).frame.minY(), 0.6, 1e-9);
    EXPECT_EQ(at(editor, 0).frame.size, (Size{300, 400}));
    EXPECT_EQ(at(editor, 1).frame, (Rect{{0, 0}, {301, 401}}));
    // A horizontal guide is a y position and loses the 200 cut off above; the vertical one loses
    // the 100 cut off on the left.
    EXPECT_EQ((*page(editor).guides)[0].position, 100);
    EXPECT_EQ((*page(editor).guides)[1].position, 50);
    EXPECT_EQ(editor.getFitRequest(), fit + 1);
    expectOneEntryUndone(editor, before, "Trim");
}

TEST_F(CanvasOrientationTest, TrimLeavesBackgroundsOutAndStopsAtThePageEdge) {
    {
        // A colour layer over the full page is left out of the measuring, but its frame still
        // follows the page down to 100 x 40.
        const Layer background = colorLayer("Background", {{0, 0}, {400, 300}});
        const Layer small = box("Small", {{50, 60}, {100, 40}});
        ProjectEditor& editor = openPage({400, 300}, {background, small});
        editor.trimCanvas();
        EXPECT_EQ(page(editor).size, (Size{100, 40}));
        EXPECT_EQ(find(editor, "Background").frame, (Rect{{0, 0}, {100, 40}}));
        EXPECT_EQ(find(editor, "Small").frame, (Rect{{0, 0}, {100, 40}}));
    }
    {
        // Hanging over the right and bottom edges, and a group moved with its members.
        const Layer over = box("Over", {{300, 250}, {200, 100}});
        const Layer member = box("Member", {{100, 100}, {10, 10}});
        Layer folder = group("Folder");
        folder.frame = member.frame;
        ProjectEditor& editor = openPage({400, 300}, {over, in(member, folder), folder});
        editor.trimCanvas();
        // Over counts only as far as the page reaches, so the content runs from (100, 100) to
        // (400, 300). Its own frame is not clipped: it keeps 200 x 100 and moves by (-100, -100).
        EXPECT_EQ(page(editor).size, (Size{300, 200}));
        EXPECT_EQ(find(editor, "Over").frame, (Rect{{200, 150}, {200, 100}}));
        EXPECT_EQ(find(editor, "Folder").frame, (Rect{{0, 0}, {10, 10}}));
    }
}

TEST_F(CanvasOrientationTest, TrimWithoutVisibleContentOrFillingThePageDoesNothing) {
    const Layer hidden = [] {
        Layer layer = box("Hidden", {{10, 10}, {10, 10}});
        layer.isVisible = false;
        return layer;
    }();
    Layer hiddenGroup = group("Folder");
    hiddenGroup.isVisible = false;
    // Visible by its own flag; only the hidden group takes it out of the content.
    const Layer member = box("Member", {{20, 20}, {10, 10}});
    // Beyond runs from -20 to 130 and clips to exactly the page, like Full. Outside starts at 200
    // on a page of 100, so no part of it counts.
    const std::vector<std::vector<Layer>> pages = {
        {},
        {hidden},
        {in(member, hiddenGroup), hiddenGroup},
        {colorLayer("Background", {{0, 0}, {100, 100}})},
        {adjustment("Look", {100, 100})},
        {box("Full", {{0, 0}, {100, 100}})},
        {box("Beyond", {{-20, -20}, {150, 150}})},
        {box("Outside", {{200, 200}, {10, 10}})},
    };
    for (const std::vector<Layer>& layers : pages) {
        ProjectEditor& editor = openPage({100, 100}, layers);
        const Project before = editor.getProject();
        editor.trimCanvas();
        EXPECT_EQ(editor.getProject(), before) << layers.size();
        EXPECT_TRUE(editor.getHistory().applied.empty());
    }
}

TEST_F(CanvasOrientationTest, QuarterTurnsMoveLayersAndSwapGuideAxes) {
    struct Case {
        bool clockwise;
        Rect frame;
        double rotation;
        double guidePosition;
        std::string name;
    };
    // A point (x, y) goes to (500 - y, x) clockwise and to (y, 1000 - x) the other way. Frames are
    // stored unrotated, so the size stays 200 x 100 and the centre is mapped: (200, 100) goes to
    // (400, 200), origin (300, 150), or to (100, 800), origin (0, 750).
    for (const Case& c : {Case{true, {{300, 150}, {200, 100}}, 90, 400, "Rotate canvas 90° CW"},
                          Case{false, {{0, 750}, {200, 100}}, -90, 100, "Rotate canvas 90° CCW"}}) {
        const Layer layer = box("Box", {{100, 50}, {200, 100}});
        const Layer look = adjustment("Look", {1000, 500});
        ProjectEditor& editor = openPage({1000, 500}, {layer, look},
                                         std::vector<PageGuide>{guide(Axis::horizontal, 100)});
        const Project before = editor.getProject();
        const auto fit = editor.getFitRequest();
        editor.rotateCanvas(c.clockwise);
        EXPECT_EQ(page(editor).size, (Size{500, 1000}));
        EXPECT_EQ(at(editor, 0).frame, c.frame);
        EXPECT_EQ(at(editor, 0).rotation, c.rotation);
        EXPECT_EQ(at(editor, 1).frame, (Rect{{0, 0}, {500, 1000}}));
        // The guide at y = 100 becomes one at x = 500 - 100 = 400 clockwise, or x = 100
        // counterclockwise.
        EXPECT_EQ((*page(editor).guides)[0].axis, Axis::vertical);
        EXPECT_EQ((*page(editor).guides)[0].position, c.guidePosition);
        EXPECT_EQ(editor.getFitRequest(), fit + 1);
        expectOneEntryUndone(editor, before, c.name);
    }
}

TEST_F(CanvasOrientationTest, FourTurnsComeBackWithRotationPlus360) {
    for (const bool clockwise : {true, false}) {
        Layer layer = box("Box", {{100, 50}, {200, 100}});
        layer.rotation = 300;
        ProjectEditor& editor = openPage(
            {1000, 500}, {layer},
            std::vector<PageGuide>{guide(Axis::horizontal, 100), guide(Axis::vertical, 30)});
        const Design before = page(editor);
        for (int i = 0; i < 4; ++i) editor.rotateCanvas(clockwise);
        EXPECT_EQ(editor.getHistory().applied.size(), 4u);
        EXPECT_EQ(page(editor).size, before.size);
        EXPECT_EQ(at(editor, 0).frame, layer.frame);
        // Rotation adds up without wrapping: 300 + 4 x 90 = 660 and 300 - 4 x 90 = -60. The whole
        // design therefore differs from the start, which is why the parts are compared one by one.
        EXPECT_EQ(at(editor, 0).rotation, clockwise ? 660 : -60);
        EXPECT_EQ(page(editor).guides, before.guides);
    }
}

TEST_F(CanvasOrientationTest, FlipsMirrorLayersAndGuidesAndTwiceRestoreThem) {
    Layer layer = box("Box", {{100, 50}, {200, 100}});
    layer.rotation = 15;
    const Layer look = adjustment("Look", {1000, 500});
    const std::vector<PageGuide> guides{guide(Axis::vertical, 250), guide(Axis::horizontal, 100)};
    ProjectEditor& editor = openPage({1000, 500}, {layer, look}, guides);
    const Project before = editor.getProject();
    const auto fit = editor.getFitRequest();
    editor.flipCanvas(true);
    // The right edge at 300 becomes the left edge at 1000 - 300 = 700. Mirroring also reverses the
    // sense of a turn, so 15 becomes -15.
    EXPECT_EQ(at(editor, 0).frame, (Rect{{700, 50}, {200, 100}}));
    EXPECT_EQ(at(editor, 0).rotation, -15);
    EXPECT_TRUE(at(editor, 0).flipX);
    EXPECT_FALSE(at(editor, 0).flipY);
    EXPECT_EQ(at(editor, 1).frame, look.frame);
    EXPECT_EQ((*page(editor).guides)[0].position, 750);
    EXPECT_EQ((*page(editor).guides)[1].position, 100);
    EXPECT_EQ(page(editor).size, (Size{1000, 500}));
    // The page keeps its size, so a flip asks for no new fit, unlike a trim or a turn.
    EXPECT_EQ(editor.getFitRequest(), fit);
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Flip canvas horizontal"});
    editor.flipCanvas(true);
    EXPECT_EQ(page(editor), before.designs[0]);

    editor.flipCanvas(false);
    // The bottom edge at 150 becomes the top edge at 500 - 150 = 350. This time the horizontal
    // guide moves, to 400, and the vertical one stays.
    EXPECT_EQ(at(editor, 0).frame, (Rect{{100, 350}, {200, 100}}));
    EXPECT_TRUE(at(editor, 0).flipY);
    EXPECT_EQ((*page(editor).guides)[0].position, 250);
    EXPECT_EQ((*page(editor).guides)[1].position, 400);
    EXPECT_EQ(editor.getHistory().applied.back(), "Flip canvas vertical");
    editor.flipCanvas(false);
    EXPECT_EQ(page(editor), before.designs[0]);
    // Flipping back is a further edit and not an undo, so all four entries remain.
    EXPECT_EQ(editor.getHistory().applied.size(), 4u);
}

TEST_F(CanvasOrientationTest, PageWideMasksTurnTrimAndMirrorWithThePage) {
    // A 4 x 2 page whose group mask has 2 pixels per point.
    const Uuid maskID = addMaskPicture(greyPicture(8, 4, pattern));
    const Layer member = box("Member", {{0, 0}, {4, 2}});
    Layer folder = masked(group("Folder"), maskID);
    folder.frame = member.frame;
    ProjectEditor& editor = openPage({4, 2}, {in(member, folder), folder});

    editor.rotateCanvas(true);
    EXPECT_TRUE(editor.getHistory().applied.empty());
    drainBackgroundWork();
    QImage mask = maskPicture(find(editor, "Folder"));
    // Still 2 pixels per point, now on a 2 x 4 page. Pixel (x, y) lands at (3 - y, x), so the
    // bottom row becomes the first column.
    ASSERT_EQ(mask.size(), QSize(4, 8));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(grey(mask, 3 - y, x), pattern(x, y));

    // Works on the mask the turn has just stored, so the check below combines both steps: row x of
    // the turned mask becomes row 7 - x.
    editor.flipCanvas(false);
    drainBackgroundWork();
    mask = maskPicture(find(editor, "Folder"));
    ASSERT_EQ(mask.size(), QSize(4, 8));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(grey(mask, 3 - y, 7 - x), pattern(x, y));
    EXPECT_EQ(editor.getHistory().applied,
              (std::vector<std::string>{"Rotate canvas 90° CW", "Flip canvas vertical"}));
}

TEST_F(CanvasOrientationTest, TrimCropsPageWideMasks) {
    const Uuid maskID = addMaskPicture(greyPicture(10, 10, pattern));
    const Layer look = masked(adjustment("Look", {10, 10}), maskID);
    // With one mask pixel per point, cutting 2 points on the left and 3 above makes the old pixel
    // (2, 3) the new (0, 0).
    const Layer small = box("Small", {{2, 3}, {4, 5}});
    ProjectEditor& editor = openPage({10, 10}, {look, small});
    editor.trimCanvas();
    drainBackgroundWork();
    EXPECT_EQ(page(editor).size, (Size{4, 5}));
    const QImage mask = maskPicture(find(editor, "Look"));
    ASSERT_EQ(mask.size(), QSize(4, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(grey(mask, x, y), pattern(x + 2, y + 3));
}

}  // namespace
}  // namespace pelmora
