// The coverage rasterizer's kernels once, over Highway, compiled again for each target. The
// running sums keep the per-pixel code's groups of four (one group per 128-bit vector, the carry
// handed on from each to the next); the painters hold one pixel per lane, a byte of each at a
// time as floats, each product and sum its own operation, so every width gives the per-pixel
// bytes.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/imaging/kernels/CoverageKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstring>

#include "platform/imaging/kernels/CoverageKernels.h"

HWY_BEFORE_NAMESPACE();
namespace pelmora::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
int CoverageSums(float*, float*, int, float*) {
    return 0;
}
int SolidOver(std::uint32_t*, const float*, int, const float*, bool, std::uint32_t, bool) {
    return 0;
}
int ColorsOver(std::uint32_t*, const std::uint32_t*, const float*, int) {
    return 0;
}
#else
int CoverageSums(float* line, float* coverage, int count, float* carryInOut) {
    // The carry runs from each group to the next: one group per vector.
    const hn::CappedTag<float, 4> d;
    const auto one = hn::Set(d, 1.0f), zero = hn::Zero(d);
    auto carry = hn::Set(d, *carryInOut);
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        auto v = hn::LoadU(d, line + x);
        v = hn::Add(v, hn::ShiftLeftLanes<1>(d, v));
        v = hn::Add(v, hn::ShiftLeftLanes<2>(d, v));
        v = hn::Add(v, carry);
        carry = hn::Broadcast<3>(v);
        hn::StoreU(zero, d, line + x);
        hn::StoreU(hn::Min(hn::Abs(v), one), d, coverage + x);
    }
    *carryInOut = hn::GetLane(carry);
    return x;
}

using DF = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<DF>;
using DU = hn::RebindToUnsigned<DF>;
using VF = hn::Vec<DF>;
using VI = hn::Vec<DI>;
using VU = hn::Vec<DU>;

// Byte kShift / 8 of each pixel as a float.
template <int kShift>
HWY_INLINE VF channel(VU pixels) {
    return hn::ConvertTo(DF(), hn::BitCast(DI(), hn::And(hn::ShiftRight<kShift>(pixels),
                                                         hn::Set(DU(), 255u))));
}

// A truncated byte value (held to 0...255, as packing to bytes holds it) put in its place.
template <int kShift>
HWY_INLINE VU placed(VI value) {
    const VI byte = hn::Min(hn::Max(value, hn::Zero(DI())), hn::Set(DI(), 255));
    return hn::ShiftLeft<kShift>(hn::BitCast(DU(), byte));
}

int SolidOver(std::uint32_t* out, const float* coverage, int count, const float bgra[4],
              bool plus, std::uint32_t solid, bool whole) {
    const DF d;
    const DU du;
    const int lanes = int(hn::Lanes(d));
    const VF b = hn::Set(d, bgra[0]), g = hn::Set(d, bgra[1]), r = hn::Set(d, bgra[2]),
             alpha = hn::Set(d, bgra[3]);
    const VF one = hn::Set(d, 1.0f), half = hn::Set(d, 0.5f), top = hn::Set(d, 255.0f),
             none = hn::Set(d, 0.001f), most = hn::Set(d, 0.999f);
    const VU solidPixels = hn::Set(du, solid);
    const auto opaque = hn::Ne(hn::Set(d, whole ? 1.0f : 0.0f), hn::Zero(d));
    // min(colour c + d keep + 0.5, 255), truncated.
    const auto byteOf = [&](VF colour, VF c, VF dc, VF keep) {
        return hn::ConvertTo(DI(), hn::Min(hn::Add(hn::Add(hn::Mul(colour, c), hn::Mul(dc, keep)),
                                                   half),
                                           top));
    };
    int x = 0;
    for (; x + lanes <= count; x += lanes) {
        const VF c = hn::LoadU(d, coverage + x);
        const auto empty = hn::Le(c, none);
        if (hn::AllTrue(d, empty)) continue;
        const VF keep = plus ? one : hn::Sub(one, hn::Div(hn::Mul(alpha, c), top));
        const VU dst = hn::LoadU(du, out + x);
        VU result = placed<0>(byteOf(b, c, channel<0>(dst), keep));
        result = hn::Or(result, placed<8>(byteOf(g, c, channel<8>(dst), keep)));
        result = hn::Or(result, placed<16>(byteOf(r, c, channel<16>(dst), keep)));
        result = hn::Or(result, placed<24>(byteOf(alpha, c, channel<24>(dst), keep)));
        result = hn::IfThenElse(hn::RebindMask(du, hn::And(opaque, hn::Ge(c, most))), solidPixels,
                                result);
        result = hn::IfThenElse(hn::RebindMask(du, empty), dst, result);
        hn::StoreU(result, du, out + x);
    }
    return x;
}

int ColorsOver(std::uint32_t* out, const std::uint32_t* colors, const float* coverage, int count) {
    const DF d;
    const DU du;
    const int lanes = int(hn::Lanes(d));
    const VF one = hn::Set(d, 1.0f), half = hn::Set(d, 0.5f), top = hn::Set(d, 255.0f),
             none = hn::Set(d, 0.001f), most = hn::Set(d, 0.999f);
    // s c + d keep + 0.5, truncated.
    const auto byteOf = [&](VF sc, VF c, VF dc, VF keep) {
        return hn::ConvertTo(DI(), hn::Add(hn::Add(hn::Mul(sc, c), hn::Mul(dc, keep)), half));
    };
    int x = 0;
    for (; x + lanes <= count; x += lanes) {
        const VF c = hn::LoadU(d, coverage + x);
        const auto empty = hn::Le(c, none);
        if (hn::AllTrue(d, empty)) continue;
        const VU s = hn::LoadU(du, colors + x);
        const VU dst = hn::LoadU(du, out + x);
        const VF alpha = channel<24>(s);
        const VF keep = hn::Sub(one, hn::Div(hn::Mul(alpha, c), top));
        VU result = placed<0>(byteOf(channel<0>(s), c, channel<0>(dst), keep));
        result = hn::Or(result, placed<8>(byteOf(channel<8>(s), c, channel<8>(dst), keep)));
        result = hn::Or(result, placed<16>(byteOf(channel<16>(s), c, channel<16>(dst), keep)));
        result = hn::Or(result, placed<24>(byteOf(alpha, c, channel<24>(dst), keep)));
        const auto whole = hn::And(hn::Ge(c, most), hn::Eq(alpha, top));
        result = hn::IfThenElse(hn::RebindMask(du, whole), s, result);
        result = hn::IfThenElse(hn::RebindMask(du, empty), dst, result);
        hn::StoreU(result, du, out + x);
    }
    return x;
}
#endif

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelmora::kernels {

HWY_EXPORT(CoverageSums);
HWY_EXPORT(SolidOver);
HWY_EXPORT(ColorsOver);

int coverageSums(float* line, float* coverage, int count, float* carry) {
    return HWY_DYNAMIC_DISPATCH(CoverageSums)(line, coverage, count, carry);
}

int solidOver(std::uint32_t* out, const float* coverage, int count, const float bgra[4],
              bool plus, std::uint32_t solid, bool whole) {
    return HWY_DYNAMIC_DISPATCH(SolidOver)(out, coverage, count, bgra, plus, solid, whole);
}

int colorsOver(std::uint32_t* out, const std::uint32_t* colors, const float* coverage, int count) {
    return HWY_DYNAMIC_DISPATCH(ColorsOver)(out, colors, coverage, count);
}

}  // namespace pelmora::kernels
#endif
