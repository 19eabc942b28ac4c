// The radial gradient's rows once, over Highway, compiled again for each target: distances and
// positions in double lanes with the per-pixel code's products, sums, root, quotient and clamp
// in its order, colours a pixel per block, so every width gives the per-pixel numbers.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/imaging/kernels/GradientKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/imaging/kernels/GradientKernels.h"
#include "platform/imaging/kernels/PixelBlocks-inl.h"

HWY_BEFORE_NAMESPACE();
namespace pelmora::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;

#if HWY_TARGET == HWY_SCALAR
// One lane holds no whole pixel: the per-pixel code does the row.
std::size_t RadialRow(std::int64_t, double, double, double, double, const float*, const float*,
                      std::size_t, float*) {
    return 0;
}
#else
std::size_t RadialRow(std::int64_t x, double py, double cx, double r0, double r1, const float* a,
                      const float* b, std::size_t n, float* o) {
    const DF d;
    const hn::ScalableTag<double> dd;
    const hn::Rebind<float, decltype(dd)> dh;
    constexpr std::size_t kPixels = pixelsPerVector<DF>();
    const std::size_t perDouble = hn::Lanes(dd);
    const std::size_t group = perDouble > kPixels ? perDouble : kPixels;
    const auto zero = hn::Zero(dd), one = hn::Set(dd, 1.0);
    const auto pySquared = hn::Set(dd, py * py), half = hn::Set(dd, 0.5), centre = hn::Set(dd, cx);
    const auto vr0 = hn::Set(dd, r0), width = hn::Set(dd, r1 - r0);
    // LoadDup128 reads whole aligned blocks.
    alignas(16) float ends[2][4];
    for (int k = 0; k < 4; ++k) ends[0][k] = a[k], ends[1][k] = b[k];
    const VF va = hn::LoadDup128(d, ends[0]);
    const VF span = hn::Sub(hn::LoadDup128(d, ends[1]), va);
    alignas(64) float ts[64];
    std::size_t i = 0;
    for (; i + group <= n; i += group, o += 4 * group) {
        for (std::size_t j = 0; j < group; j += perDouble) {
            const auto column =
                hn::Add(hn::Set(dd, double(x + std::int64_t(i + j))), hn::Iota(dd, 0));
            const auto px = hn::Sub(hn::Add(column, half), centre);
            const auto dist = hn::Sqrt(hn::Add(hn::Mul(px, px), pySquared));
            auto t = r1 != r0 ? hn::Div(hn::Sub(dist, vr0), width)
                              : hn::IfThenElse(hn::Lt(dist, vr0), zero, one);
            // std::clamp(t, 0, 1): below 0 gives 0, above 1 gives 1, anything else (a NaN too) t.
            t = hn::IfThenElse(hn::Lt(t, zero), zero, t);
            t = hn::IfThenElse(hn::Lt(one, t), one, t);
            hn::StoreU(hn::DemoteTo(dh, t), dh, ts + j);
        }
        for (std::size_t j = 0; j < group; j += kPixels) {
            hn::StoreU(hn::Add(va, hn::Mul(span, spreadOverPixels(d, ts + j))), d, o + 4 * j);
        }
    }
    return i;
}
#endif

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelmora::kernels {

HWY_EXPORT(RadialRow);

std::size_t radialRow(std::int64_t x, double py, double cx, double r0, double r1, const float* a,
                      const float* b, std::size_t n, float* o) {
    return HWY_DYNAMIC_DISPATCH(RadialRow)(x, py, cx, r0, r1, a, b, n, o);
}

}  // namespace pelmora::kernels
#endif
