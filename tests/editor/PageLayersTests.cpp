/*
 * Runs ProjectEditor's layer operations on a page and checks the layers that come out, down to
 * exact frames, names and colours. Tests that add or change layers mostly take one path: openPage
 * builds the page, a copy of the project is kept, one edit runs, and expectOneEntryUndone compares
 * the undone project with that copy under the entry's name. The copy has to be taken after the
 * page is set up and before the edit, since the editor is held by reference. Expected frames are
 * written out as numbers, while text sizes are measured at run time because they depend on the
 * fonts.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "editor/LayerChanges.h"
#include "editor/LayerPageFixture.h"
#include "editor/ProjectEditor.h"
#include "render/TextLayout.h"

namespace pelmora {
namespace {

using testing::LayerPageTest;

// Compares within 1e-9 because the expected numbers come from scaling and turning, which leave
// rounding errors in the last digits. The checks are EXPECT, so one call can report several wrong
// sides and the caller's loop goes on.
void expectFrame(const Rect& frame, Rect expected) {
    EXPECT_NEAR(frame.minX(), expected.minX(), 1e-9);
    EXPECT_NEAR(frame.minY(), expected.minY(), 1e-9);
    EXPECT_NEAR(frame.width(), expected.width(), 1e-9);
    EXPECT_NEAR(frame.height(), expected.height(), 1e-9);
}

// The fixed name "Beach" is what the tests later expect as the layer's name. A width and height of
// 0 stand for a picture whose pixel size is unknown.
Asset pageAsset(AssetKind kind, std::int64_t width, std::int64_t height) {
    Asset asset = Asset::make(kind, "Beach", "beach.jpg");
    asset.pixelWidth = width;
    asset.pixelHeight = height;
    return asset;
}

// The frame is taken as given and is not fitted to the text, so a test can start from a height
// that doesn't match its content.
Layer makePageText(const std::string& text, Rect frame, double size = 96) {
    Layer layer;
    layer.name = text;
    TextStyle style;
    style.size = size;
    layer.content = LayerContent::text(TextContent{text, style});
    layer.frame = frame;
    return layer;
}

TEST_F(LayerPageTest, PicturesFitIntoMostOfThePageOrFillItCentred) {
    struct Row {
        Size page;
        std::int64_t width, height;
        std::optional<Point> point;
        bool fill;
        Rect frame;
    };
    // A fitted picture gets 60% of the page width: 0.6 * 1080 = 648, and 648 * 1080 / 1920 = 364.5
    // high, centred at x (1080 - 648) / 2 = 216 and y (1920 - 364.5) / 2 = 777.75. A filling one
    // covers the page, so 2000 by 1000 becomes 2160 by 1080 and hangs over by 540 on each side.
    // The point becomes the centre of a fitted picture, 100 - 324 = -224, and is ignored when
    // filling.
    const Row rows[] = {
        {{1080, 1920}, 1920, 1080, std::nullopt, false, {{216, 777.75}, {648, 364.5}}},
        {{1080, 1080}, 2000, 1000, std::nullopt, true, {{-540, 0}, {2160, 1080}}},
        {{1080, 1080}, 2000, 1000, Point{100, 100}, true, {{-540, 0}, {2160, 1080}}},
        {{1080, 1080}, 1000, 1000, Point{100, 200}, false, {{-224, -124}, {648, 648}}},
        // Without a pixel size the picture counts as 1000 by 1000.
        {{1080, 1920}, 0, 0, std::nullopt, false, {{216, 636}, {648, 648}}},
    };
    for (const Row& row : rows) {
        ProjectEditor& editor = openPage(row.page);
        const Project before = editor.getProject();
        const Asset asset = pageAsset(AssetKind::image, row.width, row.height);
        const Layer layer = editor.addImageLayer(asset, row.point, row.fill);
        expectFrame(layer.frame, row.frame);
        EXPECT_EQ(layer.name, "Beach");
        EXPECT_EQ(layer.content, imageOf(asset.id));
        // The last layer in the list is the topmost one, so back() checks both the returned copy
        // and its place.
        EXPECT_EQ(editor.getCurrentDesign().layers.back(), layer);
        expectOneEntryUndone(editor, before, "Add image");
    }
}

TEST_F(LayerPageTest, ANewLayerLandsOnTopOutsideAnySelectedGroupAndIsSelectedAlone) {
    const Layer g = group("G");
    // A group stands after its members in the list. The new layer must come after G itself,
    // without becoming its member.
    ProjectEditor& editor = openPage({1080, 1080}, {in(box("A", {{0, 0}, {10, 10}}), g), g});
    // The selection and the image edit id both point at the group first, so the checks below can
    // tell that the addition replaced one and cleared the other.
    editor.setSelection({g.id});
    editor.setImageEditLayerID(g.id);
    const Asset video = pageAsset(AssetKind::video, 1920, 1080);
    const Layer layer = editor.addImageLayer(video, std::nullopt, false);

    EXPECT_EQ(names(editor), (std::vector<std::string>{"A", "G", "Beach"}));
    EXPECT_FALSE(layer.parentID);
    EXPECT_EQ(layer.content, LayerContent::video(MediaContent{video.id}));
    EXPECT_EQ(editor.getSelection(), std::set<Uuid>{layer.id});
    EXPECT_FALSE(editor.getImageEditLayerID());  // the image edit panel closes

    // In the montage workspace an addition leaves the image edit id alone. It is set to the
    // earlier layer, not the star, so finding it unchanged shows that the addition neither cleared
    // nor moved it.
    editor.setWorkspace(Workspace::montage);
    editor.setImageEditLayerID(layer.id);
    editor.addShape(ShapeKind::star, std::nullopt, std::nullopt);
    EXPECT_EQ(editor.getImageEditLayerID(), layer.id);
}

TEST_F(LayerPageTest, ShapesTakeTheirSizeFromTheShorterSideOfThePage) {
    const Fill blue = makeDefaultShapeFill();
    const Fill red = Fill::color(RGBA{1, 0, 0, 1});
    struct Row {
        Size page;
        ShapeKind kind;
        std::optional<Fill> fill;
        Size size;
        ShapeContent content;
    };
    // Lines are white where that reads (a dark page) and the dark ink on the default white page.
    const RGBA white{1, 1, 1, 1};
    const RGBA ink = ProjectEditor::darkTextInk;
    const ShapeContent line(ShapeKind::line, std::nullopt, ink, 11.34);
    // With a shorter side of 1080 a line is 0.56 * 1080 = 604.8 long, its stroke 0.0105 * 1080 =
    // 11.34 wide and its box twice the stroke high, 22.68. On the 20 by 40 page the stroke would
    // be 0.21, so the minimum of 6 applies and the box is 12 high. Closed shapes take 0.35 of the
    // shorter side, 350 of 1000, and the speech bubble is 0.8 of that high, 280.
    const Row rows[] = {
        {{1080, 1920}, ShapeKind::line, std::nullopt, {604.8, 22.68}, line},
        {{20, 40},
         ShapeKind::arrowLine,
         std::nullopt,
         {11.2, 12},
         ShapeContent(ShapeKind::arrowLine, std::nullopt, ink, 6)},
        {{1080, 1920},
         ShapeKind::dashedLine,
         red,
         {604.8, 22.68},
         ShapeContent(ShapeKind::dashedLine, red, ink, 11.34)},
        {{1080, 1920},
         ShapeKind::doubleArrowLine,
         std::nullopt,
         {604.8, 22.68},
         ShapeContent(ShapeKind::doubleArrowLine, std::nullopt, white, 11.34)},
        {{1000, 1000},
         ShapeKind::speech,
         std::nullopt,
         {350, 280},
         ShapeContent(ShapeKind::speech, blue)},
        {{1000, 2000},
         ShapeKind::ellipse,
         std::nullopt,
         {350, 350},
         ShapeContent(ShapeKind::ellipse, blue)},
        {{1000, 2000}, ShapeKind::heart, red, {350, 350}, ShapeContent(ShapeKind::heart, red)},
    };
    for (const Row& row : rows) {
        ProjectEditor& editor = openPage(row.page);
        // The double arrow is drawn on a black page.
        if (row.kind == ShapeKind::doubleArrowLine)
            editor.applyWithoutUndo([](Project& p) {
                p.designs.mutableAt(0).background = Fill::color(RGBA{0, 0, 0, 1});
            });
        const Project before = editor.getProject();
        const Layer layer = editor.addShape(row.kind, row.fill, Point{100, 100});
        // The point is the shape's centre, and the frame may leave the page: a 350 by 280 bubble
        // at (100, 100) starts at (-75, -40).
        expectFrame(layer.frame, {{100 - row.size.width / 2, 100 - row.size.height / 2}, row.size});
        const ShapeContent* shape = layer.content.get<LayerContent::Shape>();
        // Stops the test when the content is no shape, because the pointer is dereferenced next.
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->kind, row.content.kind);
        EXPECT_EQ(shape->fill, row.content.fill);
        EXPECT_EQ(shape->strokeColor, row.content.strokeColor);
        EXPECT_NEAR(shape->strokeWidth, row.content.strokeWidth, 1e-9);
        // Holds for dashedLine too: the kind alone marks such a line, and the separate flag stays
        // off.
        EXPECT_FALSE(shape->dashed);
        EXPECT_EQ(layer.name, getTitle(row.kind));
        expectOneEntryUndone(editor, before, "Add shape");
    }
}

// A font change that makes a word wider than its box widens the box (on the side its alignment
// leaves free, at most to the page's width) rather than breaking the word; a word wider than
// the page still wraps inside it.
TEST_F(LayerPageTest, AWiderFontWidensTheTextBoxInsteadOfBreakingAWord) {
    // Every line after the first starts after a space: no word was broken.
    const auto wrapsAtSpaces = [](const Layer& layer) {
        const TextContent& text = *layer.content.get<LayerContent::Text>();
        const AttributedText attributed = makeAttributedString(text);
        const double m = getPadding(text.style);
        // Lays the text out again at the width left between the paddings, at least 1 so that a
        // narrow box still gives a usable width. The height of 1e6 keeps the box's own height from
        // limiting the lines.
        const TextFrame frame(attributed, QSizeF(std::max(layer.frame.size.width - 2 * m, 1.0), 1e6));
        // Starts at the second line, since no break comes before the first. A line that starts
        // right after a non-space character means a word was split; a newline counts as a space
        // here.
        for (std::size_t i = 1; i < frame.lines().size(); ++i) {
            const qsizetype start = frame.lines()[i].start;
            if (start > 0 && !attributed.text[start - 1].isSpace()) return false;
        }
        return true;
    };
    struct Case {
        TextAlign alignment;
        double size;
        double pageWidth;
    };
    // Three cases vary the alignment at one size. The fourth uses size 300 to reach a word wider
    // than the page, but the checks below decide that from the measured width instead of assuming
    // it.
    for (const Case& c : {Case{TextAlign::center, 120, 1080}, Case{TextAlign::leading, 120, 1080},
                          Case{TextAlign::trailing, 120, 1080}, Case{TextAlign::center, 300, 1080}}) {
        TextStyle narrow;
        narrow.fontName = "Arial Narrow";
        narrow.size = c.size;
        narrow.alignment = c.alignment;
        Layer title = box("Title", {{100, 100}, {10, 10}});
        const TextContent start{"Summer Sale", narrow};
        // The box is 4 wider than "Summer" in the narrow font, so that word fits on a line before
        // the font changes.
        title.frame.size.width = measureWidth(TextContent{"Summer", narrow}) + 4;
        title.content = LayerContent::text(start);
        // The height is fitted before the page opens, so the box starts out matching its text and
        // the later change of height comes from the font.
        refitTextHeight(title);
        const Rect before = title.frame;
        ProjectEditor& editor = openPage({c.pageWidth, 1920}, {title});
        editor.updateLayer(title.id, "Font", [](Layer& layer) {
            layer.content.getMutable<LayerContent::Text>()->style.fontName = "Arial Black";
        });
        const Layer after = *editor.getCurrentDesign().findLayer(title.id);
        TextStyle wide = narrow;
        wide.fontName = "Arial Black";
        const double wordWidth = measureWidth(TextContent{"Summer", wide});
        // These two checks guard the setup. If both font names gave the same glyph widths, the
        // word would measure 4 less than the box, nothing would need to grow, and the test stops
        // here instead of passing for no reason.
        ASSERT_GT(wordWidth, before.size.width);
        ASSERT_LT(before.size.width, c.pageWidth);
        const double expected = std::min(wordWidth, c.pageWidth);
        EXPECT_NEAR(after.frame.size.width, expected, 1e-6) << c.size;
        const double grown = expected - before.size.width;
        // Growth goes to the side the alignment leaves free. If the box grows by 100 from x = 100,
        // centred text moves to x = 50, trailing text to x = 0 with its right edge kept, and
        // leading text stays at 100.
        const double shift = c.alignment == TextAlign::center ? grown / 2
                             : c.alignment == TextAlign::trailing ? grown : 0;
        EXPECT_NEAR(after.frame.origin.x, before.origin.x - shift, 1e-6);
        // Once the word is wider than the page the box stops at the page width, and a break inside
        // the word is then the expected result.
        EXPECT_EQ(wrapsAtSpaces(after), wordWidth <= c.pageWidth) << c.size;
        // The tolerance of half a point matches the rule that a text box keeps its height while it
        // is that close to the measured one.
        EXPECT_NEAR(after.frame.size.height,
                    measureHeight(*after.content.get<LayerContent::Text>(), after.frame.size.width).height,
                    0.5);
        // The newest undo entry holds the project from before the font change, so it serves as the
        // copy to compare with.
        const Project unchanged = editor.getUndoStack().back().project;
        expectOneEntryUndone(editor, unchanged, "Font");
    }
}

TEST_F(LayerPageTest, TextIsAsWideAsItsLineUpToMostOfThePage) {
    TextStyle style;
    style.size = 60;
    struct Row {
        std::string text;
        std::string name;
        bool limited;
    };
    // The name is the first line that isn't empty. CRLF, U+2028 and U+2029 end a line just as \n
    // does, leading breaks are skipped, and empty text falls back to "Text". The long row shows
    // that the name is not shortened.
    const Row rows[] = {
        {"Hello\nworld", "Hello", false},
        {"\nSecond line", "Second line", false},
        {"\r\n\r\nWindows\r\nlines", "Windows", false},
        {"Para\u2029graph", "Para", false},
        {"\u2028Unicode\u2028line", "Unicode", false},
        {"", "Text", false},
        {std::string(80, 'W') + " the end of a very long single line",
         std::string(80, 'W') + " the end of a very long "
                                "single line",
         true},
    };
    for (const Row& row : rows) {
        ProjectEditor& editor = openPage({1080, 1920});
        const Project before = editor.getProject();
        const Layer layer = editor.addText(row.text, style, std::nullopt);
        const TextContent content{row.text, style};
        const double natural = measureWidth(content);
        // The limit is 0.86 * 1080 = 928.8. Below it the box is exactly as wide as the longest
        // line, and above it the text wraps at the limit.
        const double width = row.limited ? 0.86 * 1080 : natural;
        // Checks the row's own flag against the measured width, so a font with other widths shows
        // up here and not as a puzzling frame error.
        EXPECT_EQ(row.limited, natural > 0.86 * 1080) << row.text;
        EXPECT_DOUBLE_EQ(layer.frame.width(), width) << row.text;
        EXPECT_DOUBLE_EQ(layer.frame.height(), measureHeight(content, width).height);
        if (row.limited) {
            // Wrapping must add lines, so the limited box is taller than the same text laid out at
            // its natural width.
            EXPECT_GT(layer.frame.height(), measureHeight(content, natural).height);
        }
        EXPECT_DOUBLE_EQ(layer.frame.midX(), 540);
        EXPECT_DOUBLE_EQ(layer.frame.midY(), 960);
        EXPECT_EQ(layer.name, row.name);
        EXPECT_EQ(layer.content, LayerContent::text(content));
        expectOneEntryUndone(editor, before, "Add text");
    }
}

TEST_F(LayerPageTest, NewTextWhoseColourNobodyChoseShowsAgainstWhatLiesUnderIt) {
    const RGBA white{1, 1, 1, 1}, black{0, 0, 0, 1};
    // Both stops are close to white on a white page, so this fill would be replaced if gradients
    // were judged like plain colours.
    const Fill gradient = Fill::linear({{white, 0}, {RGBA{1, 1, 0.9, 1}, 1}}, 0);
    Layer darkPanel;
    darkPanel.name = "Panel";
    darkPanel.content = LayerContent::color(Fill::color(RGBA{0.1, 0.1, 0.3, 1}));
    // Covers x 200 to 880 and y 700 to 1220, and so the page centre (540, 960) where text without
    // a point is placed. Moving it away would leave the text over the page background.
    darkPanel.frame = {{200, 700}, {680, 520}};
    struct Row {
        const char* name;
        RGBA background;
        std::vector<Layer> under;
        Fill fill;
        Fill expected;
    };
    // A colour that shows stays, and one that doesn't is swapped for white or the dark ink,
    // depending on what is underneath. Opacity counts as well: black at 0.1 on white is too faint
    // and becomes the ink.
    const Row rows[] = {
        {"white on a white page", white, {}, Fill::color(white), Fill::color(ProjectEditor::darkTextInk)},
        {"white on a black page", black, {}, Fill::color(white), Fill::color(white)},
        {"white over a dark panel on a white page", white, {darkPanel}, Fill::color(white),
         Fill::color(white)},
        {"black over a dark panel", white, {darkPanel}, Fill::color(black), Fill::color(white)},
        {"pale yellow on white", white, {}, Fill::color(RGBA{1, 1, 0.6, 1}),
         Fill::color(ProjectEditor::darkTextInk)},
        {"faint black on white", white, {}, Fill::color(RGBA{0, 0, 0, 0.1}),
         Fill::color(ProjectEditor::darkTextInk)},
        {"red on white stands out", white, {}, Fill::color(RGBA{0.8, 0, 0, 1}),
         Fill::color(RGBA{0.8, 0, 0, 1})},
        {"a gradient is the caller's", white, {}, gradient, gradient},
    };
    for (const Row& row : rows) {
        ProjectEditor& editor = openPage({1080, 1920}, row.under);
        editor.applyWithoutUndo(
            [&](Project& p) { p.designs.mutableAt(0).background = Fill::color(row.background); });
        const Project before = editor.getProject();
        TextStyle style = ProjectEditor::makePasteTextStyle();
        style.fill = row.fill;
        const Layer layer = editor.addReadableText("Summer sale", style, std::nullopt);
        const TextContent* content = layer.content.get<LayerContent::Text>();
        ASSERT_TRUE(content) << row.name;
        EXPECT_EQ(content->style.fill, row.expected) << row.name;
        // With the expected fill put in, comparing the whole style shows that font, size and the
        // other settings came through unchanged.
        style.fill = row.expected;
        EXPECT_EQ(content->style, style) << row.name;  // only the fill may change
        EXPECT_DOUBLE_EQ(layer.frame.midX(), 540) << row.name;
        EXPECT_DOUBLE_EQ(layer.frame.midY(), 960) << row.name;
        expectOneEntryUndone(editor, before, "Add text");
    }

    // The Part's own operation keeps the colour it is given, seen or not.
    ProjectEditor& editor = openPage({1080, 1080});
    const Layer plain = editor.addText("White", ProjectEditor::makePasteTextStyle(), std::nullopt);
    EXPECT_EQ(plain.content.get<LayerContent::Text>()->style.fill, Fill::color(white));
}

TEST_F(LayerPageTest, SelectionQueriesReadTheCurrentPageInStackingOrder) {
    const Layer a = box("A", {}), b = box("B", {}), c = box("C", {});
    ProjectEditor& editor = openPage({1080, 1080}, {a, b, c});
    // The ids are given out of page order and one belongs to no layer. The answer still follows
    // the page, A before C, and skips the unknown id.
    editor.setSelection({c.id, a.id, Uuid::random()});
    std::vector<std::string> selected;
    for (const Layer& layer : editor.getSelectedLayers()) selected.push_back(layer.name);
    EXPECT_EQ(selected, (std::vector<std::string>{"A", "C"}));
    // With several layers selected there is no single selected layer, so the result is empty and
    // not the first one.
    EXPECT_FALSE(editor.getSelectedLayer());

    editor.setSelection({b.id, Uuid::random()});  // two ids, one on the page
    EXPECT_FALSE(editor.getSelectedLayer());
    editor.setSelection({b.id});
    EXPECT_EQ(editor.getSelectedLayer(), b);
}

TEST_F(LayerPageTest, TransformLayersMapsBoxesAndScalesTextOnlyWhenUniform) {
    const Layer text = makePageText("Hi", {{0, 0}, {100, 40}}, 20);
    const Layer tiny = makePageText("Hi", {{0, 0}, {100, 40}}, 1);
    Layer pinned = box("Pinned", {{10, 10}, {20, 20}});
    // The four pins have eight different coordinates, so a swapped corner or axis would show in
    // the result.
    pinned.corners = CornerPins{{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    Layer adjustment;
    adjustment.content = LayerContent::adjustment(AdjustmentLayerContent::makeDefault({}));
    adjustment.frame = {{0, 0}, {100, 100}};
    const Layer g = group("G");

    struct Row {
        Layer layer;
        Rect from, to;
        double degrees;
        Rect frame;
        double fontSize;
    };
    // Scaling both axes by 2 takes the font from 20 to 40, while stretching one axis leaves it at
    // 20. A font of 1 ends at the minimum of 4 in both cases, even when the stretch alone would
    // not have changed it. The fontSize of 0 in rows without text is not read.
    const Row rows[] = {
        {text, {{0, 0}, {100, 100}}, {{0, 0}, {200, 200}}, 0, {{0, 0}, {200, 80}}, 40},
        {text, {{0, 0}, {100, 100}}, {{0, 0}, {200, 100}}, 0, {{0, 0}, {200, 40}}, 20},
        {tiny, {{0, 0}, {100, 100}}, {{0, 0}, {200, 200}}, 0, {{0, 0}, {200, 80}}, 4},
        {tiny, {{0, 0}, {100, 100}}, {{0, 0}, {300, 100}}, 0, {{0, 0}, {300, 40}}, 4},
        // A source box thinner than a point divides by one.
        {box("B", {{0, 0}, {0.5, 10}}),
         {{0, 0}, {0.5, 10}},
         {{50, 0}, {2, 10}},
         0,
         {{50, 0}, {1, 10}},
         0},
        // Turned about the target's centre.
        {box("B", {{0, 0}, {10, 10}}),
         {{0, 0}, {100, 100}},
         {{0, 0}, {100, 100}},
         90,
         {{90, 0}, {10, 10}},
         0},
        {adjustment, {{0, 0}, {100, 100}}, {{50, 50}, {10, 10}}, 45, adjustment.frame, 0},
        {g, {{0, 0}, {100, 100}}, {{50, 50}, {10, 10}}, 45, g.frame, 0},
    };
    for (const Row& row : rows) {
        const std::vector<Layer> out =
            ProjectEditor::transformLayers({row.layer}, row.from, row.to, row.degrees);
        ASSERT_EQ(out.size(), 1u);
        expectFrame(out[0].frame, row.frame);
        // Groups and adjustment layers come back untouched, rotation included, so the rotation
        // check at the end of the loop would be wrong for them.
        if (row.layer.isGroupLayer() || row.layer.isAdjustmentLayer()) {
            EXPECT_EQ(out[0], row.layer);
            continue;
        }
        if (const TextContent* t = out[0].content.get<LayerContent::Text>()) {
            EXPECT_EQ(t->style.size, row.fontSize);
        }
        EXPECT_EQ(out[0].rotation, row.layer.rotation + row.degrees);
    }

    const std::vector<Layer> out =
        ProjectEditor::transformLayers({pinned}, {{0, 0}, {100, 100}}, {{0, 0}, {200, 300}}, 0);
    // Pins are mapped as points, x times 2 and y times 3: (1, 2) becomes (2, 6).
    EXPECT_EQ(out[0].corners, (CornerPins{{2, 6}, {6, 12}, {10, 18}, {14, 24}}));
}

// Gives its tests a page with nested groups on which G is already selected, so an edit through the
// selection is an edit of G. The groups g and n are fields because the tests and openGroup need
// the same ids.
class GroupChangeTest : public LayerPageTest {
protected:
    // G holds A and B side by side, a nested group N holding C below them, and a full-page
    // adjustment layer; G's box is (0, 0, 200, 200).
    ProjectEditor& openGroup() {
        Layer adjustment = in(Layer{}, g);
        adjustment.name = "Adj";
        adjustment.content = LayerContent::adjustment(AdjustmentLayerContent::makeDefault({}));
        adjustment.frame = {{0, 0}, {1080, 1080}};
        Layer a = in(box("A", {{0, 0}, {100, 100}}), g);
        // A starts out turned, so the tests can tell adding to a rotation or mirroring it from
        // simply setting it.
        a.rotation = 30;
        ProjectEditor& editor =
            openPage({1080, 1080}, {a, in(box("B", {{100, 0}, {100, 100}}), g), adjustment,
                                    in(box("C", {{0, 100}, {100, 100}}), n), in(n, g), g});
        // Computes the group boxes from their members, outside the undo history. The adjustment
        // layer is left out of the sum: its 1080 by 1080 frame would otherwise stretch G's box
        // beyond 200 by 200.
        editor.applyWithoutUndo([](Project& p) { p.designs.mutableAt(0).normalizeLayerTree(); });
        editor.setSelection({g.id});
        return editor;
    }
    Layer g = group("G");
    Layer n = group("N");
};

TEST_F(GroupChangeTest, TurningAGroupTurnsItsMembersAboutItsBox) {
    ProjectEditor& editor = openGroup();
    EXPECT_EQ(find(editor, "G").frame, (Rect{{0, 0}, {200, 200}}));
    const Project before = editor.getProject();
    // The edit runs through the selection, and for a group its effect is handed to the members:
    // G's own rotation is 0 again afterwards.
    editor.updateDesign("Rotate", [](Layer& layer) { layer.rotation += 90; });

    EXPECT_EQ(find(editor, "G").rotation, 0);
    // The turn is about G's centre (100, 100). A's centre (50, 50) moves to (150, 50), which puts
    // its frame at (100, 0), and its rotation becomes 30 + 90 = 120.
    expectFrame(find(editor, "A").frame, {{100, 0}, {100, 100}});
    EXPECT_NEAR(find(editor, "A").rotation, 120, 1e-9);
    expectFrame(find(editor, "B").frame, {{100, 100}, {100, 100}});
    EXPECT_NEAR(find(editor, "B").rotation, 90, 1e-9);
    expectFrame(find(editor, "C").frame, {{0, 0}, {100, 100}});
    // A nested group isn't turned itself. Its box is fitted again around C, which has moved to the
    // top left.
    expectFrame(find(editor, "N").frame, {{0, 0}, {100, 100}});
    EXPECT_EQ(find(editor, "N").rotation, 0);
    EXPECT_EQ(find(editor, "Adj"), before.designs[0].findLayer(find(editor, "Adj").id));
    expectFrame(find(editor, "G").frame, {{0, 0}, {200, 200}});
    expectOneEntryUndone(editor, before, "Rotate");
}

TEST_F(GroupChangeTest, FlippingAGroupMirrorsItsPlainMembers) {
    ProjectEditor& editor = openGroup();
    const Project before = editor.getProject();
    editor.updateDesign("Flip", [](Layer& layer) { layer.flipX = !layer.flipX; });

    EXPECT_FALSE(find(editor, "G").flipX);
    const struct {
        const char* name;
        double x;
        bool flipX;
        // Members are mirrored about G's middle, x = 100: A goes from x = 0 to 200 - 0 - 100 =
        // 100, and its rotation changes sign. N only follows its member C and keeps flipX off, and
        // the adjustment layer doesn't take part.
        double rotation;
    } rows[] = {{"A", 100, true, -30},
                {"B", 0, true, 0},
                {"C", 100, true, 0},
                {"N", 100, false, 0},
                {"Adj", 0, false, 0}};
    for (const auto& row : rows) {
        const Layer layer = find(editor, row.name);
        EXPECT_DOUBLE_EQ(layer.frame.minX(), row.x) << row.name;
        EXPECT_EQ(layer.flipX, row.flipX) << row.name;
        EXPECT_EQ(layer.rotation, row.rotation) << row.name;
        EXPECT_FALSE(layer.flipY) << row.name;
    }
    expectOneEntryUndone(editor, before, "Flip");
}

TEST_F(GroupChangeTest, AChangeByIdStaysOnTheGroup) {
    ProjectEditor& editor = openGroup();
    const Project before = editor.getProject();
    // Naming the group's id changes the group layer itself. The same closure run through
    // updateDesign would turn the members and leave G at 0.
    editor.updateLayer(g.id, "Rotate", [](Layer& layer) { layer.rotation += 90; });
    EXPECT_EQ(find(editor, "G").rotation, 90);
    for (const char* name : {"A", "B", "C", "N"})
        EXPECT_EQ(find(editor, name), *before.designs[0].findLayer(find(editor, name).id));
    expectOneEntryUndone(editor, before, "Rotate");
}

TEST_F(GroupChangeTest, MovingAMemberRefitsItsGroups) {
    ProjectEditor& editor = openGroup();
    editor.setSelection({find(editor, "C").id});
    editor.updateDesign("Move", [](Layer& layer) { layer.frame.origin.y += 100; });
    // The refit climbs through both levels: C now ends at y = 300, N closes around it, and G grows
    // from 200 to 300 high.
    EXPECT_EQ(find(editor, "N").frame, (Rect{{0, 200}, {100, 100}}));
    EXPECT_EQ(find(editor, "G").frame, (Rect{{0, 0}, {200, 300}}));

    // A change by id refits the groups too: C's right edge is now 300 + 100 = 400, which becomes
    // G's width.
    editor.updateLayer(find(editor, "C").id, "Move",
                       [](Layer& layer) { layer.frame.origin.x = 300; });
    EXPECT_EQ(find(editor, "G").frame, (Rect{{0, 0}, {400, 300}}));
}

TEST_F(LayerPageTest, ATextLayersHeightFollowsItsTextBeyondHalfAPoint) {
    Layer text = makePageText("Sale", {{100, 100}, {600, 0}});
    // Measured at the width of the box, 600; the zero height above plays no part in it.
    const double fitted = measureHeight(*text.content.get<LayerContent::Text>(), 600).height;
    struct Row {
        double start;
        double expected;
    };
    // A height within half a point of the measured one is kept as it is, in both directions, so
    // tiny differences don't move a box. At 0.6 off, or far off as with 10, the measured height
    // replaces it.
    for (const Row row : {Row{fitted + 0.4, fitted + 0.4}, Row{fitted - 0.4, fitted - 0.4},
                          Row{fitted + 0.6, fitted}, Row{10, fitted}}) {
        text.frame.size.height = row.start;
        ProjectEditor& editor = openPage({1080, 1080}, {text});
        editor.setSelection({text.id});
        // Opacity has no effect on the text's size, which shows that the height is checked after
        // an edit of any property, not just the text.
        editor.updateDesign("Opacity", [](Layer& layer) { layer.opacity = 0.5; });
        EXPECT_EQ(at(editor, 0).frame, (Rect{{100, 100}, {600, row.expected}})) << row.start;
    }

    // A larger font grows the box, a smaller one shrinks it.
    text.frame.size.height = fitted;
    ProjectEditor& editor = openPage({1080, 1080}, {text});
    editor.setSelection({text.id});
    editor.updateDesign("Font size", [](Layer& layer) {
        layer.content.getMutable<LayerContent::Text>()->style.size = 200;
    });
    // The local layer still has the old size, since the editor works on its own project, so the
    // expected height is measured from a copy with size 200.
    TextContent bigger = *text.content.get<LayerContent::Text>();
    bigger.style.size = 200;
    EXPECT_EQ(at(editor, 0).frame.height(), measureHeight(bigger, 600).height);
    EXPECT_GT(at(editor, 0).frame.height(), fitted);
}

TEST_F(LayerPageTest, LiveChangesLandInOneEntryPerGesture) {
    const Layer a = box("A", {{0, 0}, {100, 100}});
    ProjectEditor& editor = openPage({1080, 1080}, {a});
    editor.setSelection({a.id});
    const Project before = editor.getProject();

    editor.updateSelectedLayersLive("Opacity", [](Layer& layer) { layer.opacity = 0.8; });
    editor.updateSelectedLayersLive("Opacity", [](Layer& layer) { layer.opacity = 0.6; });
    EXPECT_TRUE(editor.isGestureOpen());
    // Moves the test's clock instead of waiting. A pause of 0.7 seconds is enough to end a live
    // gesture, so the two changes above share one entry and the last value, 0.6, stays.
    clock.advanceSeconds(0.7);
    EXPECT_FALSE(editor.isGestureOpen());
    EXPECT_EQ(at(editor, 0).opacity, 0.6);
    expectOneEntryUndone(editor, before, "Opacity");

    ProjectEditor& dragged = openPage({1080, 1080}, {a});
    dragged.setSelection({a.id});
    for (int i = 0; i < 3; ++i) {
        dragged.updateSelectedLayersDuringDrag([](Layer& layer) { layer.frame.origin.x += 1; });
        dragged.updateLayerDuringDrag(a.id, [](Layer& layer) { layer.frame.origin.y += 1; });
    }
    // An unknown id in the middle of a drag changes nothing and doesn't end the gesture.
    dragged.updateLayerDuringDrag(Uuid::random(), [](Layer& layer) { layer.opacity = 0; });
    clock.advanceSeconds(5);
    EXPECT_TRUE(dragged.isGestureOpen());  // the caller ends a drag
    dragged.endGesture();
    // Three rounds add 1 to x through the selection and 1 to y by id, so both kinds of call land
    // in the same gesture.
    EXPECT_EQ(at(dragged, 0).frame.origin, (Point{3, 3}));
    // The drag calls take no name, so their single entry is called "Edit".
    EXPECT_EQ(dragged.getHistory().applied, std::vector<std::string>{"Edit"});
}

TEST_F(LayerPageTest, ChangesOfLayersThatAreGoneDoNothing) {
    ProjectEditor& editor = openPage({1080, 1080}, {box("A", {})});
    editor.updateLayer(Uuid::random(), "Replace", [](Layer& layer) { layer.opacity = 0; });
    editor.updateLayerDuringDrag(Uuid::random(), [](Layer& layer) { layer.opacity = 0; });
    // A change that finds no layer must not open a gesture, because the caller would then have an
    // empty one to end.
    EXPECT_FALSE(editor.isGestureOpen());
    EXPECT_EQ(editor.getRevision(), 0);
    // The wrapper over the selection records its entry even with nothing selected.
    editor.updateDesign("Opacity", [](Layer& layer) { layer.opacity = 0; });
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Opacity"});
    EXPECT_EQ(at(editor, 0).opacity, 1);
}

TEST_F(LayerPageTest, PictureChangesKeepTheBoxCentreAndTheFirstOriginal) {
    struct Row {
        Asset asset;
        Rect frame;
        LayerContent content;
    };
    const Asset wide = pageAsset(AssetKind::image, 1920, 1080);
    const Asset unknown = pageAsset(AssetKind::image, 0, 0);
    const Asset video = pageAsset(AssetKind::video, 1080, 1920);
    // The width of 400 and the centre at y = 300 stay, and the height follows the picture: 400 *
    // 1080 / 1920 = 225, starting at 300 - 112.5 = 187.5. The upright video becomes 711.1 high and
    // starts above the page, and an unknown size counts as square.
    const Row rows[] = {
        {wide, {{100, 187.5}, {400, 225}}, imageOf(wide.id)},
        {unknown, {{100, 100}, {400, 400}}, imageOf(unknown.id)},
        {video,
         {{100, -55.5555555555556}, {400, 711.1111111111111}},
         LayerContent::video(MediaContent{video.id})},
    };
    for (const Row& row : rows) {
        // Starts from a text layer, so the content is replaced whatever kind it was, and the name
        // "Old" gives way to the asset's.
        Layer layer = makePageText("Old", {{100, 100}, {400, 400}});
        replacePicture(layer, row.asset);
        EXPECT_NEAR(layer.frame.minY(), row.frame.minY(), 1e-9);
        EXPECT_NEAR(layer.frame.height(), row.frame.height(), 1e-9);
        EXPECT_EQ(layer.frame.minX(), 100);
        EXPECT_EQ(layer.frame.width(), 400);
        EXPECT_EQ(layer.content, row.content);
        EXPECT_EQ(layer.name, "Beach");
    }

    const Uuid first = Uuid::random(), second = Uuid::random(), third = Uuid::random();
    Layer image;
    image.content = imageOf(first);
    useEditedPicture(image, second);
    // The second edit must not record the first edit as the original: originalAssetID is filled
    // once and then kept.
    useEditedPicture(image, third);
    EXPECT_EQ(image.getImageContent()->assetID, third);
    EXPECT_EQ(image.getImageContent()->originalAssetID, first);
    restoreOriginalPicture(image);
    EXPECT_EQ(image.content, imageOf(first));
    // Restoring again changes nothing, because the first restore also cleared the record of an
    // original.
    restoreOriginalPicture(image);
    EXPECT_EQ(image.content, imageOf(first));

    Layer shape = box("Shape", {});
    // Layers without a picture must come through both calls unchanged, so they are compared with a
    // full copy.
    const Layer unchanged = shape;
    useEditedPicture(shape, second);
    restoreOriginalPicture(shape);
    EXPECT_EQ(shape, unchanged);
}

}  // namespace
}  // namespace pelmora
