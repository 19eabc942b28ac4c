// The detail filters' rows once, over Highway, compiled again for each target. Channels in
// lanes (LoadInterleaved4) or a pixel per block: every lane runs the per-pixel code's
// operations in its order, each product and sum its own operation, both sides of a branch
// computed and the right one kept, so every width gives the per-pixel numbers.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/imaging/kernels/DetailKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/imaging/ColorFilters.h"
#include "platform/imaging/kernels/DetailKernels.h"
#include "platform/imaging/kernels/PixelBlocks-inl.h"

HWY_BEFORE_NAMESPACE();
namespace pelmora::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;

#if HWY_TARGET == HWY_SCALAR
// One lane holds no whole pixel: the per-pixel code does these rows.
std::size_t UnsharpRow(const float*, const float*, float*, std::size_t, float) {
    return 0;
}
std::size_t LumaSharpenRow(const float*, const float*, float*, std::size_t, float) {
    return 0;
}
std::size_t HighlightShadowRow(const float*, const float*, float*, std::size_t, float, float) {
    return 0;
}
std::size_t VignetteRow(float*, std::size_t, std::int64_t, double, double, float, float, float) {
    return 0;
}
#else

// Lane 3 of every block: a pixel's alpha.
HWY_INLINE hn::Mask<DF> alphaLanes(DF d) {
    const hn::RebindToSigned<DF> di;
    return hn::RebindMask(d, hn::Eq(hn::And(hn::Iota(di, 0), hn::Set(di, 3)), hn::Set(di, 3)));
}

// kLumaR r + kLumaG g + kLumaB b, summed left to right.
HWY_INLINE VF lumaOf(DF d, VF r, VF g, VF b) {
    return hn::Add(hn::Add(hn::Mul(hn::Set(d, kLumaR), r), hn::Mul(hn::Set(d, kLumaG), g)),
                   hn::Mul(hn::Set(d, kLumaB), b));
}

// std::clamp(v, 0, 1): not a number kept as it is.
HWY_INLINE VF clamp01(DF d, VF v) {
    const VF zero = hn::Zero(d), one = hn::Set(d, 1.0f);
    return hn::IfThenElse(hn::Lt(v, zero), zero, hn::IfThenElse(hn::Lt(one, v), one, v));
}

std::size_t UnsharpRow(const float* a, const float* b, float* o, std::size_t n, float k) {
    const DF d;
    const std::size_t lanes = hn::Lanes(d);
    const VF vk = hn::Set(d, k);
    const auto alpha = alphaLanes(d);
    std::size_t i = 0;
    for (; i + lanes <= 4 * n; i += lanes) {
        const VF va = hn::LoadU(d, a + i);
        const VF vo = hn::Add(va, hn::Mul(vk, hn::Sub(va, hn::LoadU(d, b + i))));
        hn::StoreU(hn::IfThenElse(alpha, va, vo), d, o + i);
    }
    return i / 4;
}

std::size_t LumaSharpenRow(const float* a, const float* b, float* o, std::size_t n, float k) {
    const DF d;
    const std::size_t lanes = hn::Lanes(d);
    const VF vk = hn::Set(d, k);
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        VF r, g, bl, alpha, sr, sg, sb, sa;
        hn::LoadInterleaved4(d, a + 4 * i, r, g, bl, alpha);
        hn::LoadInterleaved4(d, b + 4 * i, sr, sg, sb, sa);
        // Premultiplied lumas: the detail carries the pixel's alpha.
        const VF detail = hn::Mul(vk, hn::Sub(lumaOf(d, r, g, bl), lumaOf(d, sr, sg, sb)));
        hn::StoreInterleaved4(hn::Add(r, detail), hn::Add(g, detail), hn::Add(bl, detail), alpha, d,
                              o + 4 * i);
    }
    return i;
}

std::size_t HighlightShadowRow(const float* a, const float* bl, float* o, std::size_t n, float h,
                               float s) {
    const DF d;
    const std::size_t lanes = hn::Lanes(d);
    const VF zero = hn::Zero(d), one = hn::Set(d, 1.0f);
    const VF ks = hn::Set(d, 0.6f * s), kh = hn::Set(d, 0.6f * h);
    const VF from = hn::Set(d, 0.35f), span = hn::Set(d, 1.0f - 0.35f);
    const VF two = hn::Set(d, 2.0f), three = hn::Set(d, 3.0f), tiny = hn::Set(d, 1e-4f);
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        VF r, g, b, alpha, br, bg, bb, ba;
        hn::LoadInterleaved4(d, a + 4 * i, r, g, b, alpha);
        hn::LoadInterleaved4(d, bl + 4 * i, br, bg, bb, ba);
        const VF base =
            hn::IfThenElseZero(hn::Gt(ba, zero), clamp01(d, hn::Div(lumaOf(d, br, bg, bb), ba)));
        // 1 / 1 is 1: opaque pixels (most of a frame) skip the division.
        const VF inv = hn::AllTrue(d, hn::Eq(alpha, one)) ? one : hn::Div(one, alpha);
        VF cr = hn::Mul(r, inv), cg = hn::Mul(g, inv), cb = hn::Mul(b, inv);
        const VF l = lumaOf(d, cr, cg, cb);
        const VF rest = hn::Sub(one, base);
        const VF ws = hn::Mul(rest, rest);
        VF target = hn::Add(l, hn::Mul(hn::Mul(ks, ws), s > 0 ? hn::Sub(one, l) : l));
        const VF u = clamp01(d, hn::Div(hn::Sub(base, from), span));
        const VF wh = hn::Mul(hn::Mul(u, u), hn::Sub(three, hn::Mul(two, u)));
        target = hn::Sub(target, hn::Mul(hn::Mul(kh, wh), target));
        const auto bright = hn::Gt(l, tiny);
        const VF gain = hn::Div(target, l), lift = hn::Sub(target, l);
        cr = hn::IfThenElse(bright, hn::Mul(cr, gain), hn::Add(cr, lift));
        cg = hn::IfThenElse(bright, hn::Mul(cg, gain), hn::Add(cg, lift));
        cb = hn::IfThenElse(bright, hn::Mul(cb, gain), hn::Add(cb, lift));
        const auto shown = hn::Gt(alpha, zero);
        hn::StoreInterleaved4(hn::IfThenElseZero(shown, hn::Mul(cr, alpha)),
                              hn::IfThenElseZero(shown, hn::Mul(cg, alpha)),
                              hn::IfThenElseZero(shown, hn::Mul(cb, alpha)), alpha, d, o + 4 * i);
    }
    return i;
}

std::size_t VignetteRow(float* p, std::size_t n, std::int64_t x, double dy, double cx, float r0,
                        float r1, float k) {
    const DF d;
    const hn::ScalableTag<double> dd;
    const hn::Rebind<float, decltype(dd)> dh;
    constexpr std::size_t kPixels = pixelsPerVector<DF>();
    const std::size_t perDouble = hn::Lanes(dd);
    const std::size_t lanes = hn::Lanes(d);
    // Whole vectors of distances and whole vectors of pixels.
    const std::size_t group = perDouble > kPixels ? perDouble : kPixels;
    const auto dy2 = hn::Set(dd, dy * dy), half = hn::Set(dd, 0.5), centre = hn::Set(dd, cx);
    const auto lo = hn::Set(dh, r0), span = hn::Set(dh, r1 - r0);
    const auto zero = hn::Zero(dh), one = hn::Set(dh, 1.0f), three = hn::Set(dh, 3.0f),
               two = hn::Set(dh, 2.0f), kk = hn::Set(dh, k);
    const auto alpha = alphaLanes(d);
    alignas(64) float gains[64];
    std::size_t i = 0;
    for (; i + group <= n; i += group, p += 4 * group) {
        for (std::size_t j = 0; j < group; j += perDouble) {
            // Whole columns as doubles: exact, as double(x + i + j) is.
            const auto column =
                hn::Add(hn::Set(dd, double(x + std::int64_t(i + j))), hn::Iota(dd, 0));
            const auto dx = hn::Sub(hn::Add(column, half), centre);
            const auto dist = hn::DemoteTo(dh, hn::Sqrt(hn::Add(hn::Mul(dx, dx), dy2)));
            // std::clamp(u, 0, 1), u = (d - r0) / (r1 - r0); d is never NaN here.
            const auto u = hn::Min(hn::Max(hn::Div(hn::Sub(dist, lo), span), zero), one);
            const auto w = hn::Mul(hn::Mul(u, u), hn::Sub(three, hn::Mul(two, u)));
            hn::StoreU(hn::Sub(one, hn::Mul(kk, w)), dh, gains + j);
        }
        for (std::size_t j = 0; j < 4 * group; j += lanes) {
            const VF q = hn::LoadU(d, p + j);
            const VF scaled = hn::Mul(q, spreadOverPixels(d, gains + j / 4));
            // Alpha stays as it is.
            hn::StoreU(hn::IfThenElse(alpha, q, scaled), d, p + j);
        }
    }
    return i;
}
#endif

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelmora::kernels {

HWY_EXPORT(UnsharpRow);
HWY_EXPORT(LumaSharpenRow);
HWY_EXPORT(HighlightShadowRow);
HWY_EXPORT(VignetteRow);

std::size_t unsharpRow(const float* a, const float* b, float* o, std::size_t n, float k) {
    return HWY_DYNAMIC_DISPATCH(UnsharpRow)(a, b, o, n, k);
}

std::size_t lumaSharpenRow(const float* a, const float* b, float* o, std::size_t n, float k) {
    return HWY_DYNAMIC_DISPATCH(LumaSharpenRow)(a, b, o, n, k);
}

std::size_t highlightShadowRow(const float* a, const float* bl, float* o, std::size_t n, float h,
                               float s) {
    return HWY_DYNAMIC_DISPATCH(HighlightShadowRow)(a, bl, o, n, h, s);
}

std::size_t vignetteRow(float* p, std::size_t n, std::int64_t x, double dy, double cx, float r0,
                        float r1, float k) {
    return HWY_DYNAMIC_DISPATCH(VignetteRow)(p, n, x, dy, cx, r0, r1, k);
}

}  // namespace pelmora::kernels
#endif
