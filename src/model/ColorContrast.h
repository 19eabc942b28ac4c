#pragma once
// Colour measures of RGBA values: relative luminance for contrast choices and the mix of two
// colours.

#include "model/RGBA.h"

namespace pelmora {

// The relative luminance: linearised red, green and blue weighted 0.2126, 0.7152, 0.0722.
double relativeLuminance(const RGBA& color);

// Each component a + (b - a) f, alpha included.
RGBA mixColors(const RGBA& a, const RGBA& b, double f);

}  // namespace pelmora
