// The group structure of the current page: outermost groups, grouping and ungrouping, new
// empty groups, the pass-through and folded flags of groups, and clipping masks; and the
// changes by id of ProjectEditorLayerTree.h.

#include <algorithm>
#include <set>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorLayerTree.h"

namespace pelmora {

namespace {

// The name is unique among the layers the page has at this moment, so call this before the group
// is put on the page.
Layer makeGroupLayer(const Design& page, Rect frame) {
    return ProjectEditor::makePlainLayer(ProjectEditor::makeUniqueLayerName("Group", page),
                                         LayerContent::group(GroupContent{true, false}), frame);
}

}  // namespace

// Each call draws a new random id. Members not set here keep Layer's defaults, so a caller that
// wants the layer inside a group sets parentID itself, as newGroup does.
Layer ProjectEditor::makePlainLayer(std::string name, LayerContent content, Rect frame) {
    Layer layer;
    layer.id = Uuid::random();
    layer.name = std::move(name);
    layer.content = std::move(content);
    layer.frame = frame;
    return layer;
}

// The number is always added, even when the bare base is free, and the lowest free one wins: with
// "Group 1" and "Group 3" on the page the result is "Group 2".
std::string ProjectEditor::makeUniqueLayerName(std::string_view base, const Design& page) {
    std::set<std::string> taken;
    for (const Layer& layer : page.layers) taken.insert(layer.name);
    // Only as many names as there are layers can be taken, so this ends.
    for (std::size_t n = 1;; ++n) {
        std::string name = std::string(base) + " " + std::to_string(n);
        if (!taken.contains(name)) return name;
    }
}

Uuid ProjectEditor::findOutermostGroupID(const Uuid& layerID) const {
    // Relies on the ancestors being listed from the inside out, so the last one is the outermost.
    // A layer with no group around it is its own answer.
    const std::vector<Layer> ancestors = getCurrentDesign().findAncestors(layerID);
    return ancestors.empty() ? layerID : ancestors.back().id;
}

void ProjectEditor::groupLayers() {
    if (selection_.empty()) return;
    const std::set<Uuid> selection = selection_;
    // Filled from inside the edit. It stays empty when no group was made, and then the selection
    // is left as it was.
    std::optional<Uuid> group;
    editCurrentDesign("Group layers", [&](Design& page) {
        group = page.groupLayers(selection, makeUniqueLayerName("Group", page));
    });
    if (group) setSelection({*group});
}

void ProjectEditor::newGroup() {
    const Design& current = getCurrentDesign();
    Layer group = makeGroupLayer(current, Rect{{0, 0}, current.size});
    // The id is noted here because the edit moves `group` into the page, and the selection needs
    // the id afterwards.
    const Uuid groupID = group.id;
    const std::optional<Layer> selected = getSelectedLayer();
    editCurrentDesign("New group", [&](Design& page) {
        // Without a selected layer on this page the group goes to the end of the list, which is
        // the top of the stack.
        if (!selected || !page.findLayerIndex(selected->id)) {
            page.layers.push_back(std::move(group));
        } else {
            // Sharing the selected layer's parent makes the new group its sibling, so a group
            // created while working inside another one stays in there.
            group.parentID = page.findParentGroupID(*selected);
            // Above the selected layer's clipped layers, never inside their run.
            const std::size_t at = page.findInsertIndexAbove(selected->id, false).index;
            page.layers.insert(at, std::move(group));
        }
        page.normalizeLayerTree();
    });
    setSelection({groupID});
}

void ProjectEditor::ungroupLayers() {
    std::vector<Uuid> groups;
    // Selected layers that are not groups are passed over, and with no group among them no edit is
    // made.
    for (const Layer& layer : getSelectedLayers())
        if (layer.isGroupLayer()) groups.push_back(layer.id);
    if (groups.empty()) return;
    std::set<Uuid> members;
    editCurrentDesign("Ungroup", [&](Design& page) {
        for (const Uuid& group : groups) {
            // The members are read before the group is dissolved, since afterwards they can no
            // longer be found as its children. They become the new selection.
            for (const Layer& member : page.findChildLayers(group)) members.insert(member.id);
            page.ungroupLayer(group);
        }
    });
    setSelection(std::move(members));
}

void ProjectEditor::toggleClippingMask() {
    if (selection_.empty()) return;
    const std::vector<Layer> selected = getSelectedLayers();
    // Releases only when every selected layer is clipped. With two clipped and one not, the first
    // call clips all three and the next one releases them.
    const bool release =
        std::all_of(selected.begin(), selected.end(), [](const Layer& l) { return l.isClipped(); });
    // Not clipped is stored as absent, never as false.
    const std::optional<bool> value = release ? std::nullopt : std::optional<bool>(true);
    const std::set<Uuid> selection = selection_;
    editCurrentDesign(release ? "Release clipping mask" : "Create clipping mask",
                      [&](Design& page) {
                          for (std::size_t i = 0; i < page.layers.size(); ++i) {
                              if (!selection.contains(page.layers[i].id)) continue;
                              // Layers that already hold the wanted value are not opened for
                              // editing.
                              if (page.layers[i].clipped != value)
                                  page.layers.edit(i, [&](Layer& l) { l.clipped = value; });
                          }
                          // Runs once after the loop, so the tree is put in order with all the new
                          // flags in place and not halfway through.
                          page.normalizeLayerTree();
                      });
}

void ProjectEditor::setGroupPassThrough(const Uuid& groupID, bool passThrough) {
    updateLayer(groupID, passThrough ? "Pass through" : "Group blend mode", [&](Layer& layer) {
        // A layer that is not a group gives null here and keeps its content.
        if (GroupContent* group = layer.content.getMutable<LayerContent::Group>())
            group->passThrough = passThrough;
    });
}

void ProjectEditor::toggleGroupCollapsed(const Uuid& groupID) {
    const std::optional<Layer> layer = getCurrentDesign().findLayer(groupID);
    if (!layer || !layer->isGroupLayer()) return;
    const std::size_t index = findCurrentDesignIndex();
    // Folding is a matter of view, so it goes around the undo stack. The page and the layer are
    // looked up again inside because the change works on the project it is handed.
    applyWithoutUndo([&](Project& p) {
        if (index >= p.designs.size()) return;
        p.designs.edit(index, [&](Design& page) {
            const std::optional<std::size_t> at = page.findLayerIndex(groupID);
            if (!at) return;
            page.layers.edit(*at, [](Layer& l) {
                if (GroupContent* group = l.content.getMutable<LayerContent::Group>())
                    group->collapsed = !group->collapsed;
            });
        });
    });
}

// Returns a copy, so changing the result does not touch the project.
Timeline ProjectEditor::getTimeline() const {
    return project_.timeline;
}

void applyLayerProperties(Layer& layer, const LayerPropertiesChange& change) {
    if (change.blend) layer.blend = *change.blend;
    // Out-of-range values are pulled in: 1.4 becomes 1 and -0.2 becomes 0.
    if (change.opacity) layer.opacity = std::clamp(*change.opacity, 0.0, 1.0);
    if (change.visible) layer.isVisible = *change.visible;
    if (change.locked) layer.isLocked = *change.locked;
    // False becomes an empty optional, the same form toggleClippingMask stores and compares
    // against.
    if (change.clipped) layer.clipped = *change.clipped ? std::optional<bool>(true) : std::nullopt;
    if (change.passThrough)
        if (GroupContent* group = layer.content.getMutable<LayerContent::Group>())
            group->passThrough = *change.passThrough;
    if (change.name) layer.name = *change.name;
    // Everything above this line reaches all kinds of layers; only geometry may go below it.
    if (layer.isGroupLayer() || layer.isAdjustmentLayer()) return;
    // Sides not given are filled from the present frame, so a change with only x = 10 moves the
    // layer and keeps its y, width and height.
    layer.frame = Rect{{change.x.value_or(layer.frame.minX()), change.y.value_or(layer.frame.minY())},
                       {change.width.value_or(layer.frame.width()),
                        change.height.value_or(layer.frame.height())}};
    if (change.rotation) layer.rotation = *change.rotation;
}

void setLayerProperties(ProjectEditor& editor, const Uuid& layerID,
                        const LayerPropertiesChange& change) {
    editor.editDesign(editor.getCurrentDesign().id, "Set layer", [&](Design& page) {
        const std::optional<std::size_t> index = page.findLayerIndex(layerID);
        if (!index) return;
        page.layers.edit(*index, [&](Layer& layer) { applyLayerProperties(layer, change); });
        // Needed because a changed clipping flag can affect how the layer fits its neighbours in
        // the tree.
        page.normalizeLayerTree();
    });
}

void moveLayerInTree(ProjectEditor& editor, const Uuid& layerID, const std::optional<Uuid>& groupID,
                     const std::optional<Uuid>& aboveID) {
    editor.editDesign(editor.getCurrentDesign().id, "Move layer",
                      [&](Design& page) { page.moveLayer(layerID, groupID, aboveID); });
}

void insertLayerAbove(Design& page, const Uuid& belowID, Layer layer) {
    // Later in the list means higher in the stack, so index + 1 is directly above. The layer's
    // parentID is kept as the caller set it until the tree is repaired.
    if (const std::optional<std::size_t> index = page.findLayerIndex(belowID))
        page.layers.insert(*index + 1, std::move(layer));
    page.normalizeLayerTree();
}

void insertLayerAbove(ProjectEditor& editor, const Uuid& belowID, const Layer& layer,
                      std::string_view undoName) {
    // Hands the page overload its own copy, so the caller's layer stays intact.
    editor.editCurrentDesign(undoName, [&](Design& page) { insertLayerAbove(page, belowID, layer); });
}

}  // namespace pelmora
