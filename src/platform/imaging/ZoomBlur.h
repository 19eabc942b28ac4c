#pragma once
// Zoom blur: every pixel smeared along the line towards a centre point, as when a camera zooms
// during the exposure.
//
// For the pixel centre p, with d the distance from p to the centre c and L = min(amount, d),
// the result is the mean of N bilinear samples at p + (c - p) / d x L x k / (N - 1),
// k = 0 ... N - 1, with N = min(ceil(L) + 1, 24); where L < 0.5 the pixel is kept. Streaks
// grow with the distance from the centre up to `amount` pixels, so the extent grows by
// `amount` on every side. An amount of 0 or less returns the picture; a non-finite argument
// gives the empty image.

#include "platform/imaging/Image.h"

namespace pelmora {

constexpr int kZoomBlurMaxSamples = 24;

Image zoomBlurred(const Image& image, ImagePoint centre, double amount);

}  // namespace pelmora
