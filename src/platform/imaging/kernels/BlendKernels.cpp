// The separable blend modes once, over Highway, compiled again for each target. Channels in
// lanes (LoadInterleaved4): every lane runs the per-pixel code's operations in its order, each
// product and sum its own operation, so every width rounds alike.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/imaging/kernels/BlendKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/imaging/kernels/BlendKernels.h"

HWY_BEFORE_NAMESPACE();
namespace pelmora::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;

// B(cb, cs) of each mode, as the per-pixel separable() gives it.
struct Darken {
    // std::min(cb, cs): cs where it is below cb.
    VF operator()(DF, VF cb, VF cs) const { return hn::IfThenElse(hn::Lt(cs, cb), cs, cb); }
};
struct Lighten {
    // std::max(cb, cs): cs where cb is below it.
    VF operator()(DF, VF cb, VF cs) const { return hn::IfThenElse(hn::Lt(cb, cs), cs, cb); }
};
struct Screen {
    VF operator()(DF, VF cb, VF cs) const { return hn::Sub(hn::Add(cb, cs), hn::Mul(cb, cs)); }
};
struct SoftLight {
    // Both branches computed, the right one kept.
    VF operator()(DF d, VF cb, VF cs) const {
        const VF zero = hn::Zero(d), one = hn::Set(d, 1.0f), two = hn::Set(d, 2.0f);
        // cs <= 0.5: cb - (1 - 2 cs) cb (1 - cb)
        const VF low =
            hn::Sub(cb, hn::Mul(hn::Mul(hn::Sub(one, hn::Mul(two, cs)), cb), hn::Sub(one, cb)));
        // else cb + (2 cs - 1) (D - cb), D = ((16 cb - 12) cb + 4) cb up to 0.25, else sqrt(cb)
        const VF poly =
            hn::Mul(hn::Add(hn::Mul(hn::Sub(hn::Mul(hn::Set(d, 16.0f), cb), hn::Set(d, 12.0f)), cb),
                            hn::Set(d, 4.0f)),
                    cb);
        // std::max(cb, 0) keeps cb unless it is below 0 (a NaN stays).
        const VF root = hn::Sqrt(hn::IfThenElse(hn::Lt(cb, zero), zero, cb));
        const VF dd = hn::IfThenElse(hn::Le(cb, hn::Set(d, 0.25f)), poly, root);
        const VF high = hn::Add(cb, hn::Mul(hn::Sub(hn::Mul(two, cs), one), hn::Sub(dd, cb)));
        return hn::IfThenElse(hn::Le(cs, hn::Set(d, 0.5f)), low, high);
    }
};

// 1 / a where a > 0, else 0.
HWY_INLINE VF reciprocalOrZero(DF d, VF a) {
    return hn::IfThenElseZero(hn::Gt(a, hn::Zero(d)), hn::Div(hn::Set(d, 1.0f), a));
}

template <class Mix>
std::size_t separableRow(Mix mix, const float* source, const float* backdrop, float* out,
                         std::size_t count) {
    const DF d;
    const std::size_t n = hn::Lanes(d);
    const VF one = hn::Set(d, 1.0f);
    std::size_t i = 0;
    for (; i + n <= count; i += n) {
        VF sr, sg, sb, sa, br, bg, bb, ba;
        hn::LoadInterleaved4(d, source + 4 * i, sr, sg, sb, sa);
        hn::LoadInterleaved4(d, backdrop + 4 * i, br, bg, bb, ba);
        const VF ks = reciprocalOrZero(d, sa);
        // 1 / 1 is 1: an opaque backdrop (most of a frame) skips the division.
        const VF kb = hn::AllTrue(d, hn::Eq(ba, one)) ? one : reciprocalOrZero(d, ba);
        const VF both = hn::Mul(sa, ba);
        const VF keepS = hn::Sub(one, ba), keepB = hn::Sub(one, sa);
        // s (1 - ab) + b (1 - as) + as ab B(cb, cs)
        const auto channel = [&](VF s, VF b) HWY_ATTR {
            const VF mixed = mix(d, hn::Mul(b, kb), hn::Mul(s, ks));
            return hn::Add(hn::Add(hn::Mul(s, keepS), hn::Mul(b, keepB)), hn::Mul(both, mixed));
        };
        hn::StoreInterleaved4(channel(sr, br), channel(sg, bg), channel(sb, bb),
                              hn::Add(sa, hn::Mul(ba, keepB)), d, out + 4 * i);
    }
    return i;
}

std::size_t SeparableBlendRow(SeparableBlend mode, const float* source, const float* backdrop,
                              float* out, std::size_t count) {
    switch (mode) {
        case SeparableBlend::darken:
            return separableRow(Darken{}, source, backdrop, out, count);
        case SeparableBlend::lighten:
            return separableRow(Lighten{}, source, backdrop, out, count);
        case SeparableBlend::screen:
            return separableRow(Screen{}, source, backdrop, out, count);
        case SeparableBlend::softLight:
            return separableRow(SoftLight{}, source, backdrop, out, count);
    }
    return 0;
}

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelmora::kernels {

HWY_EXPORT(SeparableBlendRow);

std::size_t separableBlendRow(SeparableBlend mode, const float* source, const float* backdrop,
                              float* out, std::size_t count) {
    return HWY_DYNAMIC_DISPATCH(SeparableBlendRow)(mode, source, backdrop, out, count);
}

}  // namespace pelmora::kernels
#endif
