#pragma once
// The vector forms of the coarse Gaussian's row arithmetic (CoarseGaussian.cpp), compiled for
// every instruction set and chosen at the first call. Whole vectors only: each result is how
// much was done, the caller does the rest with the plain loops, which every width matches bit
// for bit.

#include <cstddef>
#include <cstdint>

namespace pelmora::kernels {

// dst[i] = a[i] + t (b[i] - a[i]).
std::size_t mixRows(float* dst, const float* a, const float* b, float t, std::size_t n);

// sum[i] = a[i] + b[i], or sum[i] += b[i] without `a`.
std::size_t addRows(float* sum, const float* a, const float* b, std::size_t n);

// dst[i] = sum over t of weights[t] src[i + t tapStride], the terms added in tap order (to 0
// first when `fromZero`, else from the first term).
std::size_t tapSum(float* dst, const float* src, std::size_t tapStride, const float* weights,
                   int taps, std::size_t length, bool fromZero);

// The mean of each of `count` blocks of h RGBA pixels in a row from `p`: its pixels added in
// order to 0, then times `norm`, into dst (four floats a block). Returns how many blocks.
int blockMeans(const float* p, float* dst, int count, std::int64_t h, float norm);

// Pixel x of `o`: between the nodes at line + 4 columns[x] and the next one,
// a + fractions[x] (b - a). Returns how many pixels.
int spreadBetweenNodes(float* o, const float* line, const int* columns, const float* fractions,
                       int width);

}  // namespace pelmora::kernels
