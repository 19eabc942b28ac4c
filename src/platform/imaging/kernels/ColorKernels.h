#pragma once
// The vector forms of the colour filters' rows (ColorFilters.cpp), compiled for every
// instruction set and chosen at the first call. Whole vectors only: each result is how many
// pixels were done, the caller does the rest with the per-pixel code, which every width matches
// bit for bit. Pixels are unpremultiplied RGBA floats; alpha is kept.

#include <cstddef>
#include <vector>

namespace pelmora::kernels {

// A table's neighbouring entries side by side, t[i] in the low half and t[i + 1] in the high
// half of a 64-bit slot, so one gathered slot brings both.
std::vector<double> entryPairs(const float* table, int pairs, int stride);

// Each colour c through its channel's table: x = (c - lower) perUnit, then
// t[i] + f (t[i + 1] - t[i]) for i = int(x), f = x - i, the pair (t[i], t[i + 1]) of channel k
// at pairs[k length + i] (entryPairs). Stops before the first pixel with a colour whose x is not
// within [0, length): the caller takes that pixel by the formulas and goes on.
std::size_t gainTableRow(const double* pairs, int length, float lower, float perUnit, float* p,
                         std::size_t n);

// Vibrance: saturation about the luma by max(1 + amount (1 - chroma), 0).
std::size_t vibranceRow(float* p, std::size_t n, float amount);

// Saturation about the luma, then (c + bright - 0.5) contrast + 0.5.
std::size_t controlsRow(float* p, std::size_t n, float bright, float contrast, float saturation);

// Curves: x = max((c - lower) scale, 0) (not a number as 0), i = min(int(x), entries - 2),
// f = min(x - i, 1), then t[3 i + k] + f (t[3 (i + 1) + k] - t[3 i + k]) for channel k, the
// pair of channel k at pairs[k (entries - 1) + i] (entryPairs).
std::size_t curvesRow(const double* pairs, int entries, float lower, float scale, float* p,
                      std::size_t n);

}  // namespace pelmora::kernels
