// The pixel selection's action bar in the real window on a real editor: where it shows, what
// each button does to the picture and the history, the Modify menu, generative fill against a
// loopback generation service, and a selection made before the picture doubled in size.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QLineEdit>
#include <QMenu>

#include "cloud/GenerationCenter.h"
#include "editor/ProjectEditor.h"
#include "platform/net/Endpoints.h"
#include "render/SelectionMasks.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"
#include "support/EventLoopWait.h"
#include "support/FalTestServer.h"
#include "support/ui/UiTest.h"
#include "ui/design/ContextToolbar.h"
#include "ui/image/SelectionActionsBar.h"
#include "ui/kit/Spinner.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace {

// Encodes in memory. The string is built with the array's full length, so zero bytes inside the
// PNG survive. The same bytes serve the library and the test server.
std::string selectionBarPng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Left half blue, right half yellow, 64 x 64.
QImage makeTwoColourPicture(int side = 64) {
    // Both colours are opaque, so alpha is 255 everywhere to begin with, and any lower value in a
    // test comes from the action under test.
    QImage picture(side, side, QImage::Format_RGBA8888);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            picture.setPixelColor(x, y, x < side / 2 ? QColor(Qt::blue) : QColor(Qt::yellow));
    return picture;
}

// The tests follow one path: openPicture() puts a picture on a page, select() marks pixels on it,
// press() clicks a button of the bar, and finish() runs the work to its end. The outcome is then
// read from the history, the toast and the stored picture. Time is driven by the test's clock,
// which only finish() moves forward here.
class SelectionActionsBarTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        app->getGenerator().setOverrideFalKey("k-111");
        // The server reports the job as done at the first status request, so the test has no queue
        // to sit through.
        fal.setStatusNames({"COMPLETED"});
    }
    ProjectEditor& editor() { return *app->getEditor(); }

    Uuid store(const QImage& image, const std::string& name = "Picture") {
        const std::optional<Asset> asset = app->getLibrary().addData(
            selectionBarPng(image), AssetKind::image, name, "png", AssetOrigin::imported(), {});
        EXPECT_TRUE(asset);
        return asset ? asset->id : Uuid();
    }
    void openPicture() {
        ProjectEditor& ed = openProject("Bar");
        ImageContent content;
        content.assetID = store(makeTwoColourPicture());
        // The frame has the picture's own size, 64 x 64, so one picture pixel covers one page
        // unit.
        Layer picture = ProjectEditor::makePlainLayer("Picture", LayerContent::image(content), {{20, 20}, {64, 64}});
        pictureID = picture.id;
        // Kept out of the undo history, so that the first entry a test sees is that of the button
        // it pressed.
        ed.applyWithoutUndo([&](Project& p) {
            Design& page = p.designs.mutableAt(0);
            page.size = {200, 200};
            page.layers = {picture};
        });
        ed.setSelection({picture.id});
        mainWindow();
        settle();
    }
    // The bar is found even while hidden, which lets tests check that it is not visible. It needs
    // the open project's window.
    SelectionActionsBar& bar() { return *mainWindow().findChild<SelectionActionsBar*>(); }
    Layer layer(const Uuid& id) { return *editor().getCurrentDesign().findLayer(id); }
    // An asset without a file gives a null image. The rest are converted to one format with alpha,
    // so pixel checks do not depend on how a file was stored.
    static QImage decoded(const Uuid& asset) {
        const auto url = AssetFiles::shared().lookupURL(asset);
        return url ? QImage(QString::fromStdString(url->string())).convertToFormat(QImage::Format_ARGB32)
                   : QImage();
    }
    // Reads the stored picture of the layer itself, so the layer's mask has no effect on what the
    // tests see.
    QImage shown() { return decoded(layer(pictureID).content.get<LayerContent::Image>()->assetID); }
    // Selects a rectangle of the picture's pixels.
    QImage select(QRect pixels, QSize size = {64, 64}) {
        QImage mask(size, QImage::Format_Grayscale8);
        mask.fill(0);
        // QRect's bottom() and right() are the last row and column inside it, hence the <=. A
        // rectangle of {10, 10, 20, 20} covers 10 to 29.
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x) mask.scanLine(y)[x] = 255;
        editor().setSelectionMask(mask, pictureID, SelectionMode::replace);
        settle();
        return mask;
    }
    void press(std::string_view title) {
        // ASSERT_TRUE leaves press() only, so a test goes on after a missing button, with the
        // failure recorded.
        QAbstractButton* button = bar().button(title);
        ASSERT_TRUE(button) << title;
        testing::click(button, QRectF(button->rect()).center());
        settle();
    }
    // Runs the workers, the event loop and the clock until the bar is idle.
    void finish() {
        testing::drainBackgroundWork();
        settle();
        // The limit of 400 rounds ends the loop even if the bar never becomes idle.
        for (int i = 0; i < 400 && bar().isBusy(); ++i) {
            // Waits until the work is done or something is waiting on the clock. Moving the clock
            // earlier could pass the moment before the timer was set.
            ASSERT_TRUE(testing::runEventsUntil([&] { return !bar().isBusy() || clock.countPending() > 0; },
                                                std::chrono::seconds(60)));
            // A job that waits between requests goes on only when the test's clock moves, so time
            // is pushed on by two seconds per round.
            if (bar().isBusy()) clock.advanceSeconds(2);
        }
        testing::drainBackgroundWork();
        settle();
    }
    std::vector<std::string> history() { return editor().getHistory().applied; }
    // Gives an empty string when no toast is showing, so tests can compare it directly.
    std::string toastText() const { return app->getToast() ? app->getToast()->message : ""; }

    Uuid pictureID;
    // The server must be declared before falEndpoint_, whose initializer asks it for its address.
    // Members are built in order of declaration and destroyed in reverse, so the server also
    // outlives the setting that points to it.
    testing::FalTestServer fal;
    testing::ScopedEnvironment falEndpoint_{Endpoints::falVariable, fal.url()};
};

TEST_F(SelectionActionsBarTest, TheBarShowsUnderTheToolbarWhileASelectionLiesOnThePage) {
    openPicture();
    // A selected layer alone is not enough; the bar needs a pixel selection.
    EXPECT_FALSE(bar().isVisible());
    select({10, 10, 20, 20});
    ASSERT_TRUE(bar().isVisible());
    EXPECT_GT(bar().height(), 0);
    auto* toolbar = mainWindow().findChild<ContextToolbar*>();
    ASSERT_TRUE(toolbar);
    // The two positions are compared only while the toolbar is showing, since a hidden toolbar has
    // no place to sit under.
    if (toolbar->isVisible()) {
        EXPECT_GT(bar().y(), toolbar->geometry().bottom());
    }
    EXPECT_EQ(bar().promptField()->placeholderText(), "Generative fill: describe what should go here…");
    EXPECT_EQ(bar().deselectButton()->toolTip(), "Deselect (Ctrl+D)");
    for (const char* title : {"Erase", "Content-aware fill", "Copy to layer", "Cut to layer", "Fill", "Crop",
                              "Mask", "Inverse"})
        EXPECT_EQ(bar().button(title)->toolTip(), title);
    // The Modify menu: five submenus of six amounts.
    QStringList titles;
    // An ampersand in a menu text marks its shortcut letter, so it is removed before the titles
    // are compared.
    for (QAction* action : bar().modifyMenu()->actions()) titles << action->text().remove('&');
    EXPECT_EQ(titles, (QStringList{"Expand", "Contract", "Feather", "Smooth", "Border"}));
    QStringList amounts;
    for (QAction* action : bar().modifyMenu()->actions().front()->menu()->actions()) amounts << action->text();
    EXPECT_EQ(amounts, (QStringList{"1 px", "2 px", "5 px", "10 px", "20 px", "50 px"}));
    testing::saveShot(grab(mainWindow()), "selection-bar");
    testing::saveShot(grab(bar()), "selection-bar-alone");
    // Expand by 5 px changes the selection only, with no undo entry.
    bar().modifyMenu()->actions().front()->menu()->actions()[2]->trigger();
    // The action at index 2 is "5 px". The selection ran from 10 to 29 and grows by 5 on each side
    // to 5 to 34, which is 30 pixels wide.
    settle();
    EXPECT_EQ(findMaskBounds(*editor().getPixelSelection()->mask), QRect(5, 5, 30, 30));
    EXPECT_TRUE(history().empty());
    // Deselect hides the bar.
    testing::click(bar().deselectButton(), QRectF(bar().deselectButton()->rect()).center());
    settle();
    EXPECT_FALSE(editor().getPixelSelection());
    EXPECT_FALSE(bar().isVisible());
}

TEST_F(SelectionActionsBarTest, EraseMaskAndTheFillsChangeThePictureUnderTheirNames) {
    openPicture();
    const QImage mask = select({10, 10, 20, 20});
    press("Erase");
    finish();
    ASSERT_EQ(history(), std::vector<std::string>{"Erase selection"});
    QImage erased = shown();
    // Every pixel is checked: alpha 0 where the mask is set, and the untouched 255 elsewhere.
    // ASSERT stops at the first wrong pixel, which avoids up to 4096 failure messages.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(qAlpha(erased.pixel(x, y)), mask.constScanLine(y)[x] ? 0 : 255) << x << "," << y;
    EXPECT_TRUE(editor().getPixelSelection());  // the selection stays
    // Takes the erase back, so the history is empty again for the checks that follow.
    editor().undo();
    settle();

    // A fill of everything has nothing around it to copy from.
    select({0, 0, 64, 64});
    press("Content-aware fill");
    finish();
    EXPECT_EQ(toastText(), "Not enough picture around the selection to fill it.");
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);
    // A fill that cannot be done leaves a toast but no undo entry.
    EXPECT_TRUE(history().empty());

    // Mask: the layer's mask holds the selection's pixels, and the selection goes.
    const QImage masked = select({5, 8, 30, 12});
    press("Mask");
    finish();
    EXPECT_EQ(history(), std::vector<std::string>{"Mask from selection"});
    ASSERT_TRUE(layer(pictureID).mask);
    const QImage stored = decoded(layer(pictureID).mask->assetID).convertToFormat(QImage::Format_Grayscale8);
    // The sizes must match before the loops below, which read both images by the same coordinates.
    ASSERT_EQ(stored.size(), masked.size());
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(stored.constScanLine(y)[x], masked.constScanLine(y)[x]) << x << "," << y;
    EXPECT_FALSE(editor().getPixelSelection());
    EXPECT_FALSE(bar().isVisible());

    // Fill with the brush colour; the selection stays.
    BrushSettings brush = editor().getBrush();
    // The components run from 0 to 1, so this is opaque red.
    brush.color = {1, 0, 0, 1};
    editor().setBrush(brush);
    select({40, 40, 10, 10});
    press("Fill");
    finish();
    EXPECT_EQ(history().back(), "Fill");
    // The layer still has the mask from the step above, which does not cover (45, 45). The fill
    // can be seen there because shown() reads the picture without its mask.
    EXPECT_EQ(QColor(shown().pixel(45, 45)), QColor(Qt::red));
    EXPECT_TRUE(editor().getPixelSelection());
}

TEST_F(SelectionActionsBarTest, CopyAndCutMakeLayersAndCropNarrowsThePicture) {
    openPicture();
    select({0, 0, 32, 64});
    press("Copy to layer");
    finish();
    EXPECT_EQ(history(), std::vector<std::string>{"Layer via copy"});
    EXPECT_EQ(editor().getCurrentDesign().layers.size(), 2u);
    EXPECT_FALSE(editor().getPixelSelection());
    // Selects the picture again, so that the cut works on it whichever layer the copy left
    // selected.
    editor().setSelection({pictureID});
    select({32, 0, 32, 64});
    press("Cut to layer");
    finish();
    EXPECT_EQ(history().back(), "Layer via cut");
    EXPECT_EQ(editor().getCurrentDesign().layers.size(), 3u);
    // The cut takes the right half out of the picture, so x = 40 is clear and x = 10 is untouched.
    // The earlier copy removed nothing.
    EXPECT_EQ(qAlpha(shown().pixel(40, 10)), 0);
    EXPECT_EQ(qAlpha(shown().pixel(10, 10)), 255);
    // Inverse, then Crop to the left half.
    editor().setSelection({pictureID});
    select({32, 0, 32, 64});
    press("Inverse");
    // The opposite of the right half is columns 0 to 31. The crop then keeps the frame's corner at
    // (20, 20) and halves its width from 64 to 32.
    EXPECT_EQ(findMaskBounds(*editor().getPixelSelection()->mask), QRect(0, 0, 32, 64));
    press("Crop");
    EXPECT_EQ(history().back(), "Crop to selection");
    EXPECT_EQ(layer(pictureID).frame, (Rect{{20, 20}, {32, 64}}));
    EXPECT_FALSE(editor().getPixelSelection());
}

TEST_F(SelectionActionsBarTest, ASelectionMadeBeforeThePictureDoubledStillErasesItsPart) {
    openPicture();
    select({10, 10, 10, 10});
    // An enhance doubles the picture; the selection keeps its 64 x 64 mask.
    const Uuid doubled = store(makeTwoColourPicture(128), "Enhanced");
    // Only the asset changes. The frame stays 64 x 64, so the picture now has two pixels per page
    // unit.
    editor().updateLayer(pictureID, "Enhance", [&](Layer& l) {
        l.content.getMutable<LayerContent::Image>()->assetID = doubled;
    });
    settle();
    // Makes sure that the mask and the picture really differ in size, without which the erase
    // below would prove nothing.
    ASSERT_EQ(editor().getPixelSelection()->mask->size(), QSize(64, 64));
    press("Erase");
    finish();
    ASSERT_EQ(history().back(), "Erase selection");
    const QImage erased = shown();
    ASSERT_EQ(erased.size(), QSize(128, 128));
    // Mask pixels 10 to 19 become picture pixels 20 to 39 at twice the size. The points 21 and 38
    // lie just inside both ends, 15 and 45 outside.
    EXPECT_EQ(qAlpha(erased.pixel(21, 21)), 0);
    EXPECT_EQ(qAlpha(erased.pixel(38, 38)), 0);
    EXPECT_EQ(qAlpha(erased.pixel(15, 15)), 255);
    EXPECT_EQ(qAlpha(erased.pixel(45, 45)), 255);
    // Adding to it on the new picture mixes the two at the new size.
    QImage more(128, 128, QImage::Format_Grayscale8);
    more.fill(0);
    for (int y = 80; y < 100; ++y)
        for (int x = 80; x < 100; ++x) more.scanLine(y)[x] = 255;
    // The old selection has to be scaled up before the two can be joined. It then covers 20 to 39
    // and the new block 80 to 99, so the bounds run from 20 to 99, 80 pixels wide.
    editor().setSelectionMask(more, pictureID, SelectionMode::add);
    ASSERT_TRUE(editor().getPixelSelection());
    EXPECT_EQ(editor().getPixelSelection()->mask->size(), QSize(128, 128));
    EXPECT_EQ(findMaskBounds(*editor().getPixelSelection()->mask), QRect(20, 20, 80, 80));
}

TEST_F(SelectionActionsBarTest, GenerativeFillSendsTheMaskAndTheTrimmedRequest) {
    openPicture();
    const QImage mask = select({10, 10, 20, 20});
    QImage result(64, 64, QImage::Format_RGBA8888);
    result.fill(Qt::green);
    fal.serve("filled.png", selectionBarPng(result), "image/png");
    // The job's result only names the picture; the bytes come from the file served above.
    fal.setResultJSON({{"images", {{{"url", fal.fileURL("filled.png")}}}}});
    // Spaces alone send nothing.
    bar().promptField()->setFocus();
    QTest::keyClicks(bar().promptField(), "   ");
    QTest::keyClick(bar().promptField(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(bar().isBusy());
    EXPECT_TRUE(fal.submissions().empty());
    // Spaces around the request go; the request goes with the mask as PNG.
    bar().promptField()->clear();
    QTest::keyClicks(bar().promptField(), "  a red kite ");
    QTest::keyClick(bar().promptField(), Qt::Key_Return);
    settle();
    // The job is still running after settle(), since the bar gets through it only once finish()
    // moves things along.
    EXPECT_TRUE(bar().isBusy());
    EXPECT_TRUE(bar().spinner()->isVisible());
    finish();
    // back() needs an entry, so an empty list stops the test here.
    ASSERT_FALSE(fal.submissions().empty());
    const nlohmann::json body = nlohmann::json::parse(fal.submissions().back().body);
    EXPECT_EQ(body["prompt"], "a red kite");
    const std::string maskURL = body["mask_url"];
    const std::string prefix = "data:image/png;base64,";
    // The prefix is checked before it is cut off, so what is decoded next is only the base64 part.
    ASSERT_TRUE(maskURL.starts_with(prefix));
    const QImage sent = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(maskURL.substr(prefix.size()))),
                                         "png")
                            .convertToFormat(QImage::Format_Grayscale8);
    ASSERT_EQ(sent.size(), mask.size());
    // Selected pixels are sent as white and the rest as black: 15 lies inside 10 to 29, and 40
    // outside.
    EXPECT_EQ(sent.constScanLine(15)[15], 255);
    EXPECT_EQ(sent.constScanLine(40)[40], 0);
    EXPECT_EQ(history(), std::vector<std::string>{"Generative fill"});
    // The point (5, 5) is outside the selection and still turns green, so the returned picture
    // replaces the whole one and not just the selected part.
    EXPECT_EQ(QColor(shown().pixel(5, 5)), QColor(Qt::green));
    EXPECT_FALSE(editor().getPixelSelection());
    EXPECT_TRUE(bar().promptField()->text().isEmpty());

    // A refusal: the service's words, the selection and the request kept.
    select({10, 10, 20, 20});
    fal.setSubmitAnswer(testing::FalTestServer::Answer{422, R"({"detail":"Prompt refused"})"});
    // The field was emptied by the successful fill, so these letters are the whole request.
    QTest::keyClicks(bar().promptField(), "a cat");
    QTest::keyClick(bar().promptField(), Qt::Key_Return);
    finish();
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);
    // The toast may hold more than the service's answer, so the test only looks for the answer
    // inside it.
    EXPECT_NE(toastText().find(R"({"detail":"Prompt refused"})"), std::string::npos);
    EXPECT_TRUE(editor().getPixelSelection());
    EXPECT_EQ(bar().promptField()->text(), "a cat");
    // The refused request adds nothing; the single entry is that of the first fill.
    EXPECT_EQ(history(), std::vector<std::string>{"Generative fill"});
}

}  // namespace
}  // namespace pelmora
