#pragma once
// The changes the context toolbar's shape controls hand to LayerEditing: fill and border
// colours, border width and dash, a two-colour gradient, no fill. Each changes only shape
// layers; other layers it reaches are left as they are. A border or an unfilled shape is kept
// visible: a border colour on a borderless shape gives it a width, a width without a colour
// gives it white, and removing the fill of a borderless shape gives it a white border.

#include "editor/LayerEditing.h"
#include "model/RGBA.h"

namespace pelmora::ShapeChanges {

// The width a border gets when it must show and has none.
inline constexpr double visibleBorderWidth = 6;

LayerEditing::Change setFillColor(RGBA color);
LayerEditing::Change setBorderColor(RGBA color);
LayerEditing::Change setBorderWidth(double width);
// Dashed when it was solid, solid when it was dashed.
LayerEditing::Change toggleDash();
// A linear fill from `start` at 0 to `end` at 1, at the angle in degrees.
LayerEditing::Change setGradient(RGBA start, RGBA end, double angle);
LayerEditing::Change removeFill();

}  // namespace pelmora::ShapeChanges
