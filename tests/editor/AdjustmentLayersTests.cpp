/*
 * Exercises adding adjustment layers, gradient layers and smart filters to a page, then changing
 * them live. Most tests open the fixture's small layer tree, set a selection, call the editor and
 * compare names, parents, selection and undo entries. Undo is checked by comparing the whole
 * project with a snapshot, so where the snapshot is taken decides what undo must restore. Live
 * changes gather in a gesture that ends when the test clock is moved on. The gradient geometry,
 * the default contents and the filter list functions are tested directly, without an open page.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "editor/EditorFixture.h"
#include "editor/ProjectEditor.h"
#include "editor/SmartFilterStack.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using testing::makeLayer;

Layer makeGroup(const std::string& name) {
    Layer group = makeLayer(name);
    group.content = LayerContent::group(GroupContent{true, false});
    return group;
}

// The words also become the layer's name, which is how the stack comparisons recognise it.
Layer makeText(const std::string& words) {
    Layer layer = makeLayer(words);
    layer.content = LayerContent::text(TextContent{words, TextStyle{}});
    return layer;
}

class AdjustmentLayersTest : public EditorTest {
protected:
    // One 1080 x 1080 page, bottom first: Photo; a group with members Inner and Clipped
    // (clipped to Inner); Title.
    ProjectEditor& openPage() {
        Project project = makeProject();
        Design& page = project.designs.mutableAt(0);
        photo = makeLayer("Photo");
        photo.content = LayerContent::image(ImageContent{Uuid::random()});
        group = makeGroup("Group");
        inner = makeLayer("Inner");
        clipped = makeLayer("Clipped");
        // The group must exist by now, since its members refer to it by id. The page receives
        // copies further down, so changes to these fields after that point would not reach it.
        inner.parentID = clipped.parentID = group.id;
        clipped.clipped = true;
        title = makeText("Title");
        // Members stand before their group, because the list runs from bottom to top and a group
        // lies above its members.
        page.layers = {photo, inner, clipped, group, title};
        page.normalizeLayerTree();
        return open(std::move(project));
    }
    std::vector<std::string> stack(const ProjectEditor& editor) const {
        std::vector<std::string> out;
        for (const Layer& layer : editor.getCurrentDesign().layers) out.push_back(layer.name);
        return out;
    }
    // Reads the first selected layer, relying on the editor selecting what it adds. The selection
    // must not be empty, and with several layers selected the result is whichever id sorts first.
    Layer added(const ProjectEditor& editor) const {
        return *editor.getCurrentDesign().findLayer(*editor.getSelection().begin());
    }

    Layer photo, group, inner, clipped, title;
};

// Goes through every kind, not just the five in the table. A kind without a row must start exactly
// at its default content.
TEST(AdjustmentDefaults, FiveKindsStartWithAVisibleNudge) {
    using Change = std::function<void(AdjustmentLayerContent&)>;
    const std::vector<std::pair<AdjustmentKind, Change>> rows = {
        {AdjustmentKind::brightnessContrast, [](auto& c) { c.adjustments.contrast = 0.1; }},
        {AdjustmentKind::levels, [](auto& c) { c.adjustments.levels.gamma = 1.1; }},
        {AdjustmentKind::curves,
         [](auto& c) {
             // A gentle S curve: 0.25 drops to 0.2 and 0.75 rises to 0.8, while the middle and
             // both ends stay put, which adds contrast.
             c.adjustments.curves.rgb = {{0, 0}, {0.25, 0.2}, {0.5, 0.5}, {0.75, 0.8}, {1, 1}};
         }},
        {AdjustmentKind::exposure, [](auto& c) { c.adjustments.exposure = 0.3; }},
        {AdjustmentKind::vibrance, [](auto& c) { c.adjustments.vibrance = 0.3; }},
    };
    for (AdjustmentKind kind : allCases<AdjustmentKind>()) {
        AdjustmentLayerContent expected = AdjustmentLayerContent::makeDefault(kind);
        for (const auto& [nudged, change] : rows)
            if (nudged == kind) change(expected);
        EXPECT_EQ(ProjectEditor::makeNewAdjustmentContent(kind), expected) << getRawValue(kind);
    }
}

TEST_F(AdjustmentLayersTest, ANewLevelsLayerCoversThePageAndIsSelected) {
    ProjectEditor& editor = openPage();
    // Starts on another tab so that the switch to the layers tab can be seen.
    editor.setProTab(ProTab::effects);
    const Project before = editor.getProject();

    editor.addAdjustmentLayer(AdjustmentKind::levels);
    const Layer layer = added(editor);
    EXPECT_EQ(editor.getUndoName(), "New Levels layer");
    EXPECT_EQ(layer.name, "Levels");
    EXPECT_EQ(layer.frame, (Rect{{0, 0}, {1080, 1080}}));
    ASSERT_TRUE(layer.isAdjustmentLayer());
    // The gamma is the starting nudge of 1.1 from the table above, so the editor adds the nudged
    // content and not the plain default.
    EXPECT_EQ(layer.content.get<LayerContent::Adjustment>()->adjustments.levels.gamma, 1.1);
    EXPECT_EQ(editor.getProTab(), ProTab::layers);
    EXPECT_EQ(editor.getCurrentDesign().layers.back().id, layer.id);  // nothing selected: on top
    EXPECT_FALSE(layer.parentID);
    ASSERT_EQ(editor.getUndoStack().size(), 1u);
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);
}

// A selected group takes an adjustment layer in as its topmost member, but a gradient goes above
// the group, outside it. With another layer selected, both go directly above it and share its
// parent. With nothing selected they go on top of the page.
TEST_F(AdjustmentLayersTest, NewLayersGoWhereTheSelectionSays) {
    enum class Op { adjustment, gradient };
    // The new layer above Inner is clipped although Inner isn't: it lands between Inner and the
    // layer clipped to it, where an unclipped layer would become the new base. Above Photo there
    // is no clipped layer, so the new one stays unclipped.
    struct Row {
        Op op;
        std::string selected;  // empty: nothing
        std::vector<std::string> stack;
        std::string parent;  // empty: top level
        bool clipped;
    };
    const std::string adj = "Hue/Saturation", grad = "Gradient";
    const std::vector<Row> rows = {
        {Op::adjustment,
         "Group",
         {"Photo", "Inner", "Clipped", adj, "Group", "Title"},
         "Group",
         false},
        {Op::adjustment,
         "Inner",
         {"Photo", "Inner", adj, "Clipped", "Group", "Title"},
         "Group",
         true},
        {Op::adjustment,
         "Clipped",
         {"Photo", "Inner", "Clipped", adj, "Group", "Title"},
         "Group",
         true},
        {Op::adjustment, "Photo", {"Photo", adj, "Inner", "Clipped", "Group", "Title"}, "", false},
        {Op::adjustment, "", {"Photo", "Inner", "Clipped", "Group", "Title", adj}, "", false},
        {Op::gradient, "Group", {"Photo", "Inner", "Clipped", "Group", grad, "Title"}, "", false},
        {Op::gradient,
         "Inner",
         {"Photo", "Inner", grad, "Clipped", "Group", "Title"},
         "Group",
         true},
        {Op::gradient, "", {"Photo", "Inner", "Clipped", "Group", "Title", grad}, "", false},
    };
    for (const Row& row : rows) {
        ProjectEditor& editor = openPage();
        // An empty name matches no layer, which leaves the selection as the freshly opened page
        // has it.
        for (const Layer& layer : editor.getCurrentDesign().layers)
            if (layer.name == row.selected) editor.setSelection({layer.id});
        const Project before = editor.getProject();
        if (row.op == Op::adjustment) {
            editor.addAdjustmentLayer(AdjustmentKind::hueSaturation);
        } else {
            editor.addGradientLayer(false, {0, 0}, {1080, 0}, RGBA{1, 0, 0, 1});
        }
        const std::string label = row.selected + (row.op == Op::adjustment ? " adj" : " grad");
        EXPECT_EQ(stack(editor), row.stack) << label;
        const Layer layer = added(editor);
        // Opening a page makes new layers and saves them in the fixture, so the group's id is the
        // one of this row's page.
        EXPECT_EQ(layer.parentID, row.parent.empty() ? std::nullopt : std::optional(group.id))
            << label;
        // An unclipped layer stores no value at all rather than false, and the comparison tells
        // the two apart.
        EXPECT_EQ(layer.clipped, row.clipped ? std::optional(true) : std::nullopt) << label;
        EXPECT_EQ(editor.getSelection(), std::set<Uuid>{layer.id});
        // One entry is enough to expect because each row opens its own page.
        ASSERT_EQ(editor.getUndoStack().size(), 1u);
        editor.undo();
        EXPECT_EQ(editor.getProject(), before) << label;
    }
}

TEST_F(AdjustmentLayersTest, GradientLayersFromTheDrag) {
    const RGBA red{1, 0, 0, 1}, clear{1, 0, 0, 0};
    const Size square{1080, 1080};

    // The drag is about 1.4 long, too short for a usable circle, so the frame takes its smallest
    // size: 8 by 8, still centred on the start at (100, 200).
    const Layer small = ProjectEditor::makeGradientLayer(true, {100, 200}, {101, 201}, red, square);
    EXPECT_EQ(small.name, "Radial gradient");
    EXPECT_EQ(small.frame, (Rect{{96, 196}, {8, 8}}));
    EXPECT_EQ(small.content, LayerContent::color(Fill::radial({{red, 0}, {clear, 5.0 / 6.0}})));
    // The drag of 30 across and 40 down has length 50. That is the radius around the start, so the
    // frame begins at 100 - 50 = 50 and is 100 wide.
    const Layer wide = ProjectEditor::makeGradientLayer(true, {100, 100}, {130, 140}, red, square);
    EXPECT_EQ(wide.frame, (Rect{{50, 50}, {100, 100}}));

    // A linear gradient fills the page, and the drag sets the angle and the two stop positions, p0
    // and p1.
    struct Row {
        Point start, end;
        Size page;
        double angle, p0, p1;
    };
    // From x 360 to 720 on a 1080 page the stops are 1/3 and 2/3. Dragged backwards, positions
    // count from the right edge: (1080 - 720) / 1080 is 1/3 again, at 180 degrees. A click keeps
    // the stops 0.001 apart, except at the page's end, where both clamp to 1. Each axis is
    // measured in page lengths, so corner to corner on 1080 x 1920 is 45 degrees, and 960 down is
    // 0.5.
    const Row rows[] = {
        {{360, 540}, {720, 540}, square, 0, 1.0 / 3, 2.0 / 3},
        {{720, 540}, {360, 540}, square, 180, 1.0 / 3, 2.0 / 3},
        {{540, 540}, {540, 540}, square, 0, 0.5, 0.501},  // a click
        {{2000, 540}, {2000, 540}, square, 0, 1, 1},      // beyond the page: clamped
        {{0, 0}, {1080, 1920}, {1080, 1920}, 45, 0, 1},   // corner to corner
        {{540, 0}, {540, 960}, {1080, 1920}, 90, 0, 0.5},
    };
    for (const Row& row : rows) {
        const Layer layer =
            ProjectEditor::makeGradientLayer(false, row.start, row.end, red, row.page);
        EXPECT_EQ(layer.name, "Gradient");
        EXPECT_EQ(layer.frame, (Rect{{0, 0}, row.page}));
        const auto* fill = layer.content.get<LayerContent::Color>();
        // The pointers are followed right after these checks, so a wrong kind of fill has to end
        // the test here.
        ASSERT_TRUE(fill);
        const auto* linear = std::get_if<Fill::Linear>(&fill->value);
        ASSERT_TRUE(linear);
        EXPECT_NEAR(linear->angle, row.angle, 1e-9) << row.start.x;
        ASSERT_EQ(linear->stops.size(), 2u);
        EXPECT_EQ(linear->stops[0].color, red);
        // The far stop is the same red with zero alpha, so the gradient fades out without shifting
        // towards another colour.
        EXPECT_EQ(linear->stops[1].color, clear);
        EXPECT_NEAR(linear->stops[0].location, row.p0, 1e-9) << row.start.x;
        EXPECT_NEAR(linear->stops[1].location, row.p1, 1e-9) << row.start.x;
    }
}

// One bad coordinate is enough to refuse the gradient, whether it is in the start or the end, for
// linear and radial alike.
TEST_F(AdjustmentLayersTest, GradientsWithPointsThatAreNotNumbersAddNothing) {
    ProjectEditor& editor = openPage();
    editor.addGradientLayer(false, {NAN, 0}, {1, 1}, RGBA{1, 1, 1, 1});
    editor.addGradientLayer(true, {0, 0}, {INFINITY, 1}, RGBA{1, 1, 1, 1});
    EXPECT_FALSE(editor.canUndo());
}

// First a selection where no layer can take a filter, then a mixed one where the group is passed
// over and the others are filtered.
TEST_F(AdjustmentLayersTest, SmartFiltersGoOnLayersThatCanCarryThem) {
    ProjectEditor& editor = openPage();
    Layer adjustment = makeLayer("Adjust");
    adjustment.content = LayerContent::adjustment(AdjustmentLayerContent{});
    // Added without an undo entry, so that the check for an empty undo history below speaks for
    // the filter call alone.
    editor.applyWithoutUndo(
        [&](Project& p) { p.designs.mutableAt(0).layers.push_back(adjustment); });
    editor.setProTab(ProTab::layers);

    // Neither a group nor an adjustment layer takes a smart filter. The call then changes nothing,
    // shows a message and stays on the current tab.
    editor.setSelection({group.id, adjustment.id});
    editor.addSmartFilter(SmartFilterKind::motionBlur);
    EXPECT_FALSE(editor.canUndo());
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message, "Select a layer to filter");
    EXPECT_EQ(app->getToast()->style, Toast::Style::info);
    EXPECT_EQ(editor.getProTab(), ProTab::layers);

    const Uuid existing = Uuid::random();
    // Photo gets a filter beforehand to show that a new one is appended after those already there.
    editor.applyWithoutUndo([&](Project& p) {
        Design& page = p.designs.mutableAt(0);
        page.layers.mutableAt(*page.findLayerIndex(photo.id)).filters = {
            SmartFilter{existing, SmartFilterKind::emboss}};
    });
    // Taken after the seeding, so undo must remove the two new filters and keep the embossing one.
    const Project before = editor.getProject();
    const std::set<Uuid> selection{photo.id, title.id, group.id};
    editor.setSelection(selection);
    editor.addSmartFilter(SmartFilterKind::zoomBlur);
    EXPECT_EQ(editor.getUndoName(), "Radial Blur (Zoom)");
    EXPECT_EQ(editor.getProTab(), ProTab::filters);
    EXPECT_EQ(editor.getSelection(), selection);
    const Design& page = editor.getCurrentDesign();
    const auto photoFilters = *page.findLayer(photo.id)->filters;
    const auto titleFilters = *page.findLayer(title.id)->filters;
    ASSERT_EQ(photoFilters.size(), 2u);
    EXPECT_EQ(photoFilters[0].id, existing);
    ASSERT_EQ(titleFilters.size(), 1u);
    SmartFilter expected = SmartFilter::make(SmartFilterKind::zoomBlur);
    // Filter ids differ from one filter to the next, so the id is copied over and the comparison
    // covers the remaining fields.
    expected.id = titleFilters[0].id;
    EXPECT_EQ(titleFilters[0], expected);
    // Every filtered layer needs a filter with an id of its own, even when one call adds them all.
    EXPECT_NE(photoFilters[1].id, titleFilters[0].id);
    EXPECT_FALSE(page.findLayer(group.id)->filters);
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);
}

TEST_F(AdjustmentLayersTest, SliderDragsAreOneEntryThatEndsByItself) {
    ProjectEditor& editor = openPage();
    editor.addAdjustmentLayer(AdjustmentKind::exposure);
    const Uuid layerID = *editor.getSelection().begin();
    // The snapshot already holds the new layer, so undoing the drag must bring back its starting
    // exposure and not remove the layer.
    const Project before = editor.getProject();

    for (double value : {0.4, 0.5, 0.6})
        editor.adjustLayerLive(layerID, "Exposure",
                               [&](AdjustmentLayerContent& c) { c.adjustments.exposure = value; });
    EXPECT_EQ(added(editor).content.get<LayerContent::Adjustment>()->adjustments.exposure, 0.6);
    EXPECT_TRUE(editor.isGestureOpen());
    // No call closes the gesture: 0.7 seconds without a change are enough. The three values then
    // count as a single entry, and one undo takes back all of them.
    clock.advanceSeconds(0.7);
    EXPECT_FALSE(editor.isGestureOpen());
    EXPECT_EQ(editor.getHistory().applied,
              (std::vector<std::string>{"New Exposure layer", "Exposure"}));
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);

    // Unknown ids open nothing; another kind of layer is not changed and leaves no entry.
    editor.adjustLayerLive(Uuid::random(), "Exposure", [](auto& c) { c.threshold = 0; });
    EXPECT_FALSE(editor.isGestureOpen());
    // A text layer has no adjustment content to change. The gesture opens all the same, but
    // closing it without a difference records nothing.
    editor.adjustLayerLive(title.id, "Exposure", [](auto& c) { c.threshold = 0; });
    EXPECT_TRUE(editor.isGestureOpen());
    clock.advanceSeconds(0.7);
    EXPECT_EQ(editor.getProject(), before);
    // The entry left is the one that added the layer, as the drag was undone above.
    EXPECT_EQ(editor.getUndoStack().size(), 1u);
}

TEST_F(AdjustmentLayersTest, OneSmartFilterChangesLive) {
    ProjectEditor& editor = openPage();
    editor.setSelection({photo.id});
    editor.addSmartFilter(SmartFilterKind::mosaic);
    const Project before = editor.getProject();
    // Photo is still selected after the filter was added, so the helper returns it with its new
    // filter.
    const Uuid filterID = (*added(editor).filters)[0].id;

    for (double amount : {10.0, 20.0})
        editor.updateSmartFilterLive(photo.id, filterID, "Mosaic",
                                     [&](SmartFilter& f) { f.amount = amount; });
    // This call has a wrong filter id and the next a wrong layer id. Both must be ignored, even
    // with a gesture open, so the amount stays at the last valid value of 20.
    editor.updateSmartFilterLive(photo.id, Uuid::random(), "Mosaic",
                                 [](SmartFilter& f) { f.amount = 99; });
    editor.updateSmartFilterLive(Uuid::random(), filterID, "Mosaic",
                                 [](SmartFilter& f) { f.amount = 99; });
    EXPECT_EQ((*added(editor).filters)[0].amount, 20);
    clock.advanceSeconds(0.7);
    EXPECT_EQ(editor.getUndoName(), "Mosaic");
    // Adding the filter is one entry and the two live amounts together are the other.
    EXPECT_EQ(editor.getUndoStack().size(), 2u);
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);
}

TEST(SmartFilterStack, RemovingAndMovingFilters) {
    const auto make = [] {
        Layer layer;
        // The list is optional and has to be created before filters can be appended.
        layer.filters.emplace();
        for (SmartFilterKind kind :
             {SmartFilterKind::twirl, SmartFilterKind::pinch, SmartFilterKind::median})
            layer.filters->push_back(SmartFilter::make(kind));
        return layer;
    };
    // Follows the optional list unchecked, so it suits layers that still have filters.
    const auto kinds = [](const Layer& layer) {
        std::vector<SmartFilterKind> out;
        for (const SmartFilter& f : *layer.filters) out.push_back(f.kind);
        return out;
    };
    using K = SmartFilterKind;
    struct Row {
        std::size_t index;
        int step;
        std::vector<K> order;
    };
    // The target index is clamped to the list, and the two filters trade places. From index 0, a
    // step of 5 stops at 2 and gives median, pinch, twirl; shifting the others along would give
    // pinch, median, twirl. From index 1, a step of -7 stops at 0.
    const Row rows[] = {
        {0, -1, {K::twirl, K::pinch, K::median}},  // swaps with itself
        {0, 5, {K::median, K::pinch, K::twirl}},  {0, 1, {K::pinch, K::twirl, K::median}},
        {2, -1, {K::twirl, K::median, K::pinch}}, {1, -7, {K::pinch, K::twirl, K::median}},
    };
    for (const Row& row : rows) {
        Layer layer = make();
        moveSmartFilter(layer, (*layer.filters)[row.index].id, row.step);
        EXPECT_EQ(kinds(layer), row.order) << row.index << " " << row.step;
    }

    Layer layer = make();
    const Layer unchanged = layer;
    // An id that isn't in the list leaves the layer as it was, for moving and removing alike.
    moveSmartFilter(layer, Uuid::random(), 1);
    removeSmartFilter(layer, Uuid::random());
    EXPECT_EQ(layer, unchanged);
    removeSmartFilter(layer, (*layer.filters)[1].id);
    EXPECT_EQ(kinds(layer), (std::vector<K>{K::twirl, K::median}));
    removeSmartFilter(layer, (*layer.filters)[0].id);
    // Index 0 again: the median moved to the front when the twirl was removed, and is now the last
    // filter left.
    removeSmartFilter(layer, (*layer.filters)[0].id);
    EXPECT_FALSE(layer.filters);  // stored as absent once empty
    // Both functions must also accept a layer without a list, and must not create an empty one.
    moveSmartFilter(layer, Uuid::random(), 1);
    removeSmartFilter(layer, Uuid::random());
    EXPECT_FALSE(layer.filters);
}

}  // namespace
}  // namespace pelmora
