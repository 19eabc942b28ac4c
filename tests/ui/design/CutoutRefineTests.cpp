// Refining a cut-out in the real window on a real editor: strokes dragged through the window
// system erase and restore the mask under their path (Alt swaps the brush), each one undo entry
// and one hidden mask picture; the brush ring's size; the preview's crop; the canvas keys and
// the panel; strokes saved in order while the encoder is held; a failed save; the picture read
// again after an undo; and a selection change closing the tool.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <QAbstractSlider>
#include <QBuffer>
#include <QLabel>

#include "editor/LayerCutouts.h"
#include "editor/ProjectEditor.h"
#include "render/CutoutComposite.h"
#include "render/ImageEncoders.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiTest.h"
#include "ui/design/CutoutRefineOverlay.h"
#include "ui/design/DesignCanvas.h"
#include "ui/design/DesignWorkspace.h"
#include "ui/design/PageView.h"
#include "ui/frame/EditorView.h"
#include "ui/image/CutoutRefinePanel.h"
#include "ui/kit/Controls.h"
#include "ui/kit/IconButton.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/RootView.h"

namespace pelmora {
namespace {

using testing::drainBackgroundWork;

QColor refineRed() { return QColor(220, 30, 30); }

class CutoutRefineTest : public testing::UiTest {
protected:
    ProjectEditor& editor() { return *app->getEditor(); }

    Uuid store(const QImage& image, const std::string& name, const AssetOrigin& origin) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const std::optional<Asset> asset = app->getLibrary().addData(
            std::string_view(bytes.constData(), bytes.size()), AssetKind::image, name, "png", origin, {});
        EXPECT_TRUE(asset);
        return asset ? asset->id : Uuid();
    }
    static QImage plain(QSize size, QColor colour) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

    // A page of 200 x 200 points with a red 100 x 100 picture at (20, 20), cut out with a white
    // mask, and a box; refined at zoom 2.
    void openCutOut() {
        ProjectEditor& ed = openProject("Refine");
        pictureAsset = store(plain({100, 100}, refineRed()), "Red", AssetOrigin::imported());
        QImage white(100, 100, QImage::Format_Grayscale8);
        white.fill(255);
        const Uuid mask = store(white, "Picture · cutout", AssetOrigin::edited("cutout-mask"));
        ImageContent content;
        content.assetID = pictureAsset;
        content.cutoutMaskID = mask;
        Layer picture = ProjectEditor::makePlainLayer("Picture", LayerContent::image(content),
                                                      {{20, 20}, {100, 100}});
        picture.mask = LayerMask{mask, false, 0, true};
        Layer other = ProjectEditor::makePlainLayer(
            "Box", LayerContent::shape(ShapeContent(ShapeKind::rectangle)), {{150, 150}, {30, 30}});
        pictureID = picture.id;
        boxID = other.id;
        ed.applyWithoutUndo([&](Project& p) {
            Design& page = p.designs.mutableAt(0);
            page.size = {200, 200};
            page.layers = {picture, other};
        });
        mainWindow();
        settle();
        ed.setZoom(2);
        openCutoutRefine(ed, pictureID);
        settle();
    }
    CutoutRefineOverlay& overlay() {
        CutoutRefineOverlay* found = nullptr;
        for (auto* candidate : mainWindow().findChildren<CutoutRefineOverlay*>())
            if (candidate->isActive()) found = candidate;
        EXPECT_TRUE(found);
        return *found;
    }
    CutoutRefinePanel* panel() { return mainWindow().findChild<CutoutRefinePanel*>(); }
    // A page point in the overlay.
    static QPointF at(double x, double y) { return QPointF(x, y) * 2; }
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = {}) {
        testing::drag(&overlay(), at(from.x(), from.y()), at(to.x(), to.y()), modifiers, 10);
        settle();
    }
    Layer layer() { return *editor().getCurrentDesign().findLayer(pictureID); }
    static QImage decodedGrey(const Uuid& asset) {
        const auto url = AssetFiles::shared().lookupURL(asset);
        return url ? QImage(QString::fromStdString(url->string())).convertToFormat(QImage::Format_Grayscale8)
                   : QImage();
    }
    QImage storedMask() { return decodedGrey(layer().mask->assetID); }
    static int grey(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)); }
    std::vector<std::string> history() { return editor().getHistory().applied; }

    Uuid pictureAsset;
    Uuid pictureID;
    Uuid boxID;
};

TEST_F(CutoutRefineTest, PlainAndAltStrokesEraseAndRestoreUnderTheirPath) {
    openCutOut();
    ASSERT_TRUE(panel());
    EXPECT_TRUE(overlay().isVisible());
    // The canvas's handles give way to the overlay.
    EXPECT_FALSE(mainWindow().findChild<PageView*>()->showsSelectionOverlay());
    const std::size_t assets = app->getLibrary().assets().size();

    // Erase across the middle, at page y 70 (picture row 50).
    drag({30, 70}, {110, 70});
    drainBackgroundWork();
    settle();
    ASSERT_EQ(history(), std::vector<std::string>{"Refine cutout"});
    QImage mask = storedMask();
    ASSERT_EQ(mask.size(), QSize(100, 100));
    EXPECT_LT(grey(mask, 50, 50), 30);
    EXPECT_LT(grey(mask, 15, 50), 30);
    EXPECT_GT(grey(mask, 50, 10), 225);
    // The preview shows the erased part as a ghost, the rest as the picture.
    const QImage preview = overlay().preview();
    ASSERT_EQ(preview.size(), QSize(100, 100));
    EXPECT_LT(qAlpha(preview.pixel(50, 50)), 80);
    EXPECT_EQ(qAlpha(preview.pixel(50, 10)), 255);

    // Alt swaps the brush: the same path, half as long, restores.
    drag({30, 70}, {70, 70}, Qt::AltModifier);
    drainBackgroundWork();
    settle();
    EXPECT_EQ(history(), (std::vector<std::string>{"Refine cutout", "Refine cutout"}));
    mask = storedMask();
    EXPECT_GT(grey(mask, 30, 50), 180);
    EXPECT_LT(grey(mask, 85, 50), 30);

    // Two new mask pictures, each named after the layer, kept out of the user's pictures.
    const std::vector<Asset>& all = app->getLibrary().assets();
    ASSERT_EQ(all.size(), assets + 2);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(all[i].name, "Picture · cutout");
        EXPECT_EQ(all[i].origin, AssetOrigin::edited("cutout-mask"));
        for (const Asset& shown : app->getLibrary().listVisibleAssets()) EXPECT_NE(shown.id, all[i].id);
    }
    // Undo brings the first stroke's mask back; the preview follows.
    editor().undo();
    settle();
    EXPECT_LT(grey(storedMask(), 30, 50), 30);
    EXPECT_LT(qAlpha(overlay().preview().pixel(30, 50)), 80);
    testing::saveShot(grab(mainWindow()), "cutout-refine");
    // "Reset changes" brings the automatic mask back as one entry.
    testing::click(panel()->resetButton(), panel()->resetButton()->rect().center());
    settle();
    EXPECT_EQ(history().back(), "Reset cutout");
    EXPECT_EQ(layer().mask->assetID, *layer().content.get<LayerContent::Image>()->cutoutMaskID);
    EXPECT_EQ(qAlpha(overlay().preview().pixel(50, 50)), 255);
}

TEST_F(CutoutRefineTest, TheRingIsFortyPointsAtZoomTwoAndTheStrokeTwentyPagePoints) {
    openCutOut();
    CutoutBrush brush = editor().getCutoutBrush();
    brush.size = 20;
    editor().setCutoutBrush(brush);
    EXPECT_DOUBLE_EQ(overlay().cursorDiameter(), 40);
    testing::mouseMove(&overlay(), at(60, 60));
    settle();
    ASSERT_TRUE(overlay().hover());
    EXPECT_TRUE(overlay().hoverErases());
    // The ring drawn on screen: white pixels about 20 points from its centre, none at 26.
    const QImage shot = grab(overlay());
    const double ratio = shot.devicePixelRatio();
    const auto lightAt = [&](double dx) {
        const QPoint p = ((at(60, 60) + QPointF(dx, 0)) * ratio).toPoint();
        return QColor(shot.pixel(p)).lightness();
    };
    EXPECT_GT(std::max({lightAt(19), lightAt(19.5), lightAt(20)}), 200);
    EXPECT_LT(lightAt(26), 200);
    testing::mouseMove(&overlay(), at(61, 60), Qt::AltModifier);
    settle();
    EXPECT_FALSE(overlay().hoverErases());
    // A vertical stroke at page x 70 (picture column 50) covers 20 page points: columns 41 to
    // 59 mostly hidden, 37 and 63 shown.
    drag({70, 30}, {70, 110});
    drainBackgroundWork();
    settle();
    const QImage mask = storedMask();
    EXPECT_LT(grey(mask, 50, 50), 30);
    EXPECT_LT(grey(mask, 44, 50), 128);
    EXPECT_LT(grey(mask, 56, 50), 128);
    EXPECT_GT(grey(mask, 37, 50), 200);
    EXPECT_GT(grey(mask, 63, 50), 200);
}

TEST(CutoutPreview, TheCropOfAThousandByEightHundredSourceGivesItsMiddle) {
    QImage source(1000, 800, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::blue);
    for (int y = 200; y < 600; ++y)
        for (int x = 250; x < 750; ++x) source.setPixel(x, y, qRgb(255, 0, 0));
    QImage mask(100, 80, QImage::Format_Grayscale8);
    mask.fill(255);
    const QImage preview = makeCutoutPreview(source, mask, Rect{{0.25, 0.25}, {0.5, 0.5}});
    ASSERT_EQ(preview.size(), QSize(500, 400));
    EXPECT_EQ(QColor(preview.pixel(0, 0)), QColor(Qt::red));
    EXPECT_EQ(QColor(preview.pixel(499, 399)), QColor(Qt::red));
    // Hidden parts are a 22 % ghost; no mask is the picture as it is.
    mask.fill(0);
    const QImage ghost = makeCutoutPreview(source, mask, Rect{{0, 0}, {1, 1}});
    EXPECT_NEAR(qAlpha(ghost.pixel(10, 10)), 56, 2);
    EXPECT_EQ(qAlpha(makeCutoutPreview(source, std::nullopt, Rect{{0, 0}, {1, 1}}).pixel(10, 10)), 255);
    EXPECT_TRUE(makeCutoutPreview(source, std::nullopt, Rect{{0.5, 0.5}, {0, 0}}).isNull());
}

TEST_F(CutoutRefineTest, TheKeysAndThePanelShareTheBrush) {
    openCutOut();
    auto* canvas = mainWindow().findChild<DesignCanvas*>();
    ASSERT_TRUE(canvas);
    canvas->setFocus();
    struct Step {
        double before;
        Qt::Key key;
        double after;
    };
    for (const Step& step : {Step{20, Qt::Key_BracketLeft, 15}, Step{3, Qt::Key_BracketLeft, 1},
                             Step{98, Qt::Key_BracketRight, 100}}) {
        CutoutBrush brush = editor().getCutoutBrush();
        brush.size = step.before;
        editor().setCutoutBrush(brush);
        testing::keyClick(canvas, step.key);
        settle();
        EXPECT_DOUBLE_EQ(editor().getCutoutBrush().size, step.after) << step.before;
        EXPECT_EQ(panel()->sizeValue()->text().toDouble(), step.after);
        EXPECT_EQ(panel()->sizeSlider()->value(), int(step.after * 100));
    }
    // The slider writes the size; "x" and the mode buttons switch the mode.
    panel()->sizeSlider()->setValue(4250);
    EXPECT_DOUBLE_EQ(editor().getCutoutBrush().size, 42.5);
    EXPECT_EQ(panel()->sizeValue()->text(), "42");
    testing::keyClick(canvas, Qt::Key_X);
    EXPECT_EQ(editor().getCutoutBrush().mode, CutoutBrush::Mode::restore);
    EXPECT_TRUE(panel()->restoreButton()->isCurrent());
    testing::click(panel()->eraseButton(), panel()->eraseButton()->rect().center());
    settle();
    EXPECT_EQ(editor().getCutoutBrush().mode, CutoutBrush::Mode::erase);
    // "Show the original" takes the mask off the preview only.
    testing::click(panel()->originalButton(), panel()->originalButton()->rect().center());
    settle();
    EXPECT_TRUE(editor().getCutoutBrush().showsOriginal);
    EXPECT_EQ(panel()->originalButton()->symbol(), "square.split.2x1.fill");
    testing::saveShot(grab(*panel()), "cutout-refine-panel");
    // Esc ends the tool; the panel and overlay go.
    canvas->setFocus();
    testing::keyClick(canvas, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(editor().getCutoutRefineID());
    EXPECT_FALSE(mainWindow().findChild<EditorView*>()->designWorkspace()->refinePanel());
    for (auto* o : mainWindow().findChildren<CutoutRefineOverlay*>()) EXPECT_FALSE(o->isActive());
}

TEST_F(CutoutRefineTest, StrokesWhileTheEncoderIsHeldAreAllStoredInOrder) {
    openCutOut();
    // The encoder waits until the test lets it go.
    struct Gate {
        std::mutex lock;
        std::condition_variable opened;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();
    overlay().jobs().setEncoder([gate](const QImage& image) {
        std::unique_lock hold(gate->lock);
        gate->opened.wait(hold, [&] { return gate->open; });
        return encodePNG(image);
    });
    drag({30, 40}, {110, 40});
    drag({30, 70}, {110, 70});
    drag({30, 100}, {110, 100});
    EXPECT_TRUE(history().empty());
    // Every stroke shows at once, the earlier ones under the later.
    const QImage shown = overlay().preview();
    for (int row : {20, 50, 80}) EXPECT_LT(qAlpha(shown.pixel(50, row)), 80) << row;
    {
        std::lock_guard hold(gate->lock);
        gate->open = true;
    }
    gate->opened.notify_all();
    ASSERT_TRUE(testing::runEventsUntil([&] { return history().size() == 3; }));
    drainBackgroundWork();
    settle();
    const QImage mask = storedMask();
    for (int row : {20, 50, 80}) EXPECT_LT(grey(mask, 50, row), 30) << row;
    EXPECT_GT(grey(mask, 50, 35), 200);
    overlay().jobs().setEncoder([](const QImage& image) { return encodePNG(image); });
}

TEST_F(CutoutRefineTest, AFailedSaveShowsTheStoredMaskAgainAndSaysSo) {
    openCutOut();
    overlay().jobs().setEncoder([](const QImage&) { return std::optional<std::string>(); });
    drag({30, 70}, {110, 70});
    drainBackgroundWork();
    settle();
    EXPECT_TRUE(history().empty());
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message, CutoutRefineOverlay::saveFailedToast);
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);
    EXPECT_EQ(qAlpha(overlay().preview().pixel(50, 50)), 255);
    overlay().jobs().setEncoder([](const QImage& image) { return encodePNG(image); });
}

TEST_F(CutoutRefineTest, ThePictureIsReadAgainWhenTheLayerShowsAnother) {
    openCutOut();
    const int loads = overlay().sourceLoads();
    EXPECT_EQ(QColor(overlay().preview().pixel(50, 50)), refineRed());
    const Uuid blue = store(plain({100, 100}, Qt::blue), "Blue", AssetOrigin::imported());
    editor().updateLayer(pictureID, "Replace", [&](Layer& l) {
        l.content.getMutable<LayerContent::Image>()->assetID = blue;
    });
    settle();
    EXPECT_EQ(QColor(overlay().preview().pixel(50, 50)), QColor(Qt::blue));
    editor().undo();
    settle();
    EXPECT_EQ(QColor(overlay().preview().pixel(50, 50)), refineRed());
    EXPECT_EQ(overlay().sourceLoads(), loads + 2);
    // Undoing the cut itself ends the overlay's work on the layer.
    editor().updateLayer(pictureID, "Restore background", [](Layer& l) {
        l.content.getMutable<LayerContent::Image>()->cutoutMaskID.reset();
        l.mask.reset();
    });
    settle();
    for (auto* o : mainWindow().findChildren<CutoutRefineOverlay*>()) EXPECT_FALSE(o->isActive());
    editor().undo();
    settle();
    EXPECT_TRUE(overlay().isActive());
    EXPECT_EQ(QColor(overlay().preview().pixel(50, 50)), refineRed());
}

TEST_F(CutoutRefineTest, SelectingAnotherLayerClosesTheTool) {
    openCutOut();
    ASSERT_TRUE(panel());
    editor().setSelection({boxID});
    settle();
    EXPECT_FALSE(editor().getCutoutRefineID());
    EXPECT_FALSE(mainWindow().findChild<EditorView*>()->designWorkspace()->refinePanel());
}

}  // namespace
}  // namespace pelmora
