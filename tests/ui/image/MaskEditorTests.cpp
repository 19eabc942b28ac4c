// The Pro panel's Masks tab in the real window on a real editor: the rows for a layer without
// a mask (by kind of layer and pixel selection), "Hide all" storing its mask and taking the
// mask brush whose stroke then paints it, the subject button's spinner and its toast, the
// switches, one "Feather" entry per drag with its "12 px" text, "Apply" and "Delete mask".

#include <gtest/gtest.h>

#include <QBuffer>
#include <QLabel>
#include <QSlider>

#include "editor/LayerMasks.h"
#include "editor/ProjectEditor.h"
#include "render/SelectionMasks.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"
#include "support/EventLoopWait.h"
#include "support/SubjectPictures.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiTest.h"
#include "ui/design/ProPanel.h"
#include "ui/design/ProToolOverlay.h"
#include "ui/image/MaskEditor.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Switch.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace {

using testing::drainBackgroundWork;

// The fixture drives the tab as a user would. openPage() builds a page with four layers, the tests
// press buttons by title or click the switches, and the results are read back from the editor's
// history, the layer's mask and the stored image files. openPage() must run first, because the
// layer IDs and the open panel come from it.
class MaskEditorTest : public testing::UiTest {
protected:
    ProjectEditor& editor() { return *app->getEditor(); }

    // The picture enters the library as PNG bytes encoded in memory. If the import fails, the test
    // is marked as failed and an empty Uuid comes back, so the empty optional is never
    // dereferenced.
    Uuid store(const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const std::optional<Asset> asset = app->getLibrary().addData(
            std::string_view(bytes.constData(), bytes.size()), AssetKind::image, "Pic", "png",
            AssetOrigin::imported(), {});
        EXPECT_TRUE(asset);
        return asset ? asset->id : Uuid();
    }
    // A page with a disc picture, a flat picture, a text and a group; the Pro panel on Masks.
    void openPage() {
        ProjectEditor& ed = openProject("Masks");
        ImageContent disc;
        // The disc gives the subject search something to find. The flat picture below gives it
        // nothing, which the last test needs for its toast.
        disc.assetID = store(testing::makeDiscPicture({}));
        ImageContent flat;
        flat.assetID = store(testing::makeFlatPicture(240, 160));
        const Layer discLayer = ProjectEditor::makePlainLayer("Disc", LayerContent::image(disc),
                                                              {{20, 20}, {240, 160}});
        const Layer flatLayer = ProjectEditor::makePlainLayer("Flat", LayerContent::image(flat),
                                                              {{20, 220}, {240, 160}});
        const Layer words = ProjectEditor::makePlainLayer(
            "Words", LayerContent::text(TextContent{"Hi", {}}), {{300, 20}, {80, 40}});
        Layer group;
        group.name = "Group";
        group.content = LayerContent::group(GroupContent{});
        group.frame = {{300, 300}, {50, 50}};
        // Tests look layers up by these IDs, since the page gets copies and later edits change the
        // editor's layers, not these locals.
        discID = discLayer.id;
        flatID = flatLayer.id;
        wordsID = words.id;
        groupID = group.id;
        // Building the page without undo leaves the history empty, so the tests can compare the
        // whole list of entries and not just its end.
        ed.applyWithoutUndo([&](Project& p) {
            Design& page = p.designs.mutableAt(0);
            page.size = {400, 400};
            page.layers = {discLayer, flatLayer, words, group};
        });
        ed.setSelection({discID});
        ed.setShowsPro(true);
        ed.setProTab(ProTab::masks);
        mainWindow();
        settle();
    }
    // Null when there is no Pro panel, or when its content is another tab's view. The view is
    // looked up on every call, so a rebuilt one is found too.
    MaskEditor* maskEditor() {
        auto* panel = mainWindow().findChild<ProPanel*>();
        return panel ? qobject_cast<MaskEditor*>(panel->contentView()) : nullptr;
    }
    std::vector<QString> buttons() {
        std::vector<QString> out;
        // isHidden() reads the button's own flag, not that of its parents. The titles come in
        // child order, and the tests compare that order as well.
        for (QuietButton* b : maskEditor()->findChildren<QuietButton*>())
            if (!b->isHidden()) out.push_back(b->text());
        return out;
    }
    void press(std::string_view title) {
        QuietButton* b = maskEditor()->button(title);
        // ASSERT_TRUE returns from the enclosing function, which must therefore be void. A missing
        // button ends press() only, and the calling test goes on.
        ASSERT_TRUE(b) << title;
        testing::click(b, b->rect().center());
        settle();
    }
    // The ID must belong to the current design. The result is a snapshot, so it has to be fetched
    // again after an edit.
    Layer layer(const Uuid& id) { return *editor().getCurrentDesign().findLayer(id); }
    std::vector<std::string> history() { return editor().getHistory().applied; }

    Uuid discID, flatID, wordsID, groupID;
};

TEST_F(MaskEditorTest, TheRowsWithoutAMaskFollowTheLayerAndTheSelection) {
    openPage();
    ASSERT_TRUE(maskEditor());
    EXPECT_EQ(buttons(), (std::vector<QString>{"Reveal all", "Hide all", "Hide everything but the subject"}));
    EXPECT_EQ(maskEditor()->button("Hide everything but the subject")->toolTip().toStdString(),
              MaskEditor::subjectHelp);
    EXPECT_EQ(maskEditor()->hintLabel()->text().toStdString(), MaskEditor::plainHint);
    // A selection on another layer adds nothing; on this one, "From the selection".
    QImage selected(240, 160, QImage::Format_Grayscale8);
    // A QImage made from a size starts with undefined pixels, so it is cleared before the 80 x 40
    // block (x 40 to 119, y 40 to 79) is set.
    selected.fill(0);
    for (int y = 40; y < 80; ++y)
        for (int x = 40; x < 120; ++x) selected.scanLine(y)[x] = 255;
    // The mask is tied to the flat layer while the disc layer is the selected one, so the row must
    // stay away.
    editor().setPixelSelection(PixelSelection{flatID, std::make_shared<const QImage>(selected),
                                              traceMaskOutline(selected)});
    settle();
    EXPECT_FALSE(maskEditor()->button("From the selection"));
    editor().setPixelSelection(PixelSelection{discID, std::make_shared<const QImage>(selected),
                                              traceMaskOutline(selected)});
    settle();
    ASSERT_TRUE(maskEditor()->button("From the selection"));
    press("From the selection");
    // Making the mask uses up the pixel selection. Setting the two selections before it left no
    // history entries.
    EXPECT_FALSE(editor().getPixelSelection());
    EXPECT_EQ(history(), std::vector<std::string>{"Mask from selection"});
    ASSERT_TRUE(layer(discID).mask);

    // A text has no subject button; a group's hint is about the page.
    editor().setSelection({wordsID});
    settle();
    EXPECT_EQ(buttons(), (std::vector<QString>{"Reveal all", "Hide all"}));
    editor().setSelection({groupID});
    settle();
    EXPECT_EQ(maskEditor()->hintLabel()->text().toStdString(),
              "The mask covers the whole page: paint where the group shows.");
}

TEST_F(MaskEditorTest, HideAllTakesTheMaskBrushWhoseStrokeRevealsWithAlt) {
    openPage();
    // At zoom 1 one page unit is one overlay pixel.
    editor().setZoom(1);
    settle();
    press("Hide all");
    EXPECT_EQ(history(), std::vector<std::string>{"Hide all"});
    // The button also changes the tool, so the stroke below starts without picking the brush
    // first.
    EXPECT_EQ(editor().getTool(), CanvasTool::maskBrush);
    ASSERT_TRUE(layer(discID).mask);
    // The rows of a layer with a mask.
    EXPECT_EQ(buttons(), (std::vector<QString>{"Paint the mask", "Apply", "Delete mask"}));
    EXPECT_EQ(maskEditor()->hintLabel()->text().toStdString(), MaskEditor::maskHint);
    ASSERT_TRUE(maskEditor()->maskSwitch());
    EXPECT_TRUE(maskEditor()->maskSwitch()->isOn());
    EXPECT_FALSE(maskEditor()->invertSwitch()->isOn());
    EXPECT_EQ(maskEditor()->featherRow()->valueLabel()->text(), "0 px");
    testing::saveShot(grab(mainWindow()), "pro-panel-masks");

    // The mask brush paints the mask on the canvas (the raster tools' overlay): Alt reveals.
    auto* overlay = mainWindow().findChild<ProToolOverlay*>();
    ASSERT_TRUE(overlay);
    ASSERT_TRUE(overlay->isActive());
    // Turns page coordinates into the overlay's own: the page's origin plus the point times the
    // zoom.
    const auto at = [&](double x, double y) { return overlay->pageOrigin() + QPointF(x, y) * overlay->zoom(); };
    // A plain stroke hides, which would show no change on a mask that already hides everything.
    // Only the Alt stroke can be told apart.
    testing::drag(overlay, at(60, 100), at(200, 100), Qt::AltModifier, 10);
    // Background work is drained before the event loop settles, so that results handed back to the
    // window have arrived when the checks run.
    drainBackgroundWork();
    settle();
    EXPECT_EQ(history(), (std::vector<std::string>{"Hide all", "Paint the mask"}));
    const auto url = AssetFiles::shared().lookupURL(layer(discID).mask->assetID);
    ASSERT_TRUE(url);
    const QImage painted = QImage(QString::fromStdString(url->string())).convertToFormat(QImage::Format_Grayscale8);
    // The mask need not have the layer's 240 x 160 pixels, so sample points in layer units are
    // scaled to its real width.
    const double sx = painted.width() / 240.0;
    // The layer starts at (20, 20), so layer point (100, 80) is page point (120, 100), right on
    // the stroke. The next point, (100, 10), is page (120, 30), 70 units above it, and stays dark.
    EXPECT_GT(qGray(painted.pixel(int(100 * sx), int(80 * sx))), 200);
    EXPECT_LT(qGray(painted.pixel(int(100 * sx), int(10 * sx))), 30);
}

TEST_F(MaskEditorTest, SwitchesFeatherApplyAndDelete) {
    openPage();
    press("Reveal all");
    editor().setTool(CanvasTool::move);
    settle();
    MaskEditor* view = maskEditor();
    testing::click(view->maskSwitch(), view->maskSwitch()->rect().center());
    settle();
    EXPECT_FALSE(layer(discID).mask->enabled);
    testing::click(view->invertSwitch(), view->invertSwitch()->rect().center());
    settle();
    EXPECT_TRUE(layer(discID).mask->inverted);
    // One drag of the feather: one entry, the text cut to whole pixels.
    SliderRow* feather = view->featherRow();
    // The three values stand for one drag, as nothing ends the gesture between them. The last one
    // wins: 12.7 is stored whole, while its text drops the fraction.
    for (double v : {4.0, 9.3, 12.7}) feather->setUserValue(v);
    settle();
    EXPECT_EQ(maskEditor(), view);  // set in place, not rebuilt
    EXPECT_EQ(feather->valueLabel()->text(), "12 px");
    EXPECT_DOUBLE_EQ(layer(discID).mask->feather, 12.7);
    // Ends the drag, so that a later change would not join its entry.
    editor().endGesture();
    EXPECT_EQ(history(), (std::vector<std::string>{"Reveal all", "Mask", "Invert mask", "Feather"}));
    EXPECT_EQ(MaskEditor::featherText(80), "80 px");

    press("Apply");
    drainBackgroundWork();
    settle();
    EXPECT_FALSE(layer(discID).mask);
    EXPECT_EQ(history().back(), "Apply mask");
    // Everything was hidden by the inverted white mask.
    const Layer bakedLayer = layer(discID);
    // The pointer reaches into bakedLayer, which is why that copy has a name. Taken from the
    // temporary that layer() returns, it would dangle.
    const auto* image = bakedLayer.content.get<LayerContent::Image>();
    const QImage baked(QString::fromStdString(AssetFiles::shared().lookupURL(image->assetID)->string()));
    // The mask was switched off earlier in this test, yet Apply still bakes it in, inverted. An
    // alpha of 1 out of 255 is tolerated.
    EXPECT_LE(qAlpha(baked.pixel(120, 80)), 1);

    // With the mask baked in, the rows for a layer without one are back, so "Hide all" can be
    // pressed again. "Delete mask" needs the mask it makes.
    press("Hide all");
    press("Delete mask");
    EXPECT_FALSE(layer(discID).mask);
    EXPECT_EQ(history().back(), "Delete mask");
}

TEST_F(MaskEditorTest, TheSubjectButtonSpinsUntilTheMaskOrTheToastComes) {
    openPage();
    press("Hide everything but the subject");
    MaskEditor* view = maskEditor();
    // The search outlasts the settle() inside press(), so the busy state can still be seen here.
    EXPECT_TRUE(view->isBusy());
    ASSERT_TRUE(view->spinner());
    EXPECT_TRUE(view->spinner()->isVisible());
    // Waits for the mask itself, and fails the test if it never comes.
    ASSERT_TRUE(testing::runEventsUntil([&] { return layer(discID).mask.has_value(); }));
    settle();
    EXPECT_EQ(history(), std::vector<std::string>{"Subject mask"});

    editor().setSelection({flatID});
    settle();
    press("Hide everything but the subject");
    // No mask will come for the flat picture, so this waits for the end of the busy state. The
    // view is looked up afresh, since the selected layer has changed.
    ASSERT_TRUE(testing::runEventsUntil([&] { return !maskEditor()->isBusy(); }));
    EXPECT_EQ(app->getToast()->message, std::string(kNoSubjectToast));
    EXPECT_FALSE(layer(flatID).mask);
    EXPECT_FALSE(maskEditor()->spinner()->isVisible());
}

}  // namespace
}  // namespace pelmora
