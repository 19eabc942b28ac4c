// Masks of a page's layers that a canvas change has drawn again.

#include "model/Design.h"

namespace pelmora {

void Design::applyMaskReplacements(const MaskReplacements& replacements) {
    for (const auto& [layerID, assetID] : replacements) {
        const std::optional<std::size_t> index = findLayerIndex(layerID);
        if (!index || !layers[*index].mask) continue;
        // Captured by name: clang before 16 cannot capture a structured binding.
        layers.edit(*index, [&, &id = assetID](Layer& layer) { layer.mask->assetID = id; });
    }
}

}  // namespace pelmora
