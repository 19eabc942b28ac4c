// One zoom blur pass once, over Highway, compiled again for each target. The streaks' ends in
// lanes, then each pixel's bilinear sample a pixel per block: every lane runs the per-pixel
// code's operations in its order, each product and sum its own operation, so every width gives
// the per-pixel numbers.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/imaging/kernels/ZoomKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/imaging/kernels/PixelBlocks-inl.h"
#include "platform/imaging/kernels/ZoomKernels.h"

HWY_BEFORE_NAMESPACE();
namespace pelmora::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;
using DI = hn::RebindToSigned<DF>;
using VI = hn::Vec<DI>;

#if HWY_TARGET == HWY_SCALAR
// One lane holds no whole pixel: the per-pixel code does the row.
int ZoomPassRow(const ZoomBuffer&, int, int begin, int, float, float, float, float, float*) {
    return begin;
}
#else
int ZoomPassRow(const ZoomBuffer& f, int r, int begin, int end, float dy, float firstDx,
                float amount, float fraction, float* o) {
    const DF d;
    const DI di;
    const PixelBlockTag db;
    using VB = hn::Vec<PixelBlockTag>;
    constexpr std::size_t kPixels = pixelsPerVector<PixelBlockTag>();
    const int lanes = int(hn::Lanes(d));
    const VF zero = hn::Zero(d), lim = hn::Set(d, amount), vf = hn::Set(d, fraction);
    const VF vdy = hn::Set(d, dy), vdx0 = hn::Set(d, firstDx), rowY = hn::Set(d, float(r));
    const VF dy2 = hn::Mul(vdy, vdy);
    const VB half = hn::Set(db, 0.5f);
    const VI lastCol = hn::Set(di, f.cols - 1), lastRow = hn::Set(di, f.rows - 1);
    const VI one = hn::Set(di, 1), minusOne = hn::Set(di, -1),
             step = hn::Set(di, std::int32_t(f.step));
    alignas(64) float tx[64], ty[64];
    alignas(64) std::int32_t offset[64];
    const float* self = f.base + std::size_t(r) * f.step;
    int c = begin;
    for (; c + lanes <= end; c += lanes) {
        const VF cols = hn::ConvertTo(d, hn::Add(hn::Set(di, c), hn::Iota(di, 0)));
        const VF dx = hn::Sub(vdx0, cols);
        const VF dist = hn::Sqrt(hn::Add(hn::Mul(dx, dx), dy2));
        // Where d is 0 the factor is 0, never 0 / 0.
        const VF k =
            hn::IfThenElseZero(hn::Gt(dist, zero), hn::Mul(hn::Div(hn::Min(lim, dist), dist), vf));
        const VF x = hn::Add(cols, hn::Mul(dx, k));
        const VF y = hn::Sub(rowY, hn::Mul(vdy, k));
        // Floors: truncation, one less where that rounded up.
        VI xi = hn::ConvertTo(di, x), yi = hn::ConvertTo(di, y);
        xi = hn::Sub(xi,
                     hn::IfThenElseZero(hn::RebindMask(di, hn::Lt(x, hn::ConvertTo(d, xi))), one));
        yi = hn::Sub(yi,
                     hn::IfThenElseZero(hn::RebindMask(di, hn::Lt(y, hn::ConvertTo(d, yi))), one));
        const auto inside = hn::And(hn::And(hn::Gt(xi, minusOne), hn::Gt(yi, minusOne)),
                                    hn::And(hn::Lt(xi, lastCol), hn::Lt(yi, lastRow)));
        if (!hn::AllTrue(di, inside)) break;
        hn::Store(hn::Sub(x, hn::ConvertTo(d, xi)), d, tx);
        hn::Store(hn::Sub(y, hn::ConvertTo(d, yi)), d, ty);
        hn::Store(hn::Add(hn::Mul(yi, step), hn::ShiftLeft<2>(xi)), di, offset);
        for (int j = 0; j < lanes; j += int(kPixels)) {
            const float* at[kPixels];
            for (std::size_t i = 0; i < kPixels; ++i) at[i] = f.base + offset[std::size_t(j) + i];
            const VB vtx = spreadOverPixels(db, tx + j), vty = spreadOverPixels(db, ty + j);
            VB a0, a1, b0, b1;
            pixelPairsAt(db, at, 0, a0, a1);
            pixelPairsAt(db, at, f.step, b0, b1);
            const VB top = hn::Add(a0, hn::Mul(hn::Sub(a1, a0), vtx));
            const VB bottom = hn::Add(b0, hn::Mul(hn::Sub(b1, b0), vtx));
            const VB v = hn::Add(top, hn::Mul(hn::Sub(bottom, top), vty));
            const float* s = self + 4 * std::size_t(c + j);
            hn::StoreU(hn::Mul(hn::Add(hn::LoadU(db, s), v), half), db,
                       o + 4 * std::size_t(c + j - begin));
        }
    }
    return c;
}
#endif

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelmora::kernels {

HWY_EXPORT(ZoomPassRow);

int zoomPassRow(const ZoomBuffer& f, int r, int begin, int end, float dy, float firstDx,
                float amount, float fraction, float* o) {
    return HWY_DYNAMIC_DISPATCH(ZoomPassRow)(f, r, begin, end, dy, firstDx, amount, fraction, o);
}

}  // namespace pelmora::kernels
#endif
