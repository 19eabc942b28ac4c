/*
 * Drives the toolbar of a selected text layer through its buttons, menus and colour controls, then
 * reads the outcome back from the layer and from the names in the edit history. Tests begin with
 * openText(), which puts one styled text on a page, selects it and brings up the toolbar. Looping
 * tests call it again for each case, so a case starts with its own layer and an empty history.
 * After an action, style() gives the layer's present style, while history() and getUndoName() tell
 * how the change was recorded.
 */
#include "ui/design/TextControls.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QColorDialog>
#include <QLabel>
#include <QScreen>

#include "editor/ProjectEditor.h"
#include "platform/ui/InterfaceFonts.h"
#include "render/TextLayout.h"

#include "state/BrandStore.h"
#include "ui/design/TextPresets.h"
#include "ui/design/ToolbarFixture.h"
#include "ui/kit/Controls.h"
#include "ui/shell/SharedViews.h"

namespace pelmora {
namespace {

using testing::makeTextLayer;

class TextControlsTest : public testing::ToolbarTest {
protected:
    // One text layer of the style, selected, with the toolbar on it.
    void openText(TextStyle style, Effects effects = {}) {
        // The steps depend on each other: the page must hold the layer before index 0 can be
        // selected, and the toolbar shows text controls for what is selected.
        Layer text = makeTextLayer({{100, 100}, {600, 140}}, "Sale", style);
        text.effects = effects;
        openWith({text});
        select({0});
        toolbar();
    }
    // Fetches layer 0 anew on each call, so a call after an edit sees the edited style. Layer 0
    // has to be a text, because the content pointer is dereferenced unchecked.
    const TextStyle& style() { return layer(0).content.get<LayerContent::Text>()->style; }
    TextControls* controls() { return control<TextControls>("textControls"); }
};

TEST_F(TextControlsTest, SizeStepsByFourDownToFourAndShowsWholeNumbers) {
    struct Case {
        double size;
        const char* button;
        double after;
        const char* shown;
    };
    // Minus stops at 4 instead of going below it: 6 gives 4, not 2, and 4 stays 4. Plus adds 4
    // with no limit at 400. The label drops the fraction without rounding, so 13.7 shows as 13. It
    // is read before the press and so belongs to the starting size. Even the press that leaves 4
    // at 4 is expected to record a "Size" entry.
    const Case cases[] = {
        {6, "sizeMinus", 4, "6"},  {5, "sizeMinus", 4, "5"},   {4, "sizeMinus", 4, "4"},
        {4, "sizePlus", 8, "4"},   {13.7, "sizePlus", 17.7, "13"}, {400, "sizePlus", 404, "400"},
    };
    for (const Case& c : cases) {
        TextStyle s;
        s.size = c.size;
        openText(s);
        EXPECT_EQ(control<QLabel>("sizeLabel")->text(), c.shown) << c.size;
        press(c.button);
        EXPECT_DOUBLE_EQ(style().size, c.after) << c.size << " " << c.button;
        EXPECT_EQ(editor().getUndoName(), "Size");
    }
}

TEST_F(TextControlsTest, TheFontMenuHeadsAFamilyOutsideTheListWithAnInertRow) {
    ASSERT_EQ(fontFamilies().size(), 44u);
    for (const char* family : {"Gill Sans", "Lato"}) {
        TextStyle s;
        s.fontName = family;
        openText(s);
        auto* font = control<QToolButton>("fontMenu");
        ASSERT_NE(font, nullptr);
        QMenu* menu = font->menu();
        // popup() returns at once, where exec() would block the test until the menu closed. The
        // rows are read while the menu is open, and triggered after it is hidden.
        menu->popup(font->mapToGlobal(QPoint(0, 30)));
        settle();
        const QList<QAction*> rows = menu->actions();
        menu->hide();
        const bool outside = std::string(family) == "Lato";
        // Gill Sans is in the list, so the menu has just the 44 families. Lato is not, which adds
        // its own row and a separator in front: 44 + 2 = 46.
        ASSERT_EQ(rows.size(), outside ? 46 : 44) << family;
        if (outside) {
            EXPECT_EQ(rows[0]->text(), "Lato");
            EXPECT_TRUE(rows[1]->isSeparator());
            rows[0]->trigger();
            settle();
            EXPECT_TRUE(history().empty());
        }
        EXPECT_EQ(rows.back()->text(), "Arial Narrow");
        rows.back()->trigger();
        settle();
        EXPECT_EQ(style().fontName, "Arial Narrow");
        EXPECT_EQ(editor().getUndoName(), "Font");
    }
}

// Each family shows in its own face at the menu's row size, one row under another; a list
// taller than the screen scrolls within it instead of running off in columns.
TEST_F(TextControlsTest, TheFontMenuIsOneColumnOfMenuSizedRowsWithinTheScreen) {
    openText({});
    auto* font = control<QToolButton>("fontMenu");
    ASSERT_NE(font, nullptr);
    QMenu* menu = font->menu();
    menu->popup(font->mapToGlobal(QPoint(0, 30)));
    settle();
    ASSERT_TRUE(menu->isVisible());
    // Within the screen, give or take the pixel of Qt's own placement.
    const QRect screen = menu->screen()->availableGeometry();
    // Only the right and bottom edges are let out by a pixel; the left and top stay strict.
    EXPECT_TRUE(screen.adjusted(0, 0, 1, 1).contains(menu->geometry()))
        << "menu " << menu->geometry().x() << "," << menu->geometry().y() << " " << menu->width()
        << "x" << menu->height() << " on " << screen.width() << "x" << screen.height();
    EXPECT_LT(menu->width(), screen.width() / 2);
    const QList<QAction*> rows = menu->actions();
    // No extra rows at the head, so the family of a default TextStyle is itself in the list.
    ASSERT_EQ(rows.size(), 44);
    // Rows wrapped into a second column would start at a larger x, so each row is held to the x of
    // the first.
    const int column = menu->actionGeometry(rows.front()).x();
    int tallest = 0;
    for (QAction* row : rows) {
        const QRect box = menu->actionGeometry(row);
        EXPECT_EQ(box.x(), column) << row->text().toStdString();
        tallest = std::max(tallest, box.height());
        EXPECT_NEAR(interfacePixelSize(row->font()), TextControls::fontRowSize, 0.5)
            << row->text().toStdString();
    }
    EXPECT_LE(tallest, 2 * TextControls::fontRowSize + 8);
    // The rows are the faces themselves, not the interface font.
    EXPECT_EQ(rows.front()->font().family(), resolveFont([&] {
                  TextStyle s;
                  s.fontName = std::string(fontFamilies().front());
                  s.weight = FontWeight::regular;
                  return s;
              }(), 1).font.family());
    testing::saveShot(testing::grabWidget(menu), "font-menu");
    menu->hide();
}

TEST_F(TextControlsTest, AlignmentWeightAndTogglesAreNamedChanges) {
    TextStyle s;
    s.alignment = TextAlign::leading;
    openText(s);
    for (TextAlign next : {TextAlign::center, TextAlign::trailing, TextAlign::leading}) {
        press("alignmentButton");
        EXPECT_EQ(style().alignment, next);
    }
    pick("weightMenu", "Black");
    EXPECT_EQ(style().weight, FontWeight::black);
    press("italicToggle");
    press("uppercaseToggle");
    EXPECT_TRUE(style().italic);
    EXPECT_TRUE(style().uppercase);
    // One menu sets two separate fields, and the second pick must leave the first value alone.
    // Each has its own entry name, "Spacing" for letters and "Line spacing" for lines.
    pick("spacingMenu", "Looser letters");
    pick("spacingMenu", "Tighter lines");
    EXPECT_EQ(style().letterSpacing, 0.12);
    EXPECT_EQ(style().lineHeight, 0.9);
    EXPECT_EQ(history(), (std::vector<std::string>{"Alignment", "Alignment", "Alignment", "Weight",
                                                   "Italic", "Uppercase", "Spacing",
                                                   "Line spacing"}));
}

TEST_F(TextControlsTest, AColourDragIsOneEntryAndABrandSwatchItsOwn) {
    app->getBrand().addColors({RGBA{1, 0, 0, 1}});
    openText({});
    ColorWell* well = controls()->colorWell();
    ASSERT_NE(well, nullptr);
    well->click();
    settle();
    ASSERT_NE(well->panel(), nullptr);
    // The three colours come 0.3 apart and must end up in one entry holding the last of them, with
    // red at 70 / 255. The further 0.8 puts 1.1 between that colour and the check. The swatch
    // clicked later has the same entry name, yet must not be merged into the drag.
    for (QColor c : {QColor(10, 20, 30), QColor(40, 50, 60), QColor(70, 80, 90)}) {
        well->panel()->setCurrentColor(c);
        advance(0.3);
    }
    advance(0.8);
    EXPECT_EQ(history(), (std::vector<std::string>{"Text color"}));
    EXPECT_NEAR(style().fill.getSolidColor().r, 70 / 255.0, 1e-6);
    well->panel()->close();
    settle();
    auto* brand = control<BrandSwatches>("brandSwatches");
    ASSERT_NE(brand, nullptr);
    testing::click(brand, brand->swatchRect(0).center());
    settle();
    EXPECT_EQ(history(), (std::vector<std::string>{"Text color", "Text color"}));
    EXPECT_EQ(style().fill, Fill::color(RGBA{1, 0, 0, 1}));
}

TEST_F(TextControlsTest, EffectPresetsSetTheirValues) {
    const Fill gradient = Fill::linear({{RGBA{0.2, 0.4, 0.6, 1}, 0}, {RGBA{1, 1, 1, 1}, 1}}, 0);
    // Each case starts with an outline and a bevel already on the layer. "None" has to clear them,
    // while "Neon" has to add its glow and keep the outline.
    Effects extra;
    extra.outline = OutlineEffect{RGBA{1, 0, 0, 1}, 4};
    extra.bevel = BevelEffect{};
    struct Case {
        const char* preset;
        Fill fill;
        // An ASSERT inside one of these lambdas leaves only the lambda. That protects the
        // dereference of a missing glow or shadow, and the loop still goes on to the next preset.
        std::function<void(const TextStyle&, const Effects&)> check;
    };
    const Case cases[] = {
        {"None", Fill::color(RGBA{1, 1, 1, 1}),
         [](const TextStyle& s, const Effects& e) {
             EXPECT_FALSE(s.strokeColor);
             EXPECT_EQ(s.strokeWidth, 0);
             EXPECT_FALSE(s.highlight);
             EXPECT_TRUE(e.isEmpty());
         }},
        {"Outline (TikTok)", Fill::color(RGBA{1, 1, 1, 1}),
         [](const TextStyle& s, const Effects&) {
             EXPECT_EQ(s.strokeColor, (RGBA{0, 0, 0, 1}));
             EXPECT_EQ(s.strokeWidth, 0.07);
         }},
        {"Hollow", gradient,
         [](const TextStyle& s, const Effects&) {
             // The stroke takes the colour of the gradient's first stop, while the fill turns
             // fully transparent. The next case has a gradient without stops, where the stroke
             // falls back to white.
             EXPECT_EQ(s.strokeColor, (RGBA{0.2, 0.4, 0.6, 1}));
             EXPECT_EQ(s.strokeWidth, 0.03);
             EXPECT_EQ(s.fill, Fill::color(RGBA{0, 0, 0, 0}));
         }},
        {"Hollow", Fill::linear({}, 0),
         [](const TextStyle& s, const Effects&) { EXPECT_EQ(s.strokeColor, (RGBA{1, 1, 1, 1})); }},
        {"Highlight", Fill::color(RGBA{1, 1, 1, 1}),
         [](const TextStyle& s, const Effects&) {
             EXPECT_EQ(s.highlight, (RGBA{1, 214 / 255.0, 10 / 255.0, 1}));
             // The fill started white and ends black; "Dark box" below goes from black to white.
             // Starting from the opposite colour is what makes the change visible.
             EXPECT_EQ(s.fill, Fill::color(RGBA{0, 0, 0, 1}));
             EXPECT_FALSE(s.strokeColor);
         }},
        {"Dark box", Fill::color(RGBA{0, 0, 0, 1}),
         [](const TextStyle& s, const Effects&) {
             EXPECT_EQ(s.highlight, (RGBA{0, 0, 0, 0.75}));
             EXPECT_EQ(s.fill, Fill::color(RGBA{1, 1, 1, 1}));
         }},
        {"Neon", Fill::color(RGBA{1, 1, 1, 1}),
         [](const TextStyle& s, const Effects& e) {
             EXPECT_EQ(s.fill, Fill::color(RGBA{224 / 255.0, 242 / 255.0, 254 / 255.0, 1}));
             ASSERT_TRUE(e.glow);
             EXPECT_EQ(*e.glow, (GlowEffect{RGBA{96 / 255.0, 165 / 255.0, 250 / 255.0, 1}, 30, 0.9}));
             EXPECT_TRUE(e.outline);  // what was there stays
         }},
        {"Shadow", Fill::color(RGBA{1, 1, 1, 1}),
         [](const TextStyle& s, const Effects& e) {
             // The case's white fill equals the default one, so this shows that the preset touches
             // the effects and nothing in the style.
             EXPECT_EQ(s, TextStyle{});
             ASSERT_TRUE(e.shadow);
             EXPECT_EQ(*e.shadow, (ShadowEffect{RGBA{0, 0, 0, 0.55}, 24, 0, 12}));
         }},
        {"Galaxy gradient", Fill::color(RGBA{1, 1, 1, 1}),
         [](const TextStyle& s, const Effects&) {
             EXPECT_EQ(s.fill, Fill::linear({{RGBA{34 / 255.0, 211 / 255.0, 238 / 255.0, 1}, 0},
                                             {RGBA{139 / 255.0, 92 / 255.0, 246 / 255.0, 1}, 1}},
                                            0));
         }},
        {"Fire gradient", Fill::color(RGBA{1, 1, 1, 1}),
         [](const TextStyle& s, const Effects&) {
             EXPECT_EQ(s.fill, Fill::linear({{RGBA{1, 214 / 255.0, 10 / 255.0, 1}, 0},
                                             {RGBA{239 / 255.0, 68 / 255.0, 68 / 255.0, 1}, 1}},
                                            90));
         }},
    };
    for (const Case& c : cases) {
        TextStyle s;
        s.fill = c.fill;
        openText(s, extra);
        pick("effectsMenu", c.preset);
        EXPECT_EQ(editor().getUndoName(), "Text effect") << c.preset;
        const Layer& after = layer(0);
        SCOPED_TRACE(c.preset);
        c.check(after.content.get<LayerContent::Text>()->style, after.effects);
    }
    // "Shadow" twice: two entries.
    openText({});
    pick("effectsMenu", "Shadow");
    pick("effectsMenu", "Shadow");
    EXPECT_EQ(history(), (std::vector<std::string>{"Text effect", "Text effect"}));
    std::vector<std::string_view> names;
    for (const TextEffectPreset& p : TextEffectPreset::all()) names.push_back(p.name);
    // The cases above name nine different presets, "Hollow" twice, so a preset added to the table
    // fails here until the count is raised.
    EXPECT_EQ(names.size(), 9u);
}

}  // namespace
}  // namespace pelmora
