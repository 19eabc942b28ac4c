#include "platform/imaging/DetailFilters.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "platform/imaging/ColorFilters.h"
#include "platform/imaging/EdgeRepeatedBlur.h"
#include "platform/imaging/ImageCombine.h"
#include "platform/imaging/VectorLanes.h"

namespace pelmora {
namespace {

bool finite(double v) {
    return std::isfinite(v);
}

float lumaOf(const float* p) {
    return kLumaR * p[0] + kLumaG * p[1] + kLumaB * p[2];
}

float smoothstep(float a, float b, float x) {
    const float u = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return u * u * (3 - 2 * u);
}

// The image blurred with edge pixels repeated beyond a finite extent.
Image softened(const Image& image, double sigma) {
    return edgeRepeatedBlur(image, sigma);
}

#if defined(__SSE2__)
// mask ? a : b
inline __m128 pick(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// std::clamp(v, 0, 1), not a number kept as it is.
inline __m128 clamp01(__m128 v) {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1);
    return pick(_mm_cmplt_ps(v, zero), zero, pick(_mm_cmplt_ps(one, v), one, v));
}

inline __m128 lumaOf(__m128 r, __m128 g, __m128 b) {
    return _mm_add_ps(
        _mm_add_ps(_mm_mul_ps(_mm_set1_ps(kLumaR), r), _mm_mul_ps(_mm_set1_ps(kLumaG), g)),
        _mm_mul_ps(_mm_set1_ps(kLumaB), b));
}

// The highlights and shadows of highlightShadowAdjusted four pixels at a time, channels in
// lanes, with the per-pixel path's very operations and both sides of each branch computed;
// returns how many pixels it did.
std::size_t highlightShadowFour(const float* a, const float* bl, float* o, std::size_t n, float h,
                                float s) {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1);
    const __m128 ks = _mm_set1_ps(0.6f * s), kh = _mm_set1_ps(0.6f * h);
    const __m128 from = _mm_set1_ps(0.35f), span = _mm_set1_ps(1.0f - 0.35f);
    const __m128 two = _mm_set1_ps(2), three = _mm_set1_ps(3), tiny = _mm_set1_ps(1e-4f);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const float* p = a + 4 * i;
        const float* q = bl + 4 * i;
        __m128 r = _mm_loadu_ps(p), g = _mm_loadu_ps(p + 4), b = _mm_loadu_ps(p + 8),
               alpha = _mm_loadu_ps(p + 12);
        _MM_TRANSPOSE4_PS(r, g, b, alpha);
        __m128 br = _mm_loadu_ps(q), bg = _mm_loadu_ps(q + 4), bb = _mm_loadu_ps(q + 8),
               ba = _mm_loadu_ps(q + 12);
        _MM_TRANSPOSE4_PS(br, bg, bb, ba);
        const __m128 base =
            _mm_and_ps(_mm_cmpgt_ps(ba, zero), clamp01(_mm_div_ps(lumaOf(br, bg, bb), ba)));
        const __m128 inv = _mm_div_ps(one, alpha);
        __m128 cr = _mm_mul_ps(r, inv), cg = _mm_mul_ps(g, inv), cb = _mm_mul_ps(b, inv);
        const __m128 l = lumaOf(cr, cg, cb);
        const __m128 rest = _mm_sub_ps(one, base);
        const __m128 ws = _mm_mul_ps(rest, rest);
        __m128 target =
            _mm_add_ps(l, _mm_mul_ps(_mm_mul_ps(ks, ws), s > 0 ? _mm_sub_ps(one, l) : l));
        const __m128 u = clamp01(_mm_div_ps(_mm_sub_ps(base, from), span));
        const __m128 wh = _mm_mul_ps(_mm_mul_ps(u, u), _mm_sub_ps(three, _mm_mul_ps(two, u)));
        target = _mm_sub_ps(target, _mm_mul_ps(_mm_mul_ps(kh, wh), target));
        const __m128 bright = _mm_cmpgt_ps(l, tiny);
        const __m128 gain = _mm_div_ps(target, l), lift = _mm_sub_ps(target, l);
        cr = pick(bright, _mm_mul_ps(cr, gain), _mm_add_ps(cr, lift));
        cg = pick(bright, _mm_mul_ps(cg, gain), _mm_add_ps(cg, lift));
        cb = pick(bright, _mm_mul_ps(cb, gain), _mm_add_ps(cb, lift));
        // Clear pixels (alpha not above 0) keep colour 0.
        const __m128 shown = _mm_cmpgt_ps(alpha, zero);
        __m128 orr = _mm_and_ps(shown, _mm_mul_ps(cr, alpha));
        __m128 og = _mm_and_ps(shown, _mm_mul_ps(cg, alpha));
        __m128 ob = _mm_and_ps(shown, _mm_mul_ps(cb, alpha));
        __m128 oa = alpha;
        _MM_TRANSPOSE4_PS(orr, og, ob, oa);
        float* out = o + 4 * i;
        _mm_storeu_ps(out, orr);
        _mm_storeu_ps(out + 4, og);
        _mm_storeu_ps(out + 8, ob);
        _mm_storeu_ps(out + 12, oa);
    }
    return i;
}
#endif

#if defined(PELMORA_VECTOR_LANES)
#define PELMORA_AVX2 __attribute__((target("avx2"), always_inline)) inline
using lanes::pick, lanes::transposeHalves;

PELMORA_AVX2 __m256 clamp01(__m256 v) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1);
    return pick(_mm256_cmp_ps(v, zero, _CMP_LT_OS), zero,
                pick(_mm256_cmp_ps(one, v, _CMP_LT_OS), one, v));
}

PELMORA_AVX2 __m256 lumaOf(__m256 r, __m256 g, __m256 b) {
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(kLumaR), r),
                                       _mm256_mul_ps(_mm256_set1_ps(kLumaG), g)),
                         _mm256_mul_ps(_mm256_set1_ps(kLumaB), b));
}

// highlightShadowFour eight pixels at a time, lane by lane the same operations (without fused
// multiply-adds); returns how many pixels it did.
__attribute__((target("avx2"))) std::size_t highlightShadowEight(const float* a, const float* bl,
                                                                 float* o, std::size_t n, float h,
                                                                 float s) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1);
    const __m256 ks = _mm256_set1_ps(0.6f * s), kh = _mm256_set1_ps(0.6f * h);
    const __m256 from = _mm256_set1_ps(0.35f), span = _mm256_set1_ps(1.0f - 0.35f);
    const __m256 two = _mm256_set1_ps(2), three = _mm256_set1_ps(3), tiny = _mm256_set1_ps(1e-4f);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const float* p = a + 4 * i;
        const float* q = bl + 4 * i;
        __m256 r = _mm256_loadu_ps(p), g = _mm256_loadu_ps(p + 8), b = _mm256_loadu_ps(p + 16),
               alpha = _mm256_loadu_ps(p + 24);
        transposeHalves(r, g, b, alpha);
        __m256 br = _mm256_loadu_ps(q), bg = _mm256_loadu_ps(q + 8), bb = _mm256_loadu_ps(q + 16),
               ba = _mm256_loadu_ps(q + 24);
        transposeHalves(br, bg, bb, ba);
        const __m256 base = _mm256_and_ps(_mm256_cmp_ps(ba, zero, _CMP_GT_OS),
                                          clamp01(_mm256_div_ps(lumaOf(br, bg, bb), ba)));
        const __m256 inv = _mm256_div_ps(one, alpha);
        __m256 cr = _mm256_mul_ps(r, inv), cg = _mm256_mul_ps(g, inv), cb = _mm256_mul_ps(b, inv);
        const __m256 l = lumaOf(cr, cg, cb);
        const __m256 rest = _mm256_sub_ps(one, base);
        const __m256 ws = _mm256_mul_ps(rest, rest);
        __m256 target = _mm256_add_ps(
            l, _mm256_mul_ps(_mm256_mul_ps(ks, ws), s > 0 ? _mm256_sub_ps(one, l) : l));
        const __m256 u = clamp01(_mm256_div_ps(_mm256_sub_ps(base, from), span));
        const __m256 wh =
            _mm256_mul_ps(_mm256_mul_ps(u, u), _mm256_sub_ps(three, _mm256_mul_ps(two, u)));
        target = _mm256_sub_ps(target, _mm256_mul_ps(_mm256_mul_ps(kh, wh), target));
        const __m256 bright = _mm256_cmp_ps(l, tiny, _CMP_GT_OS);
        const __m256 gain = _mm256_div_ps(target, l), lift = _mm256_sub_ps(target, l);
        cr = pick(bright, _mm256_mul_ps(cr, gain), _mm256_add_ps(cr, lift));
        cg = pick(bright, _mm256_mul_ps(cg, gain), _mm256_add_ps(cg, lift));
        cb = pick(bright, _mm256_mul_ps(cb, gain), _mm256_add_ps(cb, lift));
        const __m256 shown = _mm256_cmp_ps(alpha, zero, _CMP_GT_OS);
        __m256 orr = _mm256_and_ps(shown, _mm256_mul_ps(cr, alpha));
        __m256 og = _mm256_and_ps(shown, _mm256_mul_ps(cg, alpha));
        __m256 ob = _mm256_and_ps(shown, _mm256_mul_ps(cb, alpha));
        __m256 oa = alpha;
        transposeHalves(orr, og, ob, oa);
        float* out = o + 4 * i;
        _mm256_storeu_ps(out, orr);
        _mm256_storeu_ps(out + 8, og);
        _mm256_storeu_ps(out + 16, ob);
        _mm256_storeu_ps(out + 24, oa);
    }
    return i;
}

// GCC 12's AVX-512 intrinsics leave the unused merge operand "uninitialised" on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

// std::clamp(v, 0, 1), not a number kept as it is.
PELMORA_AVX512_INLINE __m512 clamp01(__m512 v) {
    const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1);
    const __m512 below = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(one, v, _CMP_LT_OS), v, one);
    return _mm512_mask_blend_ps(_mm512_cmp_ps_mask(v, zero, _CMP_LT_OS), below, zero);
}

PELMORA_AVX512_INLINE __m512 lumaOf(__m512 r, __m512 g, __m512 b) {
    return _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(_mm512_set1_ps(kLumaR), r),
                                       _mm512_mul_ps(_mm512_set1_ps(kLumaG), g)),
                         _mm512_mul_ps(_mm512_set1_ps(kLumaB), b));
}

// highlightShadowEight sixteen pixels at a time, lane by lane the same operations; returns how
// many pixels it did.
PELMORA_AVX512 std::size_t highlightShadowSixteen(const float* a, const float* bl, float* o,
                                                  std::size_t n, float h, float s) {
    const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1);
    const __m512 ks = _mm512_set1_ps(0.6f * s), kh = _mm512_set1_ps(0.6f * h);
    const __m512 from = _mm512_set1_ps(0.35f), span = _mm512_set1_ps(1.0f - 0.35f);
    const __m512 two = _mm512_set1_ps(2), three = _mm512_set1_ps(3), tiny = _mm512_set1_ps(1e-4f);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const float* p = a + 4 * i;
        const float* q = bl + 4 * i;
        __m512 r, g, b, alpha;
        lanes::loadSixteen(p, r, g, b, alpha);
        __m512 br, bg, bb, ba;
        lanes::loadSixteen(q, br, bg, bb, ba);
        const __m512 base = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(ba, zero, _CMP_GT_OS),
                                                clamp01(_mm512_div_ps(lumaOf(br, bg, bb), ba)));
        // 1 / 1 is 1: opaque pixels (most of a frame) skip the division.
        const bool opaque = _mm512_cmp_ps_mask(alpha, one, _CMP_EQ_OQ) == 0xFFFF;
        const __m512 inv = opaque ? one : _mm512_div_ps(one, alpha);
        __m512 cr = _mm512_mul_ps(r, inv), cg = _mm512_mul_ps(g, inv), cb = _mm512_mul_ps(b, inv);
        const __m512 l = lumaOf(cr, cg, cb);
        const __m512 rest = _mm512_sub_ps(one, base);
        const __m512 ws = _mm512_mul_ps(rest, rest);
        __m512 target = _mm512_add_ps(
            l, _mm512_mul_ps(_mm512_mul_ps(ks, ws), s > 0 ? _mm512_sub_ps(one, l) : l));
        const __m512 u = clamp01(_mm512_div_ps(_mm512_sub_ps(base, from), span));
        const __m512 wh =
            _mm512_mul_ps(_mm512_mul_ps(u, u), _mm512_sub_ps(three, _mm512_mul_ps(two, u)));
        target = _mm512_sub_ps(target, _mm512_mul_ps(_mm512_mul_ps(kh, wh), target));
        const __mmask16 bright = _mm512_cmp_ps_mask(l, tiny, _CMP_GT_OS);
        const __m512 gain = _mm512_div_ps(target, l), lift = _mm512_sub_ps(target, l);
        cr = _mm512_mask_blend_ps(bright, _mm512_add_ps(cr, lift), _mm512_mul_ps(cr, gain));
        cg = _mm512_mask_blend_ps(bright, _mm512_add_ps(cg, lift), _mm512_mul_ps(cg, gain));
        cb = _mm512_mask_blend_ps(bright, _mm512_add_ps(cb, lift), _mm512_mul_ps(cb, gain));
        const __mmask16 shown = _mm512_cmp_ps_mask(alpha, zero, _CMP_GT_OS);
        const __m512 orr = _mm512_maskz_mov_ps(shown, _mm512_mul_ps(cr, alpha));
        const __m512 og = _mm512_maskz_mov_ps(shown, _mm512_mul_ps(cg, alpha));
        const __m512 ob = _mm512_maskz_mov_ps(shown, _mm512_mul_ps(cb, alpha));
        lanes::storeSixteen(o + 4 * i, orr, og, ob, alpha);
    }
    return i;
}
// vignetteEight sixteen pixels at a time (distances in double, eight to a register); returns
// how many pixels it did.
PELMORA_AVX512 std::size_t vignetteSixteen(float* p, std::size_t n, std::int64_t x, double dy,
                                           double cx, float r0, float r1, float k) {
    const __m512d dy2 = _mm512_set1_pd(dy * dy), half = _mm512_set1_pd(0.5),
                  centre = _mm512_set1_pd(cx), steps = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
    const __m512 lo = _mm512_set1_ps(r0), span = _mm512_set1_ps(r1 - r0);
    const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1), three = _mm512_set1_ps(3),
                 two = _mm512_set1_ps(2), kk = _mm512_set1_ps(k);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16, p += 64) {
        // Whole columns as doubles: exact, as double(x + i + j) is.
        const __m512d first = _mm512_add_pd(_mm512_set1_pd(double(x + std::int64_t(i))), steps);
        const __m512d later = _mm512_add_pd(first, _mm512_set1_pd(8));
        const __m512d dx0 = _mm512_sub_pd(_mm512_add_pd(first, half), centre);
        const __m512d dx1 = _mm512_sub_pd(_mm512_add_pd(later, half), centre);
        const __m256 d0 =
            _mm512_cvtpd_ps(_mm512_sqrt_pd(_mm512_add_pd(_mm512_mul_pd(dx0, dx0), dy2)));
        const __m256 d1 =
            _mm512_cvtpd_ps(_mm512_sqrt_pd(_mm512_add_pd(_mm512_mul_pd(dx1, dx1), dy2)));
        const __m512 d = _mm512_castpd_ps(_mm512_insertf64x4(
            _mm512_castpd256_pd512(_mm256_castps_pd(d0)), _mm256_castps_pd(d1), 1));
        const __m512 u =
            _mm512_min_ps(_mm512_max_ps(_mm512_div_ps(_mm512_sub_ps(d, lo), span), zero), one);
        const __m512 w =
            _mm512_mul_ps(_mm512_mul_ps(u, u), _mm512_sub_ps(three, _mm512_mul_ps(two, u)));
        const __m512 g = _mm512_sub_ps(one, _mm512_mul_ps(kk, w));
        for (int quarter = 0; quarter < 4; ++quarter) {
            const int j = 4 * quarter;
            const __m512i spread =
                _mm512_setr_epi32(j, j, j, j, j + 1, j + 1, j + 1, j + 1, j + 2, j + 2, j + 2,
                                  j + 2, j + 3, j + 3, j + 3, j + 3);
            const __m512 q = _mm512_loadu_ps(p + 16 * quarter);
            const __m512 scaled = _mm512_mul_ps(q, _mm512_permutexvar_ps(spread, g));
            // Alpha stays as it is.
            _mm512_storeu_ps(p + 16 * quarter, _mm512_mask_blend_ps(0x8888, scaled, q));
        }
    }
    return i;
}
#pragma GCC diagnostic pop

// unsharpMasked's rows two pixels per register with the same operations, alpha taken back from
// the input; returns how many pixels it did.
__attribute__((target("avx2"))) std::size_t unsharpTwo(const float* a, const float* b, float* o,
                                                       std::size_t n, float k) {
    const __m256 vk = _mm256_set1_ps(k);
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m256 va = _mm256_loadu_ps(a + 4 * i);
        const __m256 vo =
            _mm256_add_ps(va, _mm256_mul_ps(vk, _mm256_sub_ps(va, _mm256_loadu_ps(b + 4 * i))));
        _mm256_storeu_ps(o + 4 * i, _mm256_blend_ps(vo, va, 0x88));
    }
    return i;
}

// sharpenedLuminance's rows eight pixels at a time, lane by lane the same operations (without
// fused multiply-adds); returns how many pixels it did.
__attribute__((target("avx2"))) std::size_t lumaSharpenEight(const float* a, const float* b,
                                                             float* o, std::size_t n, float k) {
    const __m256 vk = _mm256_set1_ps(k);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const float* p = a + 4 * i;
        const float* q = b + 4 * i;
        __m256 r = _mm256_loadu_ps(p), g = _mm256_loadu_ps(p + 8), bl = _mm256_loadu_ps(p + 16),
               alpha = _mm256_loadu_ps(p + 24);
        transposeHalves(r, g, bl, alpha);
        __m256 sr = _mm256_loadu_ps(q), sg = _mm256_loadu_ps(q + 8), sb = _mm256_loadu_ps(q + 16),
               sa = _mm256_loadu_ps(q + 24);
        transposeHalves(sr, sg, sb, sa);
        const __m256 d = _mm256_mul_ps(vk, _mm256_sub_ps(lumaOf(r, g, bl), lumaOf(sr, sg, sb)));
        r = _mm256_add_ps(r, d);
        g = _mm256_add_ps(g, d);
        bl = _mm256_add_ps(bl, d);
        transposeHalves(r, g, bl, alpha);
        float* out = o + 4 * i;
        _mm256_storeu_ps(out, r);
        _mm256_storeu_ps(out + 8, g);
        _mm256_storeu_ps(out + 16, bl);
        _mm256_storeu_ps(out + 24, alpha);
    }
    return i;
}

// The vignette's gains eight pixels at a time from column x of a row dy from the centre, with
// the four-pixel loop's operations (distances in double, the rest in float) lane by lane;
// returns how many pixels it did.
__attribute__((target("avx2"))) std::size_t vignetteEight(float* p, std::size_t n, std::int64_t x,
                                                          double dy, double cx, float r0, float r1,
                                                          float k) {
    const __m256d dy2 = _mm256_set1_pd(dy * dy), half = _mm256_set1_pd(0.5),
                  centre = _mm256_set1_pd(cx), steps = _mm256_setr_pd(0, 1, 2, 3);
    const __m256 lo = _mm256_set1_ps(r0), span = _mm256_set1_ps(r1 - r0);
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1), three = _mm256_set1_ps(3),
                 two = _mm256_set1_ps(2), kk = _mm256_set1_ps(k);
    const __m256 alphaLane = _mm256_castsi256_ps(_mm256_setr_epi32(0, 0, 0, -1, 0, 0, 0, -1));
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8, p += 32) {
        // Whole columns as doubles: exact, as double(x + i + j) is.
        const __m256d first = _mm256_add_pd(_mm256_set1_pd(double(x + std::int64_t(i))), steps);
        const __m256d later = _mm256_add_pd(first, _mm256_set1_pd(4));
        const __m256d dx0 = _mm256_sub_pd(_mm256_add_pd(first, half), centre);
        const __m256d dx1 = _mm256_sub_pd(_mm256_add_pd(later, half), centre);
        const __m256 d = _mm256_set_m128(
            _mm256_cvtpd_ps(_mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx1, dx1), dy2))),
            _mm256_cvtpd_ps(_mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx0, dx0), dy2))));
        const __m256 u =
            _mm256_min_ps(_mm256_max_ps(_mm256_div_ps(_mm256_sub_ps(d, lo), span), zero), one);
        const __m256 w =
            _mm256_mul_ps(_mm256_mul_ps(u, u), _mm256_sub_ps(three, _mm256_mul_ps(two, u)));
        const __m256 g = _mm256_sub_ps(one, _mm256_mul_ps(kk, w));
        for (int pair = 0; pair < 4; ++pair) {
            const __m256i spread =
                _mm256_setr_epi32(2 * pair, 2 * pair, 2 * pair, 2 * pair, 2 * pair + 1,
                                  2 * pair + 1, 2 * pair + 1, 2 * pair + 1);
            const __m256 q = _mm256_loadu_ps(p + 8 * pair);
            const __m256 scaled = _mm256_mul_ps(q, _mm256_permutevar8x32_ps(g, spread));
            // Alpha stays as it is.
            _mm256_storeu_ps(p + 8 * pair, _mm256_blendv_ps(scaled, q, alphaLane));
        }
    }
    return i;
}
#undef PELMORA_AVX2
#endif

}  // namespace

Image unsharpMasked(const Image& image, double sigma, double intensity) {
    if (image.isEmpty() || !finite(sigma) || !finite(intensity)) return {};
    if (sigma <= 0 || intensity == 0) return image;
    const float k = float(intensity);
    return combineImages(
        {image, softened(image, sigma)}, image.extent(),
        [k](const float* const* in, float* o, std::size_t n, std::int64_t, std::int64_t) {
            const float* a = in[0];
            const float* b = in[1];
            std::size_t i = 0;
#if defined(PELMORA_VECTOR_LANES)
            if (lanes::hasAvx2()) i = 4 * unsharpTwo(a, b, o, n, k);
#endif
#if defined(__SSE2__)
            // A pixel per register, alpha taken back from the input.
            const __m128 vk = _mm_set1_ps(k);
            for (; i < 4 * n; i += 4) {
                const __m128 va = _mm_loadu_ps(a + i);
                const __m128 vo =
                    _mm_add_ps(va, _mm_mul_ps(vk, _mm_sub_ps(va, _mm_loadu_ps(b + i))));
                _mm_storeu_ps(o + i, vo);
                o[i + 3] = a[i + 3];
            }
#endif
            for (; i < 4 * n; i += 4) {
                for (int c = 0; c < 3; ++c) {
                    o[i + c] = a[i + c] + k * (a[i + c] - b[i + c]);
                }
                o[i + 3] = a[i + 3];
            }
        });
}

Image sharpenedLuminance(const Image& image, double sharpness, double sigma) {
    if (image.isEmpty() || !finite(sigma) || !finite(sharpness)) return {};
    if (sigma <= 0 || sharpness == 0) return image;
    const float k = float(sharpness);
    return combineImages(
        {image, softened(image, sigma)}, image.extent(),
        [k](const float* const* in, float* o, std::size_t n, std::int64_t, std::int64_t) {
            const float* a = in[0];
            const float* b = in[1];
            std::size_t i = 0;
#if defined(PELMORA_VECTOR_LANES)
            if (lanes::hasAvx2()) i = 4 * lumaSharpenEight(a, b, o, n, k);
#endif
            for (; i < 4 * n; i += 4) {
                // Premultiplied lumas: the detail carries the pixel's alpha.
                const float d = k * (lumaOf(a + i) - lumaOf(b + i));
#if defined(__SSE2__)
                _mm_storeu_ps(o + i, _mm_add_ps(_mm_loadu_ps(a + i), _mm_set1_ps(d)));
#else
                for (int c = 0; c < 3; ++c) o[i + c] = a[i + c] + d;
#endif
                o[i + 3] = a[i + 3];
            }
        });
}

Image highlightShadowAdjusted(const Image& image, double highlightAmount, double shadowAmount,
                              double sigma) {
    if (image.isEmpty() || !finite(highlightAmount) || !finite(shadowAmount) || !finite(sigma)) {
        return {};
    }
    if (highlightAmount == 1 && shadowAmount == 0) return image;
    const float h = float(1 - highlightAmount), s = float(shadowAmount);
    return combineImages(
        {image, softened(image, std::max(sigma, 0.5))}, image.extent(),
        [h, s](const float* const* in, float* o, std::size_t n, std::int64_t, std::int64_t) {
            const float* a = in[0];
            const float* bl = in[1];
            std::size_t i = 0;
#if defined(PELMORA_VECTOR_LANES)
            if (lanes::hasAvx512()) i = highlightShadowSixteen(a, bl, o, n, h, s);
            if (lanes::hasAvx2())
                i += highlightShadowEight(a + 4 * i, bl + 4 * i, o + 4 * i, n - i, h, s);
#endif
#if defined(__SSE2__)
            i += highlightShadowFour(a + 4 * i, bl + 4 * i, o + 4 * i, n - i, h, s);
            i *= 4;
#endif
            for (; i < 4 * n; i += 4) {
                const float alpha = a[i + 3];
                o[i + 3] = alpha;
                if (!(alpha > 0)) {
                    o[i] = o[i + 1] = o[i + 2] = 0;
                    continue;
                }
                const float ba = bl[i + 3];
                const float base = ba > 0 ? std::clamp(lumaOf(bl + i) / ba, 0.0f, 1.0f) : 0.0f;
                const float inv = 1 / alpha;
                float c[3] = {a[i] * inv, a[i + 1] * inv, a[i + 2] * inv};
                const float l = lumaOf(c);
                float target = l;
                const float ws = (1 - base) * (1 - base);
                target += s > 0 ? 0.6f * s * ws * (1 - target) : 0.6f * s * ws * target;
                const float wh = smoothstep(0.35f, 1.0f, base);
                target -= 0.6f * h * wh * target;
                if (l > 1e-4f) {
                    const float g = target / l;
                    for (float& v : c) v *= g;
                } else {
                    for (float& v : c) v += target - l;
                }
                for (int k = 0; k < 3; ++k) o[i + k] = c[k] * alpha;
            }
        });
}

Image vignetted(const Image& image, ImagePoint centre, double radius, double intensity,
                double falloff) {
    if (image.isEmpty() || !finite(centre.x) || !finite(centre.y) || !finite(radius) ||
        !finite(intensity) || !finite(falloff)) {
        return {};
    }
    if (intensity == 0) return image;
    const float r0 = float(radius * (1 - falloff)), r1 = float(radius * (1 + falloff));
    const float k = float(intensity);
    return mapColorsAt(image, [=](std::int64_t x, std::int64_t y, float* p, std::size_t n) {
        const double dy = double(y) + 0.5 - centre.y;
        std::size_t i = 0;
#if defined(PELMORA_VECTOR_LANES)
        if (r1 > r0 && lanes::hasAvx512()) {
            i = vignetteSixteen(p, n, x, dy, centre.x, r0, r1, k);
            p += 4 * i;
        }
        if (r1 > r0 && lanes::hasAvx2()) {
            const std::size_t done =
                vignetteEight(p, n - i, x + std::int64_t(i), dy, centre.x, r0, r1, k);
            i += done;
            p += 4 * done;
        }
#endif
#if defined(__SSE2__)
        // Four pixels at a time with the plain path's very operations: distances in double,
        // the smoothstep and the gain in float.
        if (r1 > r0) {
            const __m128d dy2 = _mm_set1_pd(dy * dy);
            const __m128 lo = _mm_set1_ps(r0), span = _mm_set1_ps(r1 - r0);
            const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1), three = _mm_set1_ps(3),
                         two = _mm_set1_ps(2), kk = _mm_set1_ps(k);
            for (; i + 4 <= n; i += 4, p += 16) {
                double dx[4];
                for (int j = 0; j < 4; ++j)
                    dx[j] = double(x + std::int64_t(i) + j) + 0.5 - centre.x;
                const __m128d dx01 = _mm_loadu_pd(dx), dx23 = _mm_loadu_pd(dx + 2);
                const __m128 d = _mm_movelh_ps(
                    _mm_cvtpd_ps(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx01, dx01), dy2))),
                    _mm_cvtpd_ps(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx23, dx23), dy2))));
                // std::clamp(u, 0, 1), u = (d - r0) / (r1 - r0); d is never NaN here.
                const __m128 u =
                    _mm_min_ps(_mm_max_ps(_mm_div_ps(_mm_sub_ps(d, lo), span), zero), one);
                const __m128 w =
                    _mm_mul_ps(_mm_mul_ps(u, u), _mm_sub_ps(three, _mm_mul_ps(two, u)));
                const __m128 g = _mm_sub_ps(one, _mm_mul_ps(kk, w));
                alignas(16) float gains[4];
                _mm_store_ps(gains, g);
                for (int j = 0; j < 4; ++j) {
                    const __m128 q = _mm_loadu_ps(p + 4 * j);
                    const __m128 scaled = _mm_mul_ps(q, _mm_set1_ps(gains[j]));
                    // Alpha stays as it is.
                    _mm_storeu_ps(p + 4 * j, _mm_shuffle_ps(scaled, _mm_unpackhi_ps(scaled, q),
                                                            _MM_SHUFFLE(3, 0, 1, 0)));
                }
            }
        }
#endif
        for (; i < n; ++i, p += 4) {
            const double dx = double(x + std::int64_t(i)) + 0.5 - centre.x;
            const float d = float(std::sqrt(dx * dx + dy * dy));
            const float w = r1 > r0 ? smoothstep(r0, r1, d) : (d >= r0 ? 1.0f : 0.0f);
            const float g = 1 - k * w;
            p[0] *= g;
            p[1] *= g;
            p[2] *= g;
        }
    });
}

}  // namespace pelmora
