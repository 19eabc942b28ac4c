#pragma once
// The image toolbar's shapes of the selected layers of the current page: rounded corners on or
// off, and a circle made of the frame. Each is one entry through ProjectEditor::updateDesign.

#include "model/Layer.h"

namespace pelmora {

class ProjectEditor;

// The share of a frame's shorter side that rounded corners take.
inline constexpr double roundedCornerShare = 0.08;

// A radius of 8 % of the shorter side, or none again.
void toggleRoundedCorners(Layer& layer);
// The frame becomes the square of its shorter side about the same centre, the corners round
// it fully, and an image's crop narrows so the picture is not distorted. A frame with a side
// that is zero or not a number is left as it is.
void makeCircle(Layer& layer);

// "Corners" and "Circle" on every selected layer.
void toggleSelectedRoundedCorners(ProjectEditor& editor);
void makeSelectedCircles(ProjectEditor& editor);

}  // namespace pelmora
