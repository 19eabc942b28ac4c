#include "platform/imaging/ZoomBlur.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <vector>

#include <opencv2/core.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "platform/imaging/ImageNode.h"

namespace pelmora {
namespace {

constexpr int kMaxPasses = 4;

inline int floorToInt(float v) {
    const int i = int(v);
    return i - (float(i) > v);
}

// out = (self + the bilinear value of `buffer` at (col, row)) / 2, pixel centres at whole
// numbers, transparent outside.
inline void halveWithSample(const cv::Mat& buffer, float col, float row, const float* self,
                            float* out) {
    const int c0 = floorToInt(col), r0 = floorToInt(row);
    const float tx = col - float(c0), ty = row - float(r0);
    if (c0 >= 0 && r0 >= 0 && c0 + 1 < buffer.cols && r0 + 1 < buffer.rows) {
        const float* a = buffer.ptr<float>(r0) + 4 * c0;
        const float* b = buffer.ptr<float>(r0 + 1) + 4 * c0;
#if defined(__SSE2__)
        const __m128 vtx = _mm_set1_ps(tx), vty = _mm_set1_ps(ty);
        const __m128 a0 = _mm_loadu_ps(a), a1 = _mm_loadu_ps(a + 4);
        const __m128 b0 = _mm_loadu_ps(b), b1 = _mm_loadu_ps(b + 4);
        const __m128 top = _mm_add_ps(a0, _mm_mul_ps(_mm_sub_ps(a1, a0), vtx));
        const __m128 bottom = _mm_add_ps(b0, _mm_mul_ps(_mm_sub_ps(b1, b0), vtx));
        const __m128 v = _mm_add_ps(top, _mm_mul_ps(_mm_sub_ps(bottom, top), vty));
        _mm_storeu_ps(out, _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(self), v), _mm_set1_ps(0.5f)));
#else
        for (int k = 0; k < 4; ++k) {
            const float top = a[k] + (a[k + 4] - a[k]) * tx;
            const float bottom = b[k] + (b[k + 4] - b[k]) * tx;
            out[k] = 0.5f * (self[k] + top + (bottom - top) * ty);
        }
#endif
        return;
    }
    float acc[4] = {0, 0, 0, 0};
    for (int j = 0; j < 2; ++j) {
        const int r = r0 + j;
        if (r < 0 || r >= buffer.rows) continue;
        for (int i = 0; i < 2; ++i) {
            const int c = c0 + i;
            if (c < 0 || c >= buffer.cols) continue;
            const float wt = (i ? tx : 1 - tx) * (j ? ty : 1 - ty);
            const float* p = buffer.ptr<float>(r) + 4 * c;
            for (int k = 0; k < 4; ++k) acc[k] += wt * p[k];
        }
    }
    for (int k = 0; k < 4; ++k) out[k] = 0.5f * (self[k] + acc[k]);
}

// One pass over buffer row r, columns [begin, end): each pixel averaged with the previous
// pass's value at its streak times `fraction`. `o` is the output for column `begin`.
void passRow(const cv::Mat& f, int r, int begin, int end, float dy, float firstDx, float amount,
             float fraction, float* o) {
    const float* self = f.ptr<float>(r);
    int c = begin;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), lim = _mm_set1_ps(amount);
    const __m128 vdy = _mm_set1_ps(dy), vf = _mm_set1_ps(fraction);
    const __m128 dy2 = _mm_mul_ps(vdy, vdy), half = _mm_set1_ps(0.5f);
    const __m128 ramp = _mm_set_ps(3, 2, 1, 0);
    const __m128i one = _mm_set1_epi32(1), minusOne = _mm_set1_epi32(-1);
    const __m128i lastCol = _mm_set1_epi32(f.cols - 1), lastRow = _mm_set1_epi32(f.rows - 1);
    const std::size_t step = f.step1();
    const float* base = f.ptr<float>(0);
    alignas(16) float tx[4], ty[4];
    alignas(16) std::int32_t offset[4];
    for (; c + 4 <= end; c += 4) {
        const __m128 cols = _mm_add_ps(_mm_set1_ps(float(c)), ramp);
        const __m128 dx = _mm_sub_ps(_mm_set1_ps(firstDx - float(c)), ramp);
        const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), dy2));
        // Where d is 0 the factor is 0, never 0 / 0.
        const __m128 k =
            _mm_and_ps(_mm_cmpgt_ps(d, zero), _mm_mul_ps(_mm_div_ps(_mm_min_ps(lim, d), d), vf));
        const __m128 x = _mm_add_ps(cols, _mm_mul_ps(dx, k));
        const __m128 y = _mm_sub_ps(_mm_set1_ps(float(r)), _mm_mul_ps(vdy, k));
        // Floors: truncation, one less where that rounded up.
        __m128i xi = _mm_cvttps_epi32(x), yi = _mm_cvttps_epi32(y);
        xi = _mm_add_epi32(xi, _mm_castps_si128(_mm_cmplt_ps(x, _mm_cvtepi32_ps(xi))));
        yi = _mm_add_epi32(yi, _mm_castps_si128(_mm_cmplt_ps(y, _mm_cvtepi32_ps(yi))));
        const __m128i outside =
            _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi32(xi, _mm_sub_epi32(lastCol, one)),
                                      _mm_cmpgt_epi32(yi, _mm_sub_epi32(lastRow, one))),
                         _mm_or_si128(_mm_cmpgt_epi32(minusOne, _mm_sub_epi32(xi, one)),
                                      _mm_cmpgt_epi32(minusOne, _mm_sub_epi32(yi, one))));
        if (_mm_movemask_epi8(outside) != 0) {
            alignas(16) float xs[4], ys[4];
            _mm_store_ps(xs, x);
            _mm_store_ps(ys, y);
            for (int i = 0; i < 4; ++i) {
                halveWithSample(f, xs[i], ys[i], self + 4 * (c + i), o + 4 * (c + i - begin));
            }
            continue;
        }
        _mm_store_ps(tx, _mm_sub_ps(x, _mm_cvtepi32_ps(xi)));
        _mm_store_ps(ty, _mm_sub_ps(y, _mm_cvtepi32_ps(yi)));
        alignas(16) std::int32_t xs[4], ys[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(xs), xi);
        _mm_store_si128(reinterpret_cast<__m128i*>(ys), yi);
        for (int i = 0; i < 4; ++i) offset[i] = ys[i] * std::int32_t(step) + 4 * xs[i];
        for (int i = 0; i < 4; ++i) {
            const float* a = base + offset[i];
            const float* b = a + step;
            const __m128 vtx = _mm_set1_ps(tx[i]), vty = _mm_set1_ps(ty[i]);
            const __m128 a0 = _mm_loadu_ps(a), a1 = _mm_loadu_ps(a + 4);
            const __m128 b0 = _mm_loadu_ps(b), b1 = _mm_loadu_ps(b + 4);
            const __m128 top = _mm_add_ps(a0, _mm_mul_ps(_mm_sub_ps(a1, a0), vtx));
            const __m128 bottom = _mm_add_ps(b0, _mm_mul_ps(_mm_sub_ps(b1, b0), vtx));
            const __m128 v = _mm_add_ps(top, _mm_mul_ps(_mm_sub_ps(bottom, top), vty));
            _mm_storeu_ps(o + 4 * (c + i - begin),
                          _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(self + 4 * (c + i)), v), half));
        }
    }
#endif
    for (; c < end; ++c) {
        const float dx = firstDx - float(c);
        const float d = std::sqrt(dx * dx + dy * dy);
        const float k = d > 0 ? std::min(amount, d) / d * fraction : 0.0f;
        halveWithSample(f, float(c) + dx * k, float(r) - dy * k, self + 4 * c, o + 4 * (c - begin));
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define PELMORA_ZOOM_AVX2 1
// passRow for processors with AVX2 and FMA: eight streaks at a time, and each pixel's two
// rows interpolated at once in one 256-bit register.
__attribute__((target("avx2,fma"))) void passRowAvx2(const cv::Mat& f, int r, int begin, int end,
                                                     float dy, float firstDx, float amount,
                                                     float fraction, float* o) {
    const float* self = f.ptr<float>(r);
    int c = begin;
    const __m256 zero = _mm256_setzero_ps(), lim = _mm256_set1_ps(amount);
    const __m256 vdy = _mm256_set1_ps(dy), vf = _mm256_set1_ps(fraction);
    const __m256 dy2 = _mm256_mul_ps(vdy, vdy);
    const __m256 ramp = _mm256_set_ps(7, 6, 5, 4, 3, 2, 1, 0);
    const __m256i lastCol = _mm256_set1_epi32(f.cols - 2), lastRow = _mm256_set1_epi32(f.rows - 2);
    const __m256i zeroIndex = _mm256_setzero_si256();
    const auto step = std::int32_t(f.step1());
    const __m256i vstep = _mm256_set1_epi32(step);
    const float* base = f.ptr<float>(0);
    const __m256 half2 = _mm256_set1_ps(0.5f);
    alignas(32) float ty[8];
    alignas(32) std::int32_t offset[8];
    for (; c + 8 <= end; c += 8) {
        const __m256 cols = _mm256_add_ps(_mm256_set1_ps(float(c)), ramp);
        const __m256 dx = _mm256_sub_ps(_mm256_set1_ps(firstDx - float(c)), ramp);
        const __m256 d = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), dy2));
        const __m256 k = _mm256_and_ps(_mm256_cmp_ps(d, zero, _CMP_GT_OQ),
                                       _mm256_mul_ps(_mm256_div_ps(_mm256_min_ps(lim, d), d), vf));
        const __m256 x = _mm256_add_ps(cols, _mm256_mul_ps(dx, k));
        const __m256 y = _mm256_sub_ps(_mm256_set1_ps(float(r)), _mm256_mul_ps(vdy, k));
        const __m256 fx = _mm256_floor_ps(x), fy = _mm256_floor_ps(y);
        const __m256i xi = _mm256_cvttps_epi32(fx), yi = _mm256_cvttps_epi32(fy);
        // A tap left of or above the buffer (a streak leaving it: a band that does not hold
        // the centre) goes the careful way, as in passRow.
        const __m256i outside = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpgt_epi32(xi, lastCol), _mm256_cmpgt_epi32(yi, lastRow)),
            _mm256_or_si256(_mm256_cmpgt_epi32(zeroIndex, xi), _mm256_cmpgt_epi32(zeroIndex, yi)));
        if (!_mm256_testz_si256(outside, outside)) {
            alignas(32) float xs[8], ys[8];
            _mm256_store_ps(xs, x);
            _mm256_store_ps(ys, y);
            for (int i = 0; i < 8; ++i) {
                halveWithSample(f, xs[i], ys[i], self + 4 * (c + i), o + 4 * (c + i - begin));
            }
            continue;
        }
        const __m256 txs = _mm256_sub_ps(x, fx);
        _mm256_store_ps(ty, _mm256_sub_ps(y, fy));
        _mm256_store_si256(
            reinterpret_cast<__m256i*>(offset),
            _mm256_add_epi32(_mm256_mullo_epi32(yi, vstep), _mm256_slli_epi32(xi, 2)));
        // Two streaks at a time: each one's rows interpolated in a register of its own, then
        // their left and right taps side by side for the second interpolation and the mean.
        // The fused multiply-adds are spelled out: these are the operations the per-pixel
        // form compiled to.
        for (int i = 0; i < 8; i += 2) {
            const float* p = base + offset[i];
            const float* q = base + offset[i + 1];
            const __m256 topP = _mm256_loadu_ps(p);  // (x0, y0), (x0 + 1, y0)
            const __m256 topQ = _mm256_loadu_ps(q);
            const __m256 vp = _mm256_fmadd_ps(_mm256_sub_ps(_mm256_loadu_ps(p + step), topP),
                                              _mm256_set1_ps(ty[i]), topP);
            const __m256 vq = _mm256_fmadd_ps(_mm256_sub_ps(_mm256_loadu_ps(q + step), topQ),
                                              _mm256_set1_ps(ty[i + 1]), topQ);
            const __m256 left = _mm256_permute2f128_ps(vp, vq, 0x20);
            const __m256 right = _mm256_permute2f128_ps(vp, vq, 0x31);
            const __m256 t = _mm256_permutevar8x32_ps(
                txs, _mm256_setr_epi32(i, i, i, i, i + 1, i + 1, i + 1, i + 1));
            const __m256 value = _mm256_fmadd_ps(_mm256_sub_ps(right, left), t, left);
            _mm256_storeu_ps(
                o + 4 * (c + i - begin),
                _mm256_mul_ps(_mm256_add_ps(_mm256_loadu_ps(self + 4 * (c + i)), value), half2));
        }
    }
    if (c < end) passRow(f, r, c, end, dy, firstDx, amount, fraction, o + 4 * (c - begin));
}

bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
}

// GCC 12's AVX-512 intrinsics leave the unused merge operand "uninitialised" on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
// passRowAvx2 sixteen streaks at a time, four pixels to a register: the same operations on
// every lane in the same order, so the values are identical. A group with a tap outside the
// buffer goes through passRowAvx2 as its two groups of eight, as does the rest of the row.
// `ratios`, when given, holds each column's min(amount, d) / d (0 where d is 0) as fillRatios
// computed it for this row, so the pass need not take the square root and quotient again.
__attribute__((target("avx512f,avx512dq,avx2,fma"))) void passRowAvx512(
    const cv::Mat& f, int r, int begin, int end, float dy, float firstDx, float amount,
    float fraction, const float* ratios, float* o) {
    const float* self = f.ptr<float>(r);
    int c = begin;
    const __m512 lim = _mm512_set1_ps(amount), vf = _mm512_set1_ps(fraction);
    const __m512 vdy = _mm512_set1_ps(dy);
    const __m512 dySquared = _mm512_mul_ps(vdy, vdy);
    // Each half's lanes count from its own first column, as passRowAvx2's groups do.
    const __m512 ramp = _mm512_setr_ps(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
    const __m512i lastCol = _mm512_set1_epi32(f.cols - 2), lastRow = _mm512_set1_epi32(f.rows - 2);
    const __m512i zeroIndex = _mm512_setzero_si512();
    const auto step = std::int32_t(f.step1());
    const __m512i vstep = _mm512_set1_epi32(step);
    const float* base = f.ptr<float>(0);
    const __m512 half = _mm512_set1_ps(0.5f), rowY = _mm512_set1_ps(float(r));
    const __m512i left =
        _mm512_setr_epi32(0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27);
    const __m512i right =
        _mm512_setr_epi32(4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31);
    alignas(64) std::int32_t offset[16];
    for (; c + 16 <= end; c += 16) {
        const __m512 cols = _mm512_add_ps(
            _mm512_insertf32x8(_mm512_set1_ps(float(c)), _mm256_set1_ps(float(c + 8)), 1), ramp);
        const __m512 dx =
            _mm512_sub_ps(_mm512_insertf32x8(_mm512_set1_ps(firstDx - float(c)),
                                             _mm256_set1_ps(firstDx - float(c + 8)), 1),
                          ramp);
        __m512 k;
        if (ratios) {
            k = _mm512_mul_ps(_mm512_loadu_ps(ratios + c), vf);
        } else {
            const __m512 d = _mm512_sqrt_ps(_mm512_fmadd_ps(dx, dx, dySquared));
            k = _mm512_maskz_mul_ps(_mm512_cmp_ps_mask(d, _mm512_setzero_ps(), _CMP_GT_OQ),
                                    _mm512_div_ps(_mm512_min_ps(lim, d), d), vf);
        }
        const __m512 x = _mm512_fmadd_ps(dx, k, cols);
        const __m512 y = _mm512_fnmadd_ps(vdy, k, rowY);
        const __m512 fx = _mm512_roundscale_ps(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        const __m512 fy = _mm512_roundscale_ps(y, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        const __m512i xi = _mm512_cvttps_epi32(fx), yi = _mm512_cvttps_epi32(fy);
        const __mmask16 outside =
            _mm512_cmpgt_epi32_mask(xi, lastCol) | _mm512_cmpgt_epi32_mask(yi, lastRow) |
            _mm512_cmpgt_epi32_mask(zeroIndex, xi) | _mm512_cmpgt_epi32_mask(zeroIndex, yi);
        if (outside != 0) {
            passRowAvx2(f, r, c, c + 16, dy, firstDx, amount, fraction, o + 4 * (c - begin));
            continue;
        }
        const __m512 txs = _mm512_sub_ps(x, fx), tys = _mm512_sub_ps(y, fy);
        _mm512_store_si512(
            offset, _mm512_add_epi32(_mm512_mullo_epi32(yi, vstep), _mm512_slli_epi32(xi, 2)));
        for (int i = 0; i < 16; i += 4) {
            // Pixels i and i + 1 in one register, i + 2 and i + 3 in another: each pixel's two
            // taps of its top row beside each other, its bottom row likewise.
            const float* p0 = base + offset[i];
            const float* p1 = base + offset[i + 1];
            const float* p2 = base + offset[i + 2];
            const float* p3 = base + offset[i + 3];
            const __m512 top01 = _mm512_insertf32x8(_mm512_zextps256_ps512(_mm256_loadu_ps(p0)),
                                                    _mm256_loadu_ps(p1), 1);
            const __m512 top23 = _mm512_insertf32x8(_mm512_zextps256_ps512(_mm256_loadu_ps(p2)),
                                                    _mm256_loadu_ps(p3), 1);
            const __m512 bottom01 = _mm512_insertf32x8(
                _mm512_zextps256_ps512(_mm256_loadu_ps(p0 + step)), _mm256_loadu_ps(p1 + step), 1);
            const __m512 bottom23 = _mm512_insertf32x8(
                _mm512_zextps256_ps512(_mm256_loadu_ps(p2 + step)), _mm256_loadu_ps(p3 + step), 1);
            const __m512i pair01 = _mm512_setr_epi32(i, i, i, i, i, i, i, i, i + 1, i + 1, i + 1,
                                                     i + 1, i + 1, i + 1, i + 1, i + 1);
            const __m512i pair23 = _mm512_add_epi32(pair01, _mm512_set1_epi32(2));
            const __m512 v01 = _mm512_fmadd_ps(_mm512_sub_ps(bottom01, top01),
                                               _mm512_permutexvar_ps(pair01, tys), top01);
            const __m512 v23 = _mm512_fmadd_ps(_mm512_sub_ps(bottom23, top23),
                                               _mm512_permutexvar_ps(pair23, tys), top23);
            const __m512 l = _mm512_permutex2var_ps(v01, left, v23);
            const __m512 rr = _mm512_permutex2var_ps(v01, right, v23);
            const __m512 t = _mm512_permutexvar_ps(
                _mm512_setr_epi32(i, i, i, i, i + 1, i + 1, i + 1, i + 1, i + 2, i + 2, i + 2,
                                  i + 2, i + 3, i + 3, i + 3, i + 3),
                txs);
            const __m512 value = _mm512_fmadd_ps(_mm512_sub_ps(rr, l), t, l);
            _mm512_storeu_ps(
                o + 4 * (c + i - begin),
                _mm512_mul_ps(_mm512_add_ps(_mm512_loadu_ps(self + 4 * (c + i)), value), half));
        }
    }
    if (c < end) passRowAvx2(f, r, c, end, dy, firstDx, amount, fraction, o + 4 * (c - begin));
}

// A row's ratios min(amount, d) / d (0 where d is 0) over columns [begin, end) and up to 15
// beyond, as passRowAvx512 computes them. With the distances along the row exact (see
// exactDistances), a column's ratio is the same whichever group of a pass it falls in.
__attribute__((target("avx512f,avx512dq,avx2,fma"))) void fillRatios(int begin, int end, float dy,
                                                                     float firstDx, float amount,
                                                                     float* ratios) {
    const __m512 lim = _mm512_set1_ps(amount), vdy = _mm512_set1_ps(dy);
    const __m512 dySquared = _mm512_mul_ps(vdy, vdy);
    const __m512 ramp = _mm512_setr_ps(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (int c = begin; c < end; c += 16) {
        const __m512 dx = _mm512_sub_ps(_mm512_set1_ps(firstDx - float(c)), ramp);
        const __m512 d = _mm512_sqrt_ps(_mm512_fmadd_ps(dx, dx, dySquared));
        _mm512_storeu_ps(ratios + c,
                         _mm512_maskz_div_ps(_mm512_cmp_ps_mask(d, _mm512_setzero_ps(), _CMP_GT_OQ),
                                             _mm512_min_ps(lim, d), d));
    }
}
#pragma GCC diagnostic pop

bool hasAvx512() {
    static const bool has =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") && hasAvx2();
    return has;
}
#endif

// Whether every distance along a row, firstDx - c for the buffer's columns c, is exact in
// float however a pass groups its columns: firstDx a multiple of 1/256 and every value below
// 2^15 in size (the centre on a whole, half or other coarse fraction of a pixel, as a frame's
// centre is).
bool exactDistances(float firstDx, int columns) {
    return std::abs(firstDx) + float(columns) + 16 < 32768.0f &&
           std::ldexp(firstDx, 8) == std::round(std::ldexp(firstDx, 8));
}

class ZoomBlurNode final : public ImageNode {
public:
    ZoomBlurNode(std::shared_ptr<const ImageNode> input, ImagePoint centre, double amount)
        : centre_(centre), amount_(amount), passes_(zoomBlurPasses(amount)) {
        reach_ = std::int64_t(std::ceil(amount)) + 2;
        setExtent(input->extent.insetBy(amount));
        inputs.push_back(std::move(input));
    }
    PixelRect inputRect(std::size_t, const PixelRect& a) const override {
        const PixelRect grown = a.grown(reach_);
        return inputs[0]->bounds ? grown.intersected(*inputs[0]->bounds) : grown;
    }
    void compute(const Tile& out, const std::vector<Tile>& in) const override {
        const Tile& src = in[0];
        if (src.rect.isEmpty()) {
            out.pixels.setTo(cv::Scalar::all(0));
            return;
        }
        // Every pass runs over the whole neighbourhood, clear where the picture is not, so the
        // later passes read the earlier ones' values beyond the picture's edge too.
        const PixelRect area = out.rect.grown(reach_);
        // Reused across renders; the parallel loops below must reach this thread's buffers
        // through references, not by their thread-local names. While this thread waits for a
        // pass, the pool may hand it another band's zoom blur: that nested one takes buffers of
        // its own instead of resizing the ones the waiting pass works in.
        thread_local cv::Mat bufferA, bufferB, bufferRatios;
        thread_local bool busy = false;
        cv::Mat nestedA, nestedB, nestedRatios;
        const bool nested = busy;
        cv::Mat& a = nested ? nestedA : bufferA;
        cv::Mat& b = nested ? nestedB : bufferB;
        cv::Mat& ratios = nested ? nestedRatios : bufferRatios;
        busy = true;
        struct Release {
            bool nested;
            ~Release() {
                if (!nested) busy = false;
            }
        } release{nested};
        const cv::Size size(int(area.width), int(area.height));
        for (cv::Mat* m : {&a, &b}) {
            if (m->size() == size) continue;
            // Samples at the very edge of a pass's region may touch the next column with a
            // weight of a rounding error: never let that be uninitialised memory.
            m->create(size, CV_32FC4);
            m->setTo(cv::Scalar::all(0));
        }
        // An input that covers the whole neighbourhood (a clamped picture) is read in place.
        const cv::Mat whole = src.rect == area ? src.pixels : cv::Mat();
        if (whole.empty()) {
            a.setTo(cv::Scalar::all(0));
            src.pixels.copyTo(
                a(cv::Rect(int(src.rect.x - area.x), int(area.maxY() - src.rect.maxY()),
                           int(src.rect.width), int(src.rect.height))));
        }
        // Buffer column c, row r has its centre at (ox + c + 0.5, oy - r - 0.5) in image space.
        const double ox = double(area.x), oy = double(area.maxY());
        const float firstDx = float(centre_.x - (ox + 0.5));
        const float amount = float(amount_);
#if defined(PELMORA_ZOOM_AVX2)
        const bool avx2 = hasAvx2();
        const bool avx512 = hasAvx512();
#endif
        const cv::Mat* from = whole.empty() ? &a : &whole;
        cv::Mat* to = whole.empty() ? &b : &a;
        struct Span {
            int first, rowFirst, rowEnd, colFirst, colEnd;
        };
        std::array<Span, kMaxPasses + 1> spans{};
        for (int pass = 1; pass <= passes_; ++pass) {
            const float fraction = std::ldexp(1.0f, -pass);
            // Later passes reach less far, so each pass computes only what the next ones read:
            // towards the centre, and in a band that does not hold the centre, away from its
            // edge by the later streaks' lengths and their bilinear taps.
            int later = 0;
            for (int next = pass + 1; next <= passes_; ++next) {
                later += int(std::ceil(amount_ * std::ldexp(1.0, -next))) + 1;
            }
            const int margin =
                std::min(int(reach_), std::max(int(std::ceil(amount_ * fraction)) + 2, later));
            const int inset = int(reach_) - margin;
            // The last pass computes only the output, straight into it.
            const bool last = pass == passes_;
            const int first = last ? int(reach_) : inset;
            int rowFirst = first;
            int rowEnd = last ? int(reach_ + out.rect.height) : a.rows - inset;
            int colFirst = first;
            int colEnd = last ? int(reach_ + out.rect.width) : a.cols - inset;
            if (!last) {
                trimToChains(pass, int(out.rect.width), int(out.rect.height), ox, oy, rowFirst,
                             rowEnd, colFirst, colEnd);
            }
            spans[std::size_t(pass)] = {first, rowFirst, rowEnd, colFirst, colEnd};
        }
#if defined(PELMORA_ZOOM_AVX2)
        // Every pass weighs a pixel's streak by the same ratio: with exact distances along the
        // rows, it is worked out once for the rows and columns any pass computes.
        const bool reuseRatios = avx512 && passes_ > 1 && exactDistances(firstDx, a.cols);
        if (reuseRatios) {
            const cv::Size size(a.cols + 16, a.rows);
            if (ratios.size() != size) ratios.create(size, CV_32F);
            Span all = spans[1];
            for (int pass = 2; pass <= passes_; ++pass) {
                const Span& s = spans[std::size_t(pass)];
                all.rowFirst = std::min(all.rowFirst, s.rowFirst);
                all.rowEnd = std::max(all.rowEnd, s.rowEnd);
                all.colFirst = std::min(all.colFirst, s.colFirst);
                all.colEnd = std::max(all.colEnd, s.colEnd);
            }
            cv::parallel_for_(cv::Range(all.rowFirst, all.rowEnd), [&](const cv::Range& range) {
                for (int r = range.start; r < range.end; ++r) {
                    fillRatios(all.colFirst, all.colEnd, float(centre_.y - (oy - r - 0.5)), firstDx,
                               amount, ratios.ptr<float>(r));
                }
            });
        }
#endif
        for (int pass = 1; pass <= passes_; ++pass) {
            const float fraction = std::ldexp(1.0f, -pass);
            const Span& span = spans[std::size_t(pass)];
            const int first = span.first, colFirst = span.colFirst, colEnd = span.colEnd;
            const bool last = pass == passes_;
            const cv::Mat& f = *from;
            cv::Mat& t = *to;
            cv::parallel_for_(cv::Range(span.rowFirst, span.rowEnd), [&](const cv::Range& range) {
                for (int r = range.start; r < range.end; ++r) {
                    const float dy = float(centre_.y - (oy - r - 0.5));
                    float* o =
                        last ? out.pixels.ptr<float>(r - first) : t.ptr<float>(r) + 4 * colFirst;
#if defined(PELMORA_ZOOM_AVX2)
                    if (avx512) {
                        passRowAvx512(f, r, colFirst, colEnd, dy, firstDx, amount, fraction,
                                      reuseRatios ? ratios.ptr<float>(r) : nullptr, o);
                        continue;
                    }
                    if (avx2) {
                        passRowAvx2(f, r, colFirst, colEnd, dy, firstDx, amount, fraction, o);
                        continue;
                    }
#endif
                    passRow(f, r, colFirst, colEnd, dy, firstDx, amount, fraction, o);
                }
            });
            from = to;
            to = to == &a ? &b : &a;
        }
    }

private:
    // Every streak points at the centre, so where the centre lies within the output's columns
    // (rows), each pass feeds the next only the output's columns (rows) and a tap or so beside
    // them per later pass: the rest of an earlier pass's margin is never read. Rows are cut
    // freely; columns only by whole groups of eight from the pass's first column, and not into
    // its last partial group, so every computed pixel is computed as before.
    void trimToChains(int pass, int width, int height, double ox, double oy, int& rowFirst,
                      int& rowEnd, int& colFirst, int& colEnd) const {
        const int slack = passes_ - pass + 2;
        const int lo = int(reach_) - slack;
        const double col = centre_.x - ox - 0.5, row = oy - centre_.y - 0.5;
        if (row >= double(reach_) && row <= double(reach_ + height - 1)) {
            rowFirst = std::max(rowFirst, lo);
            rowEnd = std::min(rowEnd, int(reach_) + height + slack);
        }
        if (col >= double(reach_) && col <= double(reach_ + width - 1)) {
            const int groupsEnd = colFirst + (colEnd - colFirst) / 8 * 8;
            const int first = colFirst + std::max(0, lo - colFirst) / 8 * 8;
            const int need = int(reach_) + width + slack;
            if (need <= groupsEnd) colEnd = first + (need - first + 7) / 8 * 8;
            colFirst = first;
        }
    }

    ImagePoint centre_;
    double amount_;
    int passes_;
    std::int64_t reach_ = 1;
};

}  // namespace

int zoomBlurPasses(double amount) {
    if (!(amount > 1)) return 1;
    return std::clamp(int(std::ceil(std::log2(amount + 1))), 1, kMaxPasses);
}

Image zoomBlurred(const Image& image, ImagePoint centre, double amount) {
    if (image.isEmpty()) return {};
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(amount)) return {};
    if (amount <= 0) return image;
    if (amount > 100000) return {};
    auto node = std::make_shared<ZoomBlurNode>(image.node(), centre, amount);
    if (node->extent.isEmpty() || (node->extent.isFinite() && !node->bounds)) return {};
    return Image(std::move(node));
}

}  // namespace pelmora
