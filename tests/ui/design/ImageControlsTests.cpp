/*
 * Works the toolbar's image controls through their buttons and the "moreMenu" and checks what they
 * leave on the layer, in the undo names and in the editor's state. A layer has to be opened and
 * selected before its controls are looked up by object name. File panels are answered from a queue
 * on the test desktop, and an import finishes off the main thread, so its outcome is awaited by
 * running the event loop. The background remover and the library's import gate are set through
 * static calls that outlive one toolbar, which is why tests that set a callback there take it out
 * again.
 */
#include "ui/design/ImageControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <thread>

#include <QImage>
#include <QTemporaryDir>

#include "editor/LayerCutouts.h"
#include "editor/ProjectEditor.h"
#include "state/MediaLibrary.h"
#include "support/EventLoopWait.h"
#include "ui/design/ToolbarButton.h"
#include "ui/design/ToolbarFixture.h"
#include "ui/shell/UnbuiltViews.h"

namespace pelmora {
namespace {

using testing::makeImageLayer;

class ImageControlsTest : public testing::ToolbarTest {
protected:
    // The order counts: the layer at index 0 is selected before the toolbar is fetched. With no
    // image given, the default argument runs anew at each call, so each such layer has its own
    // random asset ID.
    void openImage(Rect frame, ImageContent image = ImageContent{Uuid::random()}) {
        openWith({makeImageLayer(frame, image)});
        select({0});
        toolbar();
    }
    // Separators come out as dashes, so comparing the list checks the grouping of the items as
    // well as their order.
    std::vector<QString> moreItems() {
        std::vector<QString> out;
        for (QAction* a : control<QToolButton>("moreMenu")->menu()->actions())
            out.push_back(a->isSeparator() ? "—" : a->text());
        return out;
    }
};

TEST_F(ImageControlsTest, RoundedCornersAndCircle) {
    openImage({{0, 0}, {400, 200}});
    pick("moreMenu", "Rounded corners");
    // The item is a toggle: the first pick sets 16, the second goes back to 0, and each pick
    // leaves its own "Corners" entry in the history.
    EXPECT_EQ(layer(0).cornerRadius, 16);
    pick("moreMenu", "Rounded corners");
    EXPECT_EQ(layer(0).cornerRadius, 0);
    pick("moreMenu", "Circle");
    // The 400 by 200 frame shrinks to its shorter side about its centre: x becomes (400 - 200) / 2
    // = 100 and the radius half of 200. The crop follows, starting at 100 / 400 = 0.25 and 200 /
    // 400 = 0.5 wide, so the picture keeps its scale and is not squeezed into the square.
    EXPECT_EQ(layer(0).frame, (Rect{{100, 0}, {200, 200}}));
    EXPECT_EQ(layer(0).cornerRadius, 100);
    EXPECT_EQ(layer(0).content.get<LayerContent::Image>()->crop, (Rect{{0.25, 0}, {0.5, 1}}));
    EXPECT_EQ(history(), (std::vector<std::string>{"Corners", "Corners", "Circle"}));

    // A frame with a side of zero is left as it is (its crop would not be a number).
    for (Rect frame : {Rect{{10, 10}, {0, 200}}, Rect{{10, 10}, {300, 0}}}) {
        Layer flat = makeImageLayer(frame);
        // Called on a bare layer, without the menu or an editor, so both flat frames can be tried
        // without a page.
        ImageControls::makeCircle(flat);
        EXPECT_EQ(flat.frame, frame);
        EXPECT_EQ(flat.content.get<LayerContent::Image>()->crop, (Rect{{0, 0}, {1, 1}}));
        EXPECT_EQ(flat.cornerRadius, 0);
    }
}

TEST_F(ImageControlsTest, ReplacingTakesTheNewPicturesAspectAboutTheSameCentre) {
    QTemporaryDir folder;
    const QString wide = folder.filePath("wide.png");
    // Twice as wide as high, so that the new aspect shows against the square frame used below.
    QImage picture(200, 100, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(wide));
    const QString notes = folder.filePath("notes.txt");
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // import reads the file.
    std::ofstream(notes.toStdString()) << "not a picture";

    openImage({{100, 100}, {300, 300}});
    const Layer before = layer(0);
    // Cancelled, then a file that does not import: nothing changes.
    pick("moreMenu", "Replace with a file…");
    // Queued only now, so the pick above ran with no answer waiting and counted as cancelled; this
    // one serves the second pick.
    desktop.panelAnswers.push_back({notes.toStdString()});
    pick("moreMenu", "Replace with a file…");
    settle();
    EXPECT_EQ(layer(0), before);
    EXPECT_TRUE(history().empty());
    // Two panels did open, which shows that the layer stayed the same because of the answers and
    // not because the item did nothing.
    ASSERT_EQ(desktop.panels.size(), 2u);
    EXPECT_FALSE(desktop.panels.front().multiple);

    // The picture comes into the library off the main thread (its copy and probe on a
    // worker), then replaces the layer's.
    auto copiedOn = std::make_shared<std::vector<std::thread::id>>();
    // Held by shared pointers that the gate copies, so a worker that still runs the gate late
    // never touches a dead local.
    auto copiedMutex = std::make_shared<std::mutex>();
    // Only the wide picture counts: the failed import above may still be finishing its worker.
    const std::filesystem::path widePath = wide.toStdString();
    MediaLibrary::setImportGate([copiedOn, copiedMutex, widePath](const std::filesystem::path& from) {
        if (from != widePath) return;
        // The gate runs on a worker while the list is read on the test's thread, so both sides
        // take this lock.
        std::lock_guard lock(*copiedMutex);
        copiedOn->push_back(std::this_thread::get_id());
    });
    desktop.panelAnswers.push_back({wide.toStdString()});
    pick("moreMenu", "Replace with a file…");
    // An entry in the history is the sign that the replacement was applied. The wait is fatal on
    // failure because the checks below read its result.
    ASSERT_TRUE(testing::runEventsUntil([&] { return !history().empty(); }));
    // Taken out before the same picture is imported a second time below, and before another test
    // uses the library.
    MediaLibrary::setImportGate({});
    {
        std::lock_guard lock(*copiedMutex);
        ASSERT_EQ(copiedOn->size(), 1u);
        EXPECT_NE(copiedOn->front(), std::this_thread::get_id());
    }
    // The width of 300 stays and the height becomes 300 * 100 / 200 = 150. The top moves to 100 +
    // (300 - 150) / 2 = 175, which keeps the centre at (250, 250).
    EXPECT_EQ(layer(0).frame, (Rect{{100, 175}, {300, 150}}));
    // The layer takes the file's name without its extension.
    EXPECT_EQ(layer(0).name, "wide");
    EXPECT_NE(layer(0).content.get<LayerContent::Image>()->assetID,
              before.content.get<LayerContent::Image>()->assetID);
    EXPECT_EQ(history(), (std::vector<std::string>{"Replace"}));

    // The layer deleted while its new picture comes in: the picture is in the library, nothing
    // is applied.
    const std::size_t assets = app->getLibrary().assets().size();
    desktop.panelAnswers.push_back({wide.toStdString()});
    // Chosen, and the layer deleted before the panel has answered.
    QAction* replace = menuItem("moreMenu", "Replace with a file…");
    ASSERT_TRUE(replace);
    // Triggered directly, with no settling before the deletion, so the layer is gone by the time
    // the import can finish.
    replace->trigger();
    editor().deleteSelectedLayers();
    ASSERT_TRUE(testing::runEventsUntil([&] { return app->getLibrary().assets().size() > assets; }));
    // The library grows before a replacement would be applied, so events run once more to let a
    // wrong one show up.
    settle();
    EXPECT_TRUE(editor().getCurrentDesign().layers.empty());
    const std::vector<std::string> applied = history();
    // The single "Replace" is the one from the first import of the wide picture.
    EXPECT_EQ(std::count(applied.begin(), applied.end(), "Replace"), 1);
}

TEST_F(ImageControlsTest, TheMoreMenuOffersWhatTheLayerCanTakeBack) {
    const Uuid original = Uuid::random(), mask = Uuid::random();
    struct Case {
        const char* what;
        ImageContent image;
        std::vector<QString> items;
    };
    // In the image content the third value is the original's asset ID and the fourth the cut-out's
    // mask. Either one, when set, adds its own restore item ahead of the first separator; with
    // neither, no restore item is offered.
    const Case cases[] = {
        {"a first picture", ImageContent{Uuid::random()},
         {"Replace with a file…", "Set as background", "—", "Rounded corners", "Circle"}},
        {"an edited picture", ImageContent{Uuid::random(), {{0, 0}, {1, 1}}, original},
         {"Replace with a file…", "Set as background", "Restore original", "—", "Rounded corners",
          "Circle"}},
        {"a cut-out", ImageContent{Uuid::random(), {{0, 0}, {1, 1}}, std::nullopt, mask},
         {"Replace with a file…", "Set as background", "Restore background", "—",
          "Rounded corners", "Circle"}},
    };
    for (const Case& c : cases) {
        openImage({{0, 0}, {400, 200}}, c.image);
        EXPECT_EQ(moreItems(), c.items) << c.what;
    }

    // Restore original: the original comes back, the crop stays.
    ImageContent edited{Uuid::random(), {{0.1, 0.1}, {0.5, 0.5}}, original};
    openImage({{0, 0}, {400, 200}}, edited);
    pick("moreMenu", "Restore original");
    const ImageContent* now = layer(0).content.get<LayerContent::Image>();
    EXPECT_EQ(now->assetID, original);
    EXPECT_FALSE(now->originalAssetID);
    EXPECT_EQ(now->crop, edited.crop);
    EXPECT_EQ(editor().getUndoName(), "Restore original");

    // Restore background: the cut-out's mask goes, the picture stays.
    Layer cut = makeImageLayer({{0, 0}, {400, 200}}, ImageContent{Uuid::random(), {{0, 0}, {1, 1}}, std::nullopt, mask});
    // A cut-out carries its mask twice, in the image content and on the layer. The checks after
    // the restore cover both places.
    cut.mask = LayerMask{mask};
    openWith({cut});
    select({0});
    // Refining is under way on this layer, and restoring the background has to end it, or the
    // editor would go on refining a mask that is gone.
    editor().setCutoutRefineID(cut.id);
    EXPECT_TRUE(isCutOut(editor(), cut.id));
    pick("moreMenu", "Restore background");
    EXPECT_FALSE(isCutOut(editor(), cut.id));
    EXPECT_FALSE(layer(0).mask);
    EXPECT_FALSE(editor().getCutoutRefineID());
    EXPECT_EQ(editor().getUndoName(), "Restore background");
}

TEST_F(ImageControlsTest, EditOpensThePhotoEditorAndEraseTakesTheHealingBrush) {
    // Without a cut-out maker installed (the main window installs one) there is no background
    // button.
    ImageControls::setBackgroundRemover({});
    openImage({{0, 0}, {400, 200}});
    EXPECT_FALSE(control("backgroundButton")->isVisible());
    press("editImage");
    EXPECT_EQ(editor().getImageEditLayerID(), layer(0).id);
    // Leaves the photo editor again so that the erase button starts from the plain toolbar.
    editor().setImageEditLayerID(std::nullopt);
    EXPECT_EQ(control("eraseButton")->toolTip(), "Paint over what should disappear");
    // Clears an earlier message, so the toast check below speaks for the erase button alone.
    app->setToast(std::nullopt);
    press("eraseButton");
    EXPECT_TRUE(editor().getShowsPro());
    EXPECT_EQ(editor().getTool(), CanvasTool::heal);
    EXPECT_FALSE(app->getToast());
    // Opening the photo editor and changing the tool are not edits, so neither leaves an undo
    // entry.
    EXPECT_TRUE(history().empty());
}

TEST_F(ImageControlsTest, TheBackgroundButtonShowsItsStateWhileARemovalRuns) {
    std::function<void()> finish;
    ImageControls::setBackgroundRemover(
        [&finish](ProjectEditor&, const Uuid&, std::function<void()> done) { finish = std::move(done); });
    openImage({{0, 0}, {400, 200}});
    ToolbarButton* button = control<ToolbarButton>("backgroundButton");
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), "Remove BG");
    EXPECT_EQ(button->toolTip(), "Cut out on this computer, free and instant");
    button->click();
    auto* controls = control<ImageControls>("imageControls");
    EXPECT_TRUE(controls->isBusy());
    finish();
    EXPECT_FALSE(controls->isBusy());
    // The callback refers to the local finish, so it must not outlive this test.
    ImageControls::setBackgroundRemover({});
}

}  // namespace
}  // namespace pelmora
