// YUV 4:2:0 rows to BGRA once, over Highway, compiled again for each target: bytes widened to
// 16-bit lanes, each colour sample repeated for its two pixels by a byte lookup, the high halves
// of the fixed-point products summed and narrowed back with saturation.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/imaging/kernels/YuvToBgraKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/imaging/kernels/YuvToBgraKernels.h"

HWY_BEFORE_NAMESPACE();
namespace pelmora::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D16 = hn::ScalableTag<std::int16_t>;
using D8 = hn::Rebind<std::uint8_t, D16>;

std::size_t YuvRowToBgra(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v,
                         std::uint8_t* bgra, std::size_t n, std::size_t chromaAvailable,
                         const YuvToBgraWeights& w) {
    const D16 d;
    const D8 d8;
    const std::size_t lanes = hn::Lanes(d);
    // Pixels come in pairs sharing a colour sample: one lane alone is left to the caller.
    if (lanes % 2 != 0) return 0;
    // Lane k takes colour sample k / 2 of its 16-byte block (each block holds the same 16
    // samples, loaded once per block).
    HWY_ALIGN std::uint8_t pick[HWY_MAX_BYTES] = {};
    for (std::size_t k = 0; k < hn::Lanes(d8); ++k) pick[k] = std::uint8_t((k % 32) / 2);
    const auto index = hn::Load(d8, pick);
    const auto yc = hn::Set(d, w.y), yOffset = hn::Set(d, w.yOffset);
    const auto vr = hn::Set(d, w.vr), ub = hn::Set(d, w.ub), ug = hn::Set(d, w.ug),
               vg = hn::Set(d, w.vg);
    const auto chromaOffset = hn::Set(d, std::int16_t(128 << 3));
    const auto opaque = hn::Set(d8, std::uint8_t(255));
    // Samples are read a block at a time: 16 of them, or a whole narrower vector.
    const std::size_t read = lanes < 16 ? lanes : 16;
    std::size_t i = 0;
    for (; i + lanes <= n && i / 2 + read <= chromaAvailable; i += lanes) {
        const auto yw = hn::Sub(hn::ShiftLeft<3>(hn::PromoteTo(d, hn::LoadU(d8, y + i))), yOffset);
        const auto luma = hn::MulHigh(yw, yc);
        const auto u8 = hn::TableLookupBytes(hn::LoadDup128(d8, u + i / 2), index);
        const auto v8 = hn::TableLookupBytes(hn::LoadDup128(d8, v + i / 2), index);
        const auto uw = hn::Sub(hn::ShiftLeft<3>(hn::PromoteTo(d, u8)), chromaOffset);
        const auto vw = hn::Sub(hn::ShiftLeft<3>(hn::PromoteTo(d, v8)), chromaOffset);
        const auto b = hn::Add(luma, hn::MulHigh(uw, ub));
        const auto r = hn::Add(luma, hn::MulHigh(vw, vr));
        const auto g = hn::Add(luma, hn::Add(hn::MulHigh(uw, ug), hn::MulHigh(vw, vg)));
        hn::StoreInterleaved4(hn::DemoteTo(d8, b), hn::DemoteTo(d8, g), hn::DemoteTo(d8, r),
                              opaque, d8, bgra + 4 * i);
    }
    return i;
}

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelmora::kernels {

HWY_EXPORT(YuvRowToBgra);

std::size_t yuvRowToBgra(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v,
                         std::uint8_t* bgra, std::size_t n, std::size_t chromaAvailable,
                         const YuvToBgraWeights& weights) {
    return HWY_DYNAMIC_DISPATCH(YuvRowToBgra)(y, u, v, bgra, n, chromaAvailable, weights);
}

}  // namespace pelmora::kernels
#endif
