#pragma once
// The vector form of the smooth resample's column sums (Image.cpp), compiled for every
// instruction set and chosen at the first call. Whole vectors only: the result is how many
// values were done, the caller does the rest with the plain loop, which every width matches bit
// for bit.

#include <cstddef>

namespace pelmora::kernels {

// acc[x] = ((rows[0][x] w[0] + rows[1][x] w[1]) + ...) + rows[count - 1][x] w[count - 1],
// each product rounded before it is added.
std::size_t sumWeightedRows(const float* const* rows, const float* w, int count, float* acc,
                            std::size_t length);

}  // namespace pelmora::kernels
