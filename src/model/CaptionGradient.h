#pragma once
// The gradient of the `gradient` caption look, made from the caption's active colour.

#include "model/Fill.h"
#include "model/RGBA.h"

namespace pelmora {

// A linear fill at 0 degrees with three stops: at 0 the colour with its hue turned by +52/360
// and its saturation x 1.02 (at most 1); at 0.5 the colour itself; at 1 the hue turned by
// -49/360, the saturation x 0.6 and the brightness x 1.05 + 0.05 (at most 1). Alpha is kept.
Fill makeCaptionGradientFill(const RGBA& color);

}  // namespace pelmora
