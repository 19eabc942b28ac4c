#pragma once
// Products of a few rows (one token per beam through a decoder) with a weight matrix stored as
// the checkpoints store it, [outputs, inputs] row-major, compiled for every instruction set and
// chosen at the first call. The matrix library packs the whole weight matrix into its own
// layout on every call, which for a few rows costs more than the product; here each weight row
// is read once, in place, for all the rows at once.

#include <cstdint>

namespace pelmora::kernels {

// The most rows one call takes.
inline constexpr int kMostFewRows = 8;

// out[r * outStride + o] = bias[o] (or 0 without one) + Σₖ rows[r * inputs + k] · weight[o * inputs + k]
// for r < rowCount (1 … kMostFewRows) and o in [firstOutput, lastOutput). Threads may fill
// disjoint output ranges of the same call.
void fewRowProducts(const float* rows, int rowCount, std::int64_t inputs, const float* weight,
                    const float* bias, float* out, std::int64_t outStride,
                    std::int64_t firstOutput, std::int64_t lastOutput);

}  // namespace pelmora::kernels
