#include "editor/LayerCutouts.h"

#include "editor/ProjectEditor.h"

namespace pelmora {

std::optional<Layer> findImageLayer(const ProjectEditor& editor, const Uuid& layerID) {
    std::optional<Layer> layer = editor.getCurrentDesign().findLayer(layerID);
    if (!layer || !layer->isImageLayer()) return std::nullopt;
    return layer;
}

bool isCutOut(const ProjectEditor& editor, const Uuid& layerID) {
    const std::optional<Layer> layer = findImageLayer(editor, layerID);
    return layer && layer->content.get<LayerContent::Image>()->cutoutMaskID.has_value();
}

void restoreBackground(ProjectEditor& editor, const Uuid& layerID) {
    editor.updateLayer(layerID, "Restore background", [](Layer& layer) {
        ImageContent* image = layer.content.getMutable<LayerContent::Image>();
        if (!image || !image->cutoutMaskID) return;
        image->cutoutMaskID.reset();
        layer.mask.reset();
    });
    if (editor.getCutoutRefineID() == layerID) editor.setCutoutRefineID(std::nullopt);
}

}  // namespace pelmora
