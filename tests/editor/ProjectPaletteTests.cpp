// The project's palette replaced as one edit, and a picked colour given to the one selected
// text or shape, or else to the current page's background.

#include <gtest/gtest.h>

#include "editor/ProjectPalette.h"
#include "EditorFixture.h"

namespace pelmora {
namespace {

// Runs palette edits through a real ProjectEditor and checks both the resulting project and the
// undo history. The first test follows setPalette through two replacements and back again. The
// second opens one page with three layers and applies the same colour under five selections,
// undoing after each so that the cases share one editor.
class ProjectPaletteTest : public testing::EditorTest {};

TEST_F(ProjectPaletteTest, ThePaletteIsReplacedWholeAsOneEntryAlsoByNothing) {
    ProjectEditor& editor = open(makeProject("Palette"));
    const std::vector<RGBA> six(6, RGBA{0.2, 0.4, 0.6, 1});
    setPalette(editor, six);
    EXPECT_EQ(editor.getProject().palette, six);
    EXPECT_EQ(editor.getUndoName(), "Palette");
    setPalette(editor, {});
    EXPECT_TRUE(editor.getProject().palette.empty());
    // Each undo must step back over exactly one setPalette call: empty to six colours, then six to
    // the empty palette the project opened with. More than one entry per call would leave applied
    // non-empty at the end.
    editor.undo();
    EXPECT_EQ(editor.getProject().palette, six);
    editor.undo();
    EXPECT_TRUE(editor.getProject().palette.empty());
    EXPECT_EQ(editor.getHistory().applied.size(), 0u);
}

TEST_F(ProjectPaletteTest, APickedColourGoesToTheOneTextOrShapeElseToTheBackground) {
    const RGBA picked{0.9, 0.1, 0.3, 1};
    Project project = makeProject("Swatches");
    Design& page = project.designs.mutableAt(0);
    Layer text = ProjectEditor::makePlainLayer("Title", LayerContent::text(TextContent{"Hi", {}}),
                                               Rect{{0, 0}, {100, 50}});
    // The stroke gets a visible colour and width so that an edit rebuilding the shape, not just
    // its fill, would fail the width check below.
    ShapeContent dashed(ShapeKind::rectangle);
    dashed.strokeColor = RGBA{0, 0, 0, 1};
    dashed.strokeWidth = 4;
    Layer shape = ProjectEditor::makePlainLayer("Box", LayerContent::shape(dashed), Rect{{0, 0}, {50, 50}});
    Layer picture = ProjectEditor::makePlainLayer(
        "Photo", LayerContent::image(ImageContent{Uuid::random(), Rect{{0, 0}, {1, 1}}, {}, {}}),
        Rect{{0, 0}, {50, 50}});
    // The order matters: the checks below read the text at index 0 and the shape at index 1.
    page.layers = {text, shape, picture};
    const Fill background = page.background;
    ProjectEditor& editor = open(project);

    struct Case {
        const char* name;
        std::set<Uuid> selection;
        const char* undoName;
    };
    // A selection of two colourable layers still falls through to the background, as does a single
    // picture.
    const std::vector<Case> cases = {
        {"one text", {text.id}, "Color"},
        {"one shape", {shape.id}, "Color"},
        {"one picture", {picture.id}, "Background"},
        {"two layers", {text.id, shape.id}, "Background"},
        {"nothing", {}, "Background"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.setSelection(c.selection);
        EXPECT_EQ(applyPaletteColor(editor, picked), c.undoName);
        EXPECT_EQ(editor.getUndoName(), c.undoName);
        const Design& now = editor.getCurrentDesign();
        // A string_view makes the comparisons below go by characters; comparing the const char*
        // with a literal would compare addresses.
        const std::string_view recorded = c.undoName;
        // The name is tested first, so begin() is not dereferenced for the empty selection.
        if (recorded == "Color" && *c.selection.begin() == text.id) {
            EXPECT_EQ(now.layers[0].content.get<LayerContent::Text>()->style.fill, Fill::color(picked));
        } else if (recorded == "Color") {
            const ShapeContent* after = now.layers[1].content.get<LayerContent::Shape>();
            EXPECT_EQ(after->fill, Fill::color(picked));
            EXPECT_EQ(after->strokeWidth, 4);  // kind, stroke and dash stay
            EXPECT_EQ(after->kind, ShapeKind::rectangle);
        } else {
            EXPECT_EQ(now.background, Fill::color(picked));
        }
        editor.undo();
        EXPECT_EQ(editor.getCurrentDesign().background, background);
        EXPECT_EQ(editor.getCurrentDesign().layers[0], text);
        EXPECT_EQ(editor.getCurrentDesign().layers[1], shape);
    }
}

}  // namespace
}  // namespace pelmora
