// The layers panel's controls on a real editor, by the exact undo names they leave: the blend
// picker, the layer buttons with their enabled states and help texts, the new adjustment layer
// menu, and the row's context menu with its "select, then" rule and its red "Delete".

#include <gtest/gtest.h>

#include "editor/ProjectEditor.h"
#include "ui/design/LayerContextMenu.h"
#include "ui/design/LayerControls.h"
#include "ui/design/LayersPanelFixture.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

using testing::makeGroupLayer;
using testing::makeImageLayer;
using testing::makeShapeLayer;
using testing::memberOf;
using testing::named;

using testing::namedShape;

using LayerControlsTest = testing::LayersPanelTest;

// Dividers in the picker are rows with an empty value, so counting empty strings counts the
// sections' borders. Rows are found by their stored value rather than by position, because a
// group's extra rows shift the others down.
TEST_F(LayerControlsTest, TheBlendPickerListsItsSectionsAndPassThroughOnlyForGroups) {
    const Layer group = makeGroupLayer("G", false, true);
    // The group starts out passing through, and the member M gives it content.
    openWith({namedShape("A"), memberOf(namedShape("M"), group), group});
    select({0});
    BlendPicker* picker = panel().blendPicker();
    std::vector<std::string> values = picker->itemValues();
    // 25 rows with 5 dividers leave 20 blend modes.
    EXPECT_EQ(std::count(values.begin(), values.end(), std::string()), 5);
    EXPECT_EQ(values.size(), 25u);
    EXPECT_EQ(values.front(), "normal");
    EXPECT_EQ(picker->itemText(picker->findData("linearDodge")), "Linear dodge (Add)");
    EXPECT_EQ(picker->currentData().toString(), "normal");

    editor().setSelection({group.id});
    settle();
    values = picker->itemValues();
    // Two rows more than for a shape: "pass" at the top and the divider under it.
    EXPECT_EQ(values.size(), 27u);
    EXPECT_EQ(values[0], "pass");
    EXPECT_EQ(picker->itemText(0), "Pass Through");
    EXPECT_EQ(values[1], "");
    EXPECT_EQ(picker->currentData().toString(), "pass");

    // Multiply on a pass-through group: two entries.
    emit picker->activated(picker->findData("multiply"));
    settle();
    // Passing through is switched off first, under its own name, and then the mode is set. A
    // single undo would therefore take back the mode alone.
    EXPECT_EQ(history(), (std::vector<std::string>{"Group blend mode", "Blend mode"}));
    // Read again by name, since the local group is a copy from before the change.
    const Layer after = byName("G");
    EXPECT_FALSE(after.content.get<LayerContent::Group>()->passThrough);
    EXPECT_EQ(after.blend, BlendMode::multiply);
    EXPECT_EQ(picker->currentData().toString(), "multiply");
    // QComboBox sends this signal for a user's choice and not when the index is set by code, so
    // the test emits it itself. Row 0 is "Pass Through".
    emit picker->activated(0);
    settle();
    EXPECT_EQ(history().back(), "Pass through");
    // An unknown value does nothing.
    BlendPicker::choose(editor(), byName("G"), "sparkly");
    // Still the three entries from above; the unknown value has added none.
    EXPECT_EQ(history().size(), 3u);
}

TEST_F(LayerControlsTest, ButtonsByUndoNameWithTheirEnabledStatesAndHelp) {
    Layer clipped = namedShape("Clipped");
    // It lies at index 1, above "Base", so it has a layer to be clipped to.
    clipped.clipped = true;
    openWith({namedShape("Base"), clipped, namedShape("Free")});
    LayerButtons* buttons = panel().buttons();
    // One selection with the state and help it should give; enabled stands for the four buttons
    // that need a selected layer.
    struct HelpCase {
        std::vector<std::size_t> selected;
        bool enabled;
        const char* group;
        const char* clip;
    };
    // The clip button offers a release when the whole selection is clipped, as with {1}. The mixed
    // {1, 2} still offers to clip. With nothing selected the group button makes a new group
    // instead of wrapping layers, so it stays enabled and just its help changes.
    const HelpCase cases[] = {
        {{}, false, "New group", "Clip to the layer below (Ctrl+Alt+G)"},
        {{1}, true, "Group layers (Ctrl+G)", "Release clipping mask (Ctrl+Alt+G)"},
        {{2}, true, "Group layers (Ctrl+G)", "Clip to the layer below (Ctrl+Alt+G)"},
        {{1, 2}, true, "Group layers (Ctrl+G)", "Clip to the layer below (Ctrl+Alt+G)"},
    };
    for (const HelpCase& c : cases) {
        select(c.selected);
        // This button and the next work without a selection, so they are enabled in each of the
        // four cases.
        EXPECT_TRUE(buttons->groupButton()->isEnabled());
        EXPECT_TRUE(buttons->adjustmentButton()->isEnabled());
        for (IconButton* b : {buttons->clipButton(), buttons->mergeButton(), buttons->duplicateButton(),
                              buttons->deleteButton()})
            EXPECT_EQ(b->isEnabled(), c.enabled) << b->objectName().toStdString();
        EXPECT_EQ(buttons->groupButton()->toolTip().toStdString(), c.group);
        EXPECT_EQ(buttons->clipButton()->toolTip().toStdString(), c.clip);
    }
    EXPECT_EQ(buttons->mergeButton()->toolTip(), "Merge (Ctrl+E)");
    EXPECT_EQ(buttons->duplicateButton()->toolTip(), "Duplicate (Ctrl+D)");
    EXPECT_EQ(buttons->deleteButton()->toolTip(), "Delete");
    EXPECT_EQ(buttons->adjustmentButton()->toolTip(), "New adjustment layer");

    // Mixed clipping clips both; again releases both.
    select({1, 2});
    buttons->clipButton()->click();
    settle();
    EXPECT_TRUE(byName("Clipped").isClipped() && byName("Free").isClipped());
    buttons->clipButton()->click();
    settle();
    EXPECT_FALSE(byName("Clipped").isClipped() || byName("Free").isClipped());
    // Each click covers both layers under one entry.
    EXPECT_EQ(history(), (std::vector<std::string>{"Create clipping mask", "Release clipping mask"}));

    buttons->duplicateButton()->click();
    settle();
    EXPECT_EQ(history().back(), "Duplicate");
    // Two layers are selected after duplicating two, and the delete that follows acts on that
    // selection.
    EXPECT_EQ(editor().getSelection().size(), 2u);
    buttons->deleteButton()->click();
    settle();
    EXPECT_EQ(history().back(), "Delete");
    select({0});
    buttons->groupButton()->click();
    settle();
    EXPECT_EQ(history().back(), "Group layers");
    // With the selection emptied, the same button takes its other path and records "New group"
    // rather than "Group layers".
    editor().setSelection({});
    settle();
    buttons->groupButton()->click();
    settle();
    EXPECT_EQ(history().back(), "New group");
    // The new group is left selected, ready for the next command.
    ASSERT_EQ(editor().getSelection().size(), 1u);

    // The new adjustment layer menu: four sections of sixteen kinds.
    buttons->openAdjustmentMenu();
    settle();
    NewAdjustmentMenu* menu = buttons->adjustmentMenu();
    ASSERT_TRUE(menu);
    int items = 0, dividers = 0;
    // The conditional picks which of the two counters to raise for each action.
    for (QAction* a : menu->actions()) (a->isSeparator() ? dividers : items)++;
    EXPECT_EQ(items, 16);
    // Four sections need three dividers between them; none stands at the top or the bottom.
    EXPECT_EQ(dividers, 3);
    // Qt takes a single ampersand in a menu text as the mark of a shortcut letter, so it is
    // doubled to be shown as one.
    EXPECT_EQ(menu->findItem(AdjustmentKind::blackWhite)->text(), "Black && White");
    menu->findItem(AdjustmentKind::levels)->trigger();
    menu->close();
    settle();
    EXPECT_EQ(history().back(), "New Levels layer");
}

TEST_F(LayerControlsTest, TheRowMenuSelectsThenActsAndOffersWhatTheLayerAllows) {
    const Layer group = makeGroupLayer("G", false, true);
    Layer locked = namedShape("Locked");
    locked.isLocked = true;
    // The indices used below follow this order: A 0, B 1, M 2, G 3, Locked 4, Picture 5.
    openWith({namedShape("A"), namedShape("B"), memberOf(namedShape("M"), group), group, locked,
              named(makeImageLayer({{0, 0}, {50, 50}}), "Picture")});
    panel();
    using Titles = std::vector<QString>;
    // This menu's titles give a separator as an empty string. "Rasterize" is there because a shape
    // can be turned into pixels.
    EXPECT_EQ(LayerTreeMenu(editor(), byName("A").id).titles(),
              (Titles{"Duplicate", "Delete", "", "Group Layers", "Create Clipping Mask", "", "Merge Layers",
                      "Rasterize", "Merge Visible", "", "Lock"}));
    // A group gains "Ungroup Layers" and "Pass Through" and has no "Rasterize".
    EXPECT_EQ(LayerTreeMenu(editor(), group.id).titles(),
              (Titles{"Duplicate", "Delete", "", "Group Layers", "Ungroup Layers", "Pass Through",
                      "Create Clipping Mask", "", "Merge Layers", "Merge Visible", "", "Lock"}));
    EXPECT_TRUE(LayerTreeMenu(editor(), group.id).findItem("Pass Through")->isChecked());
    EXPECT_EQ(LayerTreeMenu(editor(), byName("Picture").id).findItem("Rasterize"), nullptr);
    // An ID that no layer has still gives a menu: the plain list, without the items that depend on
    // the layer's kind.
    EXPECT_EQ(LayerTreeMenu(editor(), Uuid::random()).titles(),
              (Titles{"Duplicate", "Delete", "", "Group Layers", "Create Clipping Mask", "", "Merge Layers",
                      "Merge Visible", "", "Lock"}));

    // Delete on an unselected row deletes only it.
    select({1, 4});
    // B and Locked are selected while A is clicked, so the command has to change the selection to
    // A first. The temporary menu lives until the end of the statement, long enough for the
    // trigger to run.
    LayerTreeMenu(editor(), byName("A").id).findItem("Delete")->trigger();
    settle();
    EXPECT_EQ(history().back(), "Delete");
    // byName throws when no layer has the name, which makes it the check for a deleted one.
    EXPECT_THROW(byName("A"), std::runtime_error);
    EXPECT_NO_THROW(byName("B"));
    // On one of several selected rows, all of them.
    editor().setSelection({byName("B").id, byName("Picture").id});
    LayerTreeMenu(editor(), byName("B").id).findItem("Delete")->trigger();
    settle();
    EXPECT_THROW(byName("B"), std::runtime_error);
    EXPECT_THROW(byName("Picture"), std::runtime_error);

    // Lock and Unlock are both "Lock"; Pass Through switches off as "Group blend mode".
    LayerTreeMenu(editor(), byName("Locked").id).findItem("Unlock")->trigger();
    // A second menu is needed: the title is set when the menu is built, so the one above would
    // still say "Unlock".
    LayerTreeMenu(editor(), byName("Locked").id).findItem("Lock")->trigger();
    LayerTreeMenu(editor(), group.id).findItem("Pass Through")->trigger();
    settle();
    const std::vector<std::string> h = history();
    // Compares just the last three entries, as the two deletions stand before them.
    EXPECT_EQ(std::vector<std::string>(h.end() - 3, h.end()),
              (std::vector<std::string>{"Lock", "Lock", "Group blend mode"}));
    // A missing layer's items select nothing.
    editor().setSelection({});
    LayerTreeMenu(editor(), Uuid::random()).findItem("Duplicate")->trigger();
    settle();
    EXPECT_TRUE(editor().getSelection().empty());
}

TEST_F(LayerControlsTest, DeleteIsDrawnRedInBothLayerMenus) {
    openWith({namedShape("A")});
    panel();
    // Shows the menu, grabs its picture and counts the pixels near the theme's red inside the
    // item's own rectangle, so red in another row does not count. The menu must be popped up first
    // to have its rows laid out.
    const auto redIn = [](QMenu& menu, const QString& title) {
        menu.popup(QPoint(0, 0));
        settle();
        QAction* item = nullptr;
        for (QAction* a : menu.actions())
            if (a->text() == title) item = a;
        EXPECT_TRUE(item);
        const QImage picture = testing::grabWidget(&menu);
        const int red = testing::countNear(picture, Theme::red(), 40, menu.actionGeometry(item));
        menu.close();
        return red;
    };
    LayerTreeMenu tree(editor(), layer(0).id);
    // A low bar instead of an exact count, since the number of red pixels depends on the font.
    // "Duplicate" with none shows that the colour belongs to the one item.
    EXPECT_GT(redIn(tree, "Delete"), 10);
    EXPECT_EQ(redIn(tree, "Duplicate"), 0);
    // The canvas's menu is a separate class from the panel's row menu, so its drawing is checked
    // by itself.
    LayerContextMenu canvas(editor(), layer(0).id);
    EXPECT_GT(redIn(canvas, "Delete"), 10);
    EXPECT_EQ(redIn(canvas, "Copy"), 0);
}

}  // namespace
}  // namespace pelmora
