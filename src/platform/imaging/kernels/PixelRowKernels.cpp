// The pixel row conversions once, over Highway: this file is compiled again for each target
// (foreach_target), and the plain functions at the end choose among them. Every product and
// sum is its own operation (no fused multiply-add: the folder builds with -ffp-contract=off),
// so each width rounds as the per-pixel code does.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/imaging/kernels/PixelRowKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/imaging/kernels/PixelRowKernels.h"

HWY_BEFORE_NAMESPACE();
namespace pelmora::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;
using MF = hn::Mask<DF>;

std::size_t BytesToFloats(const std::uint8_t* in, float* out, std::size_t pixels,
                          bool swapRedBlue) {
    const DF d;
    const hn::Rebind<std::uint8_t, DF> d8;
    const hn::Rebind<std::int32_t, DF> di;
    const std::size_t n = hn::Lanes(d);
    const VF scale = hn::Set(d, 1.0f / 255.0f);
    std::size_t i = 0;
    for (; i + n <= pixels; i += n) {
        hn::Vec<decltype(d8)> r, g, b, a;
        hn::LoadInterleaved4(d8, in + 4 * i, r, g, b, a);
        const VF fr = hn::Mul(hn::ConvertTo(d, hn::PromoteTo(di, r)), scale);
        const VF fg = hn::Mul(hn::ConvertTo(d, hn::PromoteTo(di, g)), scale);
        const VF fb = hn::Mul(hn::ConvertTo(d, hn::PromoteTo(di, b)), scale);
        const VF fa = hn::Mul(hn::ConvertTo(d, hn::PromoteTo(di, a)), scale);
        if (swapRedBlue) {
            hn::StoreInterleaved4(fb, fg, fr, fa, d, out + 4 * i);
        } else {
            hn::StoreInterleaved4(fr, fg, fb, fa, d, out + 4 * i);
        }
    }
    return i;
}

// a + (b - a) k in 16-bit lanes, k in steps of 2^-15 (`weight`, 32768 for all of b), the
// product in steps of 1/64 before rounding half up; colour kept at most alpha.
std::size_t MixBytesRow(const std::uint8_t* a, bool swapA, const std::uint8_t* b, bool swapB,
                        std::uint8_t* out, std::size_t pixels, int weight) {
    const hn::ScalableTag<std::int16_t> d;
    const hn::Rebind<std::uint8_t, decltype(d)> d8;
    using V = hn::Vec<decltype(d)>;
    const std::size_t n = hn::Lanes(d);
    const bool whole = weight >= 32768;
    const V w = hn::Set(d, std::int16_t(whole ? 32767 : weight));
    const V round = hn::Set(d, std::int16_t(32));
    const auto mix = [&](V x, V y) HWY_ATTR {
        if (whole) return y;
        const V part = hn::ShiftLeft<7>(hn::Sub(y, x));
        return hn::Add(x, hn::ShiftRight<6>(hn::Add(hn::MulHigh(part, w), round)));
    };
    std::size_t i = 0;
    for (; i + n <= pixels; i += n) {
        hn::Vec<decltype(d8)> ar, ag, ab, aa, br, bg, bb, ba;
        hn::LoadInterleaved4(d8, a + 4 * i, ar, ag, ab, aa);
        hn::LoadInterleaved4(d8, b + 4 * i, br, bg, bb, ba);
        if (swapA) std::swap(ar, ab);
        if (swapB) std::swap(br, bb);
        const V alpha = mix(hn::PromoteTo(d, aa), hn::PromoteTo(d, ba));
        const auto channel = [&](hn::Vec<decltype(d8)> x, hn::Vec<decltype(d8)> y) HWY_ATTR {
            return hn::DemoteTo(d8, hn::Min(mix(hn::PromoteTo(d, x), hn::PromoteTo(d, y)), alpha));
        };
        hn::StoreInterleaved4(channel(ar, br), channel(ag, bg), channel(ab, bb),
                              hn::DemoteTo(d8, alpha), d8, out + 4 * i);
    }
    return i;
}

#if HWY_TARGET == HWY_SCALAR
// One lane holds no whole pixel: the per-pixel code does these rows.
std::size_t FloatsToBytes(const float*, std::uint8_t*, std::size_t, bool) {
    return 0;
}
std::size_t MixFloats(const float*, const float*, bool, float*, std::size_t, float) {
    return 0;
}
std::size_t SourceOver(const float*, const float*, bool, float*, std::size_t) {
    return 0;
}
std::size_t UnpremultiplyRow(const float*, float*, std::size_t) {
    return 0;
}
std::size_t PremultiplyRow(float*, std::size_t) {
    return 0;
}
std::size_t RepremultiplyRow(float*, std::size_t) {
    return 0;
}
std::size_t ColorMatrixRow(float*, std::size_t, const float (&)[4][4], const float (&)[4]) {
    return 0;
}
std::size_t ColorMatrixPremultipliedRow(const float*, float*, std::size_t, const float (&)[4][4],
                                        const float (&)[4]) {
    return 0;
}
#else
// Float rows hold four floats a pixel, so a pixel sits inside one 128-bit block whatever the
// width: the alpha of every pixel is lane 3 of its block.
HWY_INLINE MF alphaLanes(DF d) {
    const hn::RebindToUnsigned<DF> du;
    const auto three = hn::Set(du, 3u);
    return hn::RebindMask(d, hn::Eq(hn::And(hn::Iota(du, 0u), three), three));
}

// Alpha clamped to 0...1, not a number giving 0, as the per-pixel code's a > 0 ? min(a, 1) : 0.
HWY_INLINE VF clampedAlpha(DF d, VF v) {
    const VF a = hn::Broadcast<3>(v);
    return hn::IfThenElseZero(hn::Gt(a, hn::Zero(d)), hn::Min(a, hn::Set(d, 1.0f)));
}

// 1 / a where a > 0, else 0 (also for not a number).
HWY_INLINE VF reciprocalOrZero(DF d, VF a) {
    return hn::IfThenElseZero(hn::Gt(a, hn::Zero(d)), hn::Div(hn::Set(d, 1.0f), a));
}

// Whether every alpha lane of v is exactly 1.
HWY_INLINE bool opaque(DF d, MF alpha, VF v) {
    return hn::AllTrue(d, hn::Or(hn::Not(alpha), hn::Eq(v, hn::Set(d, 1.0f))));
}

// Pixels as they lie, each in its block: alpha clamped to 0...1 (not a number: 0), colour to
// 0...alpha by the same formula (which gives alpha the clamped alpha), then v 255 + 0.5
// truncated: every value is within 0...255.
std::size_t FloatsToBytes(const float* in, std::uint8_t* out, std::size_t pixels,
                          bool swapRedBlue) {
    const DF d;
    const hn::Rebind<std::uint8_t, DF> d8;
    const hn::RebindToSigned<DF> di;
    const std::size_t n = hn::Lanes(d), perVector = n / 4;
    const VF zero = hn::Zero(d), scale = hn::Set(d, 255.0f), half = hn::Set(d, 0.5f);
    // Red and blue exchanged within each pixel: lane i takes lane i ^ 2 where i is even.
    const auto lane = hn::Iota(di, 0);
    const auto swapped =
        hn::IndicesFromVec(d, hn::Xor(lane, hn::AndNot(hn::ShiftLeft<1>(lane), hn::Set(di, 2))));
    std::size_t i = 0;
    for (; i + perVector <= pixels; i += perVector) {
        VF v = hn::LoadU(d, in + 4 * i);
        const VF a = clampedAlpha(d, v);
        v = hn::IfThenElseZero(hn::Gt(v, zero), hn::Min(v, a));
        if (swapRedBlue) v = hn::TableLookupLanes(v, swapped);
        const auto whole = hn::ConvertTo(di, hn::Add(hn::Mul(v, scale), half));
        hn::StoreU(hn::DemoteTo(d8, whole), d8, out + 4 * i);
    }
    return i;
}

std::size_t MixFloats(const float* a, const float* b, bool repeated, float* out, std::size_t floats,
                      float k) {
    const DF d;
    const std::size_t n = hn::Lanes(d);
    const VF vk = hn::Set(d, k);
    const VF pixel = repeated ? hn::LoadDup128(d, b) : hn::Zero(d);
    std::size_t i = 0;
    for (; i + n <= floats; i += n) {
        const VF x = hn::LoadU(d, a + i);
        const VF y = repeated ? pixel : hn::LoadU(d, b + i);
        hn::StoreU(hn::Add(x, hn::Mul(hn::Sub(y, x), vk)), d, out + i);
    }
    return i;
}

template <bool Repeated>
std::size_t sourceOverRows(const float* source, const float* backdrop, float* out,
                           std::size_t pixels) {
    const DF d;
    const std::size_t n = hn::Lanes(d), perVector = n / 4;
    const VF one = hn::Set(d, 1.0f);
    const VF pixel = Repeated ? hn::LoadDup128(d, backdrop) : hn::Zero(d);
    std::size_t i = 0;
    // Two vectors a step: the loads of the second overlap the first's arithmetic.
    for (; i + 2 * perVector <= pixels; i += 2 * perVector) {
        const VF s0 = hn::LoadU(d, source + 4 * i), s1 = hn::LoadU(d, source + 4 * i + n);
        const VF b0 = Repeated ? pixel : hn::LoadU(d, backdrop + 4 * i);
        const VF b1 = Repeated ? pixel : hn::LoadU(d, backdrop + 4 * i + n);
        hn::StoreU(hn::Add(s0, hn::Mul(b0, hn::Sub(one, hn::Broadcast<3>(s0)))), d, out + 4 * i);
        hn::StoreU(hn::Add(s1, hn::Mul(b1, hn::Sub(one, hn::Broadcast<3>(s1)))), d,
                   out + 4 * i + n);
    }
    for (; i + perVector <= pixels; i += perVector) {
        const VF s = hn::LoadU(d, source + 4 * i);
        const VF under = Repeated ? pixel : hn::LoadU(d, backdrop + 4 * i);
        hn::StoreU(hn::Add(s, hn::Mul(under, hn::Sub(one, hn::Broadcast<3>(s)))), d, out + 4 * i);
    }
    return i;
}

// out = source + backdrop (1 - source alpha), lane by lane.
std::size_t SourceOver(const float* source, const float* backdrop, bool repeated, float* out,
                       std::size_t pixels) {
    return repeated ? sourceOverRows<true>(source, backdrop, out, pixels)
                    : sourceOverRows<false>(source, backdrop, out, pixels);
}

HWY_INLINE VF unpremultiplied(DF d, MF alpha, VF v) {
    return hn::IfThenElse(alpha, v, hn::Mul(v, reciprocalOrZero(d, hn::Broadcast<3>(v))));
}

HWY_INLINE VF premultiplied(DF d, MF alpha, VF v) {
    const VF a = clampedAlpha(d, v);
    return hn::IfThenElse(alpha, a, hn::Mul(v, a));
}

HWY_INLINE VF repremultiplied(DF d, MF alpha, VF v) {
    const VF a = clampedAlpha(d, v);
    return hn::IfThenElse(alpha, a, hn::Mul(hn::Mul(v, a), reciprocalOrZero(d, a)));
}

// Runs of four vectors whose pixels are all opaque (most of a video frame) stay as they are
// (copied when out is not in): alpha 1 leaves colour as it is in all three conversions. Then
// single vectors.
template <class Step>
std::size_t eachVector(const float* in, float* out, std::size_t pixels, Step step) {
    const DF d;
    const MF alpha = alphaLanes(d);
    const std::size_t n = hn::Lanes(d), perVector = n / 4;
    std::size_t i = 0;
    for (; i + 4 * perVector <= pixels; i += 4 * perVector) {
        const float* p = in + 4 * i;
        float* o = out + 4 * i;
        const VF v0 = hn::LoadU(d, p), v1 = hn::LoadU(d, p + n);
        const VF v2 = hn::LoadU(d, p + 2 * n), v3 = hn::LoadU(d, p + 3 * n);
        if (opaque(d, alpha, v0) && opaque(d, alpha, v1) && opaque(d, alpha, v2) &&
            opaque(d, alpha, v3)) {
            if (o != p) {
                hn::StoreU(v0, d, o), hn::StoreU(v1, d, o + n);
                hn::StoreU(v2, d, o + 2 * n), hn::StoreU(v3, d, o + 3 * n);
            }
            continue;
        }
        hn::StoreU(step(d, alpha, v0), d, o), hn::StoreU(step(d, alpha, v1), d, o + n);
        hn::StoreU(step(d, alpha, v2), d, o + 2 * n);
        hn::StoreU(step(d, alpha, v3), d, o + 3 * n);
    }
    for (; i + perVector <= pixels; i += perVector) {
        hn::StoreU(step(d, alpha, hn::LoadU(d, in + 4 * i)), d, out + 4 * i);
    }
    return i;
}

std::size_t UnpremultiplyRow(const float* in, float* out, std::size_t pixels) {
    return eachVector(in, out, pixels,
                      [](DF d, MF alpha, VF v) HWY_ATTR { return unpremultiplied(d, alpha, v); });
}

std::size_t PremultiplyRow(float* pixels, std::size_t count) {
    return eachVector(pixels, pixels, count,
                      [](DF d, MF alpha, VF v) HWY_ATTR { return premultiplied(d, alpha, v); });
}

std::size_t RepremultiplyRow(float* pixels, std::size_t count) {
    return eachVector(pixels, pixels, count,
                      [](DF d, MF alpha, VF v) HWY_ATTR { return repremultiplied(d, alpha, v); });
}

// The matrix in the per-pixel order: ((((c0 r + c1 g) + c2 b) + c3 a) + bias).
struct Matrix {
    VF c0, c1, c2, c3, bias;
    Matrix(DF d, const float (&columns)[4][4], const float (&b)[4])
        : c0(hn::LoadDup128(d, columns[0])),
          c1(hn::LoadDup128(d, columns[1])),
          c2(hn::LoadDup128(d, columns[2])),
          c3(hn::LoadDup128(d, columns[3])),
          bias(hn::LoadDup128(d, b)) {}
    VF operator()(VF v) const {
        VF sum = hn::Add(hn::Mul(c0, hn::Broadcast<0>(v)), hn::Mul(c1, hn::Broadcast<1>(v)));
        sum = hn::Add(sum, hn::Mul(c2, hn::Broadcast<2>(v)));
        sum = hn::Add(sum, hn::Mul(c3, hn::Broadcast<3>(v)));
        return hn::Add(sum, bias);
    }
};

std::size_t ColorMatrixRow(float* pixels, std::size_t count, const float (&columns)[4][4],
                           const float (&bias)[4]) {
    const DF d;
    const Matrix matrix(d, columns, bias);
    const std::size_t n = hn::Lanes(d), perVector = n / 4;
    std::size_t i = 0;
    for (; i + perVector <= count; i += perVector) {
        float* p = pixels + 4 * i;
        hn::StoreU(matrix(hn::LoadU(d, p)), d, p);
    }
    return i;
}

// Channels in lanes: one division gives a whole vector of pixels their 1 / alpha.
std::size_t ColorMatrixPremultipliedRow(const float* in, float* out, std::size_t count,
                                        const float (&columns)[4][4], const float (&bias)[4]) {
    const DF d;
    const std::size_t n = hn::Lanes(d);
    const VF zero = hn::Zero(d), one = hn::Set(d, 1.0f);
    std::size_t i = 0;
    for (; i + n <= count; i += n) {
        VF r, g, b, a;
        hn::LoadInterleaved4(d, in + 4 * i, r, g, b, a);
        const VF k = reciprocalOrZero(d, a);
        const VF v[4] = {hn::Mul(r, k), hn::Mul(g, k), hn::Mul(b, k), a};
        VF o[4];
        for (int c = 0; c < 4; ++c) {
            VF sum = hn::Add(hn::Mul(hn::Set(d, columns[0][c]), v[0]),
                             hn::Mul(hn::Set(d, columns[1][c]), v[1]));
            sum = hn::Add(sum, hn::Mul(hn::Set(d, columns[2][c]), v[2]));
            sum = hn::Add(sum, hn::Mul(hn::Set(d, columns[3][c]), v[3]));
            o[c] = hn::Add(sum, hn::Set(d, bias[c]));
        }
        const VF alpha = hn::IfThenElseZero(hn::Gt(o[3], zero), hn::Min(o[3], one));
        hn::StoreInterleaved4(hn::Mul(o[0], alpha), hn::Mul(o[1], alpha), hn::Mul(o[2], alpha),
                              alpha, d, out + 4 * i);
    }
    return i;
}
#endif

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelmora::kernels {

HWY_EXPORT(BytesToFloats);
HWY_EXPORT(FloatsToBytes);
HWY_EXPORT(MixBytesRow);
HWY_EXPORT(MixFloats);
HWY_EXPORT(SourceOver);
HWY_EXPORT(UnpremultiplyRow);
HWY_EXPORT(PremultiplyRow);
HWY_EXPORT(RepremultiplyRow);
HWY_EXPORT(ColorMatrixRow);
HWY_EXPORT(ColorMatrixPremultipliedRow);

std::size_t bytesToFloats(const std::uint8_t* in, float* out, std::size_t pixels,
                          bool swapRedBlue) {
    return HWY_DYNAMIC_DISPATCH(BytesToFloats)(in, out, pixels, swapRedBlue);
}

std::size_t floatsToBytes(const float* in, std::uint8_t* out, std::size_t pixels,
                          bool swapRedBlue) {
    return HWY_DYNAMIC_DISPATCH(FloatsToBytes)(in, out, pixels, swapRedBlue);
}

std::size_t mixBytesRow(const std::uint8_t* a, bool swapA, const std::uint8_t* b, bool swapB,
                        std::uint8_t* out, std::size_t pixels, int weight) {
    return HWY_DYNAMIC_DISPATCH(MixBytesRow)(a, swapA, b, swapB, out, pixels, weight);
}

std::size_t mixFloats(const float* a, const float* b, bool repeated, float* out, std::size_t floats,
                      float k) {
    return HWY_DYNAMIC_DISPATCH(MixFloats)(a, b, repeated, out, floats, k);
}

std::size_t sourceOver(const float* source, const float* backdrop, bool repeated, float* out,
                       std::size_t pixels) {
    return HWY_DYNAMIC_DISPATCH(SourceOver)(source, backdrop, repeated, out, pixels);
}

std::size_t unpremultiplyRow(const float* in, float* out, std::size_t pixels) {
    return HWY_DYNAMIC_DISPATCH(UnpremultiplyRow)(in, out, pixels);
}

std::size_t premultiplyRow(float* pixels, std::size_t count) {
    return HWY_DYNAMIC_DISPATCH(PremultiplyRow)(pixels, count);
}

std::size_t repremultiplyRow(float* pixels, std::size_t count) {
    return HWY_DYNAMIC_DISPATCH(RepremultiplyRow)(pixels, count);
}

std::size_t colorMatrixRow(float* pixels, std::size_t count, const float (&columns)[4][4],
                           const float (&bias)[4]) {
    return HWY_DYNAMIC_DISPATCH(ColorMatrixRow)(pixels, count, columns, bias);
}

std::size_t colorMatrixPremultipliedRow(const float* in, float* out, std::size_t count,
                                        const float (&columns)[4][4], const float (&bias)[4]) {
    return HWY_DYNAMIC_DISPATCH(ColorMatrixPremultipliedRow)(in, out, count, columns, bias);
}

}  // namespace pelmora::kernels
#endif
