// The text panel on a real application model and editor: the text box that opens for typing,
// the default styles scaled to the project's format, the brand block, the combos and their
// previews, the font rows that restyle the one selected text or add a sample, each row in the
// face fontconfig gives its family, and previews that finish after their panel is gone.

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QProcess>
#include <QThreadPool>

#include "editor/ProjectEditor.h"
#include "model/Project.h"
#include "platform/fonts/FontCatalog.h"
#include "state/BrandStore.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiTest.h"
#include "ui/design/TextComboTile.h"
#include "ui/design/TextPanel.h"
#include "ui/design/TextPanelRow.h"
#include "ui/design/TextPresets.h"
#include "ui/design/WorkspaceSlots.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/shell/MainWindow.h"

namespace pelmora {
namespace {

// The page must not be empty and its last layer must be a text, because the content pointer is
// dereferenced unchecked. Additions go to the end of the layers, so after a click this is the text
// just added.
const TextContent& lastText(const ProjectEditor& editor) {
    return *editor.getCurrentDesign().layers.back().content.get<LayerContent::Text>();
}

// The first family fontconfig answers for a family name (its pattern's special characters
// escaped).
QString fontconfigFamily(const QString& name) {
    QString pattern;
    for (const QChar c : name) {
        // In a fontconfig pattern a hyphen starts the point size, a colon starts a property and a
        // comma separates families. Unescaped, a name such as "A-B" would be cut at the hyphen;
        // here it becomes "A\-B".
        if (c == '-' || c == ':' || c == ',' || c == '\\') pattern += '\\';
        pattern += c;
    }
    QProcess match;
    match.start(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{family[0]}"), pattern});
    // Waits ten seconds at most. If fc-match cannot be started the output is empty, and the
    // caller's comparison fails instead of the test hanging.
    match.waitForFinished(10000);
    return QString::fromUtf8(match.readAllStandardOutput()).trimmed();
}

class TextPanelTest : public testing::UiTest {
protected:
    // Running previews end first, then settle() delivers what they posted, and both happen before
    // the base class tears down. The text slot is erased so that a factory registered by one test
    // does not reach the next.
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone();
        settle();
        WorkspaceSlots::installed().panels.erase(DesignPanel::text);
        UiTest::TearDown();
    }
    // A page of the size; dark, so the panel's white samples keep their colour, unless told.
    ProjectEditor& openSized(Size size, RGBA background = RGBA{0.1, 0.1, 0.12, 1}) {
        Project project =
            Project::create(CanvasFormat{"custom", "Custom", size, "square", false}, "Text");
        Design page;
        page.size = size;
        page.name = "Page 1";
        page.background = Fill::color(background);
        // Replaces whatever pages create() made, so the page under test is the only one, with no
        // layers and a known background.
        project.designs = {page};
        app->openEditor(std::move(project));
        settle();
        return *app->getEditor();
    }
    // Needs openSized() first, because the panel is built on the application's current editor.
    TextPanel& makePanel(QSize size = {330, 1900}) {
        auto& panel = make<TextPanel>(*app->getEditor());
        show(panel, size);
        return panel;
    }
    // Clicks the middle of the widget in its own coordinates. The settle() lets anything the click
    // queued run before the caller reads the editor.
    static void click(QWidget* widget) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
};

TEST_F(TextPanelTest, AddATextBoxOpensItForTypingAtSize72WhateverTheFormat) {
    // The shorter side is 2160, where a default style would come out doubled, 72 as 144. The text
    // box has to stay at 72.
    ProjectEditor& editor = openSized({2160, 3840});
    TextPanel& panel = makePanel();
    click(panel.addTextBoxButton());
    ASSERT_EQ(editor.getCurrentDesign().layers.size(), 1u);
    const Layer& layer = editor.getCurrentDesign().layers.back();
    EXPECT_EQ(lastText(editor).text, "Your text");
    EXPECT_EQ(lastText(editor).style,
              TextPanel::makeBaseStyle("Helvetica Neue", FontWeight::semibold, 72));
    EXPECT_EQ(editor.getEditingTextID(), layer.id);
    EXPECT_EQ(editor.getSelection(), std::set<Uuid>{layer.id});
    EXPECT_EQ(editor.getHistory().applied.back(), "Add text");
    // Centred on the page.
    EXPECT_NEAR(layer.frame.midX(), 1080, 1);
    EXPECT_NEAR(layer.frame.midY(), 1920, 1);
}

TEST_F(TextPanelTest, DefaultStylesScaleWithTheFormatsShorterSide) {
    struct Case {
        Size format;
        std::size_t button;
        std::string text;
        FontWeight weight;
        double size;
    };
    // The factor is the shorter side over 1080. For the heading that is 140 x 2 = 280 at 2160 by
    // 3840 and 140 x 0.5 = 70 at 540 by 540. At 1080 by 1350 the factor is 1, as the longer side
    // does not count.
    const std::vector<Case> cases = {
        {{1080, 1350}, 0, "Heading", FontWeight::black, 140},
        {{2160, 3840}, 0, "Heading", FontWeight::black, 280},
        {{540, 540}, 0, "Heading", FontWeight::black, 70},
        {{1080, 1920}, 1, "Subheading", FontWeight::semibold, 72},
        {{1080, 1920}, 2, "Body Text", FontWeight::regular, 44},
        {{540, 540}, 2, "Body Text", FontWeight::regular, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " at " + std::to_string(c.format.width));
        ProjectEditor& editor = openSized(c.format);
        TextPanel& panel = makePanel();
        click(panel.defaultStyleRows()[c.button]);
        EXPECT_EQ(lastText(editor).text, c.text);
        EXPECT_EQ(lastText(editor).style,
                  TextPanel::makeBaseStyle("Helvetica Neue", c.weight, c.size));
        // Unlike the text box button, a default style leaves its text selected but not open for
        // typing.
        EXPECT_FALSE(editor.getEditingTextID());
        EXPECT_EQ(editor.getSelection().size(), 1u);
    }
    // The row's label is an instruction, so the leading "Add a" or "Add some" is dropped and each
    // remaining word gets a capital.
    EXPECT_EQ(TextPanel::makeDefaultStyleText("Add a heading"), "Heading");
    EXPECT_EQ(TextPanel::makeDefaultStyleText("Add some body text"), "Body Text");
}

TEST_F(TextPanelTest, EveryAdditionIsReadableOnAWhitePage) {
    // White is passed here in place of the fixture's dark page, because the white samples would be
    // unreadable on it and have to change colour.
    ProjectEditor& editor = openSized({1080, 1920}, RGBA{1, 1, 1, 1});
    TextPanel& panel = makePanel();
    const Fill ink = Fill::color(ProjectEditor::darkTextInk);
    click(panel.defaultStyleRows()[0]);
    EXPECT_EQ(lastText(editor).style.fill, ink) << "Add a heading";
    click(panel.addTextBoxButton());
    EXPECT_EQ(lastText(editor).style.fill, ink) << "Add a text box";
    // Only the colour changes: one entry named "Add text", the rest of the style as given.
    TextStyle expected = TextPanel::makeBaseStyle("Helvetica Neue", FontWeight::semibold, 72);
    expected.fill = ink;
    EXPECT_EQ(lastText(editor).style, expected);
    EXPECT_EQ(editor.getHistory().applied.back(), "Add text");
    // One undo removes the text together with its colour change, leaving only the heading added
    // before it. A separate entry for the colour would leave two layers.
    editor.undo();
    EXPECT_EQ(editor.getCurrentDesign().layers.size(), 1u);
    // Combos, each alone on the white page: white on a red highlight or inside a black outline
    // stays white, and a gradient keeps its colours; bare white or pale blue turns dark.
    for (TextComboTile* tile : panel.comboTiles()) {
        // The combo's own style is worked out before the click, so it can be compared with what
        // really lands on the page.
        const TextStyle own = tile->combo().style({1080, 1920});
        click(tile);
        const std::string id(tile->combo().id);
        if (id == "label" || id == "tiktok" || id == "caption" || id == "impact" || id == "galaxy")
            EXPECT_EQ(lastText(editor).style, own) << id;
        else
            EXPECT_EQ(lastText(editor).style.fill, ink) << id;
        // Takes the combo away again, so the next one meets the same page and is not placed over
        // the last.
        editor.undo();
    }
}

TEST_F(TextPanelTest, CombosAddTheirStyleAtTheFormatAndTheNeonAddsNoGlow) {
    ProjectEditor& editor = openSized({1080, 1920});
    TextPanel& panel = makePanel();
    ASSERT_EQ(panel.comboTiles().size(), 8u);
    for (TextComboTile* tile : panel.comboTiles()) {
        SCOPED_TRACE(std::string(tile->combo().id));
        click(tile);
        EXPECT_EQ(lastText(editor).text, tile->combo().text);
        EXPECT_EQ(lastText(editor).style, tile->combo().style({1080, 1920}));
        EXPECT_FALSE(editor.getCurrentDesign().layers.back().effects.glow);
    }
    // "WOW" at 0.18 x 1080.
    EXPECT_NEAR(editor.getCurrentDesign().layers[5].content.get<LayerContent::Text>()->style.size,
                194.4, 1e-9);
    // One entry for each of the eight tiles, so a combo arrives with its style in a single
    // undoable step, and opening the project records nothing.
    EXPECT_EQ(editor.getHistory().applied.size(), 8u);
}

TEST_F(TextPanelTest, TheBrandBlockFollowsTheKitsFontsAndColours) {
    ProjectEditor& editor = openSized({1080, 1920});
    TextPanel& panel = makePanel();
    EXPECT_FALSE(panel.brandBlock()->isVisible()) << "a kit without fonts shows no block";

    BrandStore& brand = app->getBrand();
    brand.setBodyFont(std::string("Georgia"));
    settle();
    ASSERT_TRUE(panel.brandBlock()->isVisible());
    // Only a body font: the heading label uses the kit's default heading family.
    EXPECT_EQ(QFontInfo(panel.brandHeadingRow()->labelFont()).family(),
              QFontInfo(TextPanel::makeFamilyFont("Helvetica Neue", FontWeight::black, 22)).family());
    // QFontInfo reports the family really used, which can differ from the one asked for when that
    // is not installed. Both sides go through it, so the check holds on machines with different
    // fonts.
    EXPECT_EQ(QFontInfo(panel.brandBodyRow()->labelFont()).family(),
              QFontInfo(TextPanel::makeFamilyFont("Georgia", FontWeight::regular, 14)).family());
    EXPECT_EQ(panel.brandHeadingRow()->labelColour(), Theme::textPrimary());

    brand.setHeadingFont(std::string("Impact"));
    brand.addColors({RGBA::fromHexValue(0xEF4444), RGBA::fromHexValue(0x22C55E)});
    settle();
    // The first of the kit's two colours tints the heading label. The body label stays in the
    // theme's text colour.
    EXPECT_EQ(panel.brandHeadingRow()->labelColour(), QColor(0xEF, 0x44, 0x44));
    EXPECT_EQ(panel.brandBodyRow()->labelColour(), Theme::textPrimary());
    testing::saveShot(grab(panel).copy(0, 0, 330, 720), "text-panel-brand");

    click(panel.brandHeadingRow());
    EXPECT_EQ(lastText(editor).text, "Your heading");
    EXPECT_EQ(lastText(editor).style, brand.getKit().makeHeadingStyle());
    click(panel.brandBodyRow());
    EXPECT_EQ(lastText(editor).text, "Some body text in your brand font");
    EXPECT_EQ(lastText(editor).style, brand.getKit().makeBodyStyle());
    EXPECT_FALSE(editor.getEditingTextID());

    // The kit's colours are still there, so this also shows that colours without a font do not
    // keep the block visible.
    brand.setHeadingFont(std::nullopt);
    brand.setBodyFont(std::nullopt);
    settle();
    EXPECT_FALSE(panel.brandBlock()->isVisible());
}

TEST_F(TextPanelTest, AFontRowRestylesTheOneSelectedTextElseAddsASample) {
    ProjectEditor& editor = openSized({1080, 1920});
    TextPanel& panel = makePanel();
    ASSERT_EQ(panel.fontRows().size(), 24u);
    // Picked by index, so the name is checked before the later cases rely on it.
    TextPanelRow* futura = panel.fontRows()[3];
    ASSERT_EQ(futura->text(), "Futura");

    struct Case {
        std::string name;
        std::function<void()> select;
        bool restyles;
    };
    // Declared ahead of the cases because their lambdas hold references to these ids. The loop
    // assigns them for each case and only then calls select(), which therefore sees the ids of the
    // current layers.
    Uuid text, other, shape;
    const std::vector<Case> cases = {
        {"one text", [&] { editor.setSelection({text}); }, true},
        {"nothing", [&] { editor.setSelection({}); }, false},
        {"two texts", [&] { editor.setSelection({text, other}); }, false},
        {"one shape", [&] { editor.setSelection({shape}); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The editor is shared by all the cases, so each starts by emptying the page. The history
        // keeps growing, which is why only its last entry is looked at below.
        editor.editCurrentDesign("Clear", [](Design& d) { d.layers = {}; });
        // Bold at 90 differs from the semibold 72 of an added sample. A restyled text that keeps
        // its weight and size can thus be told from one that was given the sample's style.
        text = editor.addText("Hello", TextPanel::makeBaseStyle("Georgia", FontWeight::bold, 90),
                              std::nullopt).id;
        other = editor.addText("Other", TextStyle{}, std::nullopt).id;
        shape = editor.addShape(ShapeKind::ellipse, std::nullopt, std::nullopt).id;
        // Comes after the three additions, since adding a layer changes the selection.
        c.select();
        const Design before = editor.getCurrentDesign();
        click(futura);
        const Design& after = editor.getCurrentDesign();
        if (c.restyles) {
            EXPECT_EQ(editor.getHistory().applied.back(), "Font");
            ASSERT_EQ(after.layers.size(), before.layers.size());
            TextStyle expected = TextPanel::makeBaseStyle("Futura", FontWeight::bold, 90);
            EXPECT_EQ(after.findLayer(text)->content.get<LayerContent::Text>()->style, expected);
            EXPECT_EQ(after.findLayer(other), before.findLayer(other));
        } else {
            EXPECT_EQ(editor.getHistory().applied.back(), "Add text");
            ASSERT_EQ(after.layers.size(), before.layers.size() + 1);
            EXPECT_EQ(lastText(editor).text, "Futura");
            EXPECT_EQ(lastText(editor).style,
                      TextPanel::makeBaseStyle("Futura", FontWeight::semibold, 72));
            EXPECT_EQ(after.findLayer(text), before.findLayer(text));
        }
    }
}

TEST_F(TextPanelTest, EachFontRowIsSetInTheFaceFontconfigGivesItsFamily) {
    openSized({1080, 1920});
    TextPanel& panel = makePanel();
    // Rows and families are paired by index: the panel's 24 rows are the first 24 entries of this
    // list, in the same order.
    const auto& families = fontFamilies();
    for (std::size_t i = 0; i < panel.fontRows().size(); ++i) {
        const TextPanelRow* row = panel.fontRows()[i];
        SCOPED_TRACE(std::string(families[i]));
        // The rows keep their names, even where families share a face.
        EXPECT_EQ(row->text().toStdString(), families[i]);
        const std::optional<FontFace> face = findFontFamily(families[i]);
        ASSERT_TRUE(face);
        const QString used = QFontInfo(row->labelFont()).family();
        // Three answers have to agree: the family Qt uses for the label, fontconfig's match for
        // the face's family, and the face the font catalogue found. Comparing with the row's name
        // would be wrong, because a family may be shown in a substitute face.
        EXPECT_EQ(used, fontconfigFamily(face->family));
        EXPECT_EQ(used, face->family);
    }
}

TEST_F(TextPanelTest, ComboPreviewsRenderOffTheMainThreadAndTheNeonGlows) {
    openSized({1080, 1920});
    TextPanel& panel = makePanel({330, 1900});
    // The wait gives up with false if a tile still has no image, and the assertion then ends the
    // test before the loop below dereferences the pictures.
    ASSERT_TRUE(testing::runEventsUntil([&] {
        for (const TextComboTile* tile : panel.comboTiles())
            if (!tile->image()) return false;
        return true;
    }));
    for (const TextComboTile* tile : panel.comboTiles()) {
        SCOPED_TRACE(std::string(tile->combo().id));
        EXPECT_GT(tile->image()->width(), 10);
        EXPECT_GT(tile->image()->height(), 10);
    }
    // The neon preview has its cyan glow; its added layer does not (above).
    // Cyan: green and blue well above red, unlike the words' own pale blue.
    const QImage neon = TextComboTile::render(TextCombo::all()[1])->convertToFormat(QImage::Format_ARGB32);
    int cyan = 0;
    for (int y = 0; y < neon.height(); ++y)
        for (int x = 0; x < neon.width(); ++x) {
            const QColor c = neon.pixelColor(x, y);
            // Both green and blue must exceed red by more than 60, in a pixel that is not nearly
            // transparent. A cyan of (34, 211, 238) leads by 177 and 204 and counts; a pale blue
            // of (224, 242, 254) leads by 18 and 30 and does not.
            cyan += c.alpha() > 30 && c.green() - c.red() > 60 && c.blue() - c.red() > 60 ? 1 : 0;
        }
    EXPECT_GT(cyan, 200);
    // The glow belongs to the layer built for the preview. The first combo has none there either,
    // so it is not something each preview is given.
    EXPECT_TRUE(TextComboTile::makePreviewLayer(TextCombo::all()[1]).effects.glow);
    EXPECT_FALSE(TextComboTile::makePreviewLayer(TextCombo::all()[0]).effects.glow);
    settle();
    testing::saveShot(grab(panel).copy(0, 0, 330, 1900), "text-panel-full");
}

TEST_F(TextPanelTest, PreviewsFinishingAfterThePanelIsGoneChangeNothing) {
    ProjectEditor& editor = openSized({1080, 1920});
    const Project project = editor.getProject();
    const EditorHistory history = editor.getHistory();
    {
        // A local object, so it is destroyed with its tiles at the end of the block. Nothing
        // settles in between, and the eight renders must still be running at that point, or the
        // test would not reach the case it is about.
        TextPanel panel(editor);
        panel.resize(330, 1900);
        panel.show();
        int running = 0;
        for (const TextComboTile* tile : panel.comboTiles()) running += tile->isRendering() ? 1 : 0;
        EXPECT_EQ(running, 8);
    }
    QThreadPool::globalInstance()->waitForDone();
    settle();
    EXPECT_EQ(editor.getProject(), project);
    EXPECT_EQ(editor.getHistory(), history);
}

TEST_F(TextPanelTest, TheWorkspaceShowsThePanelAtTheSmallestWindow) {
    // Registered before the project opens and the panel is chosen, so the workspace finds a
    // factory for the slot; TearDown() removes it.
    WorkspaceSlots::installed().panels[DesignPanel::text] = &TextPanel::make;
    ProjectEditor& editor = openSized({1080, 1920});
    editor.setPanel(DesignPanel::text);
    MainWindow& window = mainWindow();
    window.resize(MainWindow::smallestSize);
    settle();
    auto* panel = window.findChild<TextPanel*>();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->isVisible());
    // Only visible tiles are waited for, as a tile that is not shown need not have a picture.
    ASSERT_TRUE(testing::runEventsUntil([&] {
        for (const TextComboTile* tile : panel->comboTiles())
            if (tile->isVisible() && !tile->image()) return false;
        return true;
    }));
    settle();
    testing::saveShot(grab(window), "text-panel-in-window");
    // The add button spans the column inside its padding.
    const QRect button(panel->addTextBoxButton()->mapTo(panel, QPoint(0, 0)),
                       panel->addTextBoxButton()->size());
    // The widget is wider than the button it draws by glowRoom on each side, so that is taken off
    // twice. In a panel 330 wide the rest must be 330 - 28 = 302, give or take 2.
    EXPECT_NEAR(button.width() - 2 * PrimaryButton::glowRoom, panel->width() - 28, 2);
}

}  // namespace
}  // namespace pelmora
