#pragma once
// What check_layout measures of one text: where its drawn pixels lie inside its layer frame.

#include "model/Geometry.h"
#include "model/Layer.h"
#include "render/RenderScope.h"

namespace pelmora::StudyTools {

// The scale texts are drawn at to find their ink, and the largest picture looked at.
inline constexpr double inkScale = 0.3;
inline constexpr double largestInkPicture = 15999999;

// The layer's ink as fractions of its frame (x, y, width, height from the top left): the
// smallest box holding every pixel of alpha 111 or more in the shared layer rasterizer's
// picture at `inkScale`. The whole frame (0, 0, 1, 1) when the frame has no area, when the
// picture would be larger than `largestInkPicture` pixels (then it is never drawn), when
// nothing can be drawn, or when no pixel reaches the threshold.
Rect measureInkBox(const Layer& layer, const RenderScope& scope);

}  // namespace pelmora::StudyTools
