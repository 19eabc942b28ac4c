#pragma once
// The vector forms of the bilinear affine warp's rows (AffineWarp.cpp), compiled for every
// instruction set and chosen at the first call. Whole vectors only: each result is how far it
// got, the caller does the rest one pixel at a time, which every width matches bit for bit.

#include <cstddef>
#include <cstdint>

#include "platform/imaging/AffineWarp.h"

namespace pelmora::kernels {

// A pixel's four taps weighed, ((s00 w0 + s01 w1) + s10 w2) + s11 w3 per channel, with
// `spread[f]` the weights of fraction f, each repeated over the four channels.
using SpreadWeights = float[4][4];

// The taps of row pixels [0, cols): (x0 + adelta[x], y0 + bdelta[x]) with wrapping sums, in
// 1/1024 pixel, to a source pixel (each part clamped to 16 bits) and its 1/32 fraction.
std::size_t rowTaps(int x0, int y0, const int* adelta, const int* bdelta, std::size_t cols,
                    WarpTap* taps);

// Pixels from taps[0] on while every tap of a whole vector's pixels lies inside (sx below
// width1, sy below height1, as unsigned), from rows `step` floats apart at `base`. Returns
// how many pixels it wrote; the next one then has a tap outside or is in the row's tail.
std::size_t insideTaps(const float* base, std::size_t step, unsigned width1, unsigned height1,
                       const WarpTap* taps, std::size_t count, const SpreadWeights* spread,
                       float* d);

// Columns [first, end) of one source row `s` whose taps all lie inside: column x reads at
// s + 4 columns[x].sx with spread[columns[x].fraction & 31]. Returns the first column not done.
int insideColumns(const float* s, std::size_t step, const WarpTap* columns,
                  const SpreadWeights* spread, int first, int end, float* d);

// `floats` values from consecutive source pixels at `s` (and `s + step`) at one fraction.
std::size_t movedRow(const float* s, std::size_t step, const float (*w)[4], std::size_t floats,
                     float* d);

}  // namespace pelmora::kernels
