#pragma once
// The changes the position-and-size fields hand to LayerEditing: a typed origin, size or
// rotation. W keeps a text's height and scales any other layer's height with it; H always
// keeps the proportions; values are taken as typed (no rounding, no lower limit). A change
// whose result is not a finite frame and rotation leaves the layer as it was, so no typed
// value can store a number the project file cannot hold.

#include <optional>
#include <string_view>

#include "editor/LayerEditing.h"
#include "model/Layer.h"

namespace pelmora {

enum class TransformField { x, y, width, height, rotation };

namespace TransformChanges {

// "Position", "Size" or "Rotation".
std::string_view undoName(TransformField field);
// The layer after a committed value, or none when the value or the result is not finite.
std::optional<Layer> applied(const Layer& layer, TransformField field, double value);
// The change that applies the value to each layer it reaches (a layer whose result would not
// be finite keeps its own values).
LayerEditing::Change setField(TransformField field, double value);
// "Reset corners": no corner pins.
LayerEditing::Change resetCorners();

}  // namespace TransformChanges

}  // namespace pelmora
