/*
 * Exercises grouping, ungrouping, clipping and group flags on pages written out as flat lists. The
 * lists run from bottom to top and the members of a group stand below it, tied to it by parent id,
 * so most checks compare the order of names together with the parents. The operations mostly act
 * on the selection, which therefore has to be set before the call, and several of them leave a new
 * selection behind. Undo is checked by going back to a copy of the project taken before the edit.
 */
#include <gtest/gtest.h>

#include "editor/LayerPageFixture.h"
#include "editor/ProjectEditor.h"
#include "model/Json.h"

namespace pelmora {
namespace {

using testing::LayerPageTest;

using Names = std::vector<std::string>;

TEST_F(LayerPageTest, TheOutermostGroupStandsForAnyLayerInside) {
    const Layer outer = group("Outer"), middle = in(group("Middle"), outer),
                inner = in(group("Inner"), middle);
    const Layer deep = in(box("Deep", {}), inner), loose = box("Loose", {});
    ProjectEditor& editor = openPage({1080, 1080}, {deep, inner, middle, outer, loose});
    // The search climbs the parent links to the last one: Deep, Inner, Middle, Outer. A group at
    // the top stands for itself, as does a loose layer, and an id that is not on the page comes
    // back unchanged.
    EXPECT_EQ(editor.findOutermostGroupID(deep.id), outer.id);
    EXPECT_EQ(editor.findOutermostGroupID(inner.id), outer.id);
    EXPECT_EQ(editor.findOutermostGroupID(outer.id), outer.id);
    EXPECT_EQ(editor.findOutermostGroupID(loose.id), loose.id);
    const Uuid nowhere = Uuid::random();
    EXPECT_EQ(editor.findOutermostGroupID(nowhere), nowhere);
}

TEST_F(LayerPageTest, UniqueNamesCountFromOneAndTakeTheFirstGap) {
    struct Row {
        Names taken;
        std::string name;
    };
    // Names are compared exactly, so "group 1" and "Group 1 " with its trailing space leave "Group
    // 1" free, and a bare "Group" does not count as a number. With 1 and 3 taken the gap at 2 is
    // used.
    const Row rows[] = {
        {{}, "Group 1"},
        {{"Group 1", "Group 3"}, "Group 2"},
        {{"Group", "Group 1", "Group 2"}, "Group 3"},
        {{"group 1", "Group 1 "}, "Group 1"},
    };
    for (const Row& row : rows) {
        Design page;
        for (const std::string& name : row.taken) page.layers.push_back(box(name, {}));
        EXPECT_EQ(ProjectEditor::makeUniqueLayerName("Group", page), row.name);
    }
}

TEST_F(LayerPageTest, GroupingPutsTheTopmostSelectedLayersInANamedGroup) {
    const Layer a = box("A", {{0, 0}, {10, 10}}), b = box("B", {}),
                c = box("C", {{50, 50}, {10, 10}}), taken = box("Group 1", {});
    ProjectEditor& editor = openPage({1080, 1080}, {a, b, c, taken});
    editor.setSelection({a.id, c.id});
    const Project before = editor.getProject();
    editor.groupLayers();

    // A is lifted over B to join C, and the group takes the place of the topmost selected layer,
    // C, so it stays below the layer that was above C. That layer already holds the name "Group
    // 1".
    EXPECT_EQ(names(editor), (Names{"B", "A", "C", "Group 2", "Group 1"}));
    const Layer made = find(editor, "Group 2");
    EXPECT_EQ(editor.getSelection(), std::set<Uuid>{made.id});
    // The first flag is pass-through and the second is collapsed, so a new group passes through
    // and is open.
    EXPECT_EQ(made.content, LayerContent::group(GroupContent{true, false}));
    // The union of the members' frames: A covers 0 to 10 and C covers 50 to 60 on both axes, which
    // gives 60 × 60 from the origin.
    EXPECT_EQ(made.frame, (Rect{{0, 0}, {60, 60}}));
    EXPECT_EQ(find(editor, "A").parentID, made.id);
    EXPECT_EQ(find(editor, "C").parentID, made.id);
    expectOneEntryUndone(editor, before, "Group layers");

    // Nothing of the selection on the page: the entry is recorded, the selection stays.
    const std::set<Uuid> stray{Uuid::random()};
    editor.setSelection(stray);
    editor.groupLayers();
    EXPECT_EQ(editor.getSelection(), stray);
    EXPECT_EQ(editor.getProject(), before);
    EXPECT_EQ(editor.getHistory().applied, Names{"Group layers"});

    editor.setSelection({});
    // An empty selection, unlike a stray one, records nothing, so the history still holds the one
    // entry from above.
    editor.groupLayers();
    EXPECT_EQ(editor.getHistory().applied, Names{"Group layers"});
}

TEST_F(LayerPageTest, ANewGroupGoesAboveTheOneSelectedLayerElseOnTop) {
    const Layer g = group("G");
    const Layer base = in(box("Base", {}), g), clip = clipped(in(box("Clip", {}), g)),
                other = in(box("Other", {}), g), a = box("A", {});
    struct Row {
        std::set<Uuid> selection;
        Names order;
        std::optional<Uuid> parent;
    };
    // Two selected layers count like none, and the group goes on top of the page. One selected
    // layer gives the new group its parent too. For Base the group goes above Clip, because a
    // place directly above Base would come between Clip and the layer it is clipped to.
    const Row rows[] = {
        {{}, {"Base", "Clip", "Other", "G", "A", "Group 1"}, std::nullopt},
        {{a.id, base.id}, {"Base", "Clip", "Other", "G", "A", "Group 1"}, std::nullopt},
        {{a.id}, {"Base", "Clip", "Other", "G", "A", "Group 1"}, std::nullopt},
        {{other.id}, {"Base", "Clip", "Other", "Group 1", "G", "A"}, g.id},
        {{base.id}, {"Base", "Clip", "Group 1", "Other", "G", "A"}, g.id},
    };
    for (const Row& row : rows) {
        ProjectEditor& editor = openPage({1080, 1920}, {base, clip, other, g, a});
        editor.setSelection(row.selection);
        const Project before = editor.getProject();
        editor.newGroup();
        EXPECT_EQ(names(editor), row.order);
        const Layer made = find(editor, "Group 1");
        EXPECT_EQ(made.parentID, row.parent);
        EXPECT_EQ(made.content, LayerContent::group(GroupContent{true, false}));
        // There are no members to measure, so the empty group covers the whole page.
        EXPECT_EQ(made.frame, (Rect{{0, 0}, {1080, 1920}}));
        EXPECT_FALSE(made.clipped);
        EXPECT_EQ(editor.getSelection(), std::set<Uuid>{made.id});
        expectOneEntryUndone(editor, before, "New group");
    }
}

TEST_F(LayerPageTest, UngroupingSelectsTheMembersOfEveryDissolvedGroup) {
    const Layer one = group("One"), two = group("Two");
    const Layer nested = in(group("Nested"), one);
    const Layer a = in(box("A", {{0, 0}, {10, 10}}), one), c = in(box("C", {}), nested),
                b = in(box("B", {}), two), loose = box("Loose", {});
    ProjectEditor& editor = openPage({1080, 1080}, {a, c, nested, one, b, two, loose});
    editor.setSelection({one.id, two.id, loose.id});
    const Project before = editor.getProject();
    editor.ungroupLayers();

    // Just the selected groups are dissolved: Nested was a member of One and stays a group, with C
    // still inside it. The remaining layers keep their order.
    EXPECT_EQ(names(editor), (Names{"A", "C", "Nested", "B", "Loose"}));
    // Loose was selected but is no member of a dissolved group, so it drops out of the selection.
    // C is left out as well, being a member of Nested.
    EXPECT_EQ(editor.getSelection(), (std::set<Uuid>{a.id, nested.id, b.id}));
    EXPECT_TRUE(find(editor, "Nested").isGroupLayer());
    EXPECT_EQ(find(editor, "C").parentID, nested.id);
    EXPECT_FALSE(find(editor, "A").parentID);
    EXPECT_EQ(find(editor, "A").frame, a.frame);
    expectOneEntryUndone(editor, before, "Ungroup");

    editor.setSelection({loose.id});
    // Without a group in the selection there is nothing to dissolve, and no entry is made.
    editor.ungroupLayers();
    EXPECT_TRUE(editor.getHistory().applied.empty());
}

TEST_F(LayerPageTest, ClippingTogglesAndIsClearedAsAbsent) {
    const Layer base = box("Base", {}), a = clipped(box("A", {})), b = box("B", {});
    ProjectEditor& editor = openPage({1080, 1080}, {base, a, b});
    editor.setSelection({a.id, b.id});
    const Project before = editor.getProject();

    // A is clipped and B is not. A mixed selection is clipped as a whole; a release happens when
    // all selected layers are clipped already, as on the second press.
    editor.toggleClippingMask();
    EXPECT_EQ(editor.getUndoName(), "Create clipping mask");
    EXPECT_EQ(find(editor, "A").clipped, true);
    EXPECT_EQ(find(editor, "B").clipped, true);
    editor.toggleClippingMask();
    EXPECT_EQ(editor.getUndoName(), "Release clipping mask");
    EXPECT_EQ(find(editor, "A").clipped, std::nullopt);
    EXPECT_EQ(find(editor, "B").clipped, std::nullopt);
    // A released flag is absent, not false, so the saved form does not mention it either.
    EXPECT_FALSE(json::encode(find(editor, "B")).contains("clipped"));
    EXPECT_EQ(editor.getHistory().applied,
              (Names{"Create clipping mask", "Release clipping mask"}));
    editor.undo();
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);
}

TEST_F(LayerPageTest, TheLowestLayerOfAGroupIsNeverClipped) {
    const Layer g = group("G");
    const Layer low = in(box("Low", {}), g), high = in(box("High", {}), g);
    ProjectEditor& editor = openPage({1080, 1080}, {low, high, g});
    editor.setSelection({low.id, high.id});
    // Low has no layer beneath it inside the group that it could be clipped to, so its flag does
    // not hold, while High is clipped to Low.
    editor.toggleClippingMask();
    EXPECT_EQ(find(editor, "Low").clipped, std::nullopt);
    EXPECT_EQ(find(editor, "High").clipped, true);
    // Not every selected layer is clipped, so pressing again clips rather than releases.
    editor.toggleClippingMask();
    EXPECT_EQ(editor.getUndoName(), "Create clipping mask");

    editor.setSelection({Uuid::random()});  // none of them on the page: all clipped
    editor.toggleClippingMask();
    EXPECT_EQ(editor.getUndoName(), "Release clipping mask");
}

TEST_F(LayerPageTest, GroupFlagsChangeWithAndWithoutUndo) {
    Layer g = group("G");
    g.content = LayerContent::group(GroupContent{false, true});
    const Layer a = box("A", {});
    ProjectEditor& editor = openPage({1080, 1080}, {g, a});
    const Project before = editor.getProject();

    editor.setGroupPassThrough(g.id, true);
    EXPECT_EQ(find(editor, "G").content, LayerContent::group(GroupContent{true, true}));
    EXPECT_EQ(editor.getUndoName(), "Pass through");
    editor.setGroupPassThrough(g.id, false);
    EXPECT_EQ(find(editor, "G").content, LayerContent::group(GroupContent{false, true}));
    EXPECT_EQ(editor.getUndoName(), "Group blend mode");
    // A is not a group and stays as it is, but the entry is made. The random id below makes none,
    // which leaves three entries in the history.
    editor.setGroupPassThrough(a.id, true);
    EXPECT_EQ(find(editor, "A"), a);
    editor.setGroupPassThrough(Uuid::random(), true);
    EXPECT_EQ(editor.getHistory().applied,
              (Names{"Pass through", "Group blend mode", "Pass through"}));

    // Collapsing is kept out of undo: it raises the revision by one and asks for a save, while the
    // history stays at its three entries.
    const std::int64_t revision = editor.getRevision();
    clock.advanceSeconds(5);  // the pending save is written
    editor.toggleGroupCollapsed(g.id);
    EXPECT_EQ(find(editor, "G").content, LayerContent::group(GroupContent{false, false}));
    EXPECT_EQ(editor.getRevision(), revision + 1);
    EXPECT_TRUE(editor.hasPendingSave());
    EXPECT_EQ(editor.getHistory().applied.size(), 3u);
    // Lets the save fall due, so the next check reads the collapsed state from what was written
    // and not from the editor's memory.
    clock.advanceSeconds(5);
    EXPECT_EQ(readSaved(before.id)->designs[0].findLayer(g.id)->content,
              LayerContent::group(GroupContent{false, false}));

    // Neither a layer that is not a group nor an unknown id counts as a change, so the revision
    // stays where the one real toggle left it.
    editor.toggleGroupCollapsed(a.id);
    editor.toggleGroupCollapsed(Uuid::random());
    EXPECT_EQ(editor.getRevision(), revision + 1);
    EXPECT_EQ(editor.getTimeline(), editor.getProject().timeline);
}

}  // namespace
}  // namespace pelmora
