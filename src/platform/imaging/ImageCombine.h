#pragma once
// Building blocks for filters that the image engine does not name: point operations over
// several images or with the pixel's position, neighbourhood filters that read a margin
// around each pixel, and warps that fetch each pixel from a computed source position.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/imaging/Image.h"

namespace cv {
class Mat;
}

namespace pelmora {

// Writes `count` premultiplied pixels of the row at height y starting at column x from the
// same pixels of each input (inputs[i] points at input i's first pixel of the run).
using CombineFunction = std::function<void(const float* const* inputs, float* out,
                                           std::size_t count, std::int64_t x, std::int64_t y)>;

// A point operation over the inputs (an empty input reads as transparent) over `extent`; at
// most 16 inputs (more give the empty image).
Image combineImages(const std::vector<Image>& inputs, const ImageRect& extent,
                    CombineFunction function);

// Changes `count` unpremultiplied pixels of the row at height y from column x in place.
using PlacedColorFunction =
    std::function<void(std::int64_t x, std::int64_t y, float* rgba, std::size_t count)>;

// Like mappedColors, with each run's position; alpha clamped to 0...1 afterwards.
Image mapColorsAt(const Image& image, PlacedColorFunction function);

// Each component the larger of the two premultiplied pixels (extent: the union).
Image maximumComposited(const Image& image, const Image& backdrop);

// Computes `out` (premultiplied, top row first) over `rect` from `in`, a view of the input
// over the same region whose parent holds `reach` more pixels on every side (OpenCV's filters
// read them as the view's border; `adjustROI` reaches them).
using NeighbourhoodFunction =
    std::function<void(const cv::Mat& in, cv::Mat& out, const PixelRect& rect)>;

// A filter that reads `reach` pixels around each output pixel; extent as given.
Image neighbourhoodFiltered(const Image& image, std::int64_t reach, const ImageRect& extent,
                            NeighbourhoodFunction function);

// Where an output pixel centre (x, y) takes its colour from: fills sx, sy for a run of
// `count` pixels of the row at height y starting at column x (image space, y up).
using SourceMap = std::function<void(double x, double y, std::size_t count, float* sx, float* sy)>;

// A warp: each pixel sampled bilinearly at its source position. The source positions of any
// output pixel lie inside `sourceReach` or at the pixel itself (so the input needed is the
// output region joined with that rectangle).
Image remapped(const Image& image, const ImageRect& extent, const ImageRect& sourceReach,
               SourceMap map);

}  // namespace pelmora
