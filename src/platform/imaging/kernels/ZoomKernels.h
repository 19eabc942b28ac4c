#pragma once
// The vector form of one zoom blur pass over a buffer row (ZoomBlur.cpp), compiled for every
// instruction set and chosen at the first call. Whole vectors only, and only while every sample
// lies inside the buffer: the caller does the rest with the per-pixel code, which every width
// matches bit for bit.

#include <cstddef>

namespace pelmora::kernels {

// A buffer of RGBA float rows `step` floats apart from `base`, `cols` by `rows` pixels.
struct ZoomBuffer {
    const float* base;
    std::size_t step;
    int cols, rows;
};

// Pass over row r from column `begin` towards `end`: column c's streak runs to
// (c + dx k, r - dy k), dx = firstDx - c, d = sqrt(dx dx + dy dy), k = min(amount, d) / d
// fraction (0 where d is 0); its bilinear sample v (along the row, then down) gives
// (self + v) / 2 at o + 4 (c - begin). Returns the column it stopped at: `end`, the start of
// a row tail, or a vector with a sample outside the buffer.
int zoomPassRow(const ZoomBuffer& f, int r, int begin, int end, float dy, float firstDx,
                float amount, float fraction, float* o);

}  // namespace pelmora::kernels
