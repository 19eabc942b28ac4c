#pragma once
// The vector forms of the blurs' running sums, compiled for every instruction set and chosen at
// the first call. Whole vectors only: the result is how many values were done, the caller does
// the rest with the plain loops, which every width matches bit for bit.

#include <cstddef>

namespace pelmora::kernels {

// sum[k] += p[k], each float widened to double.
std::size_t addFloatsToSums(double* sum, const float* p, std::size_t count);
// sum[k] -= p[k], each float widened to double.
std::size_t subtractFloatsFromSums(double* sum, const float* p, std::size_t count);
// o[k] = float(sum[k] * w).
std::size_t storeScaledSums(const double* sum, double w, float* o, std::size_t count);

}  // namespace pelmora::kernels
