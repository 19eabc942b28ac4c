// The selection tools of the raster tool overlay in the real window on a real editor, driven by
// mouse events through the window system: the marquee's 3 point threshold at two zooms, the
// modifiers fixed when a gesture starts, the freehand lasso's four points, the polygon closing
// near its first corner, the magic wand beside OpenCV's own range and flood fill, and empty or
// cross-layer results in each mode.

#include <gtest/gtest.h>

#include <random>

#include <QBuffer>
#include <opencv2/imgproc.hpp>

#include "editor/LayerPixels.h"
#include "editor/ProjectEditor.h"
#include "render/SelectionMasks.h"
#include "state/MediaLibrary.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiTest.h"
#include "ui/design/ProToolOverlay.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace {

// A picture made of random colours with two red squares (one touching neither).
QImage makeWandPicture() {
    QImage picture(64, 64, QImage::Format_RGBA8888);
    std::mt19937 random(7);
    // Reds far from the squares', so the squares' outlines are the regions' edges.
    std::uniform_int_distribution<int> red(0, 140);
    std::uniform_int_distribution<int> channel(0, 255);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixelColor(x, y, QColor(red(random), channel(random), channel(random)));
    for (int y = 4; y < 20; ++y)
        for (int x = 4; x < 20; ++x) picture.setPixelColor(x, y, QColor(200 + (x + y) % 9, 20, 30));
    for (int y = 40; y < 60; ++y)
        for (int x = 36; x < 60; ++x) picture.setPixelColor(x, y, QColor(204, 24 + x % 5, 30));
    return picture;
}

class ProToolSelectionsTest : public testing::UiTest {
protected:
    ProjectEditor& editor() { return *app->getEditor(); }

    Uuid addPicture(const QImage& image, const std::string& name) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const std::optional<Asset> asset = app->getLibrary().addData(
            std::string_view(bytes.constData(), bytes.size()), AssetKind::image, name, "png",
            AssetOrigin::imported(), {});
        EXPECT_TRUE(asset);
        return asset ? asset->id : Uuid();
    }

    // A 200 x 200 page: the wand picture at (20, 20) and a plain one at (100, 100), one pixel
    // per page point each.
    void openPictures(double zoom = 1) {
        ProjectEditor& ed = openProject("Select");
        ImageContent first;
        first.assetID = addPicture(makeWandPicture(), "Squares");
        QImage grey(64, 64, QImage::Format_RGBA8888);
        grey.fill(QColor(128, 128, 128));
        ImageContent second;
        second.assetID = addPicture(grey, "Grey");
        Layer a = ProjectEditor::makePlainLayer("Squares", LayerContent::image(first), {{20, 20}, {64, 64}});
        Layer b = ProjectEditor::makePlainLayer("Grey", LayerContent::image(second), {{100, 100}, {64, 64}});
        pictureID = a.id;
        otherID = b.id;
        ed.applyWithoutUndo([&](Project& p) {
            Design& page = p.designs.mutableAt(0);
            page.size = {200, 200};
            page.layers = {a, b};
        });
        ed.setSelection({a.id});
        ed.setShowsPro(true);
        mainWindow();
        settle();
        ed.setZoom(zoom);
        settle();
    }
    ProToolOverlay& overlay() { return *mainWindow().findChild<ProToolOverlay*>(); }
    QPointF at(double x, double y) { return overlay().pageOrigin() + QPointF(x, y) * overlay().zoom(); }
    QPointF at(QPointF page) { return at(page.x(), page.y()); }
    // A drag between overlay points.
    void dragOverlay(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = {}) {
        testing::drag(&overlay(), from, to, modifiers, 4);
        settle();
    }
    void clickPage(double x, double y, Qt::KeyboardModifiers modifiers = {}) {
        testing::click(&overlay(), at(x, y), modifiers);
        settle();
    }
    const std::optional<PixelSelection>& selection() { return editor().getPixelSelection(); }
    // The selected pixels (128 or more) as a box in picture pixels.
    std::optional<QRect> selectedBox() {
        if (!selection() || !selection()->mask) return std::nullopt;
        return findMaskBounds(*selection()->mask);
    }
    void selectRect(double x, double y, double w, double h, Qt::KeyboardModifiers modifiers = {}) {
        editor().setTool(CanvasTool::marquee);
        settle();
        dragOverlay(at(x, y), at(x + w, y + h), modifiers);
    }

    Uuid pictureID;
    Uuid otherID;
};

TEST_F(ProToolSelectionsTest, AMarqueeMustBeWiderThanThreeOverlayPointsAtEveryZoom) {
    openPictures();
    for (double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        editor().setZoom(zoom);
        settle();
        editor().setTool(CanvasTool::marquee);
        settle();
        ASSERT_TRUE(overlay().isActive());
        const QPointF start = at(30, 30);
        dragOverlay(start, start + QPointF(3.5, 3.5));
        ASSERT_TRUE(selection());
        EXPECT_EQ(selection()->layerID, pictureID);
        // One pixel per page point: 3.5 overlay points are 3.5 / zoom pixels from pixel 10.
        const std::optional<QRect> box = selectedBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->topLeft(), QPoint(10, 10));
        EXPECT_GE(box->width(), zoom == 1 ? 3 : 1);
        EXPECT_LE(box->width(), zoom == 1 ? 4 : 2);
        EXPECT_FALSE(overlay().marquee());
        EXPECT_FALSE(overlay().gestureMode());
        // Exactly 3 points is a click: in replace mode it deselects.
        dragOverlay(start, start + QPointF(3, 20));
        EXPECT_FALSE(selection());
    }
}

TEST_F(ProToolSelectionsTest, ModifiersAreReadWhenTheGestureStarts) {
    openPictures();
    selectRect(30, 30, 10, 10);
    ASSERT_TRUE(selectedBox());
    // A Shift-click keeps the selection (add mode, nothing added).
    clickPage(60, 60, Qt::ShiftModifier);
    EXPECT_EQ(selectedBox(), QRect(10, 10, 10, 10));
    // Shift-drag adds.
    selectRect(50, 30, 10, 10, Qt::ShiftModifier);
    EXPECT_EQ(selectedBox(), QRect(10, 10, 30, 10));
    // Shift pressed only after the press: the drag replaces.
    testing::mousePress(&overlay(), at(30, 50));
    testing::mouseMove(&overlay(), at(35, 55), Qt::ShiftModifier, Qt::LeftButton);
    testing::mouseMove(&overlay(), at(40, 60), Qt::ShiftModifier, Qt::LeftButton);
    testing::mouseRelease(&overlay(), at(40, 60), Qt::ShiftModifier);
    settle();
    EXPECT_EQ(selectedBox(), QRect(10, 30, 10, 10));
    // Alt subtracts, Shift and Alt intersect.
    selectRect(30, 30, 40, 40);
    selectRect(30, 30, 20, 40, Qt::AltModifier);
    EXPECT_EQ(selectedBox(), QRect(30, 10, 20, 40));
    selectRect(40, 30, 40, 20, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(selectedBox(), QRect(30, 10, 20, 20));
    // An ellipse of 96 points inside its box.
    editor().setMarqueeEllipse(true);
    selectRect(30, 30, 40, 20);
    ASSERT_TRUE(selectedBox());
    EXPECT_TRUE(QRect(10, 10, 40, 20).contains(*selectedBox()));
    EXPECT_GE(selectedBox()->width(), 36);
    const QImage& mask = *selection()->mask;
    EXPECT_EQ(qGray(mask.pixel(11, 11)), 0);   // a corner of the box
    EXPECT_EQ(qGray(mask.pixel(30, 20)), 255);  // its centre
}

TEST_F(ProToolSelectionsTest, EmptyResultsAndOtherLayersFollowTheMode) {
    openPictures();
    // A shape beside the picture: add keeps the selection, replace removes it.
    selectRect(30, 30, 10, 10);
    selectRect(150, 20, 20, 20, Qt::ShiftModifier);
    EXPECT_EQ(selectedBox(), QRect(10, 10, 10, 10));
    selectRect(150, 20, 20, 20);
    EXPECT_FALSE(selection());
    // Subtracting on another layer than the selection's gives none.
    selectRect(30, 30, 10, 10);
    ASSERT_TRUE(selection());
    editor().setSelection({otherID});
    settle();
    selectRect(110, 110, 10, 10, Qt::AltModifier);
    EXPECT_FALSE(selection());
    // Adding on another layer makes the new shape that layer's selection.
    selectRect(30, 30, 10, 10);
    editor().setSelection({otherID});
    settle();
    selectRect(110, 110, 10, 10, Qt::ShiftModifier);
    ASSERT_TRUE(selection());
    EXPECT_EQ(selection()->layerID, otherID);
    EXPECT_EQ(selectedBox(), QRect(10, 10, 10, 10));
}

TEST_F(ProToolSelectionsTest, TheLassoNeedsFourPointsAndThePolygonClosesNearItsFirstCorner) {
    openPictures(2);
    editor().setTool(CanvasTool::lasso);
    settle();
    // A press, one move and the release: two points leave the selection alone.
    selectRect(30, 30, 10, 10);
    editor().setTool(CanvasTool::lasso);
    settle();
    testing::mousePress(&overlay(), at(50, 50));
    testing::mouseMove(&overlay(), at(70, 50), {}, Qt::LeftButton);
    testing::mouseRelease(&overlay(), at(70, 70));
    settle();
    EXPECT_EQ(selectedBox(), QRect(10, 10, 10, 10));
    EXPECT_TRUE(overlay().lasso().empty());
    // A freehand triangle.
    testing::mousePress(&overlay(), at(50, 50));
    for (QPointF p : {QPointF(70, 50), QPointF(70, 70), QPointF(50, 70)})
        testing::mouseMove(&overlay(), at(p), {}, Qt::LeftButton);
    EXPECT_EQ(overlay().lasso().size(), 4u);
    EXPECT_FALSE(overlay().rubberBandBounds().isEmpty());
    testing::mouseRelease(&overlay(), at(50, 70));
    settle();
    EXPECT_EQ(selectedBox(), QRect(30, 30, 20, 20));

    // The polygon: a click near the first corner with two corners adds a third.
    editor().setPolygonLasso(true);
    settle();
    const QPointF first = at(30, 30);
    testing::click(&overlay(), first);
    testing::click(&overlay(), at(60, 30));
    testing::click(&overlay(), first + QPointF(4, 4));
    settle();
    EXPECT_EQ(overlay().polygon().size(), 3u);
    EXPECT_TRUE(overlay().gestureMode());
    testing::click(&overlay(), first + QPointF(4, 0));
    settle();
    EXPECT_TRUE(overlay().polygon().empty());
    EXPECT_FALSE(overlay().gestureMode());
    // A square: 9 overlay points from the first corner does not close it.
    for (QPointF p : {QPointF(30, 30), QPointF(60, 30), QPointF(60, 60), QPointF(30, 60)})
        testing::click(&overlay(), at(p));
    testing::click(&overlay(), first + QPointF(0, 9));
    settle();
    ASSERT_EQ(overlay().polygon().size(), 5u);
    testing::mouseMove(&overlay(), at(40, 40));
    settle();
    EXPECT_TRUE(overlay().rubberBandBounds().contains(at(40, 40)));
    testing::saveShot(grab(mainWindow()), "pro-polygon-selection");
}

TEST_F(ProToolSelectionsTest, TheWandSelectsWhatOpenCVsRangeAndFloodFillSelect) {
    openPictures();
    editor().setTool(CanvasTool::wand);
    const Layer layer = *editor().getCurrentDesign().findLayer(pictureID);
    const std::optional<LayerPixels> pixels = loadLayerPicture(layer);
    ASSERT_TRUE(pixels);
    const QImage rgba = pixels->picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const cv::Mat picture(rgba.height(), rgba.width(), CV_8UC4, const_cast<uchar*>(rgba.constBits()),
                          std::size_t(rgba.bytesPerLine()));
    for (const int tolerance : {12, 40}) {
        for (const bool contiguous : {true, false}) {
            SCOPED_TRACE(::testing::Message() << tolerance << (contiguous ? " contiguous" : " global"));
            editor().setWandTolerance(tolerance);
            editor().setWandContiguous(contiguous);
            settle();
            const cv::Point seed(10, 12);
            clickPage(20 + seed.x + 0.5, 20 + seed.y + 0.5);
            ASSERT_TRUE(selection());
            // The reference: the rounded mean of the 3 x 3 pixels around the seed.
            const cv::Scalar mean = cv::mean(picture(cv::Rect(seed.x - 1, seed.y - 1, 3, 3)));
            cv::Scalar low, high;
            for (int c = 0; c < 4; ++c) {
                const double reference = std::floor(mean[c] + 0.5);
                low[c] = std::max(reference - tolerance, 0.0);
                high[c] = std::min(reference + tolerance, 255.0);
            }
            cv::Mat expected;
            cv::inRange(picture, low, high, expected);
            if (contiguous) {
                cv::floodFill(expected, seed, cv::Scalar(128), nullptr, cv::Scalar(0), cv::Scalar(0), 4);
                expected = expected == 128;
            }
            const QImage& mask = *selection()->mask;
            ASSERT_EQ(mask.size(), rgba.size());
            const cv::Mat got(mask.height(), mask.width(), CV_8UC1, const_cast<uchar*>(mask.constBits()),
                              std::size_t(mask.bytesPerLine()));
            EXPECT_EQ(cv::countNonZero(got != expected), 0);
            EXPECT_GT(cv::countNonZero(got), 200);
        }
    }
    // A click on the far square adds it with Shift; with Alt it is taken away again.
    editor().setWandTolerance(30);
    editor().setWandContiguous(true);
    clickPage(30, 30);
    const int first = cv::countNonZero(cv::Mat(64, 64, CV_8UC1, const_cast<uchar*>(selection()->mask->constBits()),
                                               std::size_t(selection()->mask->bytesPerLine())));
    clickPage(20 + 45, 20 + 45, Qt::ShiftModifier);
    EXPECT_EQ(selectedBox(), QRect(4, 4, 56, 56));
    clickPage(20 + 45, 20 + 45, Qt::AltModifier);
    EXPECT_EQ(selectedBox(), QRect(4, 4, 16, 16));
    EXPECT_GT(first, 0);
    testing::saveShot(grab(mainWindow()), "pro-wand-selection");
}

// A cut-out hides a band down the middle of the grey picture: the wand stops at it, so a
// contiguous click selects only its own side, and a global one both sides but never the band.
TEST_F(ProToolSelectionsTest, TheWandStopsAtPixelsACutOutHides) {
    openPictures();
    QImage cut(64, 64, QImage::Format_Grayscale8);
    cut.fill(255);
    for (int y = 0; y < 64; ++y)
        for (int x = 28; x < 36; ++x) cut.scanLine(y)[x] = 0;
    const Uuid maskID = addPicture(cut, "Grey · cutout");
    editor().updateLayer(otherID, "Remove background", [&](Layer& layer) {
        layer.mask = LayerMask{maskID, false, 0, true};
    });
    editor().setSelection({otherID});
    editor().setTool(CanvasTool::wand);
    editor().setWandTolerance(20);
    settle();
    struct Case {
        bool contiguous;
        QRect selected;
    };
    for (const Case& c : {Case{true, QRect(0, 0, 28, 64)}, Case{false, QRect(0, 0, 64, 64)}}) {
        editor().setWandContiguous(c.contiguous);
        settle();
        clickPage(100 + 10.5, 100 + 30.5);
        ASSERT_TRUE(selection()) << c.contiguous;
        EXPECT_EQ(selection()->layerID, otherID);
        EXPECT_EQ(selectedBox(), c.selected) << c.contiguous;
        const QImage& mask = *selection()->mask;
        for (int x = 28; x < 36; ++x) EXPECT_EQ(mask.constScanLine(30)[x], 0) << x;
        EXPECT_EQ(mask.constScanLine(30)[50] != 0, !c.contiguous);
    }
}

// With a selection on the layer, a brush stroke across the whole picture paints only the
// selected half; the other half keeps its pixels exactly, and one undo takes the stroke back.
TEST_F(ProToolSelectionsTest, TheBrushPaintsOnlyInsideTheSelection) {
    openPictures();
    editor().setSelection({otherID});
    selectRect(100, 100, 32, 64);
    ASSERT_TRUE(selection());
    ASSERT_EQ(selection()->layerID, otherID);
    editor().setTool(CanvasTool::brush);
    BrushSettings brush = editor().getBrush();
    brush.color = {1, 0, 0, 1};
    brush.size = 12;
    brush.hardness = 1;
    brush.opacity = 1;
    editor().setBrush(brush);
    settle();
    const Layer before = *editor().getCurrentDesign().findLayer(otherID);
    dragOverlay(at(104, 130), at(160, 130));
    ASSERT_TRUE(testing::runEventsUntil([&] { return !editor().getHistory().applied.empty(); }));
    EXPECT_EQ(editor().getHistory().applied.back(), "Brush");
    const Layer painted = *editor().getCurrentDesign().findLayer(otherID);
    const std::optional<LayerPixels> pixels = loadLayerPicture(painted);
    ASSERT_TRUE(pixels);
    const QImage picture = pixels->picture.convertToFormat(QImage::Format_ARGB32);
    EXPECT_GT(qRed(picture.pixel(12, 30)), 200);
    EXPECT_LT(qGreen(picture.pixel(12, 30)), 60);
    for (const int x : {34, 40, 50, 60}) EXPECT_EQ(QColor(picture.pixel(x, 30)), QColor(128, 128, 128)) << x;
    editor().undo();
    EXPECT_EQ(*editor().getCurrentDesign().findLayer(otherID), before);
}

}  // namespace
}  // namespace pelmora
