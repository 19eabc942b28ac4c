#pragma once
// The gradient of the `gradient` caption look, made from the caption's active colour.

#include "model/Fill.h"
#include "model/RGBA.h"

namespace pelmora {

// Hue, saturation and brightness, each 0...1 for colours within 0...1.
struct HSB {
    double hue = 0;
    double saturation = 0;
    double brightness = 0;
    bool operator==(const HSB&) const = default;
};
// A spread of at most 0.0001 between the largest and smallest component counts as grey:
// hue 0, saturation 0.
HSB toHSB(const RGBA& color);
// The hue wraps into 0...1 (so -0.1 is 0.9); saturation and brightness are taken as given.
RGBA fromHSB(double hue, double saturation, double brightness, double alpha);

// A linear fill at 0 degrees with three stops: at 0 the colour with its hue turned by +52/360
// and its saturation x 1.02 (at most 1); at 0.5 the colour itself; at 1 the hue turned by
// -49/360, the saturation x 0.6 and the brightness x 1.05 + 0.05 (at most 1). Alpha is kept.
Fill makeCaptionGradientFill(const RGBA& color);

}  // namespace pelmora
