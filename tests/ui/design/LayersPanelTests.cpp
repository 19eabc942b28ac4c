// The layers panel on a real editor: the flattened tree, badges and percent texts, clicks with
// Ctrl and Shift, the eye, the chevron, renaming, the opacity and fill sliders as undo entries,
// the background well's timed entry, and rows dragged above, into and below other rows.

#include <gtest/gtest.h>

#include <cmath>

#include <QLineEdit>
#include <QSlider>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorLayerPanel.h"
#include "support/EventLoopWait.h"
#include "ui/design/LayerControls.h"
#include "ui/design/LayerDrop.h"
#include "ui/design/LayerThumb.h"
#include "ui/design/LayersPanelFixture.h"
#include "ui/image/AdjustmentLayerEditor.h"
#include "ui/kit/Controls.h"

namespace pelmora {
namespace {

using testing::makeGroupLayer;
using testing::makeImageLayer;
using testing::makeShapeLayer;
using testing::memberOf;
using testing::named;

using testing::namedShape;

// Runs `makeRows` on a bare page, with no editor or widget. The depth goes into the string as two
// spaces per level, so one comparison of string lists checks names, order and nesting together.
std::vector<std::string> rowNames(const Design& page) {
    std::vector<std::string> out;
    for (const LayersList::Row& row : LayersList::makeRows(page))
        out.push_back(std::string(2 * row.depth, ' ') + row.layer.name);
    return out;
}

// Pages store layers bottom first, with a group's members before the group itself, while rows come
// out top first with a group before its members. Each expected list therefore reads the page
// backwards, group by group.
TEST(LayersListRows, FlattenTopFirstSkippingFoldedMembersAndBrokenLinks) {
    struct Case {
        const char* name;
        std::function<Design()> page;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"a group inside a group inside a collapsed group",
         [] {
             // Only Outer is collapsed. Inner is open, yet A is missing too: folding hides the
             // whole subtree and not just the direct members.
             Design d;
             const Layer outer = makeGroupLayer("Outer", true);
             const Layer inner = memberOf(makeGroupLayer("Inner"), outer);
             d.layers = {memberOf(namedShape("A"), inner), inner, outer, namedShape("Top")};
             return d;
         },
         {"Top", "Outer"}},
        {"the same unfolded: each depth 14 points in",
         [] {
             Design d;
             const Layer outer = makeGroupLayer("Outer");
             const Layer inner = memberOf(makeGroupLayer("Inner"), outer);
             // Read backwards: Top, then Outer, then Outer's direct members from the top (C,
             // Inner), then Inner's (B, A). C and Inner are at depth 1 and get two spaces, A and B
             // are at depth 2 and get four.
             d.layers = {memberOf(namedShape("A"), inner), memberOf(namedShape("B"), inner), inner,
                         memberOf(namedShape("C"), outer), outer, namedShape("Top")};
             return d;
         },
         {"Top", "Outer", "  C", "  Inner", "    B", "    A"}},
        {"a missing parent, a parent that is no group, and itself as parent",
         [] {
             // A layer whose parent link leads nowhere usable is still shown, at depth 0 and in
             // its stored place, so the user can reach it. Self must come out once and must not be
             // walked as its own member.
             Design d;
             Layer missing = namedShape("Missing");
             missing.parentID = Uuid::random();
             const Layer plain = namedShape("Plain");
             Layer underPlain = memberOf(namedShape("UnderPlain"), plain);
             Layer self = makeGroupLayer("Self");
             self.parentID = self.id;
             d.layers = {missing, plain, underPlain, self};
             return d;
         },
         {"Self", "UnderPlain", "Plain", "Missing"}},
        {"a 2-cycle: both absent",
         [] {
             // Both links lead to real groups, so neither layer counts as a root and no root leads
             // to them. The walk has to end all the same and still give X.
             Design d;
             Layer a = makeGroupLayer("A");
             Layer b = makeGroupLayer("B");
             a.parentID = b.id;
             b.parentID = a.id;
             d.layers = {a, b, namedShape("X")};
             return d;
         },
         {"X"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowNames(c.page()), c.rows);
    }
}

// `badgeText` is tested on bare layers. Each case changes a fresh rectangle and names the text
// expected for it; an empty text means that nothing differs from the defaults.
TEST(LayersListRows, BadgesAndPercentTexts) {
    struct Case {
        const char* name;
        std::function<void(Layer&)> change;
        bool group;
        std::string badge;
    };
    // The opacity badge follows the rounded percent and not the stored value: 0.996 rounds to 100
    // and gives no badge, 0.994 rounds to 99 and does. Groups differ from other layers in that
    // even the normal blend is spelt out.
    const Case cases[] = {
        {"plain picture", [](Layer&) {}, false, ""},
        {"opacity 0.996", [](Layer& l) { l.opacity = 0.996; }, false, ""},
        {"opacity 0.994", [](Layer& l) { l.opacity = 0.994; }, false, "99 %"},
        {"pass-through group", [](Layer& l) { l.content = LayerContent::group(GroupContent{true, false}); }, true,
         "Pass through"},
        {"normal group", [](Layer& l) { l.content = LayerContent::group(GroupContent{false, false}); }, true,
         "Normal"},
        {"multiply", [](Layer& l) { l.blend = BlendMode::multiply; }, false, "Multiply"},
        {"adjusted", [](Layer& l) { l.adjustments.brightness = 0.2; }, false, "adjusted"},
        {"fx", [](Layer& l) { l.effects.shadow = ShadowEffect{}; }, false, "fx"},
        {"all joined",
         [](Layer& l) {
             // The parts come in a fixed order, blend, opacity, adjusted, fx, with " · " between
             // them. Parts at their default are left out together with their separator.
             l.blend = BlendMode::linearDodge;
             l.opacity = 0.5;
             l.adjustments.fade = 0.1;
             l.effects.shadow = ShadowEffect{};
         },
         false, "Linear dodge (Add) · 50 % · adjusted · fx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layer l = namedShape("L");
        c.change(l);
        // Checks the case itself: the change must have made a group, or left the layer a shape, as
        // the table says.
        EXPECT_EQ(l.isGroupLayer(), c.group);
        EXPECT_EQ(LayerRow::badgeText(l), c.badge);
    }
    // Percents are rounded to whole numbers: 99.8 gives 100, and 0.5 goes up to 1. A slightly
    // negative value, -0.1 percent, must read "0 %" without a minus sign.
    EXPECT_EQ(LayersList::formatPercent(0.5), "50 %");
    EXPECT_EQ(LayersList::formatPercent(0.998), "100 %");
    EXPECT_EQ(LayersList::formatPercent(0.005), "1 %");
    EXPECT_EQ(LayersList::formatPercent(-0.001), "0 %");
}

// A plain row has two zones that meet at 18, and 18 itself belongs to the lower one. A group has a
// middle band for dropping into it, from 10.08 to 25.92, both ends included.
TEST(LayerDropZones, ByHeightInTheRow) {
    const Layer plain = namedShape("P");
    const Layer open = makeGroupLayer("Open");
    const Layer folded = makeGroupLayer("Folded", true);
    struct Case {
        double y;
        std::optional<Layer> target;
        DropZone zone;
    };
    // Only a folded group has a zone below it: at 25.93 the folded one answers below, the open one
    // still into, since the rows right under an open group are its own members. With no target the
    // answer is below, even for a `y` as small as 3.
    const Case cases[] = {
        {5, plain, DropZone::above},       {17.9, plain, DropZone::above},    {18, plain, DropZone::below},
        {10.07, open, DropZone::above},    {10.08, open, DropZone::into},     {25.92, open, DropZone::into},
        {25.93, open, DropZone::into},     {10.07, folded, DropZone::above},  {10.08, folded, DropZone::into},
        {25.92, folded, DropZone::into},   {25.93, folded, DropZone::below},  {3, std::nullopt, DropZone::below},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + " " + (c.target ? c.target->name : "background"));
        EXPECT_EQ(LayerDrop::dropZone(c.y, c.target), c.zone);
    }
}

using LayersPanelTest = testing::LayersPanelTest;

TEST_F(LayersPanelTest, ClicksSelectWithCtrlAndShiftAndMakeNoEntries) {
    openWith({namedShape("A"), namedShape("B"), namedShape("C")});
    panel();
    // Clicks inside the name's rectangle, since the eye and the chevron have click areas of their
    // own. The row is looked up by layer for each click, and `settle` lets the panel catch up
    // before the selection is read.
    const auto clickRow = [&](std::size_t index, Qt::KeyboardModifiers modifiers) {
        LayerRow* r = row(index);
        testing::click(r, QPointF(r->nameRect().center().x(), 18), modifiers);
        settle();
    };
    // Turns indexes into a set of ids, as the editor's selection is a set: the order of the clicks
    // plays no part in the comparison.
    const auto ids = [&](std::vector<std::size_t> indexes) {
        std::set<Uuid> out;
        for (std::size_t i : indexes) out.insert(layer(i).id);
        return out;
    };
    struct Step {
        std::size_t index;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::size_t> selected;
    };
    // The steps build on each other, so their order matters. Shift grows {0} to {0, 1} and then to
    // {0, 1, 2}; Ctrl takes 1 out and puts it back; a plain click replaces whatever was selected,
    // leaving {2}.
    const Step steps[] = {
        {0, Qt::NoModifier, {0}},         {1, Qt::ShiftModifier, {0, 1}},  {2, Qt::ShiftModifier, {0, 1, 2}},
        {1, Qt::ControlModifier, {0, 2}}, {1, Qt::ControlModifier, {0, 1, 2}}, {2, Qt::NoModifier, {2}},
    };
    for (const Step& s : steps) {
        clickRow(s.index, s.modifiers);
        EXPECT_EQ(editor().getSelection(), ids(s.selected));
    }
    // Selecting is not an undoable edit, so six clicks leave the history empty.
    EXPECT_TRUE(history().empty());
    // Two selected: no header, no footer.
    select({0, 1});
    EXPECT_FALSE(panel().header()->isVisible());
    EXPECT_FALSE(panel().footer()->isVisible());
    select({0});
    EXPECT_TRUE(panel().header()->isVisible());
}

// One project goes through every step, so each check of the history counts on the entries made
// before it. Hiding, showing and renaming are recorded, folding is not.
TEST_F(LayersPanelTest, EyeChevronAndRenamingAsTheEditorRecordsThem) {
    const Layer group = makeGroupLayer("Group");
    openWith({memberOf(namedShape("Inside"), group), group, namedShape("Top")});
    panel();
    EXPECT_EQ(shownRows(), (std::vector<std::string>{"Top", "Group", "  Inside"}));
    // The number of row widgets built so far, compared again at the end: hiding, folding and
    // renaming must update the existing rows.
    const int made = panel().rowsMade();

    // This pointer is used through the whole test, which works only as long as the panel keeps a
    // layer's row widget across refreshes.
    LayerRow* top = panel().row(byName("Top").id);
    EXPECT_EQ(top->helpAt(top->eyeRect().center()), "Hide");
    testing::click(top, top->eyeRect().center());
    settle();
    EXPECT_FALSE(byName("Top").isVisible);
    EXPECT_EQ(top->helpAt(top->eyeRect().center()), "Show");
    testing::click(top, top->eyeRect().center());
    settle();
    EXPECT_EQ(history(), (std::vector<std::string>{"Hide", "Show"}));
    // The eye takes the click for itself: the row under it must not be selected as well.
    EXPECT_TRUE(editor().getSelection().empty());

    // The chevron folds the group: a new revision, no entry.
    const auto revision = editor().getRevision();
    LayerRow* groupRow = panel().row(group.id);
    testing::click(groupRow, groupRow->chevronRect().center());
    settle();
    EXPECT_GT(editor().getRevision(), revision);
    // Still just "Hide" and "Show"; the fold changed the page without adding an undo step.
    EXPECT_EQ(history().size(), 2u);
    EXPECT_EQ(shownRows(), (std::vector<std::string>{"Top", "Group"}));

    // Renaming to nothing is a rename (selected first: the header it brings moves the rows).
    editor().setSelection({byName("Top").id});
    settle();
    testing::doubleClick(top, top->nameRect().center());
    settle();
    ASSERT_TRUE(top->isRenaming());
    EXPECT_EQ(top->nameField()->text(), "Top");
    // Return commits the empty text as it is. The old name is not put back.
    top->nameField()->clear();
    testing::keyClick(top->nameField(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(top->isRenaming());
    EXPECT_EQ(history().back(), "Rename");
    // Found by position, since the name is now empty and `byName("Top")` would throw. The last
    // stored layer is the topmost one.
    EXPECT_EQ(editor().getCurrentDesign().layers.back().name, "");
    // The same row widget all along: rows are kept, not made again.
    EXPECT_EQ(panel().row(editor().getCurrentDesign().layers.back().id), top);
    EXPECT_EQ(panel().rowsMade(), made);
}

// The opacity slider and the fill slider share one rule: a held drag is a single undo entry
// however many values it passes through, and a change made without holding the thumb is an entry
// by itself.
TEST_F(LayersPanelTest, OneEditPerOpacityDragAndFillStoredAsAbsentFromTheTop) {
    openWith({namedShape("A"), namedShape("B")});
    // Layer 0 is selected first and then dropped from the selection, so the later check that its
    // opacity is still 1.0 shows that the slider writes only to what is selected now.
    select({0, 1});
    select({1});
    LayersList& list = panel();
    QSlider* slider = list.opacityRow()->slider();
    const QRect groove = slider->rect();
    // The press lands near the right end, where the thumb stands while opacity is 1.0, and the
    // move ends at the middle. The result is only checked to be below 0.8, because the exact value
    // depends on how the slider maps pixels.
    testing::drag(slider, QPointF(groove.right() - 4, groove.center().y()),
                  QPointF(groove.center().x(), groove.center().y()));
    settle();
    EXPECT_EQ(history(), (std::vector<std::string>{"Edit"}));
    EXPECT_FALSE(editor().isGestureOpen());
    EXPECT_LT(layer(1).opacity, 0.8);
    EXPECT_DOUBLE_EQ(layer(0).opacity, 1.0);

    // A step without a held thumb is a whole change of its own.
    struct FillCase {
        // `stored` is what the layer keeps, with no value standing for full fill, and `text` is
        // what the label shows. The two may differ: 0.998 is stored as given although it reads
        // "100 %", while 0.999 already counts as full and is stored as absent.
        double value;
        std::optional<double> stored;
        std::string text;
    };
    for (const FillCase& c : {FillCase{0.5, 0.5, "50 %"}, FillCase{1.0, std::nullopt, "100 %"},
                              FillCase{0.998, 0.998, "100 %"}, FillCase{0.999, std::nullopt, "100 %"}}) {
        list.fillRow()->setUserValue(c.value);
        settle();
        EXPECT_EQ(layer(1).fillOpacity, c.stored) << c.value;
        EXPECT_EQ(list.fillRow()->valueLabel()->text().toStdString(), c.text);
        EXPECT_FALSE(editor().isGestureOpen());
    }
    // One entry for the opacity drag and one for each of the four fill steps. The steps alternate
    // between different stored values, so each of them is a real change.
    EXPECT_EQ(history().size(), 5u);
}

// A gesture left open would keep collecting edits into the slider's entry. The three parts end a
// held drag by hiding the panel, by changing the selection and by destroying the panel, and each
// expects the gesture to be closed without a release.
TEST_F(LayersPanelTest, ADragThatEndsWithoutAReleaseClosesItsEntry) {
    openWith({namedShape("A")});
    select({0});
    LayersList& list = panel();
    QSlider* slider = list.opacityRow()->slider();
    const QRect groove = slider->rect();
    // Held down, moved, and then the panel goes away before any release.
    testing::mousePress(slider, QPointF(groove.right() - 4, groove.center().y()));
    testing::mouseMove(slider, QPointF(groove.center().x(), groove.center().y()), {}, Qt::LeftButton);
    settle();
    // Without this check the later one, that no gesture is open, would also pass if the press and
    // move had never begun one.
    ASSERT_TRUE(editor().isGestureOpen());
    list.hide();
    settle();
    EXPECT_FALSE(editor().isGestureOpen());
    // A later edit has an entry of its own.
    renameLayer(editor(), layer(0).id, "Later");
    EXPECT_EQ(history(), (std::vector<std::string>{"Edit", "Rename"}));
    // The release arrives late, after the gesture has been closed. It must neither add an entry
    // nor leave the panel believing that a drag is still going on.
    testing::mouseRelease(slider, QPointF(groove.center().x(), groove.center().y()));
    settle();
    EXPECT_EQ(history(), (std::vector<std::string>{"Edit", "Rename"}));
    EXPECT_FALSE(list.isSliderDragOpen());

    // The selection changing mid-drag takes the header with it: the gesture ends there too.
    list.show();
    settle();
    list.opacityRow()->setUserValue(1.0);  // the thumb back at the right end
    settle();
    testing::mousePress(slider, QPointF(groove.right() - 4, groove.center().y()));
    testing::mouseMove(slider, QPointF(groove.center().x() - 10, groove.center().y()), {}, Qt::LeftButton);
    settle();
    ASSERT_TRUE(editor().isGestureOpen());
    editor().setSelection({});
    settle();
    EXPECT_FALSE(editor().isGestureOpen());
    // Again a release that comes after the gesture has ended, this time with the slider's header
    // hidden.
    testing::mouseRelease(slider, QPointF(groove.center().x(), groove.center().y()));
    settle();

    // And when the panel is destroyed mid-drag (its tab switched away).
    select({0});
    list.opacityRow()->setUserValue(1.0);
    settle();
    testing::mousePress(slider, QPointF(groove.right() - 4, groove.center().y()));
    testing::mouseMove(slider, QPointF(groove.center().x(), groove.center().y()), {}, Qt::LeftButton);
    settle();
    ASSERT_TRUE(editor().isGestureOpen());
    // Fetched while the panel still exists. After the deletion below, neither `list` nor `slider`
    // may be touched, so the final release goes to the host.
    QWidget* host = list.parentWidget();
    // The fixture has to drop its pointer before the panel is deleted, or the next `panel()` would
    // hand out a dead widget. Deleting a child also takes it off its parent's list, so the host
    // will not delete it a second time.
    forgetPanel();
    delete &list;
    settle();
    EXPECT_FALSE(editor().isGestureOpen());
    testing::mouseRelease(host, QPointF(20, 20));
    settle();
    // The steps above have added entries of their own, so the count is taken here and only the
    // difference is checked: the rename must not be merged into the interrupted drag.
    const std::size_t entries = history().size();
    renameLayer(editor(), layer(0).id, "After");
    EXPECT_EQ(history().size(), entries + 1);
}

// The colour panel reports changes but no end of an edit, so time decides: changes that follow
// each other closely share one entry, and a pause closes it.
TEST_F(LayersPanelTest, TheBackgroundWellMakesOneEntryPerBurst) {
    openWith({namedShape("A")});
    LayersList& list = panel();
    ColorWell* well = list.backgroundRow()->well();
    testing::click(well, well->rect().center());
    settle();
    ASSERT_TRUE(well->panel());
    for (int burst = 0; burst < 2; ++burst) {
        for (int step = 0; step < 4; ++step) {
            // Red moves through 0, 40, 80 and 120, so each step is a real change, and blue tells
            // the bursts apart: 200, then 150. Steps lie 0.3 apart and must stay together; between
            // bursts 0.3 + 1.0 = 1.3 passes, which must close the entry.
            well->panel()->setCurrentColor(QColor(40 * step, 100, 200 - burst * 50));
            advance(0.3);
        }
        advance(1.0);
    }
    EXPECT_EQ(history(), (std::vector<std::string>{"Background", "Background"}));
    // The last burst has index 1, so its blue is 200 - 1 * 50 = 150. The final colour must be in
    // the design even though the changes were gathered into one entry.
    EXPECT_NEAR(editor().getCurrentDesign().background.getSolidColor().b, 150 / 255.0, 1e-6);
    well->panel()->close();
    settle();
}

// One drop: the layer dragged, the row it lands on, `y` in that row's own coordinates, and the
// page afterwards in the form that `tree()` gives. `selected` says whether the dragged layer ends
// up selected.
struct DropCase {
    const char* name;
    const char* dragged;
    const char* target;  // "" for the background row
    double y;
    std::vector<std::string> tree;  // bottom first
    bool selected;
};

// Each case starts from a newly opened project, so a case can be added or moved without affecting
// the others. A drop may change both the place and the parent of a layer, yet must be a single
// undo step.
TEST_F(LayersPanelTest, DropsByZoneMoveTheLayerAsOneEntry) {
    // Bottom first: Base, G1 {M1, M2} open, G2 {N1} collapsed, Top.
    const auto open = [this] {
        // The old panel belongs to the editor of the previous case, so it is forgotten before a
        // new project opens. The layers are made anew each time too, which is why the cases name
        // them instead of keeping ids.
        forgetPanel();
        const Layer g1 = makeGroupLayer("G1");
        const Layer g2 = makeGroupLayer("G2", true);
        openWith({namedShape("Base"), memberOf(namedShape("M1"), g1), memberOf(namedShape("M2"), g1), g1,
                  memberOf(namedShape("N1"), g2), g2, namedShape("Top")});
    };
    // Above a row means later in the bottom-first list. Base on G1 at 10.07 lands just after G1,
    // outside it; at 10.08 it lands just before G1 and after M2, as the top member. Below the
    // collapsed G2 means below its whole block: Top goes before N1, not between N1 and G2.
    const DropCase cases[] = {
        {"upper half of a layer", "Base", "Top", 5, {"G1/M1", "G1/M2", "G1", "G2/N1", "G2", "Top", "Base"}, true},
        {"lower half at 17.9 is still above", "Base", "Top", 17.9,
         {"G1/M1", "G1/M2", "G1", "G2/N1", "G2", "Top", "Base"}, true},
        {"lower half of a layer", "Top", "Base", 18, {"Top", "Base", "G1/M1", "G1/M2", "G1", "G2/N1", "G2"}, true},
        {"open group's top band", "Base", "G1", 10.07,
         {"G1/M1", "G1/M2", "G1", "Base", "G2/N1", "G2", "Top"}, true},
        {"open group's middle: its top member", "Base", "G1", 10.08,
         {"G1/M1", "G1/M2", "G1/Base", "G1", "G2/N1", "G2", "Top"}, true},
        {"open group's low band: into it", "Top", "G1", 25.93,
         {"Base", "G1/M1", "G1/M2", "G1/Top", "G1", "G2/N1", "G2"}, true},
        {"collapsed group's middle", "Base", "G2", 25.92,
         {"G1/M1", "G1/M2", "G1", "G2/N1", "G2/Base", "G2", "Top"}, true},
        {"collapsed group's low band: below it", "Top", "G2", 25.93,
         {"Base", "G1/M1", "G1/M2", "G1", "Top", "G2/N1", "G2"}, true},
        {"below a group's lowest member", "Top", "M1", 30,
         {"Base", "G1/Top", "G1/M1", "G1/M2", "G1", "G2/N1", "G2"}, true},
        {"the background row: bottom of the page, out of the group", "M2", "", 10,
         {"M2", "Base", "G1/M1", "G1", "G2/N1", "G2", "Top"}, false},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        LayersList& list = panel();
        // A copy, because `byName` answers a reference into the page and the drop rearranges that
        // page. The id is needed again for the selection check.
        const Layer dragged = byName(c.dragged);
        QWidget* target = std::string(c.target).empty() ? static_cast<QWidget*>(list.backgroundRow())
                                                        : list.row(byName(c.target).id);
        if (!target) {
            // A member of the collapsed group has no row: unfold it first.
            editor().toggleGroupCollapsed(byName("G2").id);
            settle();
            target = list.row(byName(c.target).id);
        }
        ASSERT_TRUE(target);
        const std::size_t undo = history().size();
        EXPECT_TRUE(testing::LayersPanelTest::dropOn(target, *idData(dragged), c.y));
        EXPECT_EQ(tree(), c.tree);
        // Stops the case here if nothing was recorded, since `back()` on an empty history would be
        // undefined.
        ASSERT_EQ(history().size(), undo + 1);
        EXPECT_EQ(history().back(), "Move layer");
        if (c.selected) {
            EXPECT_EQ(editor().getSelection(), std::set<Uuid>{dragged.id});
        } else {
            EXPECT_TRUE(editor().getSelection().empty());
        }
        // Closes this case's project before the next one is opened; `settle` lets the closing
        // finish first.
        app->closeEditor();
        settle();
    }
}

// Being accepted and having an effect are separate: most drops here are taken and still change
// nothing. The page, the project and the history are compared once at the end, so a change made by
// one of the drops shows up there.
TEST_F(LayersPanelTest, DropsThatChangeNothingRecordNothing) {
    const Layer g1 = makeGroupLayer("G1");
    const Layer inner = memberOf(makeGroupLayer("Inner"), g1);
    openWith({memberOf(namedShape("M1"), inner), inner, g1, namedShape("Top")});
    LayersList& list = panel();
    const std::vector<std::string> before = tree();
    const Project project = editor().getProject();

    // On itself: nothing, not even a selection.
    EXPECT_TRUE(dropOn(list.row(g1.id), *idData(g1), 5));
    EXPECT_TRUE(editor().getSelection().empty());
    // A group into its own member: refused, but the dragged layer is selected.
    EXPECT_TRUE(dropOn(list.row(inner.id), *idData(g1), 18));
    // At 18 the zone is into, so G1 would become a member of Inner, which is its own member. Those
    // two would then form a cycle, and the panel leaves the layers of a cycle out of its rows.
    EXPECT_EQ(editor().getSelection(), std::set<Uuid>{g1.id});
    // Cleared so that the check after the unknown id starts from an empty selection.
    editor().setSelection({});
    // Text that is no id is taken and changes nothing; links and no text are refused.
    EXPECT_TRUE(dropOn(list.row(inner.id), *textData("hello"), 5));
    auto links = std::make_unique<QMimeData>();
    links->setUrls({QUrl::fromLocalFile("/tmp/a.png")});
    // The text is the id of a real layer, so the refusal can only come from the links that travel
    // with it.
    links->setText(QString::fromStdString(byName("Top").id.toString()));
    EXPECT_FALSE(dropOn(list.row(inner.id), *links, 5));
    EXPECT_FALSE(dropOn(list.row(inner.id), QMimeData(), 5));
    // An id the page lacks: the page stays and it is not selected.
    EXPECT_TRUE(dropOn(list.row(inner.id), *textData(QString::fromStdString(Uuid::random().toString())), 5));
    EXPECT_TRUE(editor().getSelection().empty());

    EXPECT_EQ(tree(), before);
    // Compares the whole project, which also catches changes that the names and parents in
    // `tree()` would not show.
    EXPECT_EQ(editor().getProject(), project);
    EXPECT_TRUE(history().empty());
    // The row must not stay lit once the drags are over, whether they were taken or refused.
    EXPECT_FALSE(list.row(inner.id)->zone());
}

TEST_F(LayersPanelTest, ARowDragsItsIdAndShowsTheZoneWhileHovered) {
    const Layer group = makeGroupLayer("G");
    openWith({namedShape("A"), group});
    LayersList& list = panel();
    LayerRow* a = list.row(layer(0).id);
    // Moves 42 down with the button held, far enough to count as a drag. The fixture's drag
    // starter only notes the text and deletes the data, so no system drag begins and the test does
    // not block.
    testing::drag(a, QPointF(200, 18), QPointF(200, 60));
    settle();
    EXPECT_EQ(dragged_.toStdString(), layer(0).id.toString());

    // Hovering into a group lights the row; above draws the accent line at its top.
    LayerRow* g = list.row(group.id);
    // The same patch near the right end is measured before and during the hover. A mean over 20 x
    // 12 pixels keeps a single odd pixel from deciding the comparison.
    const QRect plainArea(g->width() - 40, 12, 20, 12);
    const QColor plain = testing::meanColour(grab(*g), plainArea);
    // The drag events keep only a pointer to this data, so it has to live until the last of them
    // has been sent.
    auto data = idData(layer(0));
    QDragEnterEvent enter(QPoint(40, 18), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(g, &enter);
    settle();
    EXPECT_EQ(g->zone(), DropZone::into);
    const QColor lit = testing::meanColour(grab(*g), plainArea);
    EXPECT_GT(lit.blue(), plain.blue() + 10);
    EXPECT_GT(lit.green(), plain.green() + 10);
    // 4 lies above the bound of 10.08, so a move alone, without leaving and entering again, has to
    // switch the zone from into to above.
    QDragMoveEvent move(QPoint(40, 4), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(g, &move);
    settle();
    EXPECT_EQ(g->zone(), DropZone::above);
    const QImage above = grab(*g);
    // The group is at depth 0, so its line begins 30 in: the point 20 from the right edge lies on
    // it, the point at x = 20 lies before it.
    EXPECT_TRUE(testing::colourNear(testing::colourAt(above, QPoint(g->width() - 20, 0)), Theme::accent(), 12));
    // The line starts depth × 14 + 30 in.
    EXPECT_FALSE(testing::colourNear(testing::colourAt(above, QPoint(20, 0)), Theme::accent(), 12));
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(g, &leave);
    EXPECT_FALSE(g->zone());
}

// Goes through one selection after another on a single panel, so each step also checks that the
// parts shown for the previous layer are hidden again.
TEST_F(LayersPanelTest, HeaderAndFooterFollowTheSingleSelection) {
    Layer clipped = namedShape("Clipped");
    clipped.clipped = true;
    const Layer outer = makeGroupLayer("Outer");
    const Layer inner = memberOf(makeGroupLayer("Inner"), outer);
    Layer adjustment = ProjectEditor::makePlainLayer(
        "Levels", LayerContent::adjustment(AdjustmentLayerContent::makeDefault(AdjustmentKind::levels)),
        {{0, 0}, {1080, 1920}});
    // Bottom first, so Clipped lies directly on Base, and each group follows its own members.
    openWith({namedShape("Base"), clipped, memberOf(namedShape("A"), inner), memberOf(namedShape("B"), inner), inner,
              memberOf(namedShape("C"), outer), memberOf(namedShape("D"), outer), outer, adjustment});
    LayersList& list = panel(1400);
    EXPECT_FALSE(list.header()->isVisible());
    EXPECT_FALSE(list.footer()->isVisible());

    editor().setSelection({byName("Clipped").id});
    settle();
    EXPECT_TRUE(list.header()->isVisible());
    EXPECT_TRUE(list.clipMark()->isVisible());
    EXPECT_EQ(list.clipMark()->toolTip(), "Clipped to the layer below (Ctrl+Alt+G to release)");
    EXPECT_TRUE(list.fillRow()->isVisible());
    EXPECT_FALSE(list.footer()->isVisible());

    editor().setSelection({outer.id});
    settle();
    EXPECT_FALSE(list.clipMark()->isVisible());
    ASSERT_TRUE(list.footer()->isVisible());
    // The count takes in nested members and the inner group itself: Inner, A, B, C and D make 5.
    EXPECT_EQ(list.groupNoteLabel()->text().toStdString(),
              "5 layers inside. Its handles scale and turn all of them; Ctrl+G groups, Shift+Ctrl+G ungroups.");

    editor().setSelection({adjustment.id});
    settle();
    // An adjustment layer has no fill row, and the footer holds its editor in place of the group
    // note.
    EXPECT_FALSE(list.fillRow()->isVisible());
    ASSERT_TRUE(list.adjustmentEditor());
    EXPECT_TRUE(list.adjustmentEditor()->isVisible());
    EXPECT_FALSE(list.groupNoteLabel()->isVisible());
    LayerRow* adjustmentRow = list.row(adjustment.id);
    EXPECT_EQ(adjustmentRow->helpAt(adjustmentRow->thumbRect().center()), "Levels");
}

// Rendering happens in the background, so the test waits on each thumbnail's own counters. A
// failed render has to count as finished too, or the wait would run into its time limit.
TEST_F(LayersPanelTest, ThumbnailsRenderOffTheMainThreadAndFailuresShowTheKind) {
    openWith({namedShape("Shape")});
    LayersList& list = panel();
    LayerThumb* good = list.row(layer(0).id)->thumb();
    ASSERT_TRUE(good);
    // A layer the rasteriser draws nothing of (its size no number) keeps its kind's symbol.
    Layer broken = namedShape("Broken");
    // Makes the width not a number and leaves the height valid, so the layer can be built and
    // shown but its render gives no image.
    broken.frame.size = {std::nan(""), 40};
    QWidget& host = make<QWidget>();
    auto* failed = new LayerThumb(broken, &host);
    show(host, {40, 30});
    ASSERT_TRUE(testing::runEventsUntil([&] { return good->rendersFinished() >= 1 && failed->rendersFinished() >= 1; },
                                        std::chrono::seconds(20)));
    EXPECT_TRUE(good->image());
    EXPECT_FALSE(failed->image());
    // With no image the symbol is drawn in the secondary text colour; more than 10 pixels close to
    // that colour show that it is really there.
    EXPECT_GT(testing::countNear(grab(*failed), Theme::textSecondary(), 40), 10);

    // Moving a layer renders nothing again: its appearance is the same.
    const std::uint64_t started = good->rendersStarted();
    // `moveSelectedLayersBy` acts on the selection, so the layer has to be selected first. The
    // test compares renders started, not finished, so one still running could not slip past the
    // check.
    editor().setSelection({layer(0).id});
    editor().moveSelectedLayersBy(5, 5);
    settle();
    EXPECT_EQ(good->rendersStarted(), started);

    // A render that ends after its row and editor are gone changes nothing.
    editor().updateLayer(layer(0).id, "Round", [](Layer& l) { l.cornerRadius = 6; });
    settle();
    // The corner radius does change the appearance, so exactly one new render starts. It may still
    // be running when the editor is closed on the next line.
    EXPECT_EQ(good->rendersStarted(), started + 1);
    app->closeEditor();
    settle();
    // Waits for the background render to end, and the `settle` after it delivers whatever that
    // render posted to the main thread. There is no check to make here: the test passes if the
    // late result does no harm.
    testing::drainBackgroundWork();
    settle();
}

}  // namespace
}  // namespace pelmora
