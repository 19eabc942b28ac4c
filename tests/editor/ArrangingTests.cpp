/*
 * Tests how ProjectEditor selects, deletes, duplicates, nudges, aligns and reorders layers, and
 * how it makes one a background. A page's layers run from bottom to top, and a group's members
 * stand directly below the group itself, so the lists of names show both stacking and nesting.
 * Most tests open a page, select, save the project, run one command and compare the result. The
 * project is saved after the set-up, since expectOneEntryUndone takes it together with the label
 * of the expected history entry.
 */
#include <gtest/gtest.h>

#include "editor/LayerPageFixture.h"
#include "editor/ProjectEditor.h"
#include "state/MediaLibrary.h"

namespace pelmora {
namespace {

using testing::LayerPageTest;

using Names = std::vector<std::string>;

TEST_F(LayerPageTest, SelectAllLeavesOutOnlyLayersLockedThemselves) {
    // The group is locked but A isn't, and A is still selected: here a lock on the parent doesn't
    // count. G and B carry the lock themselves and stay out. Selecting leaves no entry in the
    // history.
    const Layer g = locked(group("G"));
    const Layer a = in(box("A", {}), g), b = locked(box("B", {})), c = box("C", {});
    ProjectEditor& editor = openPage({1080, 1080}, {a, g, b, c});
    editor.selectAllLayers();
    EXPECT_EQ(editor.getSelection(), (std::set<Uuid>{a.id, c.id}));
    EXPECT_TRUE(editor.getHistory().applied.empty());
}

TEST_F(LayerPageTest, DeletingRemovesTheTopmostUnlockedLayersWithTheirMembers) {
    const Layer g = group("G"), lockedGroup = locked(group("L"));
    const Layer a = in(box("A", {}), g), b = in(box("B", {}), g);
    const Layer inLocked = in(box("M", {}), lockedGroup), loose = box("Loose", {});
    struct Row {
        std::set<Uuid> selection;
        Names left;  // empty: nothing deleted, no entry
    };
    // With both G and A selected, G alone decides and takes B along. For deletion a parent's lock
    // does count, unlike in select all: M stays because L is locked, while Loose goes. When
    // nothing can be deleted the selection is kept as it was.
    const Row rows[] = {
        {{g.id, a.id}, {"M", "L", "Loose"}},
        {{a.id}, {"B", "G", "M", "L", "Loose"}},
        {{inLocked.id, loose.id}, {"A", "B", "G", "M", "L"}},
        {{inLocked.id, lockedGroup.id}, {}},
        {{}, {}},
    };
    for (const Row& row : rows) {
        ProjectEditor& editor = openPage({1080, 1080}, {a, b, g, inLocked, lockedGroup, loose});
        editor.setSelection(row.selection);
        // Image editing is on for A in every row. It ends after any deletion, even in the third
        // row, where A itself survives.
        editor.setImageEditLayerID(a.id);
        const Project before = editor.getProject();
        editor.deleteSelectedLayers();
        if (row.left.empty()) {
            EXPECT_EQ(editor.getProject(), before);
            EXPECT_TRUE(editor.getHistory().applied.empty());
            EXPECT_EQ(editor.getSelection(), row.selection);
            continue;
        }
        EXPECT_EQ(names(editor), row.left);
        EXPECT_TRUE(editor.getSelection().empty());
        EXPECT_FALSE(editor.getImageEditLayerID());
        expectOneEntryUndone(editor, before, "Delete");
    }
}

TEST_F(LayerPageTest, DuplicatingAGroupCopiesItsMembersOffsetAndSelectsTheCopy) {
    const Layer g = locked(group("G"));
    const Layer a = in(box("A", {{0, 0}, {10, 10}}), g), b = in(box("B", {{20, 0}, {10, 10}}), g),
                c = in(box("C", {{0, 20}, {10, 10}}), g);
    ProjectEditor& editor = openPage({1080, 1080}, {a, b, c, g, box("Top", {})});
    // Fits the group's frame around its members: three boxes of 10 at (0, 0), (20, 0) and (0, 20)
    // give 30 x 30. Done without undo, so the duplicate is the sole entry in the history.
    editor.applyWithoutUndo([](Project& p) { p.designs.mutableAt(0).normalizeLayerTree(); });
    // B lies inside the selected group, so it is copied once, with the group, and not a second
    // time by itself.
    editor.setSelection({g.id, b.id});
    const Project before = editor.getProject();
    editor.duplicateSelectedLayers();

    // The copied run of four goes right above the group and below Top. That puts the new group at
    // index 7 and each copied member four places above its source.
    ASSERT_EQ(names(editor), (Names{"A", "B", "C", "G", "A", "B", "C", "G", "Top"}));
    const Layer copy = at(editor, 7);
    EXPECT_NE(copy.id, g.id);
    // The source group is locked; its copy isn't, so it can be moved at once.
    EXPECT_FALSE(copy.isLocked);
    EXPECT_FALSE(copy.parentID);
    EXPECT_EQ(copy.frame, (Rect{{30, 30}, {30, 30}}));
    for (std::size_t i = 4; i < 7; ++i) {
        const Layer& member = at(editor, i);
        // The members must point to the new group. If they kept the old parent, they would move
        // with the wrong one.
        EXPECT_EQ(member.parentID, copy.id);
        EXPECT_NE(member.id, at(editor, i - 4).id);
        EXPECT_EQ(member.frame.origin.x, at(editor, i - 4).frame.origin.x + 30);
        EXPECT_EQ(member.frame.origin.y, at(editor, i - 4).frame.origin.y + 30);
    }
    EXPECT_EQ(editor.getSelection(), std::set<Uuid>{copy.id});
    expectOneEntryUndone(editor, before, "Duplicate");
}

TEST_F(LayerPageTest, DuplicatesLandAboveTheClippingRunOfTheirOriginal) {
    const Layer base = box("Base", {}), one = clipped(box("One", {})),
                two = clipped(box("Two", {})), top = box("Top", {});
    struct Row {
        Uuid selected;
        Names order;
        bool copyClipped;
    };
    // One and Two are clipped to Base. A copy of Base put right above it would come between them
    // and take over the clipping, so it goes above Two and isn't clipped. A copy of One joins the
    // run directly above One and stays clipped.
    const Row rows[] = {
        {base.id, {"Base", "One", "Two", "Base", "Top"}, false},
        {one.id, {"Base", "One", "One", "Two", "Top"}, true},
        {top.id, {"Base", "One", "Two", "Top", "Top"}, false},
    };
    for (const Row& row : rows) {
        ProjectEditor& editor = openPage({1080, 1080}, {base, one, two, top});
        editor.setSelection({row.selected});
        editor.duplicateSelectedLayers();
        EXPECT_EQ(names(editor), row.order);
        // Two layers now share a name, so the copy is found through the selection, which holds
        // nothing else after duplicating.
        const Layer copy = *editor.getCurrentDesign().findLayer(*editor.getSelection().begin());
        EXPECT_EQ(copy.isClipped(), row.copyClipped);
        // Index 3 is the copy of Base, then Two, then Top in the three rows. Two is the one that
        // should be clipped, which shows the run wasn't broken.
        EXPECT_EQ(editor.getCurrentDesign().layers[3].isClipped(), row.selected == one.id);
    }
}

TEST_F(LayerPageTest, NudgesWithinTheWindowMakeOneMoveAndAFadingReadout) {
    const Layer g = group("G");
    const Layer a = in(box("A", {{10, 40}, {100, 50}}), g);
    const Layer fixed = locked(box("Fixed", {{500, 500}, {10, 10}}));
    ProjectEditor& editor = openPage({1080, 1080}, {a, g, fixed});
    editor.applyWithoutUndo([](Project& p) { p.designs.mutableAt(0).normalizeLayerTree(); });
    editor.setSelection({g.id, fixed.id});
    const Project before = editor.getProject();

    for (int i = 0; i < 3; ++i) {
        // Steps half a second apart still join into one entry. The group is selected, so A moves
        // with it; Fixed is selected too but locked, and stays.
        editor.moveSelectedLayersBy(1, 0);
        clock.advanceSeconds(0.5);
    }
    EXPECT_EQ(find(editor, "A").frame, (Rect{{13, 40}, {100, 50}}));
    EXPECT_EQ(find(editor, "G").frame, (Rect{{13, 40}, {100, 50}}));
    EXPECT_EQ(find(editor, "Fixed").frame, fixed.frame);
    // The union of the selected frames, the locked one included.
    EXPECT_EQ(editor.getCanvasReadout(), (CanvasReadout{"X 13  Y 40", {510, 510}}));
    // Half a second has passed since the last nudge, so this makes 0.89 s and the next step 0.9 s,
    // when the readout goes. Each nudge starts that time anew.
    clock.advanceSeconds(0.39);
    EXPECT_TRUE(editor.getCanvasReadout());
    clock.advanceSeconds(0.01);
    EXPECT_FALSE(editor.getCanvasReadout());
    expectOneEntryUndone(editor, before, "Move");
}

TEST_F(LayerPageTest, TheReadoutRoundsHalvesAwayFromZero) {
    const Layer a = box("A", {{-2, 3}, {10, 10}});
    ProjectEditor& editor = openPage({1080, 1080}, {a});
    editor.setSelection({a.id});
    // Gives (-2.5, 2.5), shown as -3 and 3. The next move leads to (-0.3, -0.9): the first must
    // read 0 without a minus sign, the second -1. The frame itself keeps the fractions.
    editor.moveSelectedLayersBy(-0.5, -0.5);
    EXPECT_EQ(editor.getCanvasReadout()->text, "X -3  Y 3");
    editor.moveSelectedLayersBy(2.2, -3.4);
    EXPECT_EQ(editor.getCanvasReadout()->text, "X 0  Y -1");
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Move"});
}

TEST_F(LayerPageTest, AligningUsesThePageForOneLayerAndTheUnionForSeveral) {
    const Layer a = box("A", {{10, 100}, {50, 20}}), b = box("B", {{200, 300}, {80, 40}});
    struct Row {
        AlignMode mode;
        Point one;                 // A alone, on a 1000 by 800 page
        Point firstOfTwo, second;  // A and B together
    };
    // A alone is centred on the page: 500 - 25 is 475. Together, A and B span x 10 to 280 and y
    // 100 to 340, so their centre is (145, 220): A goes to x 145 - 25 = 120 and B to 145 - 40 =
    // 105. The page plays no part then.
    const Row rows[] = {
        {AlignMode::left, {0, 100}, {10, 100}, {10, 300}},
        {AlignMode::centerHorizontally, {475, 100}, {120, 100}, {105, 300}},
        {AlignMode::right, {950, 100}, {230, 100}, {200, 300}},
        {AlignMode::top, {10, 0}, {10, 100}, {200, 100}},
        {AlignMode::centerVertically, {10, 390}, {10, 210}, {200, 200}},
        {AlignMode::bottom, {10, 780}, {10, 320}, {200, 300}},
    };
    for (const Row& row : rows) {
        ProjectEditor& alone = openPage({1000, 800}, {a, b});
        alone.setSelection({a.id});
        Project before = alone.getProject();
        alone.alignSelectedLayers(row.mode);
        EXPECT_EQ(find(alone, "A").frame, (Rect{row.one, a.frame.size})) << getTitle(row.mode);
        expectOneEntryUndone(alone, before, "Align");

        ProjectEditor& both = openPage({1000, 800}, {a, b});
        both.setSelection({a.id, b.id});
        before = both.getProject();
        both.alignSelectedLayers(row.mode);
        EXPECT_EQ(find(both, "A").frame, (Rect{row.firstOfTwo, a.frame.size}))
            << getTitle(row.mode);
        EXPECT_EQ(find(both, "B").frame, (Rect{row.second, b.frame.size})) << getTitle(row.mode);
        expectOneEntryUndone(both, before, "Align");
    }

    ProjectEditor& editor = openPage({1000, 800}, {a, b});
    // Nothing is selected, so aligning does nothing and leaves no entry.
    editor.alignSelectedLayers(AlignMode::left);
    EXPECT_TRUE(editor.getHistory().applied.empty());
}

TEST_F(LayerPageTest, AligningAGroupMovesItsMembers) {
    const Layer g = group("G");
    ProjectEditor& editor = openPage({1000, 800}, {in(box("A", {{10, 10}, {50, 50}}), g),
                                                   in(box("B", {{100, 100}, {50, 50}}), g), g});
    editor.applyWithoutUndo([](Project& p) { p.designs.mutableAt(0).normalizeLayerTree(); });
    editor.setSelection({g.id});
    // The group spans 10 to 150, 140 wide, so its left edge goes to 1000 - 140 = 860. Both members
    // shift by the same 850 and keep their places inside it.
    editor.alignSelectedLayers(AlignMode::right);
    EXPECT_EQ(find(editor, "A").frame, (Rect{{860, 10}, {50, 50}}));
    EXPECT_EQ(find(editor, "B").frame, (Rect{{950, 100}, {50, 50}}));
    EXPECT_EQ(find(editor, "G").frame, (Rect{{860, 10}, {140, 140}}));
}

TEST_F(LayerPageTest, ArrangingMovesTheLayerAmongItsSiblings) {
    const Layer g = group("G");
    const Layer a = box("A", {}), b = box("B", {}), c = box("C", {});
    const Layer m1 = in(box("M1", {}), g), m2 = in(box("M2", {}), g);
    struct Row {
        Uuid selected;
        ArrangeKind kind;
        Names order;
    };
    // A step forward passes a whole group, not one of its members: B goes from below M1 to above
    // G. Members move within their group and never above it, and a group takes its members along.
    // A layer already at the end keeps its place, yet the command still makes an entry.
    const Row rows[] = {
        {b.id, ArrangeKind::front, {"A", "M1", "M2", "G", "C", "B"}},
        {b.id, ArrangeKind::forward, {"A", "M1", "M2", "G", "B", "C"}},
        {b.id, ArrangeKind::backward, {"B", "A", "M1", "M2", "G", "C"}},
        {b.id, ArrangeKind::back, {"B", "A", "M1", "M2", "G", "C"}},
        {c.id, ArrangeKind::forward, {"A", "B", "M1", "M2", "G", "C"}},  // already on top
        {a.id, ArrangeKind::backward, {"A", "B", "M1", "M2", "G", "C"}},
        {g.id, ArrangeKind::back, {"M1", "M2", "G", "A", "B", "C"}},
        {m2.id, ArrangeKind::back, {"A", "B", "M2", "M1", "G", "C"}},
        {m1.id, ArrangeKind::front, {"A", "B", "M2", "M1", "G", "C"}},
    };
    for (const Row& row : rows) {
        ProjectEditor& editor = openPage({1080, 1080}, {a, b, m1, m2, g, c});
        editor.setSelection({row.selected});
        const Project before = editor.getProject();
        editor.arrangeLayer(row.kind);
        EXPECT_EQ(names(editor), row.order);
        expectOneEntryUndone(editor, before, "Layout");
    }

    ProjectEditor& editor = openPage({1080, 1080}, {a, b, c});
    // Arranging works on a single layer; with two selected it changes nothing.
    editor.setSelection({a.id, b.id});
    editor.arrangeLayer(ArrangeKind::front);
    EXPECT_TRUE(editor.getHistory().applied.empty());
}

TEST_F(LayerPageTest, ABackgroundCoversThePageAtTheBottomOutsideAnyGroup) {
    Asset asset = Asset::make(AssetKind::image, "Wide", "wide.png");
    asset.pixelWidth = 1000;
    asset.pixelHeight = 500;
    // The library must know the asset before the command runs, as the picture's proportions come
    // from its pixel size.
    app->getLibrary().setAssets({asset});

    const Layer g = group("G");
    Layer picture = clipped(in(box("Picture", {{100, 100}, {10, 10}}), g));
    picture.content = imageOf(asset.id);
    picture.rotation = 30;
    Layer missing = in(box("Missing", {{0, 0}, {100, 300}}), g);
    missing.content = imageOf(Uuid::random());
    struct Row {
        Layer layer;
        Rect frame;
    };
    // The frame grows until it covers 1080 x 1920 and is centred. The picture takes its asset's 2
    // to 1 shape, not its own square frame: height 1920, width 3840, x (1080 - 3840) / 2 = -1380.
    // With an unknown asset the layer's own frame counts: 100 x 300 times 10.8 is 1080 x 3240. The
    // shape doubles to 2160 x 1920.
    const Row rows[] = {
        {picture, {{-1380, 0}, {3840, 1920}}},
        {missing, {{0, -660}, {1080, 3240}}},
        {in(box("Shape", {{0, 0}, {1080, 960}}), g), {{-540, 0}, {2160, 1920}}},
    };
    for (const Row& row : rows) {
        ProjectEditor& editor =
            openPage({1080, 1920}, {box("Low", {{0, 0}, {10, 10}}), row.layer, g});
        const Project before = editor.getProject();
        editor.setAsBackground(row.layer.id);
        const Layer& background = at(editor, 0);
        EXPECT_EQ(background.id, row.layer.id);
        EXPECT_EQ(background.frame, row.frame) << row.layer.name;
        // Rotation, group and clipping are all cleared: a turned layer could leave corners of the
        // page bare, and at the bottom there is nothing below to clip to.
        EXPECT_EQ(background.rotation, 0);
        EXPECT_FALSE(background.parentID);
        EXPECT_FALSE(background.clipped);
        expectOneEntryUndone(editor, before, "Set as background");
    }

    ProjectEditor& editor = openPage({1080, 1920}, {picture});
    // An id that isn't on the page is ignored and leaves no entry.
    editor.setAsBackground(Uuid::random());
    EXPECT_TRUE(editor.getHistory().applied.empty());
}

}  // namespace
}  // namespace pelmora
