#pragma once
// The vector form of a linear fill's rows (render/FillPainter.h), compiled for every instruction
// set and chosen at the first call. Whole vectors only: the result is the column it stopped at,
// the caller does the rest with the per-pixel code, which every width matches bit for bit.

#include <cstdint>

namespace pelmora::kernels {

// Columns x0...x1 - 1: t = ((x + 0.5) - sx) dx + ty in double, held to -1...2 (not a number to
// -1), entry int(t last + 0.5) held to 0...top, out[x - x0] = table[entry].
int linearFillRow(int x0, int x1, double sx, double dx, double ty, double last, int top,
                  const std::uint32_t* table, std::uint32_t* out);

}  // namespace pelmora::kernels
