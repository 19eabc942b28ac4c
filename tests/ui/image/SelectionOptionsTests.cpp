// The selection tools' option bar in the Pro panel on a real editor: the mode buttons with their
// tooltips, the pickers each tool shows, the tolerance stored rounded, and Subject, All, Inverse
// and None over a disc, a flat picture and a text layer.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QLabel>

#include "editor/ProjectEditor.h"
#include "render/SelectionMasks.h"
#include "state/MediaLibrary.h"
#include "support/EventLoopWait.h"
#include "support/SubjectPictures.h"
#include "support/ui/UiTest.h"
#include "ui/design/ProPanel.h"
#include "ui/image/ProToolButton.h"
#include "ui/image/SelectionOptions.h"
#include "ui/kit/Controls.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/Switch.h"

namespace pelmora {
namespace {

// Fixture for one editor with a Pro panel beside it. A test calls open() first, because bar()
// reads `panel`, which is null until then. The layers stay as members so that a test can select
// each one by its id.
class SelectionOptionsTest : public testing::UiTest {
protected:
    ProjectEditor& editor() { return *app->getEditor(); }

    // Encodes the image as PNG in memory and adds it to the library, so that the layer points at a
    // stored asset as an imported picture would. `frame` is the layer's place and size on the
    // page.
    Layer pictureLayerOf(const QImage& image, const std::string& name, Rect frame) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const std::optional<Asset> asset = app->getLibrary().addData(
            std::string_view(bytes.constData(), bytes.size()), AssetKind::image, name, "png",
            AssetOrigin::imported(), {});
        // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a
        // value. If the asset is missing the test is marked failed and the layer comes back
        // without an asset id.
        EXPECT_TRUE(asset);
        ImageContent content;
        if (asset) content.assetID = asset->id;
        return ProjectEditor::makePlainLayer(name, LayerContent::image(content), frame);
    }

    // A disc picture, a flat one and a text on one page; the Pro panel with the tool.
    void open(CanvasTool tool) {
        ProjectEditor& ed = openProject("Options");
        disc = pictureLayerOf(testing::makeDiscPicture(spec), "Disc", {{0, 0}, {240, 160}});
        flat = pictureLayerOf(testing::makeFlatPicture(160, 120), "Flat", {{0, 200}, {160, 120}});
        words = ProjectEditor::makePlainLayer("Words", LayerContent::text(TextContent{"Hi", {}}),
                                              {{200, 200}, {80, 40}});
        // Put in without undo, so the history is still empty when the tests check that no setting
        // or command added an entry.
        ed.applyWithoutUndo([&](Project& p) { p.designs.mutableAt(0).layers = {disc, flat, words}; });
        // The disc is selected from the start, so the commands have an image layer to work on.
        ed.setSelection({disc.id});
        ed.setTool(tool);
        QWidget& host = make<QWidget>();
        // The host is the panel's Qt parent and deletes it; `panel` is only a pointer for looking
        // things up.
        panel = new ProPanel(ed, &host);
        panel->setGeometry(0, 0, 304, 900);
        show(host, {304, 900});
    }
    SelectionOptions& bar() {
        auto* found = panel->findChild<SelectionOptions*>();
        EXPECT_TRUE(found);
        return *found;
    }
    // Clicks the middle of the button and lets pending events run, so the caller can check the
    // result at once. The ASSERT leaves only this helper, not the test that called it.
    void press(QAbstractButton* button) {
        ASSERT_TRUE(button);
        testing::click(button, QRectF(button->rect()).center());
        settle();
    }
    // Empty when there is no toast, which lets a test wait for the text to become non-empty.
    std::string toastText() const { return app->getToast() ? app->getToast()->message : ""; }

    // The one description of the disc: open() draws the picture from it, and the Subject check
    // compares the mask found with it.
    testing::DiscSpec spec{};
    Layer disc, flat, words;
    ProPanel* panel = nullptr;
};

TEST_F(SelectionOptionsTest, TheModeButtonsSayTheirKeysAndLightTheEditorsMode) {
    open(CanvasTool::marquee);
    const std::vector<std::pair<SelectionMode, QString>> table = {
        {SelectionMode::replace, "New selection"},
        {SelectionMode::add, "Add to selection (Shift)"},
        {SelectionMode::subtract, "Subtract from selection (Alt)"},
        {SelectionMode::intersect, "Intersect with selection (Shift+Alt)"},
    };
    for (const auto& [mode, tooltip] : table) {
        SCOPED_TRACE(tooltip.toStdString());
        ProToolButton* button = bar().modeButton(mode);
        EXPECT_EQ(button->toolTip(), tooltip);
        EXPECT_EQ(button->size(), QSize(30, 24));
        press(button);
        EXPECT_EQ(editor().getSelectionMode(), mode);
        // All the buttons are checked after each press, so the old mode must go dark as the new
        // one lights: after `add`, only the add button may be current.
        for (const auto& [other, unused] : table) EXPECT_EQ(bar().modeButton(other)->isCurrent(), other == mode);
    }
    // No undo entry for any setting.
    EXPECT_TRUE(editor().getHistory().applied.empty());
    EXPECT_EQ(bar().commandButton("Subject")->toolTip(), "Select Subject: found on this computer");
    EXPECT_EQ(bar().commandButton("All")->toolTip(), "Ctrl+A");
    EXPECT_EQ(bar().commandButton("Inverse")->toolTip(), "Ctrl+Shift+I");
    EXPECT_EQ(bar().commandButton("None")->toolTip(), "Ctrl+D");
    testing::saveShot(grab(*panel), "pro-selection-options-marquee");
}

// The picker getters give null for a picker the current tool doesn't show, which the EXPECT_FALSE
// lines rely on. The tool is changed on the live editor, so the open panel has to swap its pickers
// by itself.
TEST_F(SelectionOptionsTest, EachToolShowsItsOwnPickers) {
    open(CanvasTool::marquee);
    ASSERT_TRUE(bar().shapePicker());
    EXPECT_FALSE(bar().lassoPicker());
    EXPECT_FALSE(bar().toleranceRow());
    EXPECT_EQ(bar().shapePicker()->toolTip(), "Rectangle or ellipse (Shift adds, Alt subtracts)");
    EXPECT_EQ(bar().shapePicker()->width(), 74);
    // Segments count from 0, so segment 1 is the second one, the ellipse.
    testing::click(bar().shapePicker(), bar().shapePicker()->segmentRect(1).center());
    settle();
    EXPECT_TRUE(editor().getMarqueeEllipse());

    editor().setTool(CanvasTool::lasso);
    settle();
    ASSERT_TRUE(bar().lassoPicker());
    EXPECT_FALSE(bar().shapePicker());
    EXPECT_EQ(bar().lassoPicker()->toolTip(),
              "Freehand, or polygonal: click the corners, click the first to close");
    testing::click(bar().lassoPicker(), bar().lassoPicker()->segmentRect(1).center());
    settle();
    EXPECT_TRUE(editor().getPolygonLasso());
    testing::saveShot(grab(*panel), "pro-selection-options-lasso");

    editor().setTool(CanvasTool::wand);
    settle();
    EXPECT_FALSE(bar().shapePicker());
    EXPECT_FALSE(bar().lassoPicker());
    ASSERT_TRUE(bar().toleranceRow());
    ASSERT_TRUE(bar().contiguousSwitch());
    EXPECT_EQ(bar().contiguousSwitch()->toolTip(), "Off: every pixel of that colour in the picture (Color Range)");
    // The tolerance is stored whole, halves away from zero, and shown as stored.
    for (const auto& [dragged, stored] :
         std::initializer_list<std::pair<double, double>>{{40.6, 41.0}, {40.5, 41.0}, {40.4, 40.0}}) {
        bar().toleranceRow()->setUserValue(dragged);
        settle();
        // An exact comparison is right here, because whole numbers are exact in a double; a stored
        // 40.6 would fail. The 40.5 case tells this rounding from half-to-even, which would give
        // 40.
        EXPECT_EQ(editor().getWandTolerance(), stored) << dragged;
        EXPECT_EQ(bar().toleranceRow()->valueLabel()->text(), QString::number(int(stored)));
    }
    // The switch starts on, so a single press turns it off.
    press(bar().contiguousSwitch());
    EXPECT_FALSE(editor().getWandContiguous());
    EXPECT_TRUE(editor().getHistory().applied.empty());
    testing::saveShot(grab(*panel), "pro-selection-options-wand");
}

// The steps build on each other: each one starts from the pixel selection and layer selection that
// the step before left.
TEST_F(SelectionOptionsTest, TheCommandsActOnTheSelectionLayersWholePicture) {
    open(CanvasTool::wand);
    // All: the whole disc picture; Inverse of that: nothing, so none; None: none.
    press(bar().commandButton("All"));
    ASSERT_TRUE(editor().getPixelSelection());
    EXPECT_EQ(editor().getPixelSelection()->layerID, disc.id);
    EXPECT_EQ(findMaskBounds(*editor().getPixelSelection()->mask), QRect(0, 0, 240, 160));
    press(bar().commandButton("Inverse"));
    EXPECT_FALSE(editor().getPixelSelection());
    // Inverse without a selection selects all.
    press(bar().commandButton("Inverse"));
    ASSERT_TRUE(editor().getPixelSelection());
    EXPECT_EQ(findMaskBounds(*editor().getPixelSelection()->mask), QRect(0, 0, 240, 160));
    press(bar().commandButton("None"));
    EXPECT_FALSE(editor().getPixelSelection());
    // Pressed again with nothing selected, None must simply leave it so.
    press(bar().commandButton("None"));
    EXPECT_FALSE(editor().getPixelSelection());

    // Subject finds the disc on this computer.
    press(bar().commandButton("Subject"));
    // The subject arrives later, through the event loop. The wait is only meaningful because None
    // has just cleared the selection; an old one would end it at once.
    ASSERT_TRUE(testing::runEventsUntil([&] { return editor().getPixelSelection().has_value(); }));
    // Overlap divided by union, so both missed disc and extra background lower the figure. 0.8
    // leaves room for an inexact edge.
    EXPECT_GE(testing::discIoU(editor().getPixelSelection()->mask->convertToFormat(QImage::Format_Grayscale8), spec),
              0.8);
    // On a flat picture there is none.
    editor().setPixelSelection(std::nullopt);
    editor().setSelection({flat.id});
    // An earlier toast would satisfy the wait below before the new search had answered.
    app->setToast(std::nullopt);
    settle();
    press(bar().commandButton("Subject"));
    ASSERT_TRUE(testing::runEventsUntil([&] { return !toastText().empty(); }));
    EXPECT_EQ(toastText(), "No subject found");
    EXPECT_FALSE(editor().getPixelSelection());
    EXPECT_TRUE(editor().getHistory().applied.empty());

    // A text layer without a pixel selection: the commands wait and the hint says why.
    editor().setSelection({words.id});
    settle();
    for (const char* title : {"Subject", "All", "Inverse", "None"}) EXPECT_FALSE(bar().commandButton(title)->isEnabled());
    EXPECT_TRUE(bar().hintLabel()->isVisible());
    EXPECT_EQ(bar().hintLabel()->text(), "Select an image layer to make a selection on it.");
    // Mode and tolerance are settings of the tool and need no layer, so they stay usable while the
    // commands are off.
    EXPECT_TRUE(bar().modeButton(SelectionMode::add)->isEnabled());
    EXPECT_TRUE(bar().toleranceRow()->isEnabled());
    testing::saveShot(grab(*panel), "pro-selection-options-no-layer");
    // A selection on the disc keeps them usable while the text is selected.
    editor().setSelection({disc.id});
    // This selection belongs to the disc and must outlast the change of layer selection on the
    // next line.
    press(bar().commandButton("All"));
    editor().setSelection({words.id});
    settle();
    EXPECT_TRUE(bar().commandButton("All")->isEnabled());
    EXPECT_FALSE(bar().hintLabel()->isVisible());
}

}  // namespace
}  // namespace pelmora
