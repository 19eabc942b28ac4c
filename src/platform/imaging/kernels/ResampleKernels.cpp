// The smooth resample's column sums once, over Highway, compiled again for each target: each
// lane sums its products in row order, every product and sum its own operation, so every width
// gives the plain loop's numbers.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/imaging/kernels/ResampleKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/imaging/kernels/ResampleKernels.h"

HWY_BEFORE_NAMESPACE();
namespace pelmora::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;

std::size_t SumWeightedRows(const float* const* rows, const float* w, int count, float* acc,
                            std::size_t length) {
    const DF d;
    const std::size_t n = hn::Lanes(d);
    std::size_t x = 0;
    for (; x + n <= length; x += n) {
        VF sum = hn::Mul(hn::LoadU(d, rows[0] + x), hn::Set(d, w[0]));
        for (int k = 1; k < count; ++k) {
            sum = hn::Add(sum, hn::Mul(hn::LoadU(d, rows[k] + x), hn::Set(d, w[k])));
        }
        hn::StoreU(sum, d, acc + x);
    }
    return x;
}

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelmora::kernels {

HWY_EXPORT(SumWeightedRows);

std::size_t sumWeightedRows(const float* const* rows, const float* w, int count, float* acc,
                            std::size_t length) {
    return HWY_DYNAMIC_DISPATCH(SumWeightedRows)(rows, w, count, acc, length);
}

}  // namespace pelmora::kernels
#endif
