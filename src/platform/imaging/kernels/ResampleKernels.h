#pragma once
// The vector forms of the smooth resample's column sums and row taps (Image.cpp), compiled for
// every instruction set and chosen at the first call. Whole vectors only: the result is how
// many values (or pixels) were done, the caller does the rest with the plain loop, which every
// width matches bit for bit.

#include <cstddef>
#include <cstdint>

namespace pelmora::kernels {

// acc[x] = ((rows[0][x] w[0] + rows[1][x] w[1]) + ...) + rows[count - 1][x] w[count - 1],
// each product rounded before it is added.
std::size_t sumWeightedRows(const float* const* rows, const float* w, int count, float* acc,
                            std::size_t length);

// The same sums of 8-bit rows, each byte read as bytesToFloats reads it (its value times
// 1 / 255, in float), the sums in red, green, blue, alpha order: blue first in the rows when
// `bgra`. `length` counts floats, a whole number of pixels.
std::size_t sumWeightedByteRows(const std::uint8_t* const* rows, bool bgra, const float* w,
                                int count, float* acc, std::size_t length);

// For each pixel i < count, each reading all `span` taps: the RGBA floats
// out[4 i + c] = ((0 + w[0] p[0][c]) + w[1] p[1][c]) + ... + w[span - 1] p[span - 1][c], where
// w = weights + i span and p[k] = line + 4 (first[i] + k), each product rounded before it is
// added. Neighbouring pixels share vectors; each pixel's sum keeps the plain order.
std::size_t filterPixelRuns(const float* line, const int* first, const float* weights,
                            std::size_t span, float* out, std::size_t count);

}  // namespace pelmora::kernels
