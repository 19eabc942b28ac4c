#pragma once
// YUV 4:2:0 pictures to BGRA (opaque) as libswscale's unscaled converter makes them: each colour
// sample serves its 2 × 2 pixels, products in 16-bit fixed point without rounding, so a decoded
// picture has the same bytes either way. The rows are converted in bands side by side on
// OpenCV's thread pool.

#include <cstddef>
#include <cstdint>

#include "platform/imaging/kernels/YuvToBgraKernels.h"

namespace pelmora {

using YuvToBgraWeights = kernels::YuvToBgraWeights;

// libswscale's weights for a matrix given as its inverse table (red from V, blue from U, green
// from U and from V, in 16-bit fixed point: sws_getCoefficients) and a range.
YuvToBgraWeights yuvToBgraWeights(const int inverseTable[4], bool fullRange);

struct YuvPlanesIn {
    const std::uint8_t* y;
    const std::uint8_t* u;
    const std::uint8_t* v;
    std::ptrdiff_t yStride;
    std::ptrdiff_t uStride;
    std::ptrdiff_t vStride;
};

// A width × height picture (even sides) into BGRA rows `stride` bytes apart.
void yuv420ToBgra(const YuvPlanesIn& planes, int width, int height, std::uint8_t* bgra,
                  std::ptrdiff_t stride, const YuvToBgraWeights& weights);

namespace scalar {
// The per-pixel form that finishes what the vector kernel leaves, and the result every vector
// width is held to.
void yuvRowToBgra(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v,
                  std::uint8_t* bgra, std::size_t n, const YuvToBgraWeights& weights);
}  // namespace scalar

}  // namespace pelmora
