/*
 * Builds closures for LayerEditing to run on a layer: setters carry their value along, toggles
 * read the layer they are given.
 */
#include "editor/CommonLayerChanges.h"

namespace pelmora::CommonLayerChanges {

// The value is stored as given, with no clamping here.
LayerEditing::Change setOpacity(double opacity) {
    return [opacity](Layer& layer) { layer.opacity = opacity; };
}

LayerEditing::Change toggleFlipX() {
    return [](Layer& layer) { layer.flipX = !layer.flipX; };
}

LayerEditing::Change toggleFlipY() {
    return [](Layer& layer) { layer.flipY = !layer.flipY; };
}

LayerEditing::Change toggleLock() {
    return [](Layer& layer) { layer.isLocked = !layer.isLocked; };
}

LayerEditing::Change setBlend(BlendMode blend) {
    return [blend](Layer& layer) { layer.blend = blend; };
}

}  // namespace pelmora::CommonLayerChanges
