// The smooth resample's column sums and row taps once, over Highway, compiled again for each
// target: each lane sums its products in tap order, every product and sum its own operation,
// so every width gives the plain loop's numbers.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/imaging/kernels/ResampleKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/imaging/kernels/PixelBlocks-inl.h"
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

std::size_t SumWeightedByteRows(const std::uint8_t* const* rows, bool bgra, const float* w,
                                int count, float* acc, std::size_t length) {
#if HWY_TARGET == HWY_SCALAR
    (void)rows, (void)bgra, (void)w, (void)count, (void)acc, (void)length;
    return 0;
#else
    const DF d;
    const hn::Rebind<std::uint8_t, DF> d8;
    const hn::RebindToSigned<DF> di;
    const std::size_t n = hn::Lanes(d);
    const VF scale = hn::Set(d, 1.0f / 255.0f);
    // Lanes 0 and 2 of each pixel change places: the sums are per lane, so the order is put
    // right once, on the sum.
    const auto swapped = hn::IndicesFromVec(
        d, hn::Xor(hn::Iota(di, 0),
                   hn::ShiftLeft<1>(hn::And(hn::Not(hn::Iota(di, 0)), hn::Set(di, 1)))));
    const auto value = [&](const std::uint8_t* at) HWY_ATTR {
        return hn::Mul(hn::ConvertTo(d, hn::PromoteTo(di, hn::LoadU(d8, at))), scale);
    };
    std::size_t x = 0;
    for (; x + n <= length; x += n) {
        VF sum = hn::Mul(value(rows[0] + x), hn::Set(d, w[0]));
        for (int k = 1; k < count; ++k) {
            sum = hn::Add(sum, hn::Mul(value(rows[k] + x), hn::Set(d, w[k])));
        }
        hn::StoreU(bgra ? hn::TableLookupLanes(sum, swapped) : sum, d, acc + x);
    }
    return x;
#endif
}

#if HWY_TARGET != HWY_SCALAR
// w[j stride] in every lane of block j.
template <class D>
HWY_INLINE hn::Vec<D> tapWeights(D d, const float* w, std::size_t stride) {
    if constexpr (hn::MaxLanes(D()) <= 4) {
        return hn::Set(d, w[0]);
    } else {
        const hn::Half<D> dh;
        return hn::Combine(d, tapWeights(dh, w + pixelsPerVector<hn::Half<D>>() * stride, stride),
                           tapWeights(dh, w, stride));
    }
}

// The taps of the pixels from `i` on, one per block of `groups` vectors: each vector its own
// chain of sums, so the chains overlap instead of waiting on one another.
template <std::size_t groups>
HWY_INLINE void filterGroups(const float* line, const int* first, const float* weights,
                             std::size_t span, float* out, std::size_t i) {
    const DF d;
    constexpr std::size_t per = pixelsPerVector<DF>();
    const float* at[groups * per];
    for (std::size_t j = 0; j < groups * per; ++j) at[j] = line + 4 * std::size_t(first[i + j]);
    VF sums[groups];
    for (std::size_t g = 0; g < groups; ++g) sums[g] = hn::Zero(d);
    for (std::size_t k = 0; k < span; ++k) {
        for (std::size_t g = 0; g < groups; ++g) {
            const VF w = tapWeights(d, weights + (i + g * per) * span + k, span);
            sums[g] = hn::Add(sums[g], hn::Mul(w, pixelsAt(d, at + g * per, 4 * k)));
        }
    }
    for (std::size_t g = 0; g < groups; ++g) hn::StoreU(sums[g], d, out + 4 * (i + g * per));
}
#endif

std::size_t FilterPixelRuns(const float* line, const int* first, const float* weights,
                            std::size_t span, float* out, std::size_t count) {
#if HWY_TARGET == HWY_SCALAR
    (void)line, (void)first, (void)weights, (void)span, (void)out, (void)count;
    return 0;
#else
    constexpr std::size_t per = pixelsPerVector<DF>();
    std::size_t i = 0;
    for (; i + 4 * per <= count; i += 4 * per) filterGroups<4>(line, first, weights, span, out, i);
    for (; i + per <= count; i += per) filterGroups<1>(line, first, weights, span, out, i);
    return i;
#endif
}

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelmora::kernels {

HWY_EXPORT(SumWeightedRows);
HWY_EXPORT(SumWeightedByteRows);
HWY_EXPORT(FilterPixelRuns);

std::size_t sumWeightedRows(const float* const* rows, const float* w, int count, float* acc,
                            std::size_t length) {
    return HWY_DYNAMIC_DISPATCH(SumWeightedRows)(rows, w, count, acc, length);
}

std::size_t sumWeightedByteRows(const std::uint8_t* const* rows, bool bgra, const float* w,
                                int count, float* acc, std::size_t length) {
    return HWY_DYNAMIC_DISPATCH(SumWeightedByteRows)(rows, bgra, w, count, acc, length);
}

std::size_t filterPixelRuns(const float* line, const int* first, const float* weights,
                            std::size_t span, float* out, std::size_t count) {
    return HWY_DYNAMIC_DISPATCH(FilterPixelRuns)(line, first, weights, span, out, count);
}

}  // namespace pelmora::kernels
#endif
