// "Position and size" on a real editor's selected layer: the numbers shown, the values typed
// and committed under their undo names, the proportions W and H keep, and the free transform
// block with its modes and reset, absent without an editor and for groups.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include "editor/LayerEditing.h"
#include "editor/ProjectEditor.h"
#include "ui/design/ToolbarFixture.h"
#include "ui/design/TransformEditor.h"
#include "ui/kit/Controls.h"

namespace pelmora {
namespace {

using TransformField = TransformEditor::Field;

class TransformEditorTest : public testing::ToolbarTest {
protected:
    // The section for the selected layer, shown in a window of its own.
    TransformEditor& section(bool withEditor) {
        auto& made = make<TransformEditor>(layer(0), makeLayerEditing(editor()),
                                           withEditor ? &editor() : nullptr);
        show(made, {280, 200});
        return made;
    }
    // Types over a field and commits, as Return does.
    void type(TransformEditor& view, TransformField field, const QString& text) {
        QLineEdit* input = view.field(field);
        input->setFocus();
        input->selectAll();
        input->insert(text);
        testing::keyClick(input, Qt::Key_Return);
        settle();
        view.setLayer(layer(0));
    }
};

TEST_F(TransformEditorTest, TypedValuesAreCommittedAsTypedUnderTheirNames) {
    struct Row {
        const char* what;
        Layer layer;
        TransformField field;
        QString typed;
        Rect frame;
        double rotation;
        const char* name;
    };
    const Rect box{{10.6, 20}, {100, 50}};
    const Row rows[] = {
        {"x", testing::makeImageLayer(box), TransformField::x, "10.25", {{10.25, 20}, {100, 50}}, 0, "Position"},
        {"y", testing::makeImageLayer(box), TransformField::y, "-3", {{10.6, -3}, {100, 50}}, 0, "Position"},
        {"w of a picture", testing::makeImageLayer(box), TransformField::width, "200", {{10.6, 20}, {200, 100}}, 0, "Size"},
        {"w of a text", testing::makeTextLayer(box), TransformField::width, "200", {{10.6, 20}, {200, 50}}, 0, "Size"},
        {"h of a picture", testing::makeImageLayer(box), TransformField::height, "100", {{10.6, 20}, {200, 100}}, 0, "Size"},
        {"h of a text", testing::makeTextLayer(box), TransformField::height, "100", {{10.6, 20}, {200, 100}}, 0, "Size"},
        {"w of no width", testing::makeImageLayer({{0, 0}, {0, 30}}), TransformField::width, "50", {{0, 0}, {50, 1500}}, 0, "Size"},
        {"rotation", testing::makeImageLayer(box), TransformField::rotation, "400", box, 400, "Rotation"},
    };
    for (const Row& row : rows) {
        openWith({row.layer});
        select({0});
        TransformEditor& view = section(false);
        if (std::string(row.what) == "x") {
            EXPECT_EQ(view.field(TransformField::x)->text(), "11");
        }
        type(view, row.field, row.typed);
        EXPECT_EQ(history(), std::vector<std::string>{row.name}) << row.what;
        if (std::string(row.what).find("text") == std::string::npos) {
            EXPECT_EQ(layer(0).frame, row.frame) << row.what;
        } else {
            // A text keeps the width typed; its height is refitted to its words.
            EXPECT_EQ(layer(0).frame.width(), row.frame.width()) << row.what;
        }
        EXPECT_EQ(layer(0).rotation, row.rotation) << row.what;
    }
    // Not a number: nothing is changed and the field shows the layer again.
    openWith({testing::makeImageLayer(box)});
    select({0});
    TransformEditor& view = section(false);
    type(view, TransformField::x, "far");
    EXPECT_TRUE(history().empty());
    EXPECT_EQ(view.field(TransformField::x)->text(), "11");
    EXPECT_EQ(TransformEditor::formatNumber(-0.4), "0");
    EXPECT_EQ(TransformEditor::formatNumber(2.5), "3");
}

TEST_F(TransformEditorTest, FreeTransformOnlyWithAnEditorAndNotForGroups) {
    Layer pinned = testing::makeImageLayer({{0, 0}, {100, 100}});
    pinned.corners = CornerPins{};
    openWith({pinned});
    select({0});
    EXPECT_FALSE(section(false).freeTransform());
    TransformEditor& view = section(true);
    ASSERT_TRUE(view.freeTransform());
    EXPECT_FALSE(view.hint()->isVisible());
    testing::click(view.modeButton(false), QRectF(view.modeButton(false)->rect()).center());
    EXPECT_EQ(editor().getDistortMode(), DistortMode::distort);
    EXPECT_TRUE(view.hint()->isVisible());
    EXPECT_EQ(view.hint()->text(), "Drag each corner where it should go. Esc when done.");
    // "Distort" again leaves no mode; "Perspective" then sets its own.
    testing::click(view.modeButton(false), QRectF(view.modeButton(false)->rect()).center());
    EXPECT_FALSE(editor().getDistortMode());
    EXPECT_FALSE(view.hint()->isVisible());
    testing::click(view.modeButton(true), QRectF(view.modeButton(true)->rect()).center());
    EXPECT_EQ(editor().getDistortMode(), DistortMode::perspective);
    EXPECT_EQ(view.hint()->text(), "Drag a corner: the one sharing its edge goes the other way. Esc when done.");
    testing::click(view.modeButton(true), QRectF(view.modeButton(true)->rect()).center());
    EXPECT_FALSE(editor().getDistortMode());
    EXPECT_FALSE(view.hint()->isVisible());
    // Reset shows while the layer has pins, and takes them away.
    ASSERT_TRUE(view.resetButton()->isVisible());
    testing::click(view.resetButton(), QRectF(view.resetButton()->rect()).center());
    settle();
    view.setLayer(layer(0));
    EXPECT_FALSE(layer(0).corners);
    EXPECT_EQ(editor().getUndoName(), "Reset corners");
    EXPECT_FALSE(view.resetButton()->isVisible());

    Layer group = ProjectEditor::makePlainLayer("Group", LayerContent::group({}), {{0, 0}, {10, 10}});
    openWith({group});
    select({0});
    EXPECT_FALSE(section(true).freeTransform());
}

// Text that is no finite number, and a number whose proportional height would not be finite,
// change nothing and show the layer again; a number in the user's locale is read with its
// grouping.
TEST_F(TransformEditorTest, OnlyFiniteInputAndFiniteResultsAreStored) {
    const Rect tall{{10, 20}, {100, 500}};
    struct Row {
        const char* what;
        TransformField field;
        QString typed;
    };
    const Row refused[] = {
        {"inf", TransformField::x, "inf"},
        {"minus inf", TransformField::width, "-inf"},
        {"nan", TransformField::rotation, "nan"},
        {"empty", TransformField::y, ""},
        {"letters", TransformField::height, "abc"},
        {"too big a number", TransformField::x, "1e400"},
        {"height overflowing with the width", TransformField::width, "1e308"},
        {"width overflowing with the height", TransformField::height, "1e308"},
    };
    for (const Row& row : refused) {
        SCOPED_TRACE(row.what);
        Layer picture = testing::makeImageLayer(tall);
        // Wide enough that the proportional width overflows too.
        if (row.field == TransformField::height) picture.frame = {{10, 20}, {500, 100}};
        openWith({picture});
        select({0});
        TransformEditor& view = section(false);
        const QString before = view.field(row.field)->text();
        type(view, row.field, row.typed);
        EXPECT_TRUE(history().empty());
        EXPECT_EQ(layer(0).frame, picture.frame);
        EXPECT_EQ(layer(0).rotation, 0);
        EXPECT_EQ(view.field(row.field)->text(), before);
    }
    // Several layers reached by one change: each whose result would not be finite keeps its
    // own frame, the others take the value.
    Layer narrow = testing::makeImageLayer({{0, 0}, {1000, 10}});
    Layer steep = testing::makeImageLayer(tall);
    TransformChanges::setField(TransformField::width, 1e308)(narrow);
    TransformChanges::setField(TransformField::width, 1e308)(steep);
    EXPECT_EQ(narrow.frame.width(), 1e308);
    EXPECT_EQ(steep.frame, tall);

    // A huge but finite width is kept, and shown whole.
    openWith({testing::makeImageLayer(tall)});
    select({0});
    TransformEditor& view = section(false);
    type(view, TransformField::width, "1e200");
    EXPECT_EQ(layer(0).frame.width(), 1e200);
    EXPECT_FALSE(view.field(TransformField::width)->text().isEmpty());

    // German: "1.234" is a thousand and more, "10,25" a fraction; the field shows "1.234".
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TransformEditor::parseNumber("1.234"), 1234);
    EXPECT_EQ(TransformEditor::parseNumber("10,25"), 10.25);
    EXPECT_EQ(TransformEditor::formatNumber(1234.4), "1.234");
    openWith({testing::makeImageLayer(tall)});
    select({0});
    TransformEditor& german = section(false);
    type(german, TransformField::x, "1.234");
    EXPECT_EQ(layer(0).frame.minX(), 1234);
    EXPECT_EQ(german.field(TransformField::x)->text(), "1.234");
    QLocale::setDefault(before);
}

}  // namespace
}  // namespace pelmora
