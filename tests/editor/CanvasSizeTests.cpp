/*
 * Checks the two ways of giving a page a new size, and renderTransformedMask on its own.
 * resizeCanvas keeps the size of ordinary layers and shifts them by the anchor's share of the
 * growth, while resizeImage scales layers and guides per axis. Both round the sides first and
 * refuse sizes that are not finite or too large. When a page-wide mask has to be redrawn, the edit
 * waits for background work; some tests switch pages, delete the page or close the editor in that
 * gap to see where the late commit goes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editor/CanvasFixture.h"
#include "editor/TransformedMask.h"

namespace pelmora {
namespace {

using testing::CanvasTest;
using testing::drainBackgroundWork;
using Axis = PageGuide::Axis;

// Adds nothing to the fixture: TEST_F takes the suite's name from the class, so these tests get a
// suite of their own.
class CanvasSizeTest : public CanvasTest {};

TEST_F(CanvasSizeTest, CentredAnchorMovesContentAndGuidesAndCommitsAtOnce) {
    const Layer photo = box("Photo", {{40, 100}, {900, 600}});
    const Layer look = adjustment("Look", {1080, 1350});
    const Layer inGroup = box("Member", {{10, 10}, {20, 20}});
    Layer folder = group("Folder");
    folder.frame = inGroup.frame;
    ProjectEditor& editor =
        openPage({1080, 1350}, {photo, look, in(inGroup, folder), folder},
                 std::vector<PageGuide>{guide(Axis::horizontal, 675), guide(Axis::vertical, 300)});
    const Project before = editor.getProject();
    const auto fit = editor.getFitRequest();

    // The height grows by 570, and anchor 0.5 puts half of it, 285, above the content: Photo goes
    // from y 100 to 385 and the horizontal guide from 675 to 960. The width is unchanged, so x
    // positions and the vertical guide stay.
    editor.resizeCanvas(1080, 1920, 0.5, 0.5);
    // No page-wide mask: the edit is made before the call returns.
    EXPECT_EQ(page(editor).size, (Size{1080, 1920}));
    EXPECT_EQ(find(editor, "Photo").frame, (Rect{{40, 385}, {900, 600}}));
    // Not shifted by 285 like the others: an adjustment layer takes the new page as its frame.
    EXPECT_EQ(find(editor, "Look").frame, (Rect{{0, 0}, {1080, 1920}}));
    EXPECT_EQ(find(editor, "Member").frame, (Rect{{10, 295}, {20, 20}}));
    // The group has a stored frame of its own, which must shift by the same amount as its member's
    // or the two would part.
    EXPECT_EQ(find(editor, "Folder").frame, (Rect{{10, 295}, {20, 20}}));
    ASSERT_TRUE(page(editor).guides);
    EXPECT_EQ((*page(editor).guides)[0].position, 960);
    EXPECT_EQ((*page(editor).guides)[1].position, 300);
    EXPECT_EQ(editor.getFitRequest(), fit + 1);
    expectOneEntryUndone(editor, before, "Canvas size");
}

TEST_F(CanvasSizeTest, AnchorsPlaceTheContent) {
    // The offset is the anchor times the growth, per axis. Growth is -20 and -40 here, so anchor
    // (1, 1) moves (50, 50) to (30, 10), while (1, 0) moves x only.
    struct Case {
        double anchorX, anchorY;
        Point origin;
    };
    // 100 x 100 shrunk to 80 x 60: the layer at (50, 50).
    for (const Case& c : {Case{0, 0, {50, 50}}, Case{1, 1, {30, 10}}, Case{0.5, 0.5, {40, 30}},
                          Case{1, 0, {30, 50}}}) {
        const Layer layer = box("Box", {{50, 50}, {10, 10}});
        ProjectEditor& editor = openPage({100, 100}, {layer});
        editor.resizeCanvas(80, 60, c.anchorX, c.anchorY);
        EXPECT_EQ(page(editor).size, (Size{80, 60}));
        EXPECT_EQ(at(editor, 0).frame.origin, c.origin) << c.anchorX << ", " << c.anchorY;
    }
    // Odd growth rounds the centred offset halves away from zero: 0.5 × 5 = 2.5 gives 3.
    const Layer layer = box("Box", {{0, 0}, {10, 10}});
    ProjectEditor& editor = openPage({100, 100}, {layer});
    // The height shrinks by 5, and -2.5 becomes -3; rounding halves upwards would give -2.
    editor.resizeCanvas(105, 95, 0.5, 0.5);
    EXPECT_EQ(at(editor, 0).frame.origin, (Point{3, -3}));
}

TEST_F(CanvasSizeTest, SidesRoundToWholePixelsOfAtLeastOne) {
    // 2.5 gives 3, not the even 2. Finite sides that would come out below one, even negative ones,
    // are raised to 1 and not refused.
    for (const auto& [in, out] : std::vector<std::pair<double, double>>{
             {0.3, 1}, {0.4, 1}, {-7, 1}, {2.5, 3}, {3.49, 3}, {12.5, 13}, {12.49, 12}})
        EXPECT_EQ(ProjectEditor::normalizePageSide(in), out) << in;
    ProjectEditor& editor = openPage({100, 100});
    editor.resizeCanvas(0.3, 12.5, 0, 0);
    EXPECT_EQ(page(editor).size, (Size{1, 13}));
    // 19999.4 still rounds to an accepted 19999, whereas 19999.5 would round to 20000, which the
    // next test expects to be refused.
    editor.resizeImage(12.49, 19999.4);
    EXPECT_EQ(page(editor).size, (Size{12, 19999}));
}

TEST_F(CanvasSizeTest, SizesThatAreNotFiniteOrTooLargeAreRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each pair has one bad side, in either place, so both sides need the check. NaN compares
    // false with every number, so a plain "greater than the limit" test would let it through, and
    // -inf must not be raised to 1 the way -7 is.
    for (const auto& [w, h] : std::vector<std::pair<double, double>>{
             {nan, 100}, {100, inf}, {-inf, 100}, {19999.5, 100}, {100, 1e300}}) {
        ProjectEditor& editor = openPage({100, 100}, {box("Box", {{0, 0}, {10, 10}})});
        const Project before = editor.getProject();
        editor.resizeCanvas(w, h, 0, 0);
        editor.resizeImage(w, h);
        EXPECT_EQ(editor.getProject(), before) << w << " x " << h;
        EXPECT_TRUE(editor.getHistory().applied.empty());
        ASSERT_TRUE(app->getToast());
        EXPECT_EQ(app->getToast()->message, ProjectEditor::pageSizeRefusedMessage);
        EXPECT_EQ(app->getToast()->style, Toast::Style::error);
    }
    // An anchor that is not a number moves nothing either.
    ProjectEditor& editor = openPage({100, 100});
    // The size is valid here, but a NaN anchor would make the offset of every shifted layer NaN,
    // so the whole edit is dropped, the new size included.
    editor.resizeCanvas(200, 200, nan, 0);
    EXPECT_EQ(page(editor).size, (Size{100, 100}));
    EXPECT_TRUE(editor.getHistory().applied.empty());
}

TEST_F(CanvasSizeTest, ImageSizeScalesLayersAndGuides) {
    const Layer layer = box("Box", {{20, 10}, {40, 30}});
    const Layer look = adjustment("Look", {200, 100});
    ProjectEditor& editor =
        openPage({200, 100}, {layer, look},
                 std::vector<PageGuide>{guide(Axis::vertical, 60), guide(Axis::horizontal, 60)});
    const Project before = editor.getProject();
    const auto fit = editor.getFitRequest();
    // Each axis has its own factor: 100 / 200 = 0.5 across and 100 / 100 = 1 down. Box halves its
    // x and width only, and of the two guides at 60 the vertical one goes to 30 while the
    // horizontal one stays.
    editor.resizeImage(100, 100);
    EXPECT_EQ(page(editor).size, (Size{100, 100}));
    EXPECT_EQ(at(editor, 0).frame, (Rect{{10, 10}, {20, 30}}));
    EXPECT_EQ(at(editor, 1).frame, (Rect{{0, 0}, {100, 100}}));
    EXPECT_EQ((*page(editor).guides)[0].position, 30);
    EXPECT_EQ((*page(editor).guides)[1].position, 60);
    EXPECT_EQ(editor.getFitRequest(), fit + 1);
    expectOneEntryUndone(editor, before, "Image size");
}

// A 20 x 10 page with a mask of 2 pixels per point grown 10 points on the right.
TEST_F(CanvasSizeTest, GrowingRedrawsPageWideMasksAtTheirDensity) {
    for (const bool inverted : {false, true}) {
        const Uuid maskID = addMaskPicture(greyPicture(40, 20, pattern));
        const Layer member = box("Member", {{2, 2}, {4, 4}});
        Layer folder = masked(group("Folder"), maskID, inverted);
        // The frame is only 4 x 4 points, yet a group's mask spans the page: 40 pixels over 20
        // points.
        folder.frame = member.frame;
        const Layer look = masked(adjustment("Look", {20, 10}), maskID, inverted);
        // The mask of an ordinary layer belongs to that layer's frame, so redrawing it for the new
        // page would shift it against its content.
        const Layer photo = masked(box("Photo", {{0, 0}, {5, 5}}), maskID, inverted);
        ProjectEditor& editor = openPage({20, 10}, {in(member, folder), folder, look, photo});
        const Project before = editor.getProject();

        editor.resizeCanvas(30, 10, 0, 0);
        // Nothing changes until the masks are drawn.
        EXPECT_EQ(editor.getProject(), before);
        EXPECT_TRUE(editor.getHistory().applied.empty());
        drainBackgroundWork();

        EXPECT_EQ(page(editor).size, (Size{30, 10}));
        for (const char* name : {"Folder", "Look"}) {
            const Layer layer = find(editor, name);
            // The grown mask is stored as a new asset. The old id stays valid, so undo can point
            // the layer back at the old picture.
            EXPECT_NE(layer.mask->assetID, maskID) << name;
            EXPECT_EQ(layer.mask->inverted, inverted);
            const QImage mask = maskPicture(layer);
            // 30 points at 2 pixels each make 60 columns. The 20 new ones hold 255, or 0 when the
            // mask is inverted, because the inversion applies on top of the stored grey.
            ASSERT_EQ(mask.size(), QSize(60, 20)) << name;
            // Column 39 is the last of the old picture and 40 the first new one; checking both
            // sides of the seam catches a shift by one pixel or a blurred edge.
            for (const auto& [x, y] : {std::pair{0, 0}, {39, 0}, {17, 13}, {39, 19}})
                EXPECT_EQ(grey(mask, x, y), pattern(x, y)) << x << ", " << y;
            // The new strip is never masked out.
            for (const auto& [x, y] : {std::pair{40, 0}, {59, 19}, {50, 10}})
                EXPECT_EQ(grey(mask, x, y), inverted ? 0 : 255) << x << ", " << y;
        }
        // Masks of other layers move with their layers.
        EXPECT_EQ(find(editor, "Photo").mask->assetID, maskID);
        const std::optional<Asset> asset =
            app->getLibrary().findAsset(find(editor, "Folder").mask->assetID);
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->name, "Mask");
        EXPECT_EQ(asset->origin, AssetOrigin::edited("mask"));
        expectOneEntryUndone(editor, before, "Canvas size");
    }
}

TEST_F(CanvasSizeTest, AMaskThatCannotBeLoadedKeepsItsPicture) {
    // An id that no picture in the library was added under.
    const Uuid missing = Uuid::random();
    const Uuid present = addMaskPicture(greyPicture(10, 10, pattern));
    const Layer lost = masked(adjustment("Lost", {10, 10}), missing);
    const Layer kept = masked(adjustment("Kept", {10, 10}), present);
    ProjectEditor& editor = openPage({10, 10}, {lost, kept});
    editor.resizeCanvas(20, 20, 0.5, 0.5);
    drainBackgroundWork();
    EXPECT_EQ(page(editor).size, (Size{20, 20}));
    // One mask that fails to load must not hold up the edit: Lost keeps its id, while the page and
    // Kept's mask change in the same single entry.
    EXPECT_EQ(find(editor, "Lost").mask->assetID, missing);
    EXPECT_NE(find(editor, "Kept").mask->assetID, present);
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Canvas size"});
}

TEST_F(CanvasSizeTest, TheCommitLandsOnThePageItStartedOn) {
    const Uuid maskID = addMaskPicture(greyPicture(10, 10, pattern));
    Project project = makeProject();
    Design& first = project.designs.mutableAt(0);
    first.size = {10, 10};
    first.layers = {masked(adjustment("Look", {10, 10}), maskID), box("Box", {{1, 1}, {2, 2}})};
    Design second;
    second.name = "Second";
    second.size = {50, 50};
    project.designs.push_back(second);
    const Uuid firstID = first.id, secondID = second.id;

    ProjectEditor& editor = open(project);
    editor.setCurrentDesignID(firstID);
    const auto fit = editor.getFitRequest();
    editor.resizeCanvas(30, 30, 1, 1);
    // Switches while the mask is still waiting to be drawn. The commit has to go to the page that
    // was current when the resize began, not to the one current when it ends.
    editor.setCurrentDesignID(secondID);
    drainBackgroundWork();
    EXPECT_EQ(editor.getProject().designs[0].size, (Size{30, 30}));
    // Anchor 1 puts all 20 points of growth to the left and above: 1 + 20 = 21.
    EXPECT_EQ(editor.getProject().designs[0].layers[1].frame.origin, (Point{21, 21}));
    EXPECT_EQ(editor.getProject().designs[1].size, (Size{50, 50}));
    EXPECT_EQ(editor.getFitRequest(), fit + 1);

    // The page deleted meanwhile: no edit at all.
    editor.setCurrentDesignID(firstID);
    editor.resizeCanvas(40, 40, 0, 0);
    editor.deletePage(firstID);
    // Taken after the delete, which changes the project itself, so a difference after draining
    // could only come from the late commit.
    const Project afterDelete = editor.getProject();
    const EditorHistory history = editor.getHistory();
    drainBackgroundWork();
    EXPECT_EQ(editor.getProject(), afterDelete);
    EXPECT_EQ(editor.getHistory(), history);
    EXPECT_EQ(editor.getFitRequest(), fit + 1);
}

TEST_F(CanvasSizeTest, AClosedEditorGetsNoCommit) {
    const Uuid maskID = addMaskPicture(greyPicture(10, 10, pattern));
    ProjectEditor& editor = openPage({10, 10}, {masked(adjustment("Look", {10, 10}), maskID)});
    // Copied before closing, because the editor reference must not be used after closeEditor.
    const Uuid projectID = editor.getProject().id;
    editor.resizeCanvas(30, 30, 0, 0);
    app->closeEditor();
    drainBackgroundWork();
    EXPECT_FALSE(app->getEditor());
    // The stored project is checked too: the pending resize must neither bring the editor back nor
    // reach the saved page.
    const std::optional<Project> saved = app->getProjects().load(projectID);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->designs[0].size, (Size{10, 10}));
}

TEST_F(CanvasSizeTest, TransformedMasksFollowTheTransformAndRefuseHugeSizes) {
    const QImage picture = greyPicture(4, 2, pattern);
    // A quarter turn clockwise of a 4 x 2 page: (x, y) -> (2 - y, x).
    const auto turned = renderTransformedMask(picture, CanvasTransform::quarterTurn(true, 4, 2),
                                              true, {4, 2}, {2, 4});
    ASSERT_TRUE(turned);
    // The result is an encoded picture, not raw pixels, so it is decoded before its size and
    // shades can be read.
    const QImage image = QImage::fromData(QByteArray(turned->data(), int(turned->size())));
    ASSERT_EQ(image.size(), QSize(2, 4));
    // The new page is 2 wide, so row y ends up in column 1 - y: the top row becomes the right-hand
    // column.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(grey(image, 1 - y, x), pattern(x, y));
    // A mirror left to right.
    const auto mirrored =
        renderTransformedMask(picture, CanvasTransform::mirror(true, 4, 2), false, {4, 2}, {4, 2});
    ASSERT_TRUE(mirrored);
    const QImage flipped = QImage::fromData(QByteArray(mirrored->data(), int(mirrored->size())));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(grey(flipped, 3 - x, y), pattern(x, y));
    // Sizes whose pixels cannot be allocated, or are no number, are refused before drawing.
    EXPECT_FALSE(renderTransformedMask(picture, {}, true, {4, 2}, {19999, 19999}));
    // A double this large has no int value, and converting it would be undefined, so the size must
    // be tested before it becomes pixel counts. The 19999 x 19999 case above is different: each
    // side is allowed for a page, but together they make about 400 million pixels.
    EXPECT_FALSE(renderTransformedMask(picture, {}, true, {4, 2}, {1e300, 2}));
    EXPECT_FALSE(renderTransformedMask(picture, {}, true, {4, 2},
                                       {std::numeric_limits<double>::quiet_NaN(), 2}));
    // A null picture has nothing to draw from and gives no result, not a blank mask.
    EXPECT_FALSE(renderTransformedMask(QImage(), {}, true, {4, 2}, {4, 2}));
}

}  // namespace
}  // namespace pelmora
