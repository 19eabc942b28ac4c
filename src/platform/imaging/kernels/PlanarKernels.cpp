// Planar bytes to premultiplied R, G, B, A once, over Highway, compiled again for each target:
// each colour widened to 16 bits, scaled by its alpha with the rounding of the per-pixel code,
// narrowed and stored four planes interleaved.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/imaging/kernels/PlanarKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/imaging/kernels/PlanarKernels.h"

HWY_BEFORE_NAMESPACE();
namespace pelmora::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D16 = hn::ScalableTag<std::uint16_t>;
using D8 = hn::Rebind<std::uint8_t, D16>;
using DS16 = hn::RebindToSigned<D16>;

std::size_t InterleavePremultiplied(const std::uint8_t* r, const std::uint8_t* g,
                                    const std::uint8_t* b, const std::uint8_t* a,
                                    std::uint8_t* rgba, std::size_t n) {
    const D16 d;
    const D8 d8;
    const DS16 ds;
    const std::size_t lanes = hn::Lanes(d);
    const auto half = hn::Set(d, std::uint16_t(128));
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto alpha8 = hn::LoadU(d8, a + i);
        const auto alpha = hn::PromoteTo(d, alpha8);
        // t = c a + 128, then (t + t / 256) / 256: at most 65407, within 16 bits.
        const auto scaled = [&](const std::uint8_t* plane) {
            const auto t =
                hn::Add(hn::Mul(hn::PromoteTo(d, hn::LoadU(d8, plane + i)), alpha), half);
            const auto v = hn::ShiftRight<8>(hn::Add(t, hn::ShiftRight<8>(t)));
            return hn::DemoteTo(d8, hn::BitCast(ds, v));
        };
        hn::StoreInterleaved4(scaled(r), scaled(g), scaled(b), alpha8, d8, rgba + 4 * i);
    }
    return i;
}

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelmora::kernels {

HWY_EXPORT(InterleavePremultiplied);

std::size_t interleavePremultiplied(const std::uint8_t* r, const std::uint8_t* g,
                                    const std::uint8_t* b, const std::uint8_t* a,
                                    std::uint8_t* rgba, std::size_t n) {
    return HWY_DYNAMIC_DISPATCH(InterleavePremultiplied)(r, g, b, a, rgba, n);
}

}  // namespace pelmora::kernels
#endif
