#pragma once
// Filters that read each pixel's neighbours, on OpenCV: median, edges, 3 x 3 convolution,
// noise reduction, lens (bokeh) blur and a blur whose strength a mask varies. Inputs are
// premultiplied; the filters see what lies beyond a finite input as transparent, so callers
// that want edge pixels repeated pass a clamped image. Extents stay those of the input
// (infinite for clamped inputs). An empty input or a non-finite setting gives the empty image.

#include <array>

#include "platform/imaging/Image.h"

namespace pelmora {

// The 3 x 3 median of every channel, `passes` times in a row (1...64).
Image medianFiltered(const Image& image, int passes);

// Edges: per channel the Sobel gradient magnitude (3 x 3, normalised by 1/4) times
// `intensity`, opaque.
Image edgesDetected(const Image& image, double intensity);

// Colour channels convolved with the nine weights (top row first, as the kernel is seen on
// screen) plus `bias`; alpha kept.
Image convolved3x3(const Image& image, const std::array<float, 9>& weights, float bias);

// Noise reduction: an edge-preserving bilateral filter of the colour (5 x 5, spatial sigma 2,
// colour sigma max(6 x noiseLevel, 1e-4)), then luminance sharpening by `sharpness` (sigma 1).
Image noiseReduced(const Image& image, double noiseLevel, double sharpness);

// Lens blur: the mean over a disc of `radius` pixels (at most 500) whose rim of width
// ringSize x radius weighs 1 + ringAmount, its edge smoothed over `softness` pixels.
Image bokehBlurred(const Image& image, double radius, double ringAmount, double ringSize,
                   double softness);

// A Gaussian whose sigma is radius x the mask's luminance (0...1) at each pixel, interpolated
// between five fixed levels (0, 1/4, 1/2, 3/4 and 1 of the radius).
Image maskedVariableBlurred(const Image& image, const Image& mask, double radius);

}  // namespace pelmora
