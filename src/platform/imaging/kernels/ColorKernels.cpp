// The colour filters' rows once, over Highway, compiled again for each target. Channels in
// lanes (LoadInterleaved4) or a pixel per block with its table entries gathered: every lane
// runs the per-pixel code's operations in its order, each product and sum its own operation,
// the comparisons of std::min, std::max and std::clamp spelled out (signed zeros and
// not-a-numbers come out alike), so every width gives the per-pixel numbers.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/imaging/kernels/ColorKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/imaging/ColorFilters.h"
#include "platform/imaging/kernels/ColorKernels.h"

HWY_BEFORE_NAMESPACE();
namespace pelmora::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;
using DI = hn::RebindToSigned<DF>;
using VI = hn::Vec<DI>;

// kLumaR r + kLumaG g + kLumaB b, summed left to right.
HWY_INLINE VF lumaOf(DF d, VF r, VF g, VF b) {
    return hn::Add(hn::Add(hn::Mul(hn::Set(d, kLumaR), r), hn::Mul(hn::Set(d, kLumaG), g)),
                   hn::Mul(hn::Set(d, kLumaB), b));
}

// y + s (c - y) on each colour.
HWY_INLINE void saturate(VF y, VF s, VF& r, VF& g, VF& b) {
    r = hn::Add(y, hn::Mul(s, hn::Sub(r, y)));
    g = hn::Add(y, hn::Mul(s, hn::Sub(g, y)));
    b = hn::Add(y, hn::Mul(s, hn::Sub(b, y)));
}

std::size_t VibranceRow(float* p, std::size_t n, float amount) {
    const DF d;
    const std::size_t lanes = hn::Lanes(d);
    const VF zero = hn::Zero(d), one = hn::Set(d, 1.0f), a = hn::Set(d, amount);
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        float* q = p + 4 * i;
        VF r, g, b, alpha;
        hn::LoadInterleaved4(d, q, r, g, b, alpha);
        VF most = hn::IfThenElse(hn::Lt(r, g), g, r);
        most = hn::IfThenElse(hn::Lt(most, b), b, most);
        VF least = hn::IfThenElse(hn::Lt(g, r), g, r);
        least = hn::IfThenElse(hn::Lt(b, least), b, least);
        VF chroma = hn::Sub(most, least);
        chroma = hn::IfThenElse(hn::Lt(chroma, zero), zero,
                                hn::IfThenElse(hn::Lt(one, chroma), one, chroma));
        VF s = hn::Add(one, hn::Mul(a, hn::Sub(one, chroma)));
        s = hn::IfThenElse(hn::Lt(s, zero), zero, s);
        saturate(lumaOf(d, r, g, b), s, r, g, b);
        hn::StoreInterleaved4(r, g, b, alpha, d, q);
    }
    return i;
}

std::size_t ControlsRow(float* p, std::size_t n, float bright, float contrast, float saturation) {
    const DF d;
    const std::size_t lanes = hn::Lanes(d);
    const VF vb = hn::Set(d, bright), vc = hn::Set(d, contrast), vs = hn::Set(d, saturation);
    const VF half = hn::Set(d, 0.5f);
    const auto control = [&](VF v) HWY_ATTR {
        return hn::Add(hn::Mul(hn::Sub(hn::Add(v, vb), half), vc), half);
    };
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        float* q = p + 4 * i;
        VF r, g, b, alpha;
        hn::LoadInterleaved4(d, q, r, g, b, alpha);
        saturate(lumaOf(d, r, g, b), vs, r, g, b);
        hn::StoreInterleaved4(control(r), control(g), control(b), alpha, d, q);
    }
    return i;
}

#if HWY_TARGET == HWY_SCALAR
// One lane holds no whole pixel: the per-pixel code does these rows.
std::size_t GainTableRow(const double*, int, float, float, float*, std::size_t) {
    return 0;
}
std::size_t CurvesRow(const double*, int, float, float, float*, std::size_t) {
    return 0;
}
#else

// Lane 3 of every block: a pixel's alpha.
HWY_INLINE hn::Mask<DF> alphaLanes(DF d) {
    const DI di;
    return hn::RebindMask(d, hn::Eq(hn::And(hn::Iota(di, 0), hn::Set(di, 3)), hn::Set(di, 3)));
}

// Each lane's channel of its pixel: 0, 1, 2, 3 in every block.
HWY_INLINE VI channelOfLane(DI di) {
    return hn::And(hn::Iota(di, 0), hn::Set(di, 3));
}

// The entry pairs at each lane's slot: the first entries in `a`, the second in `b`.
HWY_INLINE void gatherPairs(DF d, const double* pairs, VI at, VF& a, VF& b) {
    const hn::Repartition<double, DF> dd;
    const hn::RebindToSigned<decltype(dd)> dl;
    const hn::Half<DI> dh;
    const auto low =
        hn::BitCast(d, hn::GatherIndex(dd, pairs, hn::PromoteTo(dl, hn::LowerHalf(dh, at))));
    const auto high =
        hn::BitCast(d, hn::GatherIndex(dd, pairs, hn::PromoteTo(dl, hn::UpperHalf(dh, at))));
    a = hn::ConcatEven(d, high, low);
    b = hn::ConcatOdd(d, high, low);
}

std::size_t GainTableRow(const double* pairs, int length, float lower, float perUnit, float* p,
                         std::size_t n) {
    const DF d;
    const DI di;
    const std::size_t lanes = hn::Lanes(d);
    const VF vlower = hn::Set(d, lower), vper = hn::Set(d, perUnit);
    const VF zero = hn::Zero(d), end = hn::Set(d, float(length));
    const auto alpha = alphaLanes(d);
    // Each colour's table; alpha reads entry 0 of the first and keeps its own value.
    const VI base = hn::IfThenElseZero(hn::RebindMask(di, hn::Not(alpha)),
                                       hn::Mul(channelOfLane(di), hn::Set(di, length)));
    std::size_t i = 0;
    for (; i + lanes / 4 <= n; i += lanes / 4) {
        float* q = p + 4 * i;
        const VF c = hn::LoadU(d, q);
        const VF x = hn::Mul(hn::Sub(c, vlower), vper);
        const auto inside = hn::And(hn::Ge(x, zero), hn::Lt(x, end));
        if (!hn::AllTrue(d, hn::Or(inside, alpha))) break;
        const VI index = hn::ConvertTo(di, hn::IfThenElseZero(hn::AndNot(alpha, inside), x));
        const VF f = hn::Sub(x, hn::ConvertTo(d, index));
        VF a, b;
        gatherPairs(d, pairs, hn::Add(index, base), a, b);
        const VF v = hn::Add(a, hn::Mul(f, hn::Sub(b, a)));
        hn::StoreU(hn::IfThenElse(alpha, c, v), d, q);
    }
    return i;
}

std::size_t CurvesRow(const double* pairs, int entries, float lower, float scale, float* p,
                      std::size_t n) {
    const DF d;
    const DI di;
    const std::size_t lanes = hn::Lanes(d);
    const VF vlower = hn::Set(d, lower), vscale = hn::Set(d, scale);
    const VF one = hn::Set(d, 1.0f);
    const auto alpha = alphaLanes(d);
    const VI last = hn::Set(di, entries - 2);
    const VF lastF = hn::Set(d, float(entries - 2));
    // Alpha's lane reads pair 0 and keeps its own value.
    const VI base = hn::IfThenElseZero(hn::RebindMask(di, hn::Not(alpha)),
                                       hn::Mul(channelOfLane(di), hn::Set(di, entries - 1)));
    std::size_t i = 0;
    for (; i + lanes / 4 <= n; i += lanes / 4) {
        float* q = p + 4 * i;
        const VF c = hn::LoadU(d, q);
        VF x = hn::Mul(hn::Sub(c, vlower), vscale);
        x = hn::IfThenElseZero(hn::Gt(x, hn::Zero(d)), x);  // not a number reads as 0
        // min(int(x), entries - 2) without converting an x past every entry.
        VI index = hn::IfThenElse(hn::RebindMask(di, hn::Lt(x, lastF)), hn::ConvertTo(di, x), last);
        index = hn::IfThenElseZero(hn::RebindMask(di, hn::Not(alpha)), index);
        const VF f = hn::Min(hn::Sub(x, hn::ConvertTo(d, index)), one);
        VF a, b;
        gatherPairs(d, pairs, hn::Add(index, base), a, b);
        hn::StoreU(hn::IfThenElse(alpha, c, hn::Add(a, hn::Mul(f, hn::Sub(b, a)))), d, q);
    }
    return i;
}
#endif

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <cstring>

namespace pelmora::kernels {

HWY_EXPORT(GainTableRow);
HWY_EXPORT(VibranceRow);
HWY_EXPORT(ControlsRow);
HWY_EXPORT(CurvesRow);

std::vector<double> entryPairs(const float* table, int pairs, int stride) {
    std::vector<double> out(static_cast<std::size_t>(pairs));
    for (int i = 0; i < pairs; ++i) {
        const float both[2] = {table[std::size_t(i) * std::size_t(stride)],
                               table[std::size_t(i + 1) * std::size_t(stride)]};
        std::memcpy(&out[std::size_t(i)], both, sizeof both);
    }
    return out;
}

std::size_t gainTableRow(const double* pairs, int length, float lower, float perUnit, float* p,
                         std::size_t n) {
    return HWY_DYNAMIC_DISPATCH(GainTableRow)(pairs, length, lower, perUnit, p, n);
}

std::size_t vibranceRow(float* p, std::size_t n, float amount) {
    return HWY_DYNAMIC_DISPATCH(VibranceRow)(p, n, amount);
}

std::size_t controlsRow(float* p, std::size_t n, float bright, float contrast, float saturation) {
    return HWY_DYNAMIC_DISPATCH(ControlsRow)(p, n, bright, contrast, saturation);
}

std::size_t curvesRow(const double* pairs, int entries, float lower, float scale, float* p,
                      std::size_t n) {
    return HWY_DYNAMIC_DISPATCH(CurvesRow)(pairs, entries, lower, scale, p, n);
}

}  // namespace pelmora::kernels
#endif
