// The design dock's Tools and Apps panels in the real window on a real application model: what
// each launcher tile opens (or answers while its place is not built), the grids' columns, QR
// codes placed from the library, the giant emoji in colour, the palette taken from a picture,
// saved to the brand kit and applied, and the way to the Video Factory.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <QAbstractButton>
#include <QBuffer>
#include <QLineEdit>

#include "editor/ProjectEditor.h"
#include "state/BrandStore.h"
#include "state/MediaLibrary.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiTest.h"
#include "ui/design/AppsPanel.h"
#include "ui/design/ToolsPanel.h"
#include "ui/shell/MainWindow.h"
#include "ui/kit/Controls.h"
#include "ui/shell/AdaptiveGrid.h"
#include "ui/shell/SharedViews.h"
#include "ui/shell/UnbuiltViews.h"

namespace pelmora {
namespace {

// PNG is lossless and the image is filled with a single opaque colour, so the exact channel values
// survive encoding. The palette test relies on this when it expects blue to come back as 220 /
// 255.
std::string flatPng(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    // The buffer writes into the byte array it is given, so the array is declared first and
    // outlives it. With no file name to go by, save() is told the format.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes.toStdString();
}

// Drives the panels inside the main window through clicks. Tests call openPage() first, because
// editor() dereferences the application's current editor and the three ids are filled in there.
class ToolsAndAppsPanelTest : public testing::UiTest {
protected:
    // A 1080 × 1920 page holding a picture, a text and a shape, in the window's design side.
    ProjectEditor& openPage() {
        // The picture goes into the library before the page is built, since the image layer refers
        // to it only by the asset's id.
        const std::optional<Asset> asset = app->getLibrary().addData(
            flatPng(40, 40, QColor(20, 120, 220)), AssetKind::image, "Sky", "png",
            AssetOrigin::imported(), {});
        EXPECT_TRUE(asset);
        Project project = makeProject("Apps");
        project.format.size = {1080, 1920};
        Design& page = project.designs.mutableAt(0);
        page.size = {1080, 1920};
        const Layer picture = ProjectEditor::makePlainLayer(
            "Sky", LayerContent::image(ImageContent{asset->id, Rect{{0, 0}, {1, 1}}, {}, {}}),
            Rect{{100, 100}, {400, 400}});
        const Layer text = ProjectEditor::makePlainLayer(
            "Title", LayerContent::text(TextContent{"Hello", {}}), Rect{{100, 600}, {400, 100}});
        const Layer shape = ProjectEditor::makePlainLayer(
            "Box", LayerContent::shape(ShapeContent(ShapeKind::rectangle)), Rect{{100, 800}, {100, 100}});
        // The layers are put on the page before the editor opens it, so they leave no undo entry
        // and every test starts from an empty undo stack with exactly three layers.
        page.layers = {picture, text, shape};
        // The ids are kept now because the project is moved into the editor below.
        pictureID_ = picture.id;
        textID_ = text.id;
        shapeID_ = shape.id;
        app->openEditor(std::move(project));
        mainWindow();
        settle();
        return *app->getEditor();
    }
    ProjectEditor& editor() { return *app->getEditor(); }
    template <class Panel>
    Panel& shownPanel(DesignPanel which) {
        // Switches the dock and lets events run before searching, then looks the panel up by its
        // type. Tests call this again after a press that may have led to another panel, rather
        // than holding on to an earlier reference.
        editor().setPanel(which);
        settle();
        auto* panel = mainWindow().findChild<Panel*>();
        EXPECT_TRUE(panel);
        return *panel;
    }
    // No toast reads as an empty string, so a toast that failed to appear shows up as a failed
    // text comparison instead of a null access.
    std::string toastText() const { return app->getToast() ? app->getToast()->message : std::string(); }
    // Sends a mouse click to the button's centre, which is why it has to be visible. A failed
    // ASSERT here leaves only this helper; the calling test goes on with its next line.
    void press(QAbstractButton* button) {
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
        testing::click(button, button->rect().center());
        settle();
    }

    Uuid pictureID_, textID_, shapeID_;
};

TEST_F(ToolsAndAppsPanelTest, EachToolTileOpensItsPlaceOrAnswersAndNoneEdits) {
    openPage();
    const std::string missing = "Select an image on the page first";
    struct Case {
        const char* title;
        std::set<Uuid> selection;
    };
    // The four picture tiles open the photo editor on the one selected picture, and nothing else.
    for (const char* title : {"Remove BG", "Magic edit", "Enhance image", "Image \xE2\x86\x92 video"}) {
        for (const auto& [selection, opens] :
             std::vector<std::pair<std::set<Uuid>, bool>>{{{pictureID_}, true},
                                                           {{textID_}, false},
                                                           {{pictureID_, textID_}, false},
                                                           {{}, false}}) {
            SCOPED_TRACE(std::string(title) + " with " + std::to_string(selection.size()));
            // An earlier round may have opened the photo editor. Without this reset its id would
            // still be set when a refusing selection expects none.
            editor().setImageEditLayerID(std::nullopt);
            ToolsPanel& panel = shownPanel<ToolsPanel>(DesignPanel::tools);
            editor().setSelection(selection);
            // Cleared before the press so that whatever toast is read afterwards was raised by
            // this tile.
            app->setToast(std::nullopt);
            press(panel.tile(QString::fromUtf8(title)));
            if (opens) {
                EXPECT_EQ(editor().getImageEditLayerID(), pictureID_);
                EXPECT_FALSE(app->getToast());
            } else {
                EXPECT_FALSE(editor().getImageEditLayerID());
                EXPECT_EQ(toastText(), missing);
            }
        }
    }
    editor().setImageEditLayerID(std::nullopt);
    editor().setSelection({});

    // The Pro tools: the panel with the tool.
    for (const auto& [title, tool] : std::vector<std::pair<const char*, CanvasTool>>{
             {"Healing", CanvasTool::heal}, {"Magic wand", CanvasTool::wand}, {"Brush", CanvasTool::brush}}) {
        SCOPED_TRACE(title);
        // Pro mode and the tool are both put back each round, because the previous tile left them
        // switched. The checks then show that this tile changed both.
        editor().setShowsPro(false);
        editor().setTool(CanvasTool::move);
        ToolsPanel& panel = shownPanel<ToolsPanel>(DesignPanel::tools);
        app->setToast(std::nullopt);
        press(panel.tile(title));
        EXPECT_TRUE(editor().getShowsPro());
        EXPECT_EQ(editor().getTool(), tool);
    }

    // The magic eraser: the lasso and its hint, at every press.
    for (int round = 0; round < 2; ++round) {
        // In the second round the lasso is already the current tool, yet the cleared hint has to
        // come back.
        ToolsPanel& panel = shownPanel<ToolsPanel>(DesignPanel::tools);
        app->setToast(std::nullopt);
        press(panel.tile("Magic eraser"));
        EXPECT_EQ(editor().getTool(), CanvasTool::lasso);
        // The literal is split before "Content" because a hex escape swallows every hex digit
        // after it: \x9C followed by C would be read as \x9CC. G is no hex digit, so the quote
        // before "Generative" needs no split.
        EXPECT_EQ(toastText(),
                  "Circle the object, then use \xE2\x80\x9CGenerative fill\xE2\x80\x9D with no text, or "
                  "\xE2\x80\x9C" "Content-aware fill\xE2\x80\x9D");
    }

    // "Generate an image" raises the prompt bar's focus counter by one per press.
    const std::int64_t focus = editor().getPromptFocus();
    // Compared with the count read beforehand, not with fixed numbers, so the test doesn't depend
    // on where the counter starts.
    for (int round = 1; round <= 2; ++round) {
        press(shownPanel<ToolsPanel>(DesignPanel::tools).tile("Generate an image"));
        EXPECT_EQ(editor().getPromptFocus(), focus + round);
    }
    press(shownPanel<ToolsPanel>(DesignPanel::tools).tile("AI sticker"));
    EXPECT_EQ(editor().getPanel(), DesignPanel::elements);

    // The montage's panels.
    for (const auto& [title, montagePanel] : std::vector<std::pair<const char*, MontagePanel>>{
             {"Voice-over", MontagePanel::audio}, {"Auto captions", MontagePanel::captions}}) {
        SCOPED_TRACE(title);
        // Both starting values differ from what a built tile leads to, and the first tile may have
        // moved the editor to the montage, so each round begins again from the design side and the
        // media panel.
        editor().setWorkspace(Workspace::design);
        editor().setMontagePanel(MontagePanel::media);
        ToolsPanel& panel = shownPanel<ToolsPanel>(DesignPanel::tools);
        app->setToast(std::nullopt);
        press(panel.tile(title));
        // The expectation follows the application's own list of unbuilt views: a listed panel must
        // answer with its message and leave the workspace alone, any other must open. The test
        // therefore holds in either state.
        if (const std::optional<UnbuiltView> view = UnbuiltViews::viewOf(montagePanel)) {
            EXPECT_EQ(toastText(), UnbuiltViews::message(*view));
            EXPECT_EQ(editor().getWorkspace(), Workspace::design);
        } else {
            EXPECT_EQ(editor().getWorkspace(), Workspace::montage);
            EXPECT_EQ(editor().getMontagePanel(), montagePanel);
        }
    }
    // Covers the whole run above: opening tools, panels and workspaces, and changing the
    // selection, must not add an undo entry.
    EXPECT_EQ(editor().getUndoStack().size(), 0u);
}

TEST_F(ToolsAndAppsPanelTest, TheToolGridsHoldAsManyColumnsOfEightySixAsFit) {
    // The panel stands in a window of its own here, so the test sets its width directly.
    ProjectEditor& ed = openProject();
    ToolsPanel& panel = make<ToolsPanel>(ed);
    for (int width : {200, 330, 520}) {
        SCOPED_TRACE(width);
        show(panel, QSize(width, 700));
        // Tiles in one column share a left edge, so the number of distinct left edges is the
        // number of columns.
        std::set<int> lefts;
        for (const ToolsPanel::Tile& tile : ToolsPanel::freeTiles())
            lefts.insert(panel.tile(QString::fromStdString(tile.title))->geometry().left());
        // The grid loses a margin of 14 on each side. With gaps of 8, n columns need 86n + 8(n -
        // 1), which gives n = (gridWidth + 8) / 94 rounded down. Width 200 leaves 172 and gives 1
        // column, 330 gives 310 / 94 = 3, and 520 gives 500 / 94 = 5.
        const int gridWidth = width - 2 * 14;
        EXPECT_EQ(int(lefts.size()), std::min(6, std::max(1, (gridWidth + 8) / 94)));
    }
    // The free tiles' symbols wear the cyan-to-blue gradient, the AI ones blue-to-violet.
    const QImage picture = grab(panel);
    // Counts the pixels of a tile that pass the test. The tile's rectangle is mapped into the
    // panel, then each point is scaled by the device pixel ratio, because the grabbed picture is
    // in physical pixels. QRect's bottom() and right() are inclusive, hence <=.
    const auto count = [&](ToolTile* tile, auto test) {
        const QRect area(tile->mapTo(&panel, tile->tileRect().toRect().topLeft()),
                         tile->tileRect().toRect().size());
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (test(picture.pixelColor(QPoint(x, y) * picture.devicePixelRatio()))) ++n;
        return n;
    };
    // The two tests can't both accept a pixel: cyan needs green above 150, violet needs it below
    // 140.
    const auto cyan = [](const QColor& c) { return c.green() > 150 && c.blue() > 180 && c.red() < 120; };
    const auto violet = [](const QColor& c) { return c.blue() > 180 && c.red() > 70 && c.green() < 140; };
    EXPECT_GT(count(panel.tile("Brush"), cyan), 10);
    EXPECT_EQ(count(panel.tile("Brush"), violet), 0);
    EXPECT_GT(count(panel.tile("AI sticker"), violet), 10);
}

TEST_F(ToolsAndAppsPanelTest, AQRCodeIsPlacedFromTheLibraryAndATooLongTextAddsNothing) {
    openPage();
    AppsPanel& panel = shownPanel<AppsPanel>(DesignPanel::apps);
    EXPECT_EQ(panel.qrField()->text(), "https://pelmora.app");
    const std::size_t layers = editor().getCurrentDesign().layers.size();
    press(mainWindow().findChild<QAbstractButton*>("addQRCode"));
    // The code is made in the background, so the test waits for the layer to appear instead of
    // expecting it right after the press.
    ASSERT_TRUE(testing::runEventsUntil([&] { return editor().getCurrentDesign().layers.size() > layers; }));
    const Layer& code = editor().getCurrentDesign().layers.back();
    EXPECT_EQ(editor().getUndoName(), "Add image");
    const std::optional<Asset> asset = app->getLibrary().findAsset(*code.content.getAssetID());
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->name, "QR code");
    EXPECT_EQ(asset->kind, AssetKind::image);
    EXPECT_EQ(asset->origin, AssetOrigin::element("QR"));
    EXPECT_EQ(asset->pixelWidth % 24, 0);
    // Being square, the code is bounded by the page's narrower side: 0.6 × 1080 = 648, while 0.6 ×
    // 1920 would allow 1152. The centre is half the page, 540 and 960.
    EXPECT_EQ(asset->pixelWidth, asset->pixelHeight);
    // Centred within 60 % of the page.
    EXPECT_NEAR(code.frame.size.width, 0.6 * 1080, 1e-6);
    EXPECT_NEAR(code.frame.origin.x + code.frame.size.width / 2, 540, 1e-6);
    EXPECT_NEAR(code.frame.origin.y + code.frame.size.height / 2, 960, 1e-6);

    const std::size_t assets = app->getLibrary().assets().size();
    const std::size_t undo = editor().getUndoStack().size();
    // A QR code holds at most 2953 bytes, and lowercase letters need its byte mode, so 3000 of
    // them can't be encoded.
    panel.qrField()->setText(QString(3000, 'a'));
    press(mainWindow().findChild<QAbstractButton*>("addQRCode"));
    // A refused text adds no layer to wait for, so the end of the work is seen from the pending
    // count. Comparing the totals earlier could pass before the attempt had finished.
    ASSERT_TRUE(testing::runEventsUntil([&] { return panel.pendingQRCodes() == 0; }));
    settle();
    EXPECT_EQ(app->getLibrary().assets().size(), assets);
    EXPECT_EQ(editor().getUndoStack().size(), undo);
}

TEST_F(ToolsAndAppsPanelTest, AQRCodeFinishingAfterItsProjectClosedStaysInTheLibraryOnly) {
    openPage();
    AppsPanel& panel = shownPanel<AppsPanel>(DesignPanel::apps);
    // Read now, since the editor is gone once the project is closed.
    const Uuid projectID = editor().getProject().id;
    const std::size_t assets = app->getLibrary().assets().size();
    // Called directly instead of through press(), which would run events after the click and could
    // let the code finish before the project closes.
    panel.addQRCode();
    app->closeEditor();
    settle();
    ASSERT_TRUE(testing::runEventsUntil([&] { return app->getLibrary().assets().size() > assets; }));
    // The asset's arrival isn't the end of it: remaining work and events are run as well, so that
    // a late attempt to place the layer would happen before the checks.
    testing::drainBackgroundWork();
    settle();
    EXPECT_EQ(app->getLibrary().assets().front().name, "QR code");
    EXPECT_FALSE(app->getEditor());
    // Loaded from the project store by its id, so the count is that of the saved project: the
    // three layers of openPage() and no code.
    app->openEditor(*app->getProjects().load(projectID));
    EXPECT_EQ(editor().getCurrentDesign().layers.size(), 3u);
}

TEST_F(ToolsAndAppsPanelTest, TheGiantEmojiIsAQuarterOfTheShorterSideAndDrawsInColour) {
    openPage();
    AppsPanel& panel = shownPanel<AppsPanel>(DesignPanel::apps);
    press(mainWindow().findChild<QAbstractButton*>("addEmoji"));
    // A copy, because a further layer is added below and could move the page's layers in memory.
    // The text pointer taken from it stays valid for the same reason.
    const Layer emoji = editor().getCurrentDesign().layers.back();
    EXPECT_EQ(editor().getUndoName(), "Add text");
    const TextContent* text = emoji.content.get<LayerContent::Text>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "\xF0\x9F\x94\xA5");
    // A quarter of the shorter side: 1080 / 4 = 270.
    EXPECT_EQ(text->style.size, 270);
    EXPECT_EQ(text->style.fontName, "Apple Color Emoji");
    EXPECT_EQ(text->style.weight, FontWeight::regular);
    EXPECT_EQ(text->style.fill, Fill::color(RGBA{1, 1, 1, 1}));

    // Drawn in its own colours, not as a white outline.
    const std::optional<QImage> page = editor().renderCurrentPage(std::nullopt, 0.5);
    ASSERT_TRUE(page);
    // The page is rendered at half scale, so the frame is halved too. Rounding outwards takes in
    // partly covered edge pixels, and the intersection keeps pixelColor() inside the image.
    const QRect box = QRectF(emoji.frame.origin.x * 0.5, emoji.frame.origin.y * 0.5,
                             emoji.frame.size.width * 0.5, emoji.frame.size.height * 0.5)
                          .toAlignedRect()
                          .intersected(page->rect());
    int warm = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = page->pixelColor(x, y);
            // White has equal red and blue, so a white outline would count nothing here, whatever
            // its size.
            if (c.red() > 180 && c.red() - c.blue() > 90) ++warm;
        }
    EXPECT_GT(warm, 200) << "the flame's orange";

    // An empty field still adds a text layer.
    panel.emojiField()->clear();
    const std::size_t before = editor().getCurrentDesign().layers.size();
    press(mainWindow().findChild<QAbstractButton*>("addEmoji"));
    ASSERT_EQ(editor().getCurrentDesign().layers.size(), before + 1);
    // An empty field is not refused: the new layer carries an empty string.
    EXPECT_EQ(editor().getCurrentDesign().layers.back().content.get<LayerContent::Text>()->text, "");
}

// The steps build on each other: the extracted palette is what gets saved, then applied through
// its swatch, and the undo steps at the end count on exactly those edits having been made.
TEST_F(ToolsAndAppsPanelTest, ColoursFromAPictureBecomeThePaletteAreSavedAndApplied) {
    openPage();
    AppsPanel& panel = shownPanel<AppsPanel>(DesignPanel::apps);
    EXPECT_FALSE(panel.saveButton()->isVisible());
    EXPECT_FALSE(panel.swatches()->isVisible());
    QAbstractButton* extract = mainWindow().findChild<QAbstractButton*>("extractColors");

    // Without one picture selected: the toast, and the palette as it was.
    for (const std::set<Uuid>& selection :
         std::vector<std::set<Uuid>>{{textID_}, {pictureID_, textID_}, {}}) {
        editor().setSelection(selection);
        app->setToast(std::nullopt);
        press(extract);
        EXPECT_EQ(toastText(), "Select an image");
        EXPECT_TRUE(editor().getProject().palette.empty());
    }
    editor().setSelection({pictureID_});
    press(extract);
    // The picture has one flat colour, so the palette comes out with a single entry.
    ASSERT_EQ(editor().getProject().palette.size(), 1u);
    const RGBA sky = editor().getProject().palette.front();
    EXPECT_NEAR(sky.b, 220 / 255.0, 1e-9);
    EXPECT_EQ(editor().getUndoName(), "Palette");
    EXPECT_TRUE(panel.saveButton()->isVisible());
    EXPECT_TRUE(panel.swatches()->isVisible());

    // Saved twice on purpose: the second press reports success as well, but the kit must still
    // hold the colour once, which the count below checks.
    for (int round = 0; round < 2; ++round) {
        app->setToast(std::nullopt);
        press(panel.saveButton());
        EXPECT_EQ(toastText(), "Colors saved to the brand kit");
        EXPECT_EQ(app->getToast()->style, Toast::Style::success);
    }
    const BrandKit kit = app->getBrand().getKit();
    EXPECT_EQ(std::count(kit.colors.begin(), kit.colors.end(), sky), 1);

    // A swatch on the one selected text recolours it; with the picture selected, the page.
    SwatchRow* swatches = panel.swatches();
    editor().setSelection({textID_});
    testing::click(swatches, swatches->swatchRect(0).center());
    settle();
    EXPECT_EQ(editor().getUndoName(), "Color");
    editor().setSelection({pictureID_});
    testing::click(swatches, swatches->swatchRect(0).center());
    settle();
    EXPECT_EQ(editor().getUndoName(), "Background");
    EXPECT_EQ(editor().getCurrentDesign().background, Fill::color(sky));

    // Undoing the palette takes the swatches away.
    editor().undo();
    // Three undos in all, newest first: the background, the text's colour, then the palette.
    // Saving to the brand kit lies between these edits and takes no undo step.
    editor().undo();
    editor().undo();
    settle();
    EXPECT_TRUE(editor().getProject().palette.empty());
    EXPECT_FALSE(panel.swatches()->isVisible());
}

}  // namespace
}  // namespace pelmora
