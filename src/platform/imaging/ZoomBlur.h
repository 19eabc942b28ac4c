#pragma once
// Zoom blur: every pixel smeared along the line towards a centre point, as when a camera zooms
// during the exposure.
//
// For the pixel centre p, with u the unit vector from p towards the centre c, d the distance
// and L = min(amount, d), the result is the mean of 2^P samples at p + u L k / 2^P,
// k = 0 ... 2^P - 1, P = zoomBlurPasses(amount). It is computed in P halving passes, pass j
// averaging each pixel with the previous pass's (bilinear) value at p + u L / 2^j, so a blur
// costs P samples per pixel whatever its length. Where the streak keeps its length along the
// way (farther than 2 amount from the centre) and the picture is locally linear, that is
// exactly the mean above; elsewhere it is a close, smooth approximation. Streaks grow with the
// distance from the centre up to `amount` pixels, so the extent grows by `amount` on every
// side. An amount of 0 or less returns the picture; a non-finite argument gives the empty
// image.

#include "platform/imaging/Image.h"

namespace pelmora {

// ceil(log2(amount + 1)) passes, at least 1 and at most 4 (16 samples).
int zoomBlurPasses(double amount);

Image zoomBlurred(const Image& image, ImagePoint centre, double amount);

}  // namespace pelmora
