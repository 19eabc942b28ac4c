// The bilinear affine warp's rows once, over Highway, compiled again for each target. Its
// integer taps are the same at any width; its pixels keep OpenCV's order of products and sums,
// each its own operation, one pixel per 128-bit block, so every width gives OpenCV's numbers.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here again for each further target, so the path has to
// stay this file's own.
#define HWY_TARGET_INCLUDE "platform/imaging/kernels/WarpKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/imaging/kernels/PixelBlocks-inl.h"
#include "platform/imaging/kernels/WarpKernels.h"

HWY_BEFORE_NAMESPACE();
namespace pelmora::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;
using DI = hn::ScalableTag<std::int32_t>;
using VI = hn::Vec<DI>;

// RowTaps stores taps as a flat run of 32-bit integers, three to a tap, so padding or a wider
// field would shift every tap after the first. The fields must also stand in the order sx, sy,
// fraction.
static_assert(sizeof(WarpTap) == 3 * sizeof(std::int32_t));

std::size_t RowTaps(int x0, int y0, const int* adelta, const int* bdelta, std::size_t cols,
                    WarpTap* taps) {
    const DI d;
    const std::size_t n = hn::Lanes(d);
    const VI vx0 = hn::Set(d, x0), vy0 = hn::Set(d, y0);
    const VI low = hn::Set(d, -32768), high = hn::Set(d, 32767), part = hn::Set(d, 31);
    auto* out = reinterpret_cast<std::int32_t*>(taps);
    std::size_t x = 0;
    // Stops before a vector that would run past cols: with 8 lanes and cols 20 it returns 16, and
    // with cols 7 it returns 0.
    for (; x + n <= cols; x += n) {
        // Integer lanes wrap as the plain sums do.
        const VI fx = hn::ShiftRight<5>(hn::Add(vx0, hn::LoadU(d, adelta + x)));
        const VI fy = hn::ShiftRight<5>(hn::Add(vy0, hn::LoadU(d, bdelta + x)));
        // The first shift leaves 1/32 pixels, this one whole pixels: a sum of 1600 gives fx 50,
        // then sx 1 and a fraction of 18. The shifts keep the sign, so -1 gives sx -1 with
        // fraction 31, rounding down and not toward zero.
        const VI sx = hn::Min(hn::Max(hn::ShiftRight<5>(fx), low), high);
        const VI sy = hn::Min(hn::Max(hn::ShiftRight<5>(fy), low), high);
        // Taken from the unclamped values, so clamping the pixel leaves its fraction alone. y goes
        // in the upper five bits: parts 18 in y and 8 in x give 18 * 32 + 8 = 584, within
        // 0...1023.
        const VI fraction = hn::Add(hn::ShiftLeft<5>(hn::And(fy, part)), hn::And(fx, part));
        hn::StoreInterleaved3(sx, sy, fraction, d, out + 3 * x);
    }
    return x;
}

#if HWY_TARGET == HWY_SCALAR
// One lane holds no whole pixel: the per-pixel code does these.
std::size_t InsideTaps(const float*, std::size_t, unsigned, unsigned, const WarpTap*, std::size_t,
                       const SpreadWeights*, float*) {
    return 0;
}
int InsideColumns(const float*, std::size_t, const WarpTap*, const SpreadWeights*, int first, int,
                  float*) {
    // The answer is a column and not a count, so nothing done is `first`, not 0.
    return first;
}
std::size_t MovedRow(const float*, std::size_t, const float (*)[4], std::size_t, float*) {
    return 0;
}
#else
using DB = PixelBlockTag;
using VB = hn::Vec<DB>;
constexpr std::size_t kPixels = pixelsPerVector<DB>();

// ((s00 w0 + s01 w1) + s10 w2) + s11 w3 of the pixels whose top-left taps are at[j], weights
// from weights[j].
HWY_INLINE VB weighed(const float* const* at, std::size_t step, const float* const* weights) {
    const DB d;
    VB s00, s01, s10, s11, w0, w1, w2, w3;
    pixelPairsAt(d, at, 0, s00, s01);
    // `step` floats on is the same pixel pair one row down, so the row below each top-left tap
    // must be readable too.
    pixelPairsAt(d, at, step, s10, s11);
    pixelPairsAt(d, weights, 0, w0, w1);
    // Each weight fills four floats, so the third of them starts at float 8.
    pixelPairsAt(d, weights, 8, w2, w3);
    const VB a = hn::Mul(s00, w0), b = hn::Mul(s01, w1);
    const VB c = hn::Mul(s10, w2), e = hn::Mul(s11, w3);
    // Float sums depend on their order, so regrouping these or fusing a product into a sum could
    // change the last bits.
    return hn::Add(hn::Add(hn::Add(a, b), c), e);
}

std::size_t InsideTaps(const float* base, std::size_t step, unsigned width1, unsigned height1,
                       const WarpTap* taps, std::size_t count, const SpreadWeights* spread,
                       float* d) {
    const DB df;
    std::size_t x = 0;
    for (; x + kPixels <= count; x += kPixels) {
        const float* at[kPixels];
        const float* weights[kPixels];
        bool inside = true;
        for (std::size_t j = 0; j < kPixels; ++j) {
            const WarpTap& t = taps[x + j];
            // As unsigned, a negative coordinate becomes huge and fails the same test: -1 turns
            // into 4294967295. The pixel to the right and the row below are read as well, so
            // width1 and height1 must leave room for them.
            inside = inside && unsigned(t.sx) < width1 && unsigned(t.sy) < height1;
            at[j] = base + std::size_t(t.sy) * step + 4 * std::size_t(t.sx);
            // The whole fraction is the index here, x and y parts together, so `spread` needs an
            // entry for every fraction in the taps.
            weights[j] = spread[t.fraction][0];
        }
        // One pixel outside gives up the whole vector before anything is read: with two pixels per
        // vector and only taps[3] outside, the result is 2, although taps[2] is inside.
        if (!inside) break;
        hn::StoreU(weighed(at, step, weights), df, d + 4 * x);
    }
    return x;
}

int InsideColumns(const float* s, std::size_t step, const WarpTap* columns,
                  const SpreadWeights* spread, int first, int end, float* d) {
    const DB df;
    constexpr int kStep = int(kPixels);
    int x = first;
    // Nothing is tested against the picture here: the caller must pass only columns whose right
    // neighbour and lower row exist.
    for (; x + kStep <= end; x += kStep) {
        const float* at[kPixels];
        const float* weights[kPixels];
        for (std::size_t j = 0; j < kPixels; ++j) {
            const WarpTap& t = columns[std::size_t(x) + j];
            at[j] = s + 4 * t.sx;
            // The mask keeps the x part alone (584 gives 8), so `spread` must already point at the
            // 32 entries for the row's y fraction.
            weights[j] = spread[t.fraction & 31][0];
        }
        hn::StoreU(weighed(at, step, weights), df, d + 4 * x);
    }
    return x;
}

std::size_t MovedRow(const float* s, std::size_t step, const float (*w)[4], std::size_t floats,
                     float* d) {
    const DF df;
    const std::size_t n = hn::Lanes(df);
    // The one set of four weights is repeated in every 128-bit block, as all pixels of the run
    // share a fraction.
    const VF w0 = hn::LoadDup128(df, w[0]), w1 = hn::LoadDup128(df, w[1]);
    const VF w2 = hn::LoadDup128(df, w[2]), w3 = hn::LoadDup128(df, w[3]);
    const float* t = s + step;
    std::size_t k = 0;
    // k counts floats, not pixels. The right neighbours are read 4 floats further on, so a full
    // run touches floats + 4 values of both rows.
    for (; k + n <= floats; k += n) {
        const VF a = hn::Mul(hn::LoadU(df, s + k), w0);
        const VF b = hn::Mul(hn::LoadU(df, s + k + 4), w1);
        const VF c = hn::Mul(hn::LoadU(df, t + k), w2);
        const VF e = hn::Mul(hn::LoadU(df, t + k + 4), w3);
        hn::StoreU(hn::Add(hn::Add(hn::Add(a, b), c), e), df, d + k);
    }
    return k;
}
#endif

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelmora::kernels {

// The exports build one table of the per-target versions, and so stand where the file is compiled
// only once; the plain functions below call through it.
HWY_EXPORT(RowTaps);
HWY_EXPORT(InsideTaps);
HWY_EXPORT(InsideColumns);
HWY_EXPORT(MovedRow);

std::size_t rowTaps(int x0, int y0, const int* adelta, const int* bdelta, std::size_t cols,
                    WarpTap* taps) {
    return HWY_DYNAMIC_DISPATCH(RowTaps)(x0, y0, adelta, bdelta, cols, taps);
}

std::size_t insideTaps(const float* base, std::size_t step, unsigned width1, unsigned height1,
                       const WarpTap* taps, std::size_t count, const SpreadWeights* spread,
                       float* d) {
    return HWY_DYNAMIC_DISPATCH(InsideTaps)(base, step, width1, height1, taps, count, spread, d);
}

int insideColumns(const float* s, std::size_t step, const WarpTap* columns,
                  const SpreadWeights* spread, int first, int end, float* d) {
    return HWY_DYNAMIC_DISPATCH(InsideColumns)(s, step, columns, spread, first, end, d);
}

std::size_t movedRow(const float* s, std::size_t step, const float (*w)[4], std::size_t floats,
                     float* d) {
    return HWY_DYNAMIC_DISPATCH(MovedRow)(s, step, w, floats, d);
}

}  // namespace pelmora::kernels
#endif
