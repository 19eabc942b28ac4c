#pragma once
// The changes of what every layer has that the context toolbar's common controls (transparency,
// flips, lock) and the inspector's base tab (flips, blend) hand to LayerEditing. Each is built
// from the value a control delivers; a toggle flips each layer's own setting, so a change that
// reaches several layers leaves them as different as they were.

#include "editor/LayerEditing.h"
#include "model/BlendMode.h"

namespace pelmora::CommonLayerChanges {

LayerEditing::Change setOpacity(double opacity);
// "Flip": each layer's horizontal or vertical flip reversed.
LayerEditing::Change toggleFlipX();
LayerEditing::Change toggleFlipY();
// "Lock": each layer locked when it was not, unlocked when it was.
LayerEditing::Change toggleLock();
LayerEditing::Change setBlend(BlendMode blend);

}  // namespace pelmora::CommonLayerChanges
