// PNG's Paeth filter once, over Highway, compiled again for each target: the left, upper and
// upper-left bytes widened to 16 bits, the three distances compared as the per-byte code does,
// the chosen predictor narrowed back and taken from the byte modulo 256.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/imaging/kernels/PNGFilterKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/imaging/kernels/PNGFilterKernels.h"

HWY_BEFORE_NAMESPACE();
namespace pelmora::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D16 = hn::ScalableTag<std::int16_t>;
using D8 = hn::Rebind<std::uint8_t, D16>;

std::size_t PaethFilterRow(const std::uint8_t* row, const std::uint8_t* above, std::uint8_t* out,
                           std::size_t bytes, std::size_t bpp) {
    const D16 d;
    const D8 d8;
    const std::size_t lanes = hn::Lanes(d);
    std::size_t i = bpp;
    for (; i + lanes <= bytes; i += lanes) {
        const auto left8 = hn::LoadU(d8, row + i - bpp);
        const auto up8 = hn::LoadU(d8, above + i);
        const auto corner8 = hn::LoadU(d8, above + i - bpp);
        const auto left = hn::PromoteTo(d, left8), up = hn::PromoteTo(d, up8),
                   corner = hn::PromoteTo(d, corner8);
        // With p = left + up - corner: |p - left|, |p - up| and |p - corner|.
        const auto toUp = hn::Sub(up, corner), toLeft = hn::Sub(left, corner);
        const auto pa = hn::Abs(toUp), pb = hn::Abs(toLeft), pc = hn::Abs(hn::Add(toUp, toLeft));
        // pa <= pb and pa <= pc: left; else pb <= pc: up; else the corner (integer lanes
        // compare only with > here).
        const auto notLeft = hn::Or(hn::Gt(pa, pb), hn::Gt(pa, pc));
        const auto predictor =
            hn::IfThenElse(notLeft, hn::IfThenElse(hn::Gt(pb, pc), corner, up), left);
        const auto value = hn::PromoteTo(d, hn::LoadU(d8, row + i));
        const auto filtered = hn::And(hn::Sub(value, predictor), hn::Set(d, std::int16_t(0xFF)));
        hn::StoreU(hn::DemoteTo(d8, filtered), d8, out + i);
    }
    return i;
}

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelmora::kernels {

HWY_EXPORT(PaethFilterRow);

std::size_t paethFilterRow(const std::uint8_t* row, const std::uint8_t* above, std::uint8_t* out,
                           std::size_t bytes, std::size_t bpp) {
    return HWY_DYNAMIC_DISPATCH(PaethFilterRow)(row, above, out, bytes, bpp);
}

}  // namespace pelmora::kernels
#endif
