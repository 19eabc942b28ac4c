// The coarse Gaussian's row arithmetic once, over Highway, compiled again for each target:
// every lane does the plain loop's operations in its order, each product and sum apart, so
// every width gives the plain numbers.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here once per enabled target, so the path must lead
// back to this file and be set before that include.
#define HWY_TARGET_INCLUDE "platform/imaging/kernels/CoarseGaussianKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/imaging/kernels/CoarseGaussianKernels.h"
#include "platform/imaging/kernels/PixelBlocks-inl.h"

HWY_BEFORE_NAMESPACE();
namespace pelmora::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;

// A plain multiply and add, not hn::MulAdd: where the target has a fused instruction that would
// round once and give other bits than the plain loop.
std::size_t MixRows(float* dst, const float* a, const float* b, float t, std::size_t n) {
    const DF d;
    const std::size_t lanes = hn::Lanes(d);
    const VF vt = hn::Set(d, t);
    std::size_t i = 0;
    // With n = 10 and 4 lanes this runs at 0 and 4, then stops because 8 + 4 passes the end,
    // returning 8. An n below one vector returns 0 with nothing written.
    for (; i + lanes <= n; i += lanes) {
        const VF va = hn::LoadU(d, a + i);
        hn::StoreU(hn::Add(va, hn::Mul(vt, hn::Sub(hn::LoadU(d, b + i), va))), d, dst + i);
    }
    return i;
}

std::size_t AddRows(float* sum, const float* a, const float* b, std::size_t n) {
    const DF d;
    const std::size_t lanes = hn::Lanes(d);
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        // A null `a` makes this accumulate into `sum`. With `a` given, the old contents of `sum`
        // are never read, so it may start uninitialised.
        const VF first = hn::LoadU(d, a ? a + i : sum + i);
        hn::StoreU(hn::Add(first, hn::LoadU(d, b + i)), d, sum + i);
    }
    return i;
}

// Each output vector gathers all its taps before it is stored once. weights[0] is read
// unconditionally, so `taps` must be at least 1, and src must reach (taps - 1) * tapStride +
// length floats. With tapStride 4 and 3 taps, dst[0] takes src[0], src[4] and src[8].
std::size_t TapSum(float* dst, const float* src, std::size_t tapStride, const float* weights,
                   int taps, std::size_t length, bool fromZero) {
    const DF d;
    const std::size_t n = hn::Lanes(d);
    const VF zero = hn::Zero(d);
    std::size_t x = 0;
    // Four vectors side by side: each sum's adds wait on the one before, so independent sums
    // fill the time between them.
    for (; x + 4 * n <= length; x += 4 * n) {
        const float* s = src + x;
        const VF w0 = hn::Set(d, weights[0]);
        VF a0 = hn::Mul(w0, hn::LoadU(d, s)), a1 = hn::Mul(w0, hn::LoadU(d, s + n));
        VF a2 = hn::Mul(w0, hn::LoadU(d, s + 2 * n)), a3 = hn::Mul(w0, hn::LoadU(d, s + 3 * n));
        // Adding to +0 matters only for a first term of -0, which becomes +0 as in a loop that
        // starts its sum at zero.
        if (fromZero) {
            a0 = hn::Add(zero, a0), a1 = hn::Add(zero, a1);
            a2 = hn::Add(zero, a2), a3 = hn::Add(zero, a3);
        }
        for (int t = 1; t < taps; ++t) {
            s += tapStride;
            const VF w = hn::Set(d, weights[t]);
            a0 = hn::Add(a0, hn::Mul(w, hn::LoadU(d, s)));
            a1 = hn::Add(a1, hn::Mul(w, hn::LoadU(d, s + n)));
            a2 = hn::Add(a2, hn::Mul(w, hn::LoadU(d, s + 2 * n)));
            a3 = hn::Add(a3, hn::Mul(w, hn::LoadU(d, s + 3 * n)));
        }
        hn::StoreU(a0, d, dst + x);
        hn::StoreU(a1, d, dst + x + n);
        hn::StoreU(a2, d, dst + x + 2 * n);
        hn::StoreU(a3, d, dst + x + 3 * n);
    }
    // At most three whole vectors are left here. With 4 lanes and length 23, the wide loop does
    // 16, this one 4, and 20 is returned.
    for (; x + n <= length; x += n) {
        const float* s = src + x;
        VF acc = hn::Mul(hn::Set(d, weights[0]), hn::LoadU(d, s));
        if (fromZero) acc = hn::Add(zero, acc);
        for (int t = 1; t < taps; ++t) {
            s += tapStride;
            acc = hn::Add(acc, hn::Mul(hn::Set(d, weights[t]), hn::LoadU(d, s)));
        }
        hn::StoreU(acc, d, dst + x);
    }
    return x;
}

#if HWY_TARGET == HWY_SCALAR
// One lane holds no whole pixel: the plain loops do these.
int BlockMeans(const float*, float*, int, std::int64_t, float) {
    return 0;
}
int SpreadBetweenNodes(float*, const float*, const int*, const float*, int) {
    return 0;
}
#else
// Each vector sums several blocks at once, one pixel position of every block per step. With two
// pixels per vector and h = 3, pixels 0 and 3 are added first, then 1 and 4, then 2 and 5, giving
// two finished means.
int BlockMeans(const float* p, float* dst, int count, std::int64_t h, float norm) {
    const PixelBlockTag d;
    using VB = hn::Vec<PixelBlockTag>;
    // A compile-time constant, because it sizes the pointer array below.
    constexpr int kPixels = int(pixelsPerVector<PixelBlockTag>());
    const std::size_t step = std::size_t(4 * h);
    const VB scale = hn::Set(d, norm);
    int b = 0;
    for (; b + kPixels <= count; b += kPixels, p += kPixels * step, dst += 4 * kPixels) {
        const float* at[kPixels];
        for (int j = 0; j < kPixels; ++j) at[j] = p + std::size_t(j) * step;
        VB acc = hn::Zero(d);
        for (std::int64_t m = 0; m < h; ++m)
            acc = hn::Add(acc, pixelsAt(d, at, std::size_t(4 * m)));
        hn::StoreU(hn::Mul(acc, scale), d, dst);
    }
    return b;
}

// Both nodes are read even where the fraction is 0, so columns[x] + 1 must also be a node in
// `line`. For columns[x] = 2 and fraction 0.25, channels 10 at line + 8 and 20 at line + 12 give
// 12.5.
int SpreadBetweenNodes(float* o, const float* line, const int* columns, const float* fractions,
                       int width) {
    const PixelBlockTag d;
    using VB = hn::Vec<PixelBlockTag>;
    constexpr int kPixels = int(pixelsPerVector<PixelBlockTag>());
    int x = 0;
    for (; x + kPixels <= width; x += kPixels, o += 4 * kPixels) {
        const float* at[kPixels];
        for (int j = 0; j < kPixels; ++j) at[j] = line + 4 * columns[x + j];
        VB left, right;
        pixelPairsAt(d, at, 0, left, right);
        const VB f = spreadEachOverPixels(d, fractions + x);
        hn::StoreU(hn::Add(left, hn::Mul(f, hn::Sub(right, left))), d, o);
    }
    return x;
}
#endif

}  // namespace pelmora::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace pelmora::kernels {

// Each export builds a table with one entry per compiled target, so every target must define all
// five functions, which is why the scalar one has stubs returning 0.
HWY_EXPORT(MixRows);
HWY_EXPORT(AddRows);
HWY_EXPORT(TapSum);
HWY_EXPORT(BlockMeans);
HWY_EXPORT(SpreadBetweenNodes);

// The count done depends on the vector width of the running machine, so callers must resume from
// the result, not from an assumed width.
std::size_t mixRows(float* dst, const float* a, const float* b, float t, std::size_t n) {
    return HWY_DYNAMIC_DISPATCH(MixRows)(dst, a, b, t, n);
}

std::size_t addRows(float* sum, const float* a, const float* b, std::size_t n) {
    return HWY_DYNAMIC_DISPATCH(AddRows)(sum, a, b, n);
}

std::size_t tapSum(float* dst, const float* src, std::size_t tapStride, const float* weights,
                   int taps, std::size_t length, bool fromZero) {
    return HWY_DYNAMIC_DISPATCH(TapSum)(dst, src, tapStride, weights, taps, length, fromZero);
}

// The result counts blocks, not floats: the rest starts at p + 4 * h * result and dst + 4 *
// result.
int blockMeans(const float* p, float* dst, int count, std::int64_t h, float norm) {
    return HWY_DYNAMIC_DISPATCH(BlockMeans)(p, dst, count, h, norm);
}

int spreadBetweenNodes(float* o, const float* line, const int* columns, const float* fractions,
                       int width) {
    return HWY_DYNAMIC_DISPATCH(SpreadBetweenNodes)(o, line, columns, fractions, width);
}

}  // namespace pelmora::kernels
#endif
