#pragma once
// The trilinear colour-cube lookup of Image::colorCube over a row of pixels: vectorized at
// every width the processor has (kernels/CubeKernels), with a plain path that gives the very
// same numbers.

#include <cstddef>

namespace pelmora {

// Each unpremultiplied pixel's r, g, b (clamped to 0...1, not a number read as 0) replaced by
// the trilinear lookup in `cube` (dimension^3 entries of r, g, b, a floats, red fastest, then
// green, then blue; dimension at least 2): blended along red, then green, then blue, each as
// a + (b - a) t. Alpha is kept.
void cubeLookupRow(const float* cube, int dimension, float* rgba, std::size_t count);

// The same one pixel at a time, without vector instructions.
void cubeLookupRowPlain(const float* cube, int dimension, float* rgba, std::size_t count);

}  // namespace pelmora
