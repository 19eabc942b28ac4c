// A built-in template used on a page and a font family given to the selected text: one named
// undo entry each, the page keeping what is its own.

#include <gtest/gtest.h>

#include "editor/ProjectEditorTemplates.h"
#include "templates/DesignTemplates.h"
#include "EditorFixture.h"

namespace pelmora {
namespace {

class TemplateEdits : public testing::EditorTest {};

TEST_F(TemplateEdits, UsingATemplateTwiceGivesIndependentLayersAndEachUndoesByValue) {
    Project project = makeProject("Templates");
    // Set before opening, because the template is laid out for the size the page has when it is
    // used.
    project.designs.mutableAt(0).size = {1920, 1080};
    ProjectEditor& editor = open(project);
    const Design original = editor.getCurrentDesign();
    const DesignTemplate entry = *DesignTemplate::find("beforeafter");
    useTemplate(editor, entry);
    const Design first = editor.getCurrentDesign();
    // The second layer fills the right half: it starts at 960 of 1920 and is 960 wide at full
    // height.
    EXPECT_EQ(editor.getUndoName(), "Use template");
    // Laid out for the page's own (landscape) size: side by side.
    EXPECT_EQ(first.layers[1].frame, (Rect{{960, 0}, {960, 1080}}));
    useTemplate(editor, entry);
    const Design second = editor.getCurrentDesign();
    // An equal count shows that the second use replaced the first one's layers instead of adding
    // to them. Fresh ids in every position keep the two uses apart.
    ASSERT_EQ(first.layers.size(), second.layers.size());
    for (std::size_t i = 0; i < first.layers.size(); ++i)
        EXPECT_NE(first.layers[i].id, second.layers[i].id);
    editor.undo();
    EXPECT_EQ(editor.getCurrentDesign(), first);
    editor.undo();
    EXPECT_EQ(editor.getCurrentDesign(), original);
}

TEST_F(TemplateEdits, AFontIsGivenOnlyToTheOneSelectedText) {
    ProjectEditor& editor = open(makeProject("Fonts"));
    const Layer text = editor.addText("Hi", TextStyle{}, std::nullopt);
    const Layer shape = editor.addShape(ShapeKind::star, std::nullopt, std::nullopt);
    // Giving a font directly to a layer without text must leave it exactly as it was.
    Layer shapeCopy = shape;
    setLayerFont(shapeCopy, "Futura");
    EXPECT_EQ(shapeCopy, shape);

    struct Case {
        std::set<Uuid> selection;
        bool given;
    };
    // Only a selection of exactly one text layer takes the font. Nothing selected, a shape, or the
    // text together with a shape are refused, and the project stays equal to the copy taken just
    // before.
    for (const Case& c : {Case{{text.id}, true}, Case{{}, false}, Case{{shape.id}, false},
                          Case{{text.id, shape.id}, false}}) {
        editor.setSelection(c.selection);
        const Project before = editor.getProject();
        EXPECT_EQ(setSelectedTextFont(editor, "Didot"), c.given);
        if (!c.given) {
            EXPECT_EQ(editor.getProject(), before);
            continue;
        }
        EXPECT_EQ(editor.getUndoName(), "Font");
        // Built from the style the text was created with, so any change beyond the font name would
        // fail the comparison.
        TextStyle expected = text.content.get<LayerContent::Text>()->style;
        expected.fontName = "Didot";
        EXPECT_EQ(editor.getCurrentDesign().findLayer(text.id)->content.get<LayerContent::Text>()->style,
                  expected);
    }
}

}  // namespace
}  // namespace pelmora
