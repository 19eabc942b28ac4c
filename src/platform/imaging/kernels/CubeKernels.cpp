// The colour cube's trilinear lookup once, over Highway, compiled again for each target. One
// pixel per 128-bit block (r, g, b, alpha in its lanes): its cell and fractions come from its
// own lanes, its eight corner entries are four-float loads, and every blend is the per-pixel
// code's a + (b - a) t with the product and the sum apart, so every width rounds alike.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/imaging/kernels/CubeKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/imaging/kernels/CubeKernels.h"
#include "platform/imaging/kernels/PixelBlocks-inl.h"

HWY_BEFORE_NAMESPACE();
namespace pelmora::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
// One lane holds no whole pixel: the per-pixel code does the row.
std::size_t CubeLookupRow(const float*, int, float*, std::size_t) {
    return 0;
}
#else

template <class V>
HWY_INLINE V mix(V a, V b, V t) {
    return hn::Add(a, hn::Mul(hn::Sub(b, a), t));
}

std::size_t CubeLookupRow(const float* cube, int dimension, float* p, std::size_t count) {
    using DF = hn::ScalableTag<float>;
    using VF = hn::Vec<DF>;
    const DF d;
    const hn::RebindToSigned<DF> di;
    constexpr std::size_t kPixels = pixelsPerVector<DF>();
    const std::size_t dg = 4 * std::size_t(dimension), db = dg * std::size_t(dimension);
    const VF zero = hn::Zero(d), one = hn::Set(d, 1.0f), top = hn::Set(d, float(dimension - 1));
    const auto last = hn::Set(di, dimension - 2);
    // Each channel's share of the entry's offset in floats; alpha has none.
    alignas(16) const std::int32_t weights[4] = {4, 4 * dimension, 4 * dimension * dimension, 0};
    const auto weight = hn::LoadDup128(di, weights);
    const auto alphaLane =
        hn::RebindMask(d, hn::Eq(hn::And(hn::Iota(di, 0), hn::Set(di, 3)), hn::Set(di, 3)));
    // A vector of pixels with their cells' fractions and the offsets of their first entries.
    struct Cells {
        VF pixels, fractions;
        alignas(64) std::int32_t at[hn::MaxLanes(DF())];
    };
    const auto cellsOf = [&](const float* q, Cells& g) HWY_ATTR __attribute__((always_inline)) {
        g.pixels = hn::LoadU(d, q);
        // value > 0 ? (value < 1 ? value : 1) : 0, not a number read as 0.
        const VF below = hn::IfThenElse(hn::Lt(g.pixels, one), g.pixels, one);
        const VF c = hn::Mul(hn::IfThenElseZero(hn::Gt(g.pixels, zero), below), top);
        const auto cell = hn::Min(hn::ConvertTo(di, c), last);
        g.fractions = hn::Sub(c, hn::ConvertTo(d, cell));
        auto at = hn::Mul(cell, weight);
        at = hn::Add(at, hn::Shuffle1032(at));
        at = hn::Add(at, hn::Shuffle2301(at));
        hn::Store(at, di, g.at);
    };
    const auto lookUp = [&](const Cells& g, float* q) HWY_ATTR __attribute__((always_inline)) {
        const float* e[kPixels];
        for (std::size_t j = 0; j < kPixels; ++j) e[j] = cube + g.at[4 * j];
        const VF fr = hn::Broadcast<0>(g.fractions);
        const VF fg = hn::Broadcast<1>(g.fractions);
        const VF fb = hn::Broadcast<2>(g.fractions);
        const auto alongRed = [&](std::size_t o) HWY_ATTR __attribute__((always_inline)) {
            VF left, right;
            pixelPairsAt(d, e, o, left, right);
            return mix(left, right, fr);
        };
        const VF c00 = alongRed(0), c10 = alongRed(dg), c01 = alongRed(db), c11 = alongRed(db + dg);
        const VF looked = mix(mix(c00, c10, fg), mix(c01, c11, fg), fb);
        hn::StoreU(hn::IfThenElse(alphaLane, g.pixels, looked), d, q);
    };
    // Two vectors' cells are found before any of their entries is read, so the reads of one
    // wait on no arithmetic of the other.
    std::size_t i = 0;
    Cells first, second;
    for (; i + 2 * kPixels <= count; i += 2 * kPixels, p += 8 * kPixels) {
        cellsOf(p, first);
        cellsOf(p + 4 * kPixels, second);
        lookUp(first, p);
        lookUp(second, p + 4 * kPixels);
    }
    for (; i + kPixels <= count; i += kPixels, p += 4 * kPixels) {
        cellsOf(p, first);
        lookUp(first, p);
    }
    return i;
}
#endif

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelmora::kernels {

HWY_EXPORT(CubeLookupRow);

std::size_t cubeLookupRow(const float* cube, int dimension, float* rgba, std::size_t count) {
    return HWY_DYNAMIC_DISPATCH(CubeLookupRow)(cube, dimension, rgba, count);
}

}  // namespace pelmora::kernels
#endif
