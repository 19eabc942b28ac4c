// BGRA to YUV 4:2:0 once, over Highway, compiled again for each target: bytes widened to 32-bit
// lanes, products and sums of the fixed-point weights, narrowed back with saturation.
#undef HWY_TARGET_INCLUDE
// Must name this very file, which foreach_target.h includes once more for each further target.
#define HWY_TARGET_INCLUDE "platform/imaging/kernels/YuvKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/imaging/kernels/YuvKernels.h"

HWY_BEFORE_NAMESPACE();
namespace pelmora::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D32 = hn::ScalableTag<std::int32_t>;
using D8 = hn::Rebind<std::uint8_t, D32>;
using W = YuvWeights;

std::size_t LumaRow(const std::uint8_t* bgra, std::uint8_t* y, std::size_t n) {
    const D32 d;
    // As many byte lanes as there are 32-bit lanes, so one loaded channel widens into exactly one
    // vector.
    const D8 d8;
    const std::size_t lanes = hn::Lanes(d);
    const auto yr = hn::Set(d, W::yr), yg = hn::Set(d, W::yg), yb = hn::Set(d, W::yb);
    const auto bias = hn::Set(d, W::kLumaBias);
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        hn::Vec<D8> b, g, r, a;
        // Splits 4 * lanes bytes into channels, blue first; alpha is loaded only to be dropped.
        hn::LoadInterleaved4(d8, bgra + 4 * i, b, g, r, a);
        auto sum = hn::Add(hn::Mul(hn::PromoteTo(d, r), yr), hn::Mul(hn::PromoteTo(d, g), yg));
        // The bias joins before the shift, so it has to be given at the scale of the weights and
        // not in byte steps.
        sum = hn::Add(hn::Add(sum, hn::Mul(hn::PromoteTo(d, b), yb)), bias);
        // The shift keeps the sign and the narrowing clamps: a result of -1 is stored as 0 and 256
        // as 255, with no wrapping.
        hn::StoreU(hn::DemoteTo(d8, hn::ShiftRight<W::kShift>(sum)), d8, y + i);
    }
    return i;
}

// First half of the chroma path: four rows are folded into one row of sums per colour, at full
// width, for ChromaPairs to read. The rows are only read, so the same one may be passed more than
// once.
std::size_t ChromaSums(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                       const std::uint8_t* e, std::int32_t* blue, std::int32_t* green,
                       std::int32_t* red, std::size_t n) {
    const D32 d;
    const D8 d8;
    const std::size_t lanes = hn::Lanes(d);
    const auto three = hn::Set(d, 3);
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        hn::Vec<D8> b0, g0, r0, a0, b1, g1, r1, a1, b2, g2, r2, a2, b3, g3, r3, a3;
        hn::LoadInterleaved4(d8, a + 4 * i, b0, g0, r0, a0);
        hn::LoadInterleaved4(d8, b + 4 * i, b1, g1, r1, a1);
        hn::LoadInterleaved4(d8, c + 4 * i, b2, g2, r2, a2);
        hn::LoadInterleaved4(d8, e + 4 * i, b3, g3, r3, a3);
        auto weighted = [&](hn::Vec<D8> p0, hn::Vec<D8> p1, hn::Vec<D8> p2, hn::Vec<D8> p3) {
            const auto inner = hn::Add(hn::PromoteTo(d, p1), hn::PromoteTo(d, p2));
            // Weights 1, 3, 3, 1 down the column: 10, 20, 30, 40 give 10 + 40 + 3 * 50 = 200. The
            // sum stays undivided, at most 8 * 255 = 2040, so no rounding happens before the
            // colours are mixed.
            return hn::Add(hn::Add(hn::PromoteTo(d, p0), hn::PromoteTo(d, p3)),
                           hn::Mul(inner, three));
        };
        hn::StoreU(weighted(b0, b1, b2, b3), d, blue + i);
        hn::StoreU(weighted(g0, g1, g2, g3), d, green + i);
        hn::StoreU(weighted(r0, r1, r2, r3), d, red + i);
    }
    return i;
}

// Second half, run on the sums ChromaSums left: two neighbouring columns make one U and one V. It
// reads 2 * pairs sums of each colour, so those must be filled first, including any the vector
// loop there left undone.
std::size_t ChromaPairs(const std::int32_t* blue, const std::int32_t* green,
                        const std::int32_t* red, std::uint8_t* u, std::uint8_t* v,
                        std::size_t pairs) {
    const D32 d;
    const D8 d8;
    const std::size_t lanes = hn::Lanes(d);
    const auto ur = hn::Set(d, W::ur), ug = hn::Set(d, W::ug), ub = hn::Set(d, W::ub);
    const auto vr = hn::Set(d, W::vr), vg = hn::Set(d, W::vg), vb = hn::Set(d, W::vb);
    const auto bias = hn::Set(d, W::kChromaBias);
    std::size_t i = 0;
    for (; i + lanes <= pairs; i += lanes) {
        hn::Vec<D32> be, bo, ge, go, re, ro;
        // Separates even and odd columns, so that lane j of both belongs to output pair i + j.
        hn::LoadInterleaved2(d, blue + 2 * i, be, bo);
        hn::LoadInterleaved2(d, green + 2 * i, ge, go);
        hn::LoadInterleaved2(d, red + 2 * i, re, ro);
        // The total weight is now 16: a flat area of 100 gives 800 a column and 1600 a pair. The
        // weights, bias and shift have to allow for that factor.
        const auto sb = hn::Add(be, bo), sg = hn::Add(ge, go), sr = hn::Add(re, ro);
        auto us = hn::Add(hn::Mul(sr, ur), hn::Mul(sg, ug));
        us = hn::Add(hn::Add(us, hn::Mul(sb, ub)), bias);
        auto vs = hn::Add(hn::Mul(sr, vr), hn::Mul(sg, vg));
        vs = hn::Add(hn::Add(vs, hn::Mul(sb, vb)), bias);
        // Differences of colours can fall below zero or pass 255 here too, and the narrowing holds
        // them to 0...255.
        hn::StoreU(hn::DemoteTo(d8, hn::ShiftRight<W::kChromaShift>(us)), d8, u + i);
        hn::StoreU(hn::DemoteTo(d8, hn::ShiftRight<W::kChromaShift>(vs)), d8, v + i);
    }
    // Counted in pairs, not columns: with 4 lanes and 10 pairs it returns 8, and the rest starts
    // at column 16 of the sums.
    return i;
}

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelmora::kernels {

// Compiled in one pass only, since a second table or wrapper of the same name would be a duplicate
// definition.
HWY_EXPORT(LumaRow);
HWY_EXPORT(ChromaSums);
HWY_EXPORT(ChromaPairs);

std::size_t lumaRow(const std::uint8_t* bgra, std::uint8_t* y, std::size_t n) {
    return HWY_DYNAMIC_DISPATCH(LumaRow)(bgra, y, n);
}

std::size_t chromaSums(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                       const std::uint8_t* d, std::int32_t* blue, std::int32_t* green,
                       std::int32_t* red, std::size_t n) {
    return HWY_DYNAMIC_DISPATCH(ChromaSums)(a, b, c, d, blue, green, red, n);
}

std::size_t chromaPairs(const std::int32_t* blue, const std::int32_t* green,
                        const std::int32_t* red, std::uint8_t* u, std::uint8_t* v,
                        std::size_t pairs) {
    return HWY_DYNAMIC_DISPATCH(ChromaPairs)(blue, green, red, u, v, pairs);
}

}  // namespace pelmora::kernels
#endif
