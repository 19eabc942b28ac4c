#pragma once
// The vector form of the colour cube's trilinear lookup, compiled for every instruction set and
// chosen at the first call. Whole vectors only: the result is how many pixels were done, the
// caller looks up the rest with the per-pixel code, which every width matches bit for bit.

#include <cstddef>

namespace pelmora::kernels {

// cubeLookupRow's arithmetic (CubeLookup.h) over the first pixels of the row.
std::size_t cubeLookupRow(const float* cube, int dimension, float* rgba, std::size_t count);

}  // namespace pelmora::kernels
