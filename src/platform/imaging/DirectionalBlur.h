#pragma once
// Directional (motion) blur: every pixel averaged along a line through it.
//
// With v = (cos angle, sin angle) (radians, counter-clockwise, y up), the result at p is the
// mean of N bilinear samples at p + v x (-radius + 2 radius k / (N - 1)), k = 0 ... N - 1,
// N = min(ceil(2 radius) + 1, 513). The extent grows by radius x |cos| sideways and
// radius x |sin| up and down. A radius of 0 or less returns the picture; a non-finite argument
// gives the empty image.

#include <vector>

#include "platform/imaging/Image.h"

namespace pelmora {

constexpr int kDirectionalBlurMaxSamples = 513;

Image directionalBlurred(const Image& image, double radius, double angle);

// Over the picture's pixels (its bounds), what directionalBlurred(image.clampedToExtent(),
// radius, angle) gives there, without the copy of the picture with its repeated margin: a blur
// along a whole-pixel line reads the picture's own pixels and repeats its edge ones as it
// reads. Pixels beyond the picture are clear, so crop the result within its extent.
Image edgeRepeatedDirectionalBlur(const Image& image, double radius, double angle);

// The mean of copies of the picture moved by each offset (bilinear between pixels): the
// motion blur of a picture that only slides. The extent is the union of the moved extents.
// No offsets, or one that is not finite, gives the empty image.
Image averagedMoves(const Image& image, const std::vector<ImagePoint>& offsets);

}  // namespace pelmora
