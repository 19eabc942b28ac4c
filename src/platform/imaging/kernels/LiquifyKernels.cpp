// The liquify field's remap tables once, over Highway, compiled again for each target: every
// lane takes the per-pixel code's operations in its order, so every width gives its tables.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further target, so it has to keep naming this
// file if the file moves.
#define HWY_TARGET_INCLUDE "platform/imaging/kernels/LiquifyKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/imaging/kernels/LiquifyKernels.h"

HWY_BEFORE_NAMESPACE();
namespace pelmora::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
int LiquifyMapRow(const float*, const float*, int, float, float, float, float, std::int16_t*,
                  std::uint16_t*) {
    // Zero columns done leaves the whole row to the caller's per-pixel code.
    return 0;
}
#else
int LiquifyMapRow(const float* pixelX, const float* pixelY, int columns, float fx0, float fy,
                  float width, float height, std::int16_t* whole, std::uint16_t* fraction) {
    constexpr int kBits = 5;
    using DF = hn::ScalableTag<float>;
    const DF df;
    const hn::RebindToSigned<DF> di;
    const hn::Rebind<std::int16_t, DF> dh;
    const int lanes = int(hn::Lanes(df));
    const auto lane = hn::Iota(df, 0.0f);
    const auto minusOne = hn::Set(df, -1.0f), zero = hn::Zero(df);
    const auto right = hn::Set(df, width), bottom = hn::Set(df, height);
    const auto lastX = hn::Set(df, width - 1), lastY = hn::Set(df, height - 1);
    const auto steps = hn::Set(df, float(1 << kBits)), half = hn::Set(df, 0.5f);
    const auto outside = hn::Set(di, -4), mask = hn::Set(di, (1 << kBits) - 1);
    const auto low = hn::Set(di, -32768), high = hn::Set(di, 32767);
    const auto row = hn::Set(df, fy);
    int c = 0;
    // A row shorter than one vector skips the loop and returns 0; no load or store reaches past
    // `columns`.
    for (; c + lanes <= columns; c += lanes) {
        const auto sx = hn::Sub(hn::Add(hn::Set(df, fx0 + float(c)), lane), hn::LoadU(df, pixelX + c));
        const auto sy = hn::Sub(row, hn::LoadU(df, pixelY + c));
        // A sample that is not a number fails these comparisons and so counts as outside.
        const auto inside = hn::RebindMask(
            di, hn::And(hn::And(hn::Gt(sx, minusOne), hn::Gt(sy, minusOne)),
                        hn::And(hn::Lt(sx, right), hn::Lt(sy, bottom))));
        // Samples up to one pixel beyond the edge still count as inside and land on the edge: with
        // width 100, sx 99.7 becomes 99 and sx -0.4 becomes 0.
        const auto cx = hn::Min(hn::Max(sx, zero), lastX);
        const auto cy = hn::Min(hn::Max(sy, zero), lastY);
        // The clamped value is never negative for an inside sample, so adding 0.5 and truncating
        // rounds to the nearest 1/32: sx 2.3 gives int(74.1) = 74, which is whole 2 and fraction
        // 10.
        const auto ix = hn::ConvertTo(di, hn::Add(hn::Mul(cx, steps), half));
        const auto iy = hn::ConvertTo(di, hn::Add(hn::Mul(cy, steps), half));
        const auto wx = hn::IfThenElse(inside, hn::Min(hn::Max(hn::ShiftRight<kBits>(ix), low), high), outside);
        const auto wy = hn::IfThenElse(inside, hn::Min(hn::Max(hn::ShiftRight<kBits>(iy), low), high), outside);
        // At most 31 << 5 | 31 = 1023, so the saturating narrowing to signed 16 bits below leaves
        // it unchanged.
        const auto f = hn::IfThenElseZero(
            inside, hn::Or(hn::ShiftLeft<kBits>(hn::And(iy, mask)), hn::And(ix, mask)));
        // x in the low half of each 32-bit pair, y in the high half.
        const auto pair = hn::Or(hn::ShiftLeft<16>(wy), hn::And(wx, hn::Set(di, 0xffff)));
        // Each 32-bit lane fills whole[2c] and whole[2c + 1] on a little-endian machine. Masking
        // wx first matters for -4, whose sign bits would otherwise overwrite y's half.
        hn::StoreU(pair, di, reinterpret_cast<std::int32_t*>(whole + 2 * c));
        hn::StoreU(hn::DemoteTo(dh, f), dh, reinterpret_cast<std::int16_t*>(fraction + c));
    }
    return c;
}
#endif

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelmora::kernels {

// Builds the table of per-target versions that the dispatch below picks from, hence once only,
// after all targets are compiled.
HWY_EXPORT(LiquifyMapRow);

int liquifyMapRow(const float* pixelX, const float* pixelY, int columns, float fx0, float fy,
                  float width, float height, std::int16_t* whole, std::uint16_t* fraction) {
    return HWY_DYNAMIC_DISPATCH(LiquifyMapRow)(pixelX, pixelY, columns, fx0, fy, width, height,
                                               whole, fraction);
}

}  // namespace pelmora::kernels
#endif
