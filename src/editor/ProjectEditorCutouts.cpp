// The state of a layer's subject cut-out, and taking the cut-out back.

#include "editor/ProjectEditor.h"

namespace pelmora {

std::optional<Layer> ProjectEditor::findImageLayer(const Uuid& layerID) const {
    std::optional<Layer> layer = getCurrentDesign().findLayer(layerID);
    if (!layer || !layer->isImageLayer()) return std::nullopt;
    return layer;
}

bool ProjectEditor::isCutOut(const Uuid& layerID) const {
    const std::optional<Layer> layer = findImageLayer(layerID);
    // A missing layer or one that is not an image stops at the first test and counts as not cut
    // out.
    return layer && layer->content.get<LayerContent::Image>()->cutoutMaskID.has_value();
}

void ProjectEditor::restoreBackground(const Uuid& layerID) {
    updateLayer(layerID, "Restore background", [](Layer& layer) {
        ImageContent* image = layer.content.getMutable<LayerContent::Image>();
        // A layer without a cut-out keeps its mask, since that mask did not come from one.
        if (!image || !image->cutoutMaskID) return;
        image->cutoutMaskID.reset();
        layer.mask.reset();
    });
    // Refining ends only when it was for this layer.
    if (cutoutRefineID_ == layerID) setCutoutRefineID(std::nullopt);
}

}  // namespace pelmora
