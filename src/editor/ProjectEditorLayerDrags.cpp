/*
 * Applies the steps of a canvas drag to the current page through the editor's live edits. Moving
 * and replacing go over the page's layers and then refresh the group frames, while resizing,
 * turning and pinning corners hand one layer's new values to the editor.
 */
#include "editor/ProjectEditorLayerDrags.h"

#include "editor/ProjectEditor.h"

namespace pelmora {

void moveLayersLive(ProjectEditor& editor, const std::map<Uuid, Rect>& starts, double dx,
                    double dy) {
    editor.editDesignLive(editor.findCurrentDesignIndex(), [&](Design& page) {
        for (std::size_t i = 0; i < page.layers.size(); ++i) {
            // Layers are read through at() and only a match is opened with mutableAt(), so the
            // others are left untouched.
            const auto it = starts.find(page.layers.at(i).id);
            if (it == starts.end()) continue;
            // The offset is added to the start, not to the present origin, so steps don't pile up:
            // from x 100, dx 5 and then 12 give 105 and then 112.
            page.layers.mutableAt(i).frame.origin = {it->second.minX() + dx,
                                                     it->second.minY() + dy};
        }
        page.updateGroupFrames();
    });
}

void replaceLayersLive(ProjectEditor& editor, const std::vector<Layer>& layers) {
    editor.editDesignLive(editor.findCurrentDesignIndex(), [&](Design& page) {
        for (const Layer& mapped : layers) {
            for (std::size_t i = 0; i < page.layers.size(); ++i) {
                if (page.layers.at(i).id == mapped.id) page.layers.mutableAt(i) = mapped;
            }
        }
        // Comes after the last replacement, since the group frames depend on where their members
        // ended up.
        page.updateGroupFrames();
    });
}

void resizeLayerLive(ProjectEditor& editor, const Uuid& layerID, const Rect& frame,
                     const LayerContent& content) {
    editor.updateLayerDuringDrag(layerID, [&](Layer& layer) {
        layer.frame = frame;
        layer.content = content;
    });
}

void rotateLayerLive(ProjectEditor& editor, const Uuid& layerID, double degrees) {
    editor.updateLayerDuringDrag(layerID, [degrees](Layer& layer) { layer.rotation = degrees; });
}

void setLayerCornersLive(ProjectEditor& editor, const Uuid& layerID,
                         const std::optional<CornerPins>& pins) {
    editor.updateLayerDuringDrag(layerID, [&](Layer& layer) { layer.corners = pins; });
}

}  // namespace pelmora
