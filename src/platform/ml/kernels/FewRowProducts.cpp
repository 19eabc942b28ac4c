// Two weight rows a step, each vector of the few rows loaded once for both; the weights stream
// from memory once, fetched a few rows ahead.
#undef HWY_TARGET_INCLUDE
// Multiplies up to eight input rows with a range of weight rows, in a version for each instruction
// set. foreach_target.h includes the file named here again for each target, while the part under
// HWY_ONCE is compiled once. Calls enter through fewRowProducts, which checks the arguments and
// dispatches to the best target's FewRowProducts; that picks the productsOf instance for the row
// count.
#define HWY_TARGET_INCLUDE "platform/ml/kernels/FewRowProducts.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include "platform/ml/kernels/FewRowProducts.h"

HWY_BEFORE_NAMESPACE();
namespace pelmora::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;

// `Rows` is a compile-time constant so that the loops over the rows can be unrolled completely.
template <int Rows>
void productsOf(const float* rows, std::int64_t inputs, const float* weight, const float* bias,
                float* out, std::int64_t outStride, std::int64_t first, std::int64_t last) {
    const DF df;
    const std::int64_t lanes = std::int64_t(hn::Lanes(df));
    // The part that fills whole vectors: with 19 inputs and 8 lanes it is 16, and inputs 16 to 18
    // are added one by one below.
    const std::int64_t body = inputs - inputs % lanes;
    std::int64_t o = first;
    for (; o + 2 <= last; o += 2) {
        const float* w0 = weight + o * inputs;
        const float* w1 = w0 + inputs;
        // Unrolled, so that the sums stay in registers.
        hn::Vec<DF> a[Rows], b[Rows];
#pragma GCC unroll 8
        for (int r = 0; r < Rows; ++r) a[r] = b[r] = hn::Zero(df);
        for (std::int64_t k = 0; k < body; k += lanes) {
            // The pair after next.
            hwy::Prefetch(w0 + 4 * inputs + k);
            hwy::Prefetch(w1 + 4 * inputs + k);
            // Unaligned loads, as a row starts at any multiple of `inputs`.
            const auto v0 = hn::LoadU(df, w0 + k);
            const auto v1 = hn::LoadU(df, w1 + k);
#pragma GCC unroll 8
            for (int r = 0; r < Rows; ++r) {
                const auto x = hn::LoadU(df, rows + r * inputs + k);
                a[r] = hn::MulAdd(x, v0, a[r]);
                b[r] = hn::MulAdd(x, v1, b[r]);
            }
        }
#pragma GCC unroll 8
        for (int r = 0; r < Rows; ++r) {
            float s0 = hn::GetLane(hn::SumOfLanes(df, a[r]));
            float s1 = hn::GetLane(hn::SumOfLanes(df, b[r]));
            for (std::int64_t k = body; k < inputs; ++k) {
                s0 += rows[r * inputs + k] * w0[k];
                s1 += rows[r * inputs + k] * w1[k];
            }
            out[r * outStride + o] = (bias ? bias[o] : 0.0f) + s0;
            out[r * outStride + o + 1] = (bias ? bias[o + 1] : 0.0f) + s1;
        }
    }
    // The last output of an odd range: for [3, 8) the pairs are 3-4 and 5-6, and 7 is left. It is
    // summed in plain order, so its rounding can differ slightly from a paired row's.
    for (; o < last; ++o) {
        const float* w = weight + o * inputs;
        for (int r = 0; r < Rows; ++r) {
            float sum = 0;
            for (std::int64_t k = 0; k < inputs; ++k) sum += rows[r * inputs + k] * w[k];
            out[r * outStride + o] = (bias ? bias[o] : 0.0f) + sum;
        }
    }
}

void FewRowProducts(const float* rows, int rowCount, std::int64_t inputs, const float* weight,
                    const float* bias, float* out, std::int64_t outStride, std::int64_t first,
                    std::int64_t last) {
    using Kernel = void (*)(const float*, std::int64_t, const float*, const float*, float*,
                            std::int64_t, std::int64_t, std::int64_t);
    // The entry for n rows is at n - 1. Raising kMostFewRows without adding instances here would
    // leave null pointers at the end.
    static constexpr Kernel byRows[kMostFewRows] = {productsOf<1>, productsOf<2>, productsOf<3>,
                                                    productsOf<4>, productsOf<5>, productsOf<6>,
                                                    productsOf<7>, productsOf<8>};
    byRows[rowCount - 1](rows, inputs, weight, bias, out, outStride, first, last);
}

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelmora::kernels {

HWY_EXPORT(FewRowProducts);

void fewRowProducts(const float* rows, int rowCount, std::int64_t inputs, const float* weight,
                    const float* bias, float* out, std::int64_t outStride,
                    std::int64_t firstOutput, std::int64_t lastOutput) {
    // Also keeps the index into byRows in range. On a refused count or an empty range `out` stays
    // as it was.
    if (rowCount < 1 || rowCount > kMostFewRows || firstOutput >= lastOutput) return;
    HWY_DYNAMIC_DISPATCH(FewRowProducts)(rows, rowCount, inputs, weight, bias, out, outStride,
                                         firstOutput, lastOutput);
}

}  // namespace pelmora::kernels
#endif  // HWY_ONCE
