// Liquify, the gradient line, the paint bucket and the eyedropper of the raster tool overlay in
// the real window on a real editor, driven by mouse events through the window system and a
// clock that moves only when the test says so.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>

#include "editor/ProjectEditor.h"
#include "render/SelectionMasks.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiTest.h"
#include "ui/design/ProToolOverlay.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace {

// Vertical stripes of four pixels, black and white, so a warp moves visible edges.
QImage makeStripedPicture() {
    QImage picture(64, 64, QImage::Format_RGBA8888);
    // The whole-number division gives the stripe: x from 0 to 3 is stripe 0 and black, 4 to 7 is
    // stripe 1 and white, 8 to 11 is black again.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixelColor(x, y, (x / 4) % 2 ? QColor(Qt::white) : QColor(Qt::black));
    return picture;
}

// Gives the pixel tools a page with two pictures, so that a test can tell the layer a tool acts on
// from the layer a selection belongs to. A test calls openPicture first, which sets both ids, and
// calls finishJobs before it reads stored pixels. What a stroke holds before its commit is read
// through sessionPixels.
class ProToolPixelToolsTest : public testing::UiTest {
protected:
    ProjectEditor& editor() { return *app->getEditor(); }

    Uuid storePicture(const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const std::optional<Asset> asset = app->getLibrary().addData(
            std::string_view(bytes.constData(), bytes.size()), AssetKind::image, "Picture", "png",
            AssetOrigin::imported(), {});
        // Not fatal, because a function that returns a value cannot use the fatal form; a failure
        // is reported and the caller gets a default id.
        EXPECT_TRUE(asset);
        return asset ? asset->id : Uuid();
    }

    // A 200 x 200 page with the picture at (20, 20), 64 points for its 64 pixels, and a second
    // white picture at (120, 120).
    void openPicture(const QImage& image) {
        ProjectEditor& ed = openProject("Pixels");
        ImageContent content;
        content.assetID = storePicture(image);
        QImage white(64, 64, QImage::Format_RGBA8888);
        white.fill(Qt::white);
        ImageContent other;
        other.assetID = storePicture(white);
        Layer picture = ProjectEditor::makePlainLayer("Picture", LayerContent::image(content), {{20, 20}, {64, 64}});
        Layer second = ProjectEditor::makePlainLayer("Second", LayerContent::image(other), {{120, 120}, {64, 64}});
        pictureID = picture.id;
        secondID = second.id;
        ed.applyWithoutUndo([&](Project& p) {
            Design& page = p.designs.mutableAt(0);
            page.size = {200, 200};
            page.layers = {picture, second};
        });
        ed.setSelection({picture.id});
        ed.setShowsPro(true);
        mainWindow();
        settle();
        // At zoom 1 a page point is one overlay pixel, so lengths given in overlay coordinates are
        // also lengths in points, which the gradient test relies on.
        ed.setZoom(1);
        settle();
    }
    ProToolOverlay& overlay() { return *mainWindow().findChild<ProToolOverlay*>(); }
    QPointF at(double x, double y) { return overlay().pageOrigin() + QPointF(x, y) * overlay().zoom(); }
    Layer layer(const Uuid& id) { return *editor().getCurrentDesign().findLayer(id); }
    // Reads the stored file of the layer's present asset, so a stroke shows up here only after its
    // commit.
    QImage shown(const Uuid& id) {
        const auto url = AssetFiles::shared().lookupURL(layer(id).content.get<LayerContent::Image>()->assetID);
        return url ? QImage(QString::fromStdString(url->string())).convertToFormat(QImage::Format_ARGB32)
                   : QImage();
    }
    // Lets commits finish and their previews linger out.
    void finishJobs() {
        // The order matters: the stores finish, settle delivers their results, the clock then runs
        // past the time a preview lingers, and the last two calls clear up whatever that set off.
        testing::drainBackgroundWork();
        settle();
        advance(0.3);
        testing::drainBackgroundWork();
        settle();
    }
    // Without a session this is a null image, and two null images compare equal. A test that
    // expects no change therefore has to assert that there is a session first.
    QImage sessionPixels() {
        const RasterSession* session = overlay().session();
        return session ? session->makeImage().value_or(QImage()) : QImage();
    }

    Uuid pictureID;
    Uuid secondID;
};

TEST_F(ProToolPixelToolsTest, LiquifyKeepsTwirlingWhileHeldAndKeepsItsSessionUntilThePictureChanges) {
    openPicture(makeStripedPicture());
    editor().setTool(CanvasTool::liquify);
    BrushSettings brush = editor().getBrush();
    brush.size = 30;
    brush.opacity = 1;
    editor().setBrush(brush);
    settle();
    // Held still in forward mode: nothing moves without the pointer.
    editor().setLiquifyMode(LiquifyMode::forward);
    testing::mousePress(&overlay(), at(50, 50));
    testing::mouseMove(&overlay(), at(51, 50), {}, Qt::LeftButton);
    settle();
    ASSERT_TRUE(overlay().session());
    const QImage forwardBefore = sessionPixels();
    // Only the clock moves here. At the rate twirl works with below, 0.2 seconds would have
    // brought about six dabs.
    advance(0.2);
    EXPECT_EQ(sessionPixels(), forwardBefore);
    testing::mouseRelease(&overlay(), at(51, 50));
    finishJobs();
    ASSERT_EQ(editor().getHistory().applied, std::vector<std::string>{"Liquify"});
    // The overlay keeps the session after the commit. The pointer is used from here on just to
    // tell whether it is still the same one.
    const RasterSession* kept = overlay().liquifySession();
    ASSERT_TRUE(kept);

    // Twirl: the held pointer keeps warping, about 30 dabs a second; the session is the same.
    editor().setLiquifyMode(LiquifyMode::twirl);
    testing::mousePress(&overlay(), at(50, 50));
    settle();
    EXPECT_EQ(overlay().session(), kept);
    const QImage held = sessionPixels();
    // A tenth of a second is about three dabs. Two such steps are compared, so a single dab at the
    // press would not be enough to pass.
    advance(0.1);
    const QImage twirled = sessionPixels();
    EXPECT_NE(twirled, held);
    advance(0.1);
    EXPECT_NE(sessionPixels(), twirled);
    testing::mouseRelease(&overlay(), at(50, 50));
    finishJobs();
    EXPECT_EQ(editor().getHistory().applied, (std::vector<std::string>{"Liquify", "Liquify"}));
    // The release stopped the dabs.
    const QImage committed = shown(pictureID);
    // With the button up the same wait must change nothing; a timer still running would go on
    // warping the kept session.
    advance(0.2);
    EXPECT_EQ(shown(pictureID), committed);
    const std::optional<Asset> stored =
        app->getLibrary().findAsset(layer(pictureID).content.get<LayerContent::Image>()->assetID);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->origin, AssetOrigin::edited("liquify"));

    // After an undo the picture is another: a fresh session from the restored pixels.
    editor().undo();
    settle();
    testing::mousePress(&overlay(), at(50, 50));
    settle();
    ASSERT_TRUE(overlay().session());
    EXPECT_NE(overlay().session(), kept);
    // The new session takes the place of the kept one, ready for the next stroke.
    EXPECT_EQ(overlay().liquifySession(), overlay().session());
    testing::mouseRelease(&overlay(), at(50, 50));
    finishJobs();
}

TEST_F(ProToolPixelToolsTest, AGradientLineLongerThanFourPointsAddsALayerWithoutALayerSelected) {
    openPicture(makeStripedPicture());
    // A gradient becomes a layer of its own, so unlike the brush it asks for no selected layer and
    // shows no hint.
    editor().setSelection({});
    editor().setTool(CanvasTool::gradient);
    // The gradient tool has two modes, and this switch takes the line instead of the bucket.
    editor().setBucketFill(false);
    settle();
    ASSERT_FALSE(overlay().hint());
    const std::size_t layers = editor().getCurrentDesign().layers.size();
    const QPointF start = at(100, 40);
    // Exactly 4 points long, which is the limit and not beyond it, so nothing is added.
    testing::drag(&overlay(), start, start + QPointF(4, 0), {}, 4);
    settle();
    EXPECT_FALSE(overlay().gradientLine());
    EXPECT_EQ(editor().getCurrentDesign().layers.size(), layers);
    // The rubber band while dragging, then 5 points add the layer.
    testing::mousePress(&overlay(), start);
    // The offset (3, 4) has a length of 5 while neither part of it exceeds 4, so the test passes
    // only if the true length is measured.
    testing::mouseMove(&overlay(), start + QPointF(3, 4), {}, Qt::LeftButton);
    settle();
    ASSERT_TRUE(overlay().gradientLine());
    EXPECT_EQ(overlay().gradientLine()->first, start);
    testing::saveShot(grab(mainWindow()), "pro-gradient-drag");
    testing::mouseRelease(&overlay(), start + QPointF(3, 4));
    settle();
    EXPECT_FALSE(overlay().gradientLine());
    EXPECT_EQ(editor().getCurrentDesign().layers.size(), layers + 1);
    EXPECT_EQ(editor().getHistory().applied.back(), "Gradient");
}

TEST_F(ProToolPixelToolsTest, TheBucketFillsOnlyInsideTheSelectionOfItsLayer) {
    QImage white(64, 64, QImage::Format_RGBA8888);
    white.fill(Qt::white);
    openPicture(white);
    editor().setTool(CanvasTool::gradient);
    editor().setBucketFill(true);
    BrushSettings brush = editor().getBrush();
    brush.color = {1, 0, 0, 1};
    editor().setBrush(brush);
    QImage mask(64, 64, QImage::Format_Grayscale8);
    mask.fill(0);
    // The selection covers columns 10 to 29 and rows 10 to 19; 255 means selected and 0 not.
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 30; ++x) mask.scanLine(y)[x] = 255;
    editor().setSelectionMask(mask, pictureID, SelectionMode::replace);
    settle();
    // The click is on pixel (40, 40), outside the selection. The picture is white all over, so the
    // fill could reach everything, and the mask alone limits it.
    testing::click(&overlay(), at(20 + 40, 20 + 40));
    finishJobs();
    EXPECT_EQ(editor().getHistory().applied, std::vector<std::string>{"Paint bucket"});
    QImage filled = shown(pictureID);
    EXPECT_EQ(QColor(filled.pixel(15, 15)), QColor(Qt::red));
    // Even the clicked pixel stays white, and so does (35, 15), which shares its row with the
    // selection but lies to the right of it.
    EXPECT_EQ(QColor(filled.pixel(40, 40)), QColor(Qt::white));
    EXPECT_EQ(QColor(filled.pixel(35, 15)), QColor(Qt::white));
    // A selection on another layer does not hold the fill back.
    editor().setSelectionMask(mask, secondID, SelectionMode::replace);
    settle();
    testing::click(&overlay(), at(20 + 40, 20 + 40));
    finishJobs();
    filled = shown(pictureID);
    // The same click now colours the clicked pixel and the far corner, because the mask belongs to
    // the second picture.
    EXPECT_EQ(QColor(filled.pixel(40, 40)), QColor(Qt::red));
    EXPECT_EQ(QColor(filled.pixel(2, 60)), QColor(Qt::red));
}

TEST_F(ProToolPixelToolsTest, TheEyedropperTakesAStraightOpaqueColourAndCopiesItsHex) {
    QImage picture(64, 64, QImage::Format_ARGB32);
    // Three bands: columns 0 to 31 are opaque, 32 to 47 half transparent and 48 to 63 fully
    // transparent.
    picture.fill(QColor(10, 20, 30));
    for (int y = 0; y < 64; ++y) {
        for (int x = 32; x < 48; ++x) picture.setPixelColor(x, y, QColor(200, 100, 50, 128));
        for (int x = 48; x < 64; ++x) picture.setPixelColor(x, y, QColor(0, 0, 0, 0));
    }
    openPicture(picture);
    editor().setTool(CanvasTool::eyedropper);
    settle();
    // Emptied first, so the text found below can only come from the click.
    QGuiApplication::clipboard()->clear();
    testing::click(&overlay(), at(20 + 5, 20 + 5));
    settle();
    // In hex, 10 is 0A, 20 is 14 and 30 is 1E.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "#0A141E");
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message, "Color #0A141E copied");
    EXPECT_EQ(app->getToast()->style, Toast::Style::success);
    EXPECT_EQ(editor().getBrush().color.makeHexString(), "#0A141E");
    // Half transparent: its straight colour, opaque.
    testing::click(&overlay(), at(20 + 40, 20 + 5));
    settle();
    const RGBA picked = editor().getBrush().color;
    EXPECT_EQ(picked.a, 1);
    // With the alpha of 128 multiplied in, the red would read about 200 * 128 / 255 = 100, so a
    // value near 200 shows that it was divided out again. The 2 of tolerance leaves room for
    // rounding.
    EXPECT_NEAR(picked.r * 255, 200, 2);
    EXPECT_NEAR(picked.g * 255, 100, 2);
    EXPECT_NEAR(picked.b * 255, 50, 2);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(picked.makeHexString()));
    // A transparent pixel, and one outside the picture, change nothing.
    app->setToast(std::nullopt);
    const Project before = editor().getProject();
    testing::click(&overlay(), at(20 + 56, 20 + 5));
    // The point (100, 5) is to the right of the first picture, which ends at 84, and above the
    // second, which starts at 120.
    testing::click(&overlay(), at(100, 5));
    settle();
    EXPECT_FALSE(app->getToast());
    EXPECT_EQ(editor().getBrush().color, picked);
    EXPECT_EQ(editor().getProject(), before);
    // Picking a colour changes the brush and not the project, so even the picks that worked leave
    // nothing to undo.
    EXPECT_TRUE(editor().getHistory().applied.empty());
}

}  // namespace
}  // namespace pelmora
