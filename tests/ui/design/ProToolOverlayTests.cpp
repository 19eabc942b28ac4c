// The raster tools' overlay in the real window on a real editor: strokes dragged through the
// window system paint the layer's picture or mask, each one undo entry; the hints, the clone
// source, a tool switch mid-drag, a distorted layer, a library that cannot store, and a stroke
// dropped by Esc; the selection's marching ants placed over a turned, mirrored layer; brush and
// liquify drags on a phone photo made by ffmpeg, shown live as a fresh frame shows them, undone
// and redone pixel for pixel.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <QBuffer>
#include <QPainter>

#include "editor/ProjectEditor.h"
#include "platform/ScratchFolder.h"
#include "render/LiveRaster.h"
#include "render/LiveRasterFrame.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiTest.h"
#include "ui/design/CanvasGeometry.h"
#include "ui/design/DesignCanvas.h"
#include "ui/design/DesignWorkspace.h"
#include "ui/design/LiveRasterLayer.h"
#include "ui/design/MarchingAnts.h"
#include "ui/design/PageView.h"
#include "ui/design/ProToolOverlay.h"
#include "ui/design/RasterPreviewView.h"
#include "ui/frame/EditorView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/RootView.h"

namespace pelmora {
namespace {

// Drives the raster tool overlay with real mouse events and checks what reaches the project. A
// test first calls openPicture, or builds its own page, because the shared ids stay unset until
// then. It picks a tool, sends events at page points mapped by at, and calls settle so that the
// overlay and the editor catch up. After the release, drainBackgroundWork lets the stroke's result
// be stored, and only then do the history and the stored pixels tell the outcome. The finished
// preview outlives that commit until the test moves the clock with advance.
class ProToolOverlayTest : public testing::UiTest {
protected:
    // Dereferences the app's editor without a check, so a project has to be open before the first
    // call.
    ProjectEditor& editor() { return *app->getEditor(); }

    // A page of 200 x 200 points holding a white 64 x 64 picture at (20, 20) and a text.
    void openPicture() {
        ProjectEditor& ed = openProject("Paint");
        QImage white(64, 64, QImage::Format_ARGB32);
        white.fill(Qt::white);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // PNG keeps the pixels exactly, which lets the tests compare untouched spots with pure
        // white.
        white.save(&buffer, "PNG");
        const std::optional<Asset> asset = app->getLibrary().addData(
            std::string_view(bytes.constData(), bytes.size()), AssetKind::image, "White", "png",
            AssetOrigin::imported(), {});
        // A fatal assertion leaves only this helper, not the test that called it: the test would
        // run on with both ids unassigned.
        ASSERT_TRUE(asset);
        ImageContent content;
        content.assetID = asset->id;
        // One point of the frame is one pixel of the picture, so a page point minus 20 is the
        // pixel under it: a stroke along y = 52 runs over row 32.
        Layer picture = ProjectEditor::makePlainLayer("Picture", LayerContent::image(content),
                                                      {{20, 20}, {64, 64}});
        Layer words = ProjectEditor::makePlainLayer("Words", LayerContent::text(TextContent{"Hi", {}}),
                                                    {{100, 100}, {80, 40}});
        pictureID = picture.id;
        textID = words.id;
        // Setting the page up outside the history keeps that list empty, so the tests can compare
        // it whole with the strokes they made.
        ed.applyWithoutUndo([&](Project& p) {
            Design& page = p.designs.mutableAt(0);
            page.size = {200, 200};
            // The picture has to stay first: later tests reach it as layer 0 when they turn,
            // mirror or distort it.
            page.layers = {picture, words};
        });
        ed.setSelection({picture.id});
        ed.setShowsPro(true);
        mainWindow();
        settle();
        // At zoom 2 a mix-up of page points and overlay pixels shows: the page point (25, 52) lies
        // 50 right of and 104 below the page's origin.
        ed.setZoom(2);
        settle();
    }
    ProToolOverlay& overlay() {
        auto* found = mainWindow().findChild<ProToolOverlay*>();
        EXPECT_TRUE(found);
        return *found;
    }
    // A page point in the overlay's coordinates.
    QPointF at(double x, double y) {
        return overlay().pageOrigin() + QPointF(x, y) * overlay().zoom();
    }
    // Returns a copy, so a layer kept in a variable does not follow later edits. The id must be on
    // the current page, because the lookup's result is dereferenced unchecked.
    Layer layer(const Uuid& id) { return *editor().getCurrentDesign().findLayer(id); }
    // Reads the stored file, so it sees committed strokes and not the preview. An asset without a
    // file gives a null image. The fixed format matters because two QImages of different formats
    // compare unequal even when they look the same.
    static QImage decoded(const Uuid& asset) {
        const auto url = AssetFiles::shared().lookupURL(asset);
        return url ? QImage(QString::fromStdString(url->string())).convertToFormat(QImage::Format_ARGB32)
                   : QImage();
    }
    // Looks up the layer's asset anew on each call, so after an undo or a redo it gives the pixels
    // of the picture then in place.
    QImage picturePixels() { return decoded(layer(pictureID).content.get<LayerContent::Image>()->assetID); }
    // Takes page points and sends eight moves between press and release. It does not wait for the
    // commit: a test that reads the history or the stored pixels has to drain the background work
    // first.
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = {}) {
        testing::drag(&overlay(), at(from.x(), from.y()), at(to.x(), to.y()), modifiers, 8);
        settle();
    }
    std::vector<std::string> history() { return editor().getHistory().applied; }

    Uuid pictureID;
    Uuid textID;
};

// Follows one stroke through the states of its preview: live while the button is down, a finished
// image after the release, and gone a little after the commit.
TEST_F(ProToolOverlayTest, ABrushStrokeColoursItsPathAsOneEntryAndItsPreviewGoes) {
    openPicture();
    editor().setTool(CanvasTool::brush);
    settle();
    ASSERT_TRUE(overlay().isActive());
    BrushSettings brush = editor().getBrush();
    brush.color = {1, 0, 0, 1};
    brush.size = 10;
    brush.hardness = 1;
    editor().setBrush(brush);
    // The live raster shows while the pointer is down.
    testing::mousePress(&overlay(), at(25, 52));
    testing::mouseMove(&overlay(), at(50, 52), {}, Qt::LeftButton);
    settle();
    ASSERT_TRUE(editor().getRasterPreview());
    EXPECT_TRUE(editor().getRasterPreview()->live);
    // Frames of the live layer finish in the background and the layer itself may not be there yet,
    // so events run until one frame is complete and none is being drawn.
    ASSERT_TRUE(testing::runEventsUntil([&] {
        LiveRasterLayer* live = overlay().previewView()->liveLayer();
        return live && live->completedCount() > 0 && !live->isInFlight();
    }));
    testing::mouseMove(&overlay(), at(78, 52), {}, Qt::LeftButton);
    testing::mouseRelease(&overlay(), at(78, 52));
    settle();
    // The finished pixels stay on screen until the layer shows them.
    ASSERT_TRUE(editor().getRasterPreview());
    EXPECT_FALSE(editor().getRasterPreview()->live);
    EXPECT_TRUE(editor().getRasterPreview()->image);
    // Up to here the stroke exists only as a preview; the asset and the history entry are there
    // once this work has run and its result was delivered.
    testing::drainBackgroundWork();
    settle();
    EXPECT_EQ(history(), std::vector<std::string>{"Brush"});
    const QImage pixels = picturePixels();
    ASSERT_EQ(pixels.size(), QSize(64, 64));
    // Dabs of a third of the opacity build up to nearly the brush colour along the path.
    const QColor painted = pixels.pixel(32, 32);
    EXPECT_EQ(painted.red(), 255);
    EXPECT_LT(painted.green(), 40);
    EXPECT_LT(painted.blue(), 40);
    // Row 10 is 22 pixels from the stroke's centre line at row 32, well out of reach of a brush of
    // size 10.
    EXPECT_EQ(QColor(pixels.pixel(32, 10)), QColor(Qt::white));
    const std::optional<Asset> stored =
        app->getLibrary().findAsset(layer(pictureID).content.get<LayerContent::Image>()->assetID);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "Retouch");
    EXPECT_EQ(stored->origin, AssetOrigin::edited("brush"));
    // The commit alone does not remove the preview; it goes when the clock has moved on, here by a
    // quarter of a second.
    EXPECT_TRUE(editor().getRasterPreview());
    advance(0.25);
    EXPECT_FALSE(editor().getRasterPreview());
    editor().undo();
    EXPECT_EQ(QColor(picturePixels().pixel(32, 32)), QColor(Qt::white));
}

// Each stroke puts a new asset in the layer instead of rewriting the old one. That is what undo
// needs, and the list of visible assets must not grow from it.
TEST_F(ProToolOverlayTest, StrokesReplaceThePictureWithoutFillingTheUploads) {
    openPicture();
    // Taken before the first stroke, so it holds the imported picture and none of the stroke
    // results.
    const std::vector<Asset> shown = app->getLibrary().listVisibleAssets();
    // Starts with the imported picture and gains one id per stroke, so its last entry is what the
    // layer showed before the stroke under test.
    std::vector<Uuid> pictures{layer(pictureID).content.get<LayerContent::Image>()->assetID};
    BrushSettings brush = editor().getBrush();
    brush.color = {0, 0, 1, 1};
    brush.size = 8;
    editor().setBrush(brush);
    const struct {
        CanvasTool tool;
        double y;
    } strokes[] = {{CanvasTool::brush, 30}, {CanvasTool::brush, 45}, {CanvasTool::brush, 60},
                   {CanvasTool::liquify, 50}};
    // The brush strokes lie on rows 10, 25 and 40 of the picture; liquify then runs along row 30,
    // between two blue bands.
    for (const auto& stroke : strokes) {
        editor().setTool(stroke.tool);
        settle();
        drag({25, stroke.y}, {78, stroke.y});
        testing::drainBackgroundWork();
        settle();
        // Lets the preview of this stroke go before the next one begins.
        advance(0.25);
        const Uuid now = layer(pictureID).content.get<LayerContent::Image>()->assetID;
        ASSERT_NE(now, pictures.back()) << getRawValue(stroke.tool);
        pictures.push_back(now);
    }
    // Each stroke's picture is kept for undo but shown neither in Uploads nor elsewhere.
    EXPECT_EQ(app->getLibrary().listVisibleAssets(), shown);
    for (const Uuid& id : pictures) EXPECT_FALSE(decoded(id).isNull());
    // Undo goes back one picture a step, down to the imported one.
    for (std::size_t k = pictures.size() - 1; k > 0; --k) {
        editor().undo();
        EXPECT_EQ(layer(pictureID).content.get<LayerContent::Image>()->assetID, pictures[k - 1]);
    }
    EXPECT_EQ(QColor(picturePixels().pixel(50, 45)), QColor(Qt::white));
}

// Repeats the live preview and the undo check at a size where the view shows the photo strongly
// reduced, so errors in resampling or in partly refreshed frames can show.
TEST_F(ProToolOverlayTest, DragsOnAPhonePhotoShowLiveAndUndoAndRedoExactly) {
    ProjectEditor& ed = openProject("Photo");
    const testing::ScratchFolder folder;
    const std::filesystem::path jpeg = folder.path() / "photo.jpg";
    // The noise makes neighbouring pixels differ, so a frame that is shifted or only partly
    // redrawn does not pass as equal. The time limit keeps a hanging ffmpeg from blocking the test
    // run.
    const std::string command =
        "timeout 120 ffmpeg -nostdin -v error -y -f lavfi -i "
        "mandelbrot=size=4032x3024:maxiter=64,noise=alls=12:allf=u -frames:v 1 -q:v 3 '" +
        jpeg.string() + "'";
    // A missing ffmpeg, an error in it and the time limit all give a status other than 0 and end
    // the test here.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream file(jpeg, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::optional<Asset> asset = app->getLibrary().addData(
        bytes, AssetKind::image, "Phone photo", "jpg", AssetOrigin::imported(), {});
    ASSERT_TRUE(asset);
    ImageContent content;
    content.assetID = asset->id;
    // The frame keeps the photo's 4:3 shape, so both directions have 4032 / 200 = 20.16 pixels to
    // a point.
    Layer picture = ProjectEditor::makePlainLayer("Photo", LayerContent::image(content),
                                                  {{0, 25}, {200, 150}});
    pictureID = picture.id;
    ed.applyWithoutUndo([&](Project& p) {
        Design& page = p.designs.mutableAt(0);
        page.size = {200, 200};
        page.layers = {picture};
    });
    ed.setSelection({picture.id});
    ed.setShowsPro(true);
    mainWindow();
    settle();
    ed.setZoom(2);
    settle();
    BrushSettings brush = ed.getBrush();
    brush.color = {0.9, 0.1, 0.2, 1};
    brush.size = 12;
    brush.hardness = 0.8;
    ed.setBrush(brush);

    // The live view's frame against one drawn afresh from the stroke's raster.
    const auto expectLiveMatchesFresh = [&](const char* when) {
        // Waiting also for nothing pending matters here: with a frame still queued, the one on
        // screen would be older than the raster it is compared with.
        ASSERT_TRUE(testing::runEventsUntil([&] {
            LiveRasterLayer* live = overlay().previewView()->liveLayer();
            return live && live->completedCount() > 0 && !live->isInFlight() && !live->isPending();
        })) << when;
        LiveRasterLayer& live = *overlay().previewView()->liveLayer();
        // The lock is held until the lambda ends, so the raster cannot change between taking the
        // shown frame and drawing the fresh one from it.
        const std::lock_guard guard(live.raster()->pixelsLock());
        const QImage shown = live.drawable();
        QImage fresh(shown.size(), QImage::Format_ARGB32_Premultiplied);
        LiveRasterScratch scratch;
        // The scale is worked out from the shown frame's width, so both frames have the same
        // resolution and can be compared pixel for pixel. A result of none fails the check before
        // the images are compared.
        ASSERT_NE(drawLiveRaster(live.raster()->makeImage(), live.placement(), {},
                                 shown.width() / live.placement().size.width, fresh, scratch),
                  LiveResample::none);
        EXPECT_EQ(shown, fresh) << when;
    };
    const QImage before = picturePixels();
    ASSERT_EQ(before.size(), QSize(4032, 3024));
    std::vector<QImage> stroked;
    // The order counts: liquify works on the photo the brush has already painted, and the history
    // below expects the brush first.
    for (const CanvasTool tool : {CanvasTool::brush, CanvasTool::liquify}) {
        SCOPED_TRACE(std::string(getRawValue(tool)));
        ed.setTool(tool);
        settle();
        // Read again for each tool, because liquify has to be compared with the brushed photo and
        // not with the imported one.
        const QImage start = picturePixels();
        testing::mousePress(&overlay(), at(30, 60));
        // The moves go from (50, 67) to (150, 102), and the live frame is compared after the third
        // and the sixth.
        for (int k = 1; k <= 6; ++k) {
            testing::mouseMove(&overlay(), at(30 + 20 * k, 60 + 7 * k), {}, Qt::LeftButton);
            if (k % 3 == 0) expectLiveMatchesFresh("mid-drag");
        }
        expectLiveMatchesFresh("last move");
        testing::mouseRelease(&overlay(), at(150, 102));
        settle();
        testing::drainBackgroundWork();
        settle();
        advance(0.25);
        const QImage after = picturePixels();
        ASSERT_EQ(after.size(), before.size());
        // The drag ends at page y 102, which is row (102 - 25) * 20.16 = 1552 of the photo. The
        // strip compared next starts at row 2200, beyond the brush's reach, and its exact match
        // would fail if a stroke shifted the photo or stored it with loss.
        EXPECT_NE(after, start);
        // Pixels away from the drag are the photo's own.
        EXPECT_EQ(after.copy(0, 2200, 4032, 800), start.copy(0, 2200, 4032, 800));
        stroked.push_back(after);
    }
    EXPECT_EQ(history(), (std::vector<std::string>{"Brush", "Liquify"}));
    // The first undo leaves the brushed photo and the second the imported one; the redos go the
    // same way back. Whole images are compared, so a single differing pixel fails.
    ed.undo();
    EXPECT_EQ(picturePixels(), stroked[0]);
    ed.undo();
    EXPECT_EQ(picturePixels(), before);
    ed.redo();
    EXPECT_EQ(picturePixels(), stroked[0]);
    ed.redo();
    EXPECT_EQ(picturePixels(), stroked[1]);
}

TEST_F(ProToolOverlayTest, ALassoBesideTheLayerSaysWhyNothingWasSelected) {
    openPicture();
    editor().setTool(CanvasTool::lasso);
    settle();
    // Needs at least one corner. The button goes up at the last corner and not at the first, so
    // closing the outline is left to the overlay.
    const auto lasso = [&](std::vector<QPointF> corners) {
        testing::mousePress(&overlay(), at(corners[0].x(), corners[0].y()));
        for (std::size_t i = 1; i < corners.size(); ++i)
            testing::mouseMove(&overlay(), at(corners[i].x(), corners[i].y()), {}, Qt::LeftButton);
        testing::mouseRelease(&overlay(), at(corners.back().x(), corners.back().y()));
        settle();
    };
    // Right of the picture (20…84): nothing selected, and the toast says why.
    lasso({{100, 10}, {190, 10}, {190, 90}, {120, 90}, {100, 60}});
    EXPECT_FALSE(editor().getPixelSelection());
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message, ProToolOverlay::outsideLayerToast);
    testing::saveShot(grab(mainWindow()), "lasso-outside-layer");
    // Over the picture: a selection, no toast.
    app->setToast(std::nullopt);
    lasso({{30, 30}, {70, 30}, {70, 70}, {40, 70}, {30, 50}});
    // The toast was cleared before this second lasso, so one found now could only come from a
    // selection that worked.
    EXPECT_TRUE(editor().getPixelSelection());
    EXPECT_FALSE(app->getToast());
}

// Painting a mask needs no picture: the text gets a mask asset of its own, and its content is left
// alone.
TEST_F(ProToolOverlayTest, TheMaskBrushOnATextStoresAHiddenMask) {
    openPicture();
    editor().setSelection({textID});
    editor().setTool(CanvasTool::maskBrush);
    settle();
    EXPECT_FALSE(overlay().hint());
    const std::size_t visible = app->getLibrary().listVisibleAssets().size();
    // The text's frame starts at (100, 100) and is 80 x 40, so this line runs from (10, 20) to
    // (70, 20) inside it, straight through the middle that is sampled below.
    drag({110, 120}, {170, 120});
    ASSERT_TRUE(editor().getRasterPreview());
    EXPECT_TRUE(editor().getRasterPreview()->isMaskOverlay);
    testing::drainBackgroundWork();
    settle();
    EXPECT_EQ(history(), std::vector<std::string>{"Paint the mask"});
    const Layer text = layer(textID);
    ASSERT_TRUE(text.mask);
    EXPECT_TRUE(text.mask->enabled);
    EXPECT_FALSE(text.mask->inverted);
    const std::optional<Asset> mask = app->getLibrary().findAsset(text.mask->assetID);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->name, "Mask");
    EXPECT_EQ(mask->origin, AssetOrigin::edited("maskBrush"));
    // The mask can be found by its id but is not listed, so the count of visible assets stays as
    // it was before the stroke.
    EXPECT_EQ(app->getLibrary().listVisibleAssets().size(), visible);
    // Hidden where painted (black), shown elsewhere (white).
    const QImage grey = decoded(text.mask->assetID).convertToFormat(QImage::Format_Grayscale8);
    // The middle is asked only to be darker than half grey, as soft dabs need not reach full
    // black; the corner has to be untouched.
    EXPECT_LT(qGray(grey.pixel(grey.width() / 2, grey.height() / 2)), 128);
    EXPECT_EQ(qGray(grey.pixel(1, 1)), 255);
}

TEST_F(ProToolOverlayTest, CloneNeedsAnAltClickEveryStroke) {
    openPicture();
    editor().setTool(CanvasTool::clone);
    settle();
    // Toasts are counted through the signal because the app's state holds just the latest one,
    // which cannot tell one refusal from nine.
    int toasts = 0;
    QObject::connect(&*app, &AppModel::toastChanged, [&] {
        if (app->getToast() && app->getToast()->message == ProToolOverlay::cloneSourceToast) ++toasts;
    });
    drag({30, 30}, {60, 30});
    EXPECT_GE(toasts, 9);  // the press, each move and the release's last update
    EXPECT_TRUE(history().empty());
    EXPECT_FALSE(editor().getRasterPreview());
    // Alt-click picks the source and paints nothing.
    testing::click(&overlay(), at(30, 30), Qt::AltModifier);
    settle();
    EXPECT_TRUE(overlay().cloneSourceSet());
    // The source click must not begin a stroke, or its release would commit one that nobody drew.
    EXPECT_FALSE(overlay().session());
    drag({60, 60}, {70, 60});
    testing::drainBackgroundWork();
    settle();
    EXPECT_EQ(history(), std::vector<std::string>{"Clone stamp"});
    // The stroke has used up the source, so the next one needs another Alt-click.
    EXPECT_FALSE(overlay().cloneSourceSet());
    toasts = 0;
    // The very drag that painted a moment ago is now refused, because no source is set any more.
    drag({60, 60}, {70, 60});
    EXPECT_GT(toasts, 0);
}

TEST_F(ProToolOverlayTest, ASwitchMidDragCommitsTheOldToolsStroke) {
    openPicture();
    editor().setTool(CanvasTool::brush);
    settle();
    testing::mousePress(&overlay(), at(30, 40));
    testing::mouseMove(&overlay(), at(60, 40), {}, Qt::LeftButton);
    // The button is still down here. The switch itself has to finish the stroke, under the name of
    // the tool that began it.
    editor().setTool(CanvasTool::eraser);
    settle();
    EXPECT_FALSE(overlay().session());
    // This release belongs to a stroke that is already finished; the single history entry shows
    // that it commits nothing more.
    testing::mouseRelease(&overlay(), at(60, 40));
    testing::drainBackgroundWork();
    settle();
    EXPECT_EQ(history(), std::vector<std::string>{"Brush"});
}

TEST_F(ProToolOverlayTest, EscDropsTheStrokeAndItsPreview) {
    openPicture();
    editor().setTool(CanvasTool::brush);
    settle();
    testing::mousePress(&overlay(), at(30, 40));
    testing::mouseMove(&overlay(), at(60, 40), {}, Qt::LeftButton);
    settle();
    ASSERT_TRUE(editor().getRasterPreview());
    // The key goes to the canvas and not to the overlay under the pointer, so the canvas has to
    // pass the cancel on.
    testing::keyClick(mainWindow().findChild<DesignCanvas*>(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(editor().getTool(), CanvasTool::move);
    EXPECT_FALSE(editor().getRasterPreview());
    EXPECT_FALSE(overlay().isActive());
    // The button comes up after the tool has gone back to move. Draining the work afterwards would
    // bring out a commit that had been started all the same.
    testing::mouseRelease(&overlay(), at(60, 40));
    testing::drainBackgroundWork();
    settle();
    EXPECT_TRUE(history().empty());
}

// Each case that has a hint is also dragged over, since a hint is of little use if the tool paints
// anyway.
TEST_F(ProToolOverlayTest, HintsAndLayersThatAreNeverPainted) {
    openPicture();
    struct Case {
        const char* name;
        CanvasTool tool;
        std::set<Uuid> selection;
        bool distort;
        std::optional<std::string_view> hint;
    };
    const Case cases[] = {
        {"a picture", CanvasTool::brush, {pictureID}, false, std::nullopt},
        {"nothing selected", CanvasTool::brush, {}, false, ProToolOverlay::imageHint},
        {"a text with the brush", CanvasTool::heal, {textID}, false, ProToolOverlay::imageHint},
        {"nothing for the mask", CanvasTool::maskBrush, {}, false, ProToolOverlay::maskHint},
        {"a distorted picture", CanvasTool::brush, {pictureID}, true, ProToolOverlay::distortedHint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case sets or clears the pins, so the distortion of one row cannot leak into the
        // next. Moving one corner by 5 is enough to count as distorted.
        editor().applyWithoutUndo([&](Project& p) {
            Layer& picture = p.designs.mutableAt(0).layers.mutableAt(0);
            picture.corners = c.distort ? std::optional(CornerPins{{5, 0}, {0, 0}, {0, 0}, {0, 0}})
                                        : std::nullopt;
        });
        editor().setSelection(c.selection);
        editor().setTool(c.tool);
        settle();
        EXPECT_EQ(overlay().hint(), c.hint);
        // The row without a hint is not dragged: its stroke would be committed, and the empty
        // history expected of the other rows would no longer hold.
        if (!c.hint) continue;
        drag({30, 40}, {60, 40});
        testing::drainBackgroundWork();
        EXPECT_TRUE(history().empty());
        EXPECT_FALSE(editor().getRasterPreview());
    }
}

TEST_F(ProToolOverlayTest, ALibraryThatCannotStoreLeavesNoEntryAndNoPreview) {
    openPicture();
    editor().setTool(CanvasTool::brush);
    settle();
    testing::mousePress(&overlay(), at(30, 40));
    testing::mouseMove(&overlay(), at(60, 40), {}, Qt::LeftButton);
    settle();
    // The stroke has to be under way before the folder is swapped, so that the failure hits the
    // storing and not the start.
    ASSERT_TRUE(overlay().session());
    // The pictures' folder is a file now: nothing can be stored.
    const std::filesystem::path media = MediaLibrary::storageRoot() / "Media";
    std::filesystem::rename(media, scratch / "media-aside");
    // The unnamed stream closes at the end of this statement, so the file is in place before the
    // release tries to store.
    std::ofstream(media) << "not a folder";
    testing::mouseRelease(&overlay(), at(60, 40));
    testing::drainBackgroundWork();
    settle();
    EXPECT_TRUE(history().empty());
    EXPECT_FALSE(editor().getRasterPreview());
    // The file has to go first, because a folder cannot be renamed onto a file. Putting the folder
    // back leaves the library's storage as it was found.
    std::filesystem::remove(media);
    std::filesystem::rename(scratch / "media-aside", media);
}

TEST_F(ProToolOverlayTest, TheAntsFollowATurnedMirroredLayer) {
    openPicture();
    // Turning and mirroring together shows a wrong order of the two, which either alone would not.
    editor().applyWithoutUndo([&](Project& p) {
        Layer& picture = p.designs.mutableAt(0).layers.mutableAt(0);
        picture.rotation = 30;
        picture.flipX = true;
    });
    editor().setTool(CanvasTool::brush);
    editor().selectAllPixels();
    settle();
    ASSERT_TRUE(editor().getPixelSelection());
    const QPainterPath& ants = overlay().antsPath();
    ASSERT_FALSE(ants.isEmpty());
    const Layer turned = layer(pictureID);
    const double zoom = editor().getZoom();
    // The expected outline is built from the layer's own corners with the geometry helpers, then
    // moved by the page's origin into overlay coordinates.
    QPolygonF expected;
    for (Point corner : baseCorners(turned.frame.size)) {
        const Point screen = toScreen(turned, zoom, corner);
        expected << overlay().pageOrigin() + QPointF(screen.x, screen.y);
    }
    // Equal bounds are not enough, as another shape can fill the same box; the loop below
    // therefore looks for each corner among the path's points.
    const QRectF bounds = ants.boundingRect();
    EXPECT_NEAR(bounds.left(), expected.boundingRect().left(), 0.01);
    EXPECT_NEAR(bounds.top(), expected.boundingRect().top(), 0.01);
    EXPECT_NEAR(bounds.right(), expected.boundingRect().right(), 0.01);
    EXPECT_NEAR(bounds.bottom(), expected.boundingRect().bottom(), 0.01);
    for (const QPointF& corner : expected) {
        bool found = false;
        for (int i = 0; i < ants.elementCount(); ++i)
            found |= QLineF(QPointF(ants.elementAt(i)), corner).length() < 0.01;
        EXPECT_TRUE(found) << corner.x() << ", " << corner.y();
    }
    // Twelve moves a second on the model's clock, and none once the selection goes.
    const int ticks = overlay().antsTicks();
    advance(1.0);
    EXPECT_GE(overlay().antsTicks() - ticks, 11);
    EXPECT_LE(overlay().antsTicks() - ticks, 12);
    testing::saveShot(grab(mainWindow()), "pro-tool-ants");
    editor().setPixelSelection(std::nullopt);
    settle();
    EXPECT_FALSE(overlay().antsRunning());
    const int stopped = overlay().antsTicks();
    advance(1.0);
    EXPECT_EQ(overlay().antsTicks(), stopped);
}

TEST(MarchingAnts, DashesStayFourPixelsAtEveryZoomAndAZeroSourceDrawsNothing) {
    Layer layer;
    layer.frame = {{0, 0}, {50, 10}};
    QPainterPath edge;
    edge.moveTo(0, 0);
    edge.lineTo(50, 0);
    // The source is as large as the frame, so only the zoom scales: the edge from 0 to 50 comes
    // out from 0 to 100.
    const QPainterPath placed = MarchingAnts::place(edge, layer, 2, {50, 10});
    EXPECT_EQ(placed.boundingRect(), QRectF(0, 0, 100, 0));
    QImage drawn(120, 8, QImage::Format_ARGB32);
    drawn.fill(Qt::gray);
    {
        QPainter painter(&drawn);
        // Half a pixel down puts the line on the centre of pixel row 3, the row that is read
        // below.
        painter.translate(0, 3.5);
        MarchingAnts::draw(painter, placed, 0);
    }
    // White runs of 4 pixels between black runs of 4 along the line.
    std::vector<int> runs;
    QRgb last = drawn.pixel(0, 3);
    int length = 0;
    // A run is stored only when the colour changes, so the last one, which ends with the loop, is
    // never counted: 100 pixels in runs of 4 store about 24.
    for (int x = 0; x < 100; ++x) {
        const QRgb now = drawn.pixel(x, 3);
        if (now == last) {
            ++length;
        } else {
            runs.push_back(length);
            length = 1;
            last = now;
        }
    }
    ASSERT_GE(runs.size(), 10u);
    // The first run is left out because the pattern may begin in the middle of a dash.
    for (std::size_t i = 1; i < runs.size(); ++i) EXPECT_EQ(runs[i], 4) << i;
    // A white and a black dash together repeat every 8 pixels. Twelve moves of a pixel in one
    // second leave 12 - 8 = 4, and the eight moves of two thirds of a second come back to 0.
    EXPECT_EQ(MarchingAnts::dashOffset(1.0), 4);
    EXPECT_EQ(MarchingAnts::dashOffset(2.0 / 3.0), 0);
    // A source without width or height has no scale to the frame, so the result is an empty path
    // and not points at infinity.
    EXPECT_TRUE(MarchingAnts::place(edge, layer, 2, {0, 10}).isEmpty());
    EXPECT_TRUE(MarchingAnts::place(edge, layer, 2, {50, 0}).isEmpty());
}

}  // namespace
}  // namespace pelmora
