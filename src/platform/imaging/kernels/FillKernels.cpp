// A linear fill's rows once, over Highway, compiled again for each target: the positions along
// the axis in double lanes with the per-pixel code's operations in its order, then the table
// entries gathered.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/imaging/kernels/FillKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/imaging/kernels/FillKernels.h"

HWY_BEFORE_NAMESPACE();
namespace pelmora::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR || !HWY_HAVE_FLOAT64
// Returning x0 reports no column done, which leaves the whole row to the caller.
int LinearFillRow(int x0, int, double, double, double, double, int, const std::uint32_t*,
                  std::uint32_t*) {
    return x0;
}
#else
int LinearFillRow(int x0, int x1, double sx, double dx, double ty, double last, int top,
                  const std::uint32_t* table, std::uint32_t* out) {
    using DD = hn::ScalableTag<double>;
    const DD dd;
    // Indices and colours take one 32-bit lane per double, so each step writes as many pixels as
    // there are double lanes.
    const hn::Rebind<std::int32_t, DD> di;
    const hn::Rebind<std::uint32_t, DD> du;
    const int lanes = int(hn::Lanes(dd));
    const auto lane = hn::Iota(dd, 0.0);
    const auto start = hn::Set(dd, sx), axis = hn::Set(dd, dx), across = hn::Set(dd, ty),
               half = hn::Set(dd, 0.5), lo = hn::Set(dd, -1.0), hi = hn::Set(dd, 2.0),
               scale = hn::Set(dd, last);
    const auto first = hn::Zero(di), final = hn::Set(di, top);
    int x = x0;
    // With four lanes, columns 3 to 13 (x1 = 14) run at 3 and 7 and stop at 11.
    for (; x + lanes <= x1; x += lanes) {
        const auto px = hn::Add(hn::Set(dd, double(x)), lane);
        // Product and sum stay apart, since a fused multiply-add rounds once and could pick
        // another entry.
        auto t = hn::Add(hn::Mul(hn::Sub(hn::Add(px, half), start), axis), across);
        // The comparison is false for not a number, so lo is taken; swapping the operands would
        // let it through.
        t = hn::IfThenElse(hn::Gt(t, lo), t, lo);
        t = hn::IfThenElse(hn::Lt(t, hi), t, hi);
        // The conversion truncates: with last = 255, t = 0.5 gives 128 and t = -1 gives -254,
        // which the next line raises to 0.
        auto i = hn::DemoteTo(di, hn::Add(hn::Mul(t, scale), half));
        i = hn::Min(hn::Max(i, first), final);
        // The gather has no bounds check, so table needs top + 1 entries.
        hn::StoreU(hn::GatherIndex(du, table, i), du, out + (x - x0));
    }
    return x;
}
#endif

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelmora::kernels {

HWY_EXPORT(LinearFillRow);

int linearFillRow(int x0, int x1, double sx, double dx, double ty, double last, int top,
                  const std::uint32_t* table, std::uint32_t* out) {
    return HWY_DYNAMIC_DISPATCH(LinearFillRow)(x0, x1, sx, dx, ty, last, top, table, out);
}

}  // namespace pelmora::kernels
#endif
