// The coverage rasterizer's kernels once, over Highway, compiled again for each target. The
// running sums keep the per-pixel code's groups of four (one group per 128-bit block, the carry
// handed on from block to block); the painters hold one pixel per 128-bit block, its four
// bytes as float lanes, each product and sum its own operation, so every width gives the
// per-pixel bytes.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/imaging/kernels/CoverageKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstring>

#include "platform/imaging/kernels/CoverageKernels.h"
#include "platform/imaging/kernels/PixelBlocks-inl.h"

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

// Bytes of `count` pixels at `p` as float lanes, one pixel per block.
template <class D>
HWY_INLINE hn::Vec<D> pixelBytes(D d, const std::uint32_t* p) {
    const hn::RebindToSigned<D> di;
    const hn::Rebind<std::uint8_t, decltype(di)> db;
    return hn::ConvertTo(
        d, hn::PromoteTo(di, hn::LoadU(db, reinterpret_cast<const std::uint8_t*>(p))));
}

// The same, each pixel read by itself: for pixels just stored one by one (a wider load would
// wait for the stores to retire).
template <class D>
HWY_INLINE hn::Vec<D> eachPixelBytes(D d, const std::uint32_t* p) {
    if constexpr (hn::MaxLanes(D()) <= 4) {
        return pixelBytes(d, p);
    } else {
        const hn::Half<D> dh;
        return hn::Combine(d, eachPixelBytes(dh, p + pixelsPerVector<hn::Half<D>>()),
                           eachPixelBytes(dh, p));
    }
}

// Truncated float lanes held to bytes, stored as pixels.
template <class D, class VI>
HWY_INLINE void storeBytes(D, VI v, std::uint32_t* p) {
    const hn::RebindToSigned<D> di;
    const hn::Rebind<std::uint8_t, decltype(di)> db;
    hn::StoreU(hn::DemoteTo(db, v), db, reinterpret_cast<std::uint8_t*>(p));
}

int SolidOver(std::uint32_t* out, const float* coverage, int count, const float bgra[4],
              bool plus, std::uint32_t solid, bool whole) {
    const PixelBlockTag d;
    const hn::RebindToSigned<PixelBlockTag> di;
    constexpr int kPixels = int(pixelsPerVector<PixelBlockTag>());
    alignas(64) float colours[64];
    alignas(64) std::int32_t solids[64];
    for (int k = 0; k < 4 * kPixels; ++k) {
        colours[k] = bgra[k & 3];
        solids[k] = std::int32_t((solid >> (8 * (k & 3))) & 255);
    }
    const auto colour = hn::Load(d, colours), alpha = hn::Set(d, bgra[3]);
    const auto solidBytes = hn::Load(di, solids);
    const auto one = hn::Set(d, 1.0f), half = hn::Set(d, 0.5f), top = hn::Set(d, 255.0f),
               none = hn::Set(d, 0.001f), most = hn::Set(d, 0.999f);
    const auto opaque = hn::RebindMask(di, hn::Ne(hn::Set(d, whole ? 1.0f : 0.0f), hn::Zero(d)));
    int x = 0;
    for (; x + kPixels <= count; x += kPixels) {
        const auto c = spreadEachOverPixels(d, coverage + x);
        const auto empty = hn::Le(c, none);
        if (hn::AllTrue(d, empty)) continue;
        const auto keep = plus ? one : hn::Sub(one, hn::Div(hn::Mul(alpha, c), top));
        const auto dv = pixelBytes(d, out + x);
        const auto v = hn::Add(hn::Mul(colour, c), hn::Mul(dv, keep));
        auto bytes = hn::ConvertTo(di, hn::Min(hn::Add(v, half), top));
        bytes = hn::IfThenElse(hn::And(opaque, hn::RebindMask(di, hn::Ge(c, most))), solidBytes, bytes);
        bytes = hn::IfThenElse(hn::RebindMask(di, empty), hn::ConvertTo(di, dv), bytes);
        storeBytes(d, bytes, out + x);
    }
    return x;
}

int ColorsOver(std::uint32_t* out, const std::uint32_t* colors, const float* coverage, int count) {
    const PixelBlockTag d;
    const hn::RebindToSigned<PixelBlockTag> di;
    constexpr int kPixels = int(pixelsPerVector<PixelBlockTag>());
    const auto one = hn::Set(d, 1.0f), half = hn::Set(d, 0.5f), top = hn::Set(d, 255.0f),
               none = hn::Set(d, 0.001f), most = hn::Set(d, 0.999f);
    int x = 0;
    for (; x + kPixels <= count; x += kPixels) {
        const auto c = spreadEachOverPixels(d, coverage + x);
        const auto empty = hn::Le(c, none);
        if (hn::AllTrue(d, empty)) continue;
        const auto s = eachPixelBytes(d, colors + x);
        const auto alpha = hn::Broadcast<3>(s);
        const auto keep = hn::Sub(one, hn::Div(hn::Mul(alpha, c), top));
        const auto dv = pixelBytes(d, out + x);
        const auto v = hn::Add(hn::Add(hn::Mul(s, c), hn::Mul(dv, keep)), half);
        auto bytes = hn::ConvertTo(di, v);
        const auto whole = hn::And(hn::Ge(c, most), hn::Eq(alpha, top));
        bytes = hn::IfThenElse(hn::RebindMask(di, whole), hn::ConvertTo(di, s), bytes);
        bytes = hn::IfThenElse(hn::RebindMask(di, empty), hn::ConvertTo(di, dv), bytes);
        storeBytes(d, bytes, out + x);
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
