#pragma once
// Directional (motion) blur: every pixel averaged along a line through it.
//
// With v = (cos angle, sin angle) (radians, counter-clockwise, y up), the result at p is the
// mean of N bilinear samples at p + v x (-radius + 2 radius k / (N - 1)), k = 0 ... N - 1,
// N = min(ceil(2 radius) + 1, 513). The extent grows by radius x |cos| sideways and
// radius x |sin| up and down. A radius of 0 or less returns the picture; a non-finite argument
// gives the empty image.

#include "platform/imaging/Image.h"

namespace pelmora {

constexpr int kDirectionalBlurMaxSamples = 513;

Image directionalBlurred(const Image& image, double radius, double angle);

}  // namespace pelmora
