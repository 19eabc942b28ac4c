#pragma once
// Rows of a matrix stored as bfloat16 times a float32 vector, compiled for every instruction set
// and chosen at the first call. One token through a decoder is such a product per weight:
// bound by reading the weights, so half-width weights take about half the time.

#include <cstddef>
#include <cstdint>

namespace pelmora::kernels {

// y[r] = sum over c of w[r * columns + c] * x[c] for rows [begin, end), each weight the upper
// half of a float32 (bfloat16), summed in float32.
void halfMatrixVectorRows(const std::uint16_t* w, const float* x, float* y, std::size_t columns,
                          std::size_t begin, std::size_t end);

}  // namespace pelmora::kernels
