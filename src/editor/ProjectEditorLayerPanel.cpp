// The layers panel's edits: eye, name, lock, opacity and fill drags, blend mode, dropped rows
// and the page background's colour well.

#include "editor/ProjectEditorLayerPanel.h"

#include <vector>

#include "editor/ProjectEditor.h"

namespace pelmora {

void toggleLayerVisibility(ProjectEditor& editor, const Uuid& layerID) {
    // Looked up only to choose the entry's name from the state before the flip; the flip itself
    // works on the layer being edited.
    const std::optional<Layer> layer = editor.getCurrentDesign().findLayer(layerID);
    if (!layer) return;
    editor.updateLayer(layerID, layer->isVisible ? "Hide" : "Show",
                       [](Layer& l) { l.isVisible = !l.isVisible; });
}

void renameLayer(ProjectEditor& editor, const Uuid& layerID, const std::string& name) {
    editor.updateLayer(layerID, "Rename", [&](Layer& l) { l.name = name; });
}

void toggleLayerLock(ProjectEditor& editor, const Uuid& layerID) {
    editor.updateLayer(layerID, "Lock", [](Layer& l) { l.isLocked = !l.isLocked; });
}

void setSelectedLayersOpacityDuringDrag(ProjectEditor& editor, double opacity) {
    editor.updateSelectedLayersDuringDrag([opacity](Layer& l) { l.opacity = opacity; });
}

std::optional<double> storedFillOpacity(double fill) {
    // 0.9995 counts as full and stores nothing, while 0.998 is stored as it is.
    if (fill >= 0.999) return std::nullopt;
    return fill;
}

void setSelectedLayersFillDuringDrag(ProjectEditor& editor, double fill) {
    const std::optional<double> stored = storedFillOpacity(fill);
    editor.updateSelectedLayersDuringDrag([stored](Layer& l) { l.fillOpacity = stored; });
}

void setSelectedLayersBlend(ProjectEditor& editor, BlendMode mode) {
    editor.updateDesign("Blend mode", [mode](Layer& l) { l.blend = mode; });
}

// Turns the drop into a parent group and the sibling the layer will sit directly above, then moves
// it there. An empty parent means top level, and an empty sibling means the bottom of that parent.
// Child lists run from bottom to top.
void moveDroppedLayer(ProjectEditor& editor, const Uuid& draggedID,
                      const std::optional<Uuid>& targetID, DropZone zone) {
    if (targetID && *targetID == draggedID) return;
    const Design& page = editor.getCurrentDesign();
    std::optional<Uuid> parent;
    std::optional<Uuid> above;
    if (targetID) {
        const std::optional<Layer> target = page.findLayer(*targetID);
        // The row's layer went while the drop was on its way.
        if (!target) return;
        const std::optional<Uuid> targetParent = page.findParentGroupID(*target);
        // Dropping into a layer that is no group falls through to the last branch and lands above
        // it.
        if (zone == DropZone::into && target->isGroupLayer()) {
            parent = target->id;
            const std::vector<Layer> members = page.findChildLayers(target->id);
            // Searching from the end finds the topmost member, so the layer lands on top of the
            // group. The dragged layer is skipped because it can't be its own neighbour: in [a, b,
            // dragged] the answer is b. An empty group leaves the sibling unset.
            for (auto it = members.rbegin(); it != members.rend(); ++it) {
                if (it->id == draggedID) continue;
                above = it->id;
                break;
            }
        } else if (zone == DropZone::below) {
            parent = targetParent;
            std::vector<Layer> members = page.findChildLayers(targetParent);
            // The dragged layer is taken out first, or it could be picked as the neighbour: in [a,
            // dragged, target] a drop below the target must find a. A target that is then first in
            // the list leaves the sibling unset.
            std::erase_if(members, [&](const Layer& l) { return l.id == draggedID; });
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (members[i].id != target->id) continue;
                if (i > 0) above = members[i - 1].id;
                break;
            }
        } else {
            parent = targetParent;
            above = target->id;
        }
    }
    const Uuid pageID = page.id;
    // The move is tried on a copy first, and the real edit repeats it with the same arguments. A
    // drop that leaves the page as it was compares equal too, so it adds no undo step.
    Design moved = page;
    moved.moveLayer(draggedID, parent, above);
    // A refused move (a group into its own member, an unknown layer) makes no entry.
    if (!(moved == page)) {
        editor.editDesign(pageID, "Move layer",
                          [&](Design& d) { d.moveLayer(draggedID, parent, above); });
    }
    // Reached even when no entry was made, so a row dropped back in its own place still becomes
    // the selection.
    if (targetID && editor.getCurrentDesign().findLayerIndex(draggedID))
        editor.setSelection({draggedID});
}

void setPageBackgroundLive(ProjectEditor& editor, std::string_view name, std::size_t index,
                           const RGBA& color) {
    // The index is tested inside the change, against the very project being edited.
    editor.applyLiveEdit(name, [&](Project& p) {
        if (index < p.designs.size())
            p.designs.edit(index, [&](Design& d) { d.background = Fill::color(color); });
    });
}

}  // namespace pelmora
