#pragma once
// The vector forms of the coverage rasterizer's sweep and painters (render/CoverageRaster),
// compiled for every instruction set and chosen at the first call. Whole vectors only: each
// answers how far it got, the caller does the rest with the per-pixel code, which every width
// matches bit for bit.

#include <cstdint>

namespace pelmora::kernels {

// The running sum of line[0...count - 1] after *carry in whole groups of four: within a group
// [a, b, c, d] the sums a, a + b, (b + c) + a, (c + d) + (a + b), each then plus the carry,
// whose last becomes the carry; coverage[i] = min(|sum|, 1) (1 for not a number) and line[i] =
// 0. Returns the count of cells done (a multiple of four); *carry is the sum so far.
int coverageSums(float* line, float* coverage, int count, float* carry);

// A solid colour over pixels out[0...count - 1] (32-bit, bytes b, g, r, a) at coverage[i]:
// where coverage <= 0.001 the pixel stays; where `whole` and coverage >= 0.999 it becomes
// `solid`; elsewhere each byte is min(bgra[k] c + d keep + 0.5, 255) truncated, keep = 1 for
// `plus`, else 1 - bgra[3] c / 255.
int solidOver(std::uint32_t* out, const float* coverage, int count, const float bgra[4],
              bool plus, std::uint32_t solid, bool whole);

// Colours (32-bit premultiplied, alpha in the top byte) over out[0...count - 1] at coverage[i]:
// where coverage <= 0.001 the pixel stays; where coverage >= 0.999 and the colour is opaque it
// becomes the colour; elsewhere each byte is s c + d keep + 0.5 (keep = 1 - alpha(s) c / 255),
// truncated and held to 0...255.
int colorsOver(std::uint32_t* out, const std::uint32_t* colors, const float* coverage, int count);

}  // namespace pelmora::kernels
