#pragma once
// The vector form of the radial gradient's rows (Image.cpp), compiled for every instruction set
// and chosen at the first call. Whole vectors only: the result is how many pixels were done, the
// caller does the rest with the per-pixel code, which every width matches bit for bit.

#include <cstddef>
#include <cstdint>

namespace pelmora::kernels {

// Pixel i: a + (b - a) float(t), t = clamp((d - r0) / (r1 - r0), 0, 1) (for r1 = r0, 0 below
// r0 and 1 from it), d the distance in double from column x + i's centre to cx at height py.
std::size_t radialRow(std::int64_t x, double py, double cx, double r0, double r1, const float* a,
                      const float* b, std::size_t n, float* o);

}  // namespace pelmora::kernels
