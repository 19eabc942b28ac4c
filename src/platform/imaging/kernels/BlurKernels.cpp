// The blurs' running sums once, over Highway, compiled again for each target: each lane does
// the plain loop's one operation in double, so every width gives the same sums.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/imaging/kernels/BlurKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/imaging/kernels/BlurKernels.h"

HWY_BEFORE_NAMESPACE();
namespace pelmora::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DD = hn::ScalableTag<double>;
using DF = hn::Rebind<float, DD>;

std::size_t AddFloatsToSums(double* sum, const float* p, std::size_t count) {
    const DD d;
    const DF df;
    const std::size_t n = hn::Lanes(d);
    std::size_t k = 0;
    for (; k + n <= count; k += n) {
        hn::StoreU(hn::Add(hn::LoadU(d, sum + k), hn::PromoteTo(d, hn::LoadU(df, p + k))), d,
                   sum + k);
    }
    return k;
}

std::size_t SubtractFloatsFromSums(double* sum, const float* p, std::size_t count) {
    const DD d;
    const DF df;
    const std::size_t n = hn::Lanes(d);
    std::size_t k = 0;
    for (; k + n <= count; k += n) {
        hn::StoreU(hn::Sub(hn::LoadU(d, sum + k), hn::PromoteTo(d, hn::LoadU(df, p + k))), d,
                   sum + k);
    }
    return k;
}

#if HWY_TARGET == HWY_SCALAR
// The one-lane narrowing clamps infinities to the largest float: the plain loop does these.
std::size_t StoreScaledSums(const double*, double, float*, std::size_t) {
    return 0;
}
#else
std::size_t StoreScaledSums(const double* sum, double w, float* o, std::size_t count) {
    const DD d;
    const DF df;
    const std::size_t n = hn::Lanes(d);
    const auto vw = hn::Set(d, w);
    std::size_t k = 0;
    for (; k + n <= count; k += n)
        hn::StoreU(hn::DemoteTo(df, hn::Mul(hn::LoadU(d, sum + k), vw)), df, o + k);
    return k;
}
#endif

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelmora::kernels {

HWY_EXPORT(AddFloatsToSums);
HWY_EXPORT(SubtractFloatsFromSums);
HWY_EXPORT(StoreScaledSums);

std::size_t addFloatsToSums(double* sum, const float* p, std::size_t count) {
    return HWY_DYNAMIC_DISPATCH(AddFloatsToSums)(sum, p, count);
}

std::size_t subtractFloatsFromSums(double* sum, const float* p, std::size_t count) {
    return HWY_DYNAMIC_DISPATCH(SubtractFloatsFromSums)(sum, p, count);
}

std::size_t storeScaledSums(const double* sum, double w, float* o, std::size_t count) {
    return HWY_DYNAMIC_DISPATCH(StoreScaledSums)(sum, w, o, count);
}

}  // namespace pelmora::kernels
#endif
