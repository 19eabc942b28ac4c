#pragma once
// Filters that look at a pixel's surroundings to change its tone: sharpening, local contrast,
// highlight and shadow recovery and the vignette. Each reads edge pixels repeated beyond a
// finite input (so borders do not darken) and keeps the input's extent. Designs of our own
// are stated at each function; an empty input gives the empty image.

#include "platform/imaging/Image.h"

namespace pelmora {

// The unsharp mask: c + intensity (c - blur(c)), the blur a Gaussian of standard deviation
// `sigma` pixels.
Image unsharpMasked(const Image& image, double sigma, double intensity);

// Luminance sharpening: every channel moves by sharpness x (luma - blurred luma), the blur a
// Gaussian of `sigma` pixels; colour is not sharpened, so edges grow no coloured fringes.
Image sharpenedLuminance(const Image& image, double sharpness, double sigma);

// Highlight and shadow recovery against the neighbourhood's luma (a Gaussian of `sigma`
// pixels, at least 0.5). With base luma b and own luma l:
// - shadows (amount s in -1...1): weight (1 - b)^2; l moves by 0.6 s w (1 - l) when s > 0
//   (lift), by 0.6 s w l when s < 0 (deepen);
// - highlights (amount h, 1 neutral, lower compresses): weight smoothstep(0.35, 1, b); l falls
//   by 0.6 (1 - h) w l.
// The colour is scaled by the new luma over the old one (or shifted by the difference when the
// old luma is about 0), so hue and saturation stay.
Image highlightShadowAdjusted(const Image& image, double highlightAmount, double shadowAmount,
                              double sigma);

// Darkens (intensity > 0) or lightens (< 0) away from `centre`: the colour times
// 1 - intensity x smoothstep(r (1 - falloff), r (1 + falloff), distance), r the radius.
Image vignetted(const Image& image, ImagePoint centre, double radius, double intensity,
                double falloff);

}  // namespace pelmora
