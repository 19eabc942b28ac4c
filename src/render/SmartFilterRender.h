#pragma once
// A layer's smart filters as image graphs: the list applied in order with each entry's
// opacity, and the recipe of each of the eighteen kinds. Lengths in a filter's settings are
// design units multiplied by the render scale. Pure functions; safe from any thread.

#include <vector>

#include "model/SmartFilter.h"
#include "platform/imaging/Image.h"

namespace pelmora {

// The enabled filters applied first to last, each faded in by its opacity (below 0.999) and
// cropped to the extent of `image`. An empty list, or one with nothing enabled, returns the
// very input.
Image applyFilters(const std::vector<SmartFilter>& filters, const Image& image, double scale);

// One filter's recipe (enabled and opacity are the list's business). An image without a
// finite extent is returned as it is.
Image apply(const SmartFilter& filter, const Image& image, double scale);

// The filtered colour inside the input's own alpha shape: the result made opaque, cropped to
// the input's extent and masked by the input's alpha.
Image restoreAlpha(const Image& result, const Image& input);

// c f + b on every colour channel, alpha 0.5 (the halves of the high pass).
Image scaleColor(const Image& image, double factor, double bias);

enum class ColorChannel { red, green, blue };
// One channel kept on black, opaque.
Image isolateChannel(ColorChannel channel, const Image& image);

// How many times the median runs: the amount rounded half away from zero, within 1...12; one
// pass for an amount that is not a number.
int medianPassCount(double amount);
// The pinch filter's scale: amount + 0.5 within 0...2.
double pinchScale(double amount);

}  // namespace pelmora
