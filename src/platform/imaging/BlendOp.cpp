#include "platform/imaging/BlendOp.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PELMORA_EXTREME_AVX 1
#endif

#include "platform/imaging/PixelRows.h"
#include "platform/imaging/VectorLanes.h"

namespace pelmora {
namespace {

// Separable blend functions B(Cb, Cs) on unpremultiplied channels.
float separable(BlendOp op, float cb, float cs) {
    switch (op) {
        case BlendOp::darken:
            return std::min(cb, cs);
        case BlendOp::multiply:
            return cb * cs;
        case BlendOp::colorBurn:
            if (cb >= 1) return 1;
            if (cs <= 0) return 0;
            return 1 - std::min(1.0f, (1 - cb) / cs);
        case BlendOp::linearBurn:
            return cb + cs - 1;
        case BlendOp::lighten:
            return std::max(cb, cs);
        case BlendOp::screen:
            return cb + cs - cb * cs;
        case BlendOp::colorDodge:
            if (cb <= 0) return 0;
            if (cs >= 1) return 1;
            return std::min(1.0f, cb / (1 - cs));
        case BlendOp::linearDodge:
            return cb + cs;
        case BlendOp::overlay:
            return separable(BlendOp::hardLight, cs, cb);
        case BlendOp::softLight: {
            if (cs <= 0.5f) return cb - (1 - 2 * cs) * cb * (1 - cb);
            const float d =
                cb <= 0.25f ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(std::max(cb, 0.0f));
            return cb + (2 * cs - 1) * (d - cb);
        }
        case BlendOp::hardLight:
            if (cs <= 0.5f) return cb * 2 * cs;
            return separable(BlendOp::screen, cb, 2 * cs - 1);
        case BlendOp::difference:
            return std::abs(cb - cs);
        case BlendOp::exclusion:
            return cb + cs - 2 * cb * cs;
        case BlendOp::subtract:
            return cb - cs;
        case BlendOp::divide:
            if (cs <= 0) return cb > 0 ? 1.0f : 0.0f;
            return cb / cs;
        default:
            return cs;
    }
}

struct RGB {
    float r, g, b;
};

float lum(const RGB& c) {
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

RGB clipColor(RGB c) {
    const float l = lum(c);
    const float n = std::min({c.r, c.g, c.b});
    const float x = std::max({c.r, c.g, c.b});
    if (n < 0) {
        const float k = l - n;
        if (k > 0) c = {l + (c.r - l) * l / k, l + (c.g - l) * l / k, l + (c.b - l) * l / k};
    }
    if (x > 1) {
        const float k = x - l;
        if (k > 0) {
            c = {l + (c.r - l) * (1 - l) / k, l + (c.g - l) * (1 - l) / k,
                 l + (c.b - l) * (1 - l) / k};
        }
    }
    return c;
}

RGB setLum(const RGB& c, float l) {
    const float d = l - lum(c);
    return clipColor({c.r + d, c.g + d, c.b + d});
}

float sat(const RGB& c) {
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}

RGB setSat(RGB c, float s) {
    float* ch[3] = {&c.r, &c.g, &c.b};
    std::sort(ch, ch + 3, [](const float* a, const float* b) { return *a < *b; });
    float& cmin = *ch[0];
    float& cmid = *ch[1];
    float& cmax = *ch[2];
    if (cmax > cmin) {
        cmid = (cmid - cmin) * s / (cmax - cmin);
        cmax = s;
    } else {
        cmid = 0;
        cmax = 0;
    }
    cmin = 0;
    return c;
}

RGB nonSeparable(BlendOp op, const RGB& cb, const RGB& cs) {
    switch (op) {
        case BlendOp::hue:
            return setLum(setSat(cs, sat(cb)), lum(cb));
        case BlendOp::saturation:
            return setLum(setSat(cb, sat(cs)), lum(cb));
        case BlendOp::color:
            return setLum(cs, lum(cb));
        case BlendOp::luminosity:
            return setLum(cb, lum(cs));
        default:
            return cs;
    }
}

bool isNonSeparable(BlendOp op) {
    return op == BlendOp::hue || op == BlendOp::saturation || op == BlendOp::color ||
           op == BlendOp::luminosity;
}

}  // namespace

Pixel4 blendPixel(BlendOp op, const Pixel4& s, const Pixel4& d) {
    const float as = s[3], ab = d[3];
    if (op == BlendOp::sourceOver) {
        return {s[0] + d[0] * (1 - as), s[1] + d[1] * (1 - as), s[2] + d[2] * (1 - as),
                as + ab * (1 - as)};
    }
    const float ks = as > 0 ? 1 / as : 0, kb = ab > 0 ? 1 / ab : 0;
    const RGB cs{s[0] * ks, s[1] * ks, s[2] * ks};
    const RGB cb{d[0] * kb, d[1] * kb, d[2] * kb};
    RGB mixed;
    if (isNonSeparable(op)) {
        mixed = nonSeparable(op, cb, cs);
    } else {
        mixed = {separable(op, cb.r, cs.r), separable(op, cb.g, cs.g), separable(op, cb.b, cs.b)};
    }
    const float both = as * ab;
    return {s[0] * (1 - ab) + d[0] * (1 - as) + both * mixed.r,
            s[1] * (1 - ab) + d[1] * (1 - as) + both * mixed.g,
            s[2] * (1 - ab) + d[2] * (1 - as) + both * mixed.b, as + ab * (1 - as)};
}

namespace {

// One separable mode over a row, the mode fixed at compile time so the loop has no branch on
// it and the compiler can keep the arithmetic in vector registers. The same operations as
// blendPixel, in the same order.
template <class Mix>
void separableRow(Mix mix, const float* source, const float* backdrop, float* out,
                  std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, source += 4, backdrop += 4, out += 4) {
        const float as = source[3], ab = backdrop[3];
        const float ks = as > 0 ? 1 / as : 0, kb = ab > 0 ? 1 / ab : 0;
        const float both = as * ab;
        for (int k = 0; k < 3; ++k) {
            const float mixed = mix(backdrop[k] * kb, source[k] * ks);
            out[k] = source[k] * (1 - ab) + backdrop[k] * (1 - as) + both * mixed;
        }
        out[3] = as + ab * (1 - as);
    }
}

#if defined(__SSE2__)
// mask ? a : b
inline __m128 pick(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// Soft light of one channel of four pixels, B(cb, cs) as separable() gives it: both branches
// computed, the right one kept.
inline __m128 softLightFour(__m128 cb, __m128 cs) {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1), two = _mm_set1_ps(2);
    // cs <= 0.5: cb - (1 - 2 cs) cb (1 - cb)
    const __m128 low = _mm_sub_ps(
        cb, _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(one, _mm_mul_ps(two, cs)), cb), _mm_sub_ps(one, cb)));
    // else cb + (2 cs - 1) (d - cb), d = ((16 cb - 12) cb + 4) cb up to 0.25, else sqrt(cb)
    const __m128 poly = _mm_mul_ps(
        _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(16), cb), _mm_set1_ps(12)), cb),
                   _mm_set1_ps(4)),
        cb);
    const __m128 root = _mm_sqrt_ps(_mm_max_ps(zero, cb));  // std::max(cb, 0)
    const __m128 d = pick(_mm_cmple_ps(cb, _mm_set1_ps(0.25f)), poly, root);
    const __m128 high =
        _mm_add_ps(cb, _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(two, cs), one), _mm_sub_ps(d, cb)));
    return pick(_mm_cmple_ps(cs, _mm_set1_ps(0.5f)), low, high);
}

// Soft light four pixels at a time, channels in lanes, with separableRow's very operations
// (film grain lays it over every pixel of a frame); returns how many pixels it did.
std::size_t softLightRows(const float* source, const float* backdrop, float* out,
                          std::size_t count) {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1);
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const float* s = source + 4 * i;
        const float* b = backdrop + 4 * i;
        __m128 sr = _mm_loadu_ps(s), sg = _mm_loadu_ps(s + 4), sb = _mm_loadu_ps(s + 8),
               sa = _mm_loadu_ps(s + 12);
        _MM_TRANSPOSE4_PS(sr, sg, sb, sa);
        __m128 br = _mm_loadu_ps(b), bg = _mm_loadu_ps(b + 4), bb = _mm_loadu_ps(b + 8),
               ba = _mm_loadu_ps(b + 12);
        _MM_TRANSPOSE4_PS(br, bg, bb, ba);
        const __m128 ks = _mm_and_ps(_mm_cmpgt_ps(sa, zero), _mm_div_ps(one, sa));
        const __m128 kb = _mm_and_ps(_mm_cmpgt_ps(ba, zero), _mm_div_ps(one, ba));
        const __m128 both = _mm_mul_ps(sa, ba);
        const __m128 keepS = _mm_sub_ps(one, ba), keepB = _mm_sub_ps(one, sa);
        auto channel = [&](__m128 sc, __m128 bc) {
            const __m128 mixed = softLightFour(_mm_mul_ps(bc, kb), _mm_mul_ps(sc, ks));
            return _mm_add_ps(_mm_add_ps(_mm_mul_ps(sc, keepS), _mm_mul_ps(bc, keepB)),
                              _mm_mul_ps(both, mixed));
        };
        __m128 r = channel(sr, br), g = channel(sg, bg), bl = channel(sb, bb);
        __m128 a = _mm_add_ps(sa, _mm_mul_ps(ba, keepB));
        _MM_TRANSPOSE4_PS(r, g, bl, a);
        float* o = out + 4 * i;
        _mm_storeu_ps(o, r);
        _mm_storeu_ps(o + 4, g);
        _mm_storeu_ps(o + 8, bl);
        _mm_storeu_ps(o + 12, a);
    }
    return i;
}

#if defined(PELMORA_VECTOR_LANES)
// softLightFour eight pixels at a time, lane by lane the same operations.
__attribute__((target("avx2"), always_inline)) inline __m256 softLightEight(__m256 cb, __m256 cs) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1), two = _mm256_set1_ps(2);
    const __m256 low = _mm256_sub_ps(
        cb, _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(one, _mm256_mul_ps(two, cs)), cb),
                          _mm256_sub_ps(one, cb)));
    const __m256 poly = _mm256_mul_ps(
        _mm256_add_ps(
            _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(16), cb), _mm256_set1_ps(12)),
                          cb),
            _mm256_set1_ps(4)),
        cb);
    const __m256 root = _mm256_sqrt_ps(_mm256_max_ps(zero, cb));
    const __m256 d = lanes::pick(_mm256_cmp_ps(cb, _mm256_set1_ps(0.25f), _CMP_LE_OS), poly, root);
    const __m256 high = _mm256_add_ps(
        cb, _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(two, cs), one), _mm256_sub_ps(d, cb)));
    return lanes::pick(_mm256_cmp_ps(cs, _mm256_set1_ps(0.5f), _CMP_LE_OS), low, high);
}

// One channel of softLightRowsEight's pixels.
__attribute__((target("avx2"), always_inline)) inline __m256 softLightChannel(
    __m256 sc, __m256 bc, __m256 ks, __m256 kb, __m256 keepS, __m256 keepB, __m256 both) {
    const __m256 mixed = softLightEight(_mm256_mul_ps(bc, kb), _mm256_mul_ps(sc, ks));
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(sc, keepS), _mm256_mul_ps(bc, keepB)),
                         _mm256_mul_ps(both, mixed));
}

// softLightRows eight pixels at a time (without fused multiply-adds); returns how many pixels
// it did.
__attribute__((target("avx2"))) std::size_t softLightRowsEight(const float* source,
                                                               const float* backdrop, float* out,
                                                               std::size_t count) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const float* s = source + 4 * i;
        const float* b = backdrop + 4 * i;
        __m256 sr = _mm256_loadu_ps(s), sg = _mm256_loadu_ps(s + 8), sb = _mm256_loadu_ps(s + 16),
               sa = _mm256_loadu_ps(s + 24);
        lanes::transposeHalves(sr, sg, sb, sa);
        __m256 br = _mm256_loadu_ps(b), bg = _mm256_loadu_ps(b + 8), bb = _mm256_loadu_ps(b + 16),
               ba = _mm256_loadu_ps(b + 24);
        lanes::transposeHalves(br, bg, bb, ba);
        const __m256 ks =
            _mm256_and_ps(_mm256_cmp_ps(sa, zero, _CMP_GT_OS), _mm256_div_ps(one, sa));
        const __m256 kb =
            _mm256_and_ps(_mm256_cmp_ps(ba, zero, _CMP_GT_OS), _mm256_div_ps(one, ba));
        const __m256 both = _mm256_mul_ps(sa, ba);
        const __m256 keepS = _mm256_sub_ps(one, ba), keepB = _mm256_sub_ps(one, sa);
        __m256 r = softLightChannel(sr, br, ks, kb, keepS, keepB, both);
        __m256 g = softLightChannel(sg, bg, ks, kb, keepS, keepB, both);
        __m256 bl = softLightChannel(sb, bb, ks, kb, keepS, keepB, both);
        __m256 a = _mm256_add_ps(sa, _mm256_mul_ps(ba, keepB));
        lanes::transposeHalves(r, g, bl, a);
        float* o = out + 4 * i;
        _mm256_storeu_ps(o, r);
        _mm256_storeu_ps(o + 8, g);
        _mm256_storeu_ps(o + 16, bl);
        _mm256_storeu_ps(o + 24, a);
    }
    return i;
}

// GCC 12's AVX-512 intrinsics leave the unused merge operand "uninitialised" on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

// softLightEight sixteen pixels at a time, lane by lane the same operations.
PELMORA_AVX512_INLINE __m512 softLightSixteen(__m512 cb, __m512 cs) {
    const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1), two = _mm512_set1_ps(2);
    const __m512 low = _mm512_sub_ps(
        cb, _mm512_mul_ps(_mm512_mul_ps(_mm512_sub_ps(one, _mm512_mul_ps(two, cs)), cb),
                          _mm512_sub_ps(one, cb)));
    const __m512 poly = _mm512_mul_ps(
        _mm512_add_ps(
            _mm512_mul_ps(_mm512_sub_ps(_mm512_mul_ps(_mm512_set1_ps(16), cb), _mm512_set1_ps(12)),
                          cb),
            _mm512_set1_ps(4)),
        cb);
    const __m512 root = _mm512_sqrt_ps(_mm512_max_ps(zero, cb));
    const __m512 d =
        _mm512_mask_blend_ps(_mm512_cmp_ps_mask(cb, _mm512_set1_ps(0.25f), _CMP_LE_OS), root, poly);
    const __m512 high = _mm512_add_ps(
        cb, _mm512_mul_ps(_mm512_sub_ps(_mm512_mul_ps(two, cs), one), _mm512_sub_ps(d, cb)));
    return _mm512_mask_blend_ps(_mm512_cmp_ps_mask(cs, _mm512_set1_ps(0.5f), _CMP_LE_OS), high,
                                low);
}

// One channel of softLightRowsSixteen's pixels.
PELMORA_AVX512_INLINE __m512 softLightChannel16(__m512 sc, __m512 bc, __m512 ks, __m512 kb,
                                                __m512 keepS, __m512 keepB, __m512 both) {
    const __m512 mixed = softLightSixteen(_mm512_mul_ps(bc, kb), _mm512_mul_ps(sc, ks));
    return _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(sc, keepS), _mm512_mul_ps(bc, keepB)),
                         _mm512_mul_ps(both, mixed));
}

// softLightRowsEight sixteen pixels at a time; returns how many pixels it did.
PELMORA_AVX512 std::size_t softLightRowsSixteen(const float* source, const float* backdrop,
                                                float* out, std::size_t count) {
    const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1);
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const float* s = source + 4 * i;
        const float* b = backdrop + 4 * i;
        __m512 sr, sg, sb, sa;
        lanes::loadSixteen(s, sr, sg, sb, sa);
        __m512 br, bg, bb, ba;
        lanes::loadSixteen(b, br, bg, bb, ba);
        const __m512 ks =
            _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(sa, zero, _CMP_GT_OS), _mm512_div_ps(one, sa));
        // 1 / 1 is 1: an opaque backdrop (most of a frame) skips the division.
        const bool opaque = _mm512_cmp_ps_mask(ba, one, _CMP_EQ_OQ) == 0xFFFF;
        const __m512 kb = opaque ? one
                                 : _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(ba, zero, _CMP_GT_OS),
                                                       _mm512_div_ps(one, ba));
        const __m512 both = _mm512_mul_ps(sa, ba);
        const __m512 keepS = _mm512_sub_ps(one, ba), keepB = _mm512_sub_ps(one, sa);
        __m512 r = softLightChannel16(sr, br, ks, kb, keepS, keepB, both);
        __m512 g = softLightChannel16(sg, bg, ks, kb, keepS, keepB, both);
        __m512 bl = softLightChannel16(sb, bb, ks, kb, keepS, keepB, both);
        __m512 a = _mm512_add_ps(sa, _mm512_mul_ps(ba, keepB));
        float* o = out + 4 * i;
        lanes::storeSixteen(o, r, g, bl, a);
    }
    return i;
}
#pragma GCC diagnostic pop
#endif

// Lighten and darken with one pixel per vector register, the same operations in the same
// order as separableRow: glitches and light leaks run these over whole frames.
template <bool Lighten>
inline void extremePixel(__m128 s, __m128 d, __m128 ks, __m128 kb, float* out) {
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 alphaLane = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
    const __m128 as = _mm_shuffle_ps(s, s, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 ab = _mm_shuffle_ps(d, d, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 cs = _mm_mul_ps(s, ks), cb = _mm_mul_ps(d, kb);
    // std::max(cb, cs) and std::min(cb, cs): cb unless cs is strictly beyond it.
    const __m128 mixed = Lighten ? _mm_max_ps(cs, cb) : _mm_min_ps(cs, cb);
    const __m128 oneMinusAs = _mm_sub_ps(one, as);
    const __m128 colour =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(s, _mm_sub_ps(one, ab)), _mm_mul_ps(d, oneMinusAs)),
                   _mm_mul_ps(_mm_mul_ps(as, ab), mixed));
    const __m128 alpha = _mm_add_ps(as, _mm_mul_ps(ab, oneMinusAs));
    _mm_storeu_ps(out, _mm_or_ps(_mm_and_ps(alphaLane, alpha), _mm_andnot_ps(alphaLane, colour)));
}

// Lighten and darken with one pixel per vector register, the same operations in the same
// order as separableRow, and one division for the four alphas of two pixels: glitches run
// these over whole frames.
template <bool Lighten>
void extremeRow(const float* source, const float* backdrop, float* out, std::size_t count) {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    std::size_t i = 0;
    for (; i + 2 <= count; i += 2, source += 8, backdrop += 8, out += 8) {
        const __m128 s0 = _mm_loadu_ps(source), d0 = _mm_loadu_ps(backdrop);
        const __m128 s1 = _mm_loadu_ps(source + 4), d1 = _mm_loadu_ps(backdrop + 4);
        // (as0, ab0, as1, ab1), each 1 / alpha where alpha > 0, else 0.
        const __m128 alphas = _mm_shuffle_ps(_mm_unpackhi_ps(s0, d0), _mm_unpackhi_ps(s1, d1),
                                             _MM_SHUFFLE(3, 2, 3, 2));
        const __m128 k = _mm_and_ps(_mm_cmpgt_ps(alphas, zero), _mm_div_ps(one, alphas));
        extremePixel<Lighten>(s0, d0, _mm_shuffle_ps(k, k, _MM_SHUFFLE(0, 0, 0, 0)),
                              _mm_shuffle_ps(k, k, _MM_SHUFFLE(1, 1, 1, 1)), out);
        extremePixel<Lighten>(s1, d1, _mm_shuffle_ps(k, k, _MM_SHUFFLE(2, 2, 2, 2)),
                              _mm_shuffle_ps(k, k, _MM_SHUFFLE(3, 3, 3, 3)), out + 4);
    }
    if (i < count) {
        const __m128 s = _mm_loadu_ps(source), d = _mm_loadu_ps(backdrop);
        const __m128 alphas =
            _mm_shuffle_ps(_mm_unpackhi_ps(s, d), _mm_unpackhi_ps(s, d), _MM_SHUFFLE(3, 2, 3, 2));
        const __m128 k = _mm_and_ps(_mm_cmpgt_ps(alphas, zero), _mm_div_ps(one, alphas));
        extremePixel<Lighten>(s, d, _mm_shuffle_ps(k, k, _MM_SHUFFLE(0, 0, 0, 0)),
                              _mm_shuffle_ps(k, k, _MM_SHUFFLE(1, 1, 1, 1)), out);
    }
}
#endif

#if defined(PELMORA_EXTREME_AVX)
// extremePixel for two pixels, one in each half of an AVX register. AVX alone, without FMA:
// no multiply and add may fuse.
// Screen, B = cb + cs - cb cs, has the same shape and runs through the same pair.
template <BlendOp Op>
__attribute__((target("avx"), always_inline)) inline void extremePair(__m256 s, __m256 d, __m256 ks,
                                                                      __m256 kb, float* out) {
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 alphaLane = _mm256_castsi256_ps(_mm256_set_epi32(-1, 0, 0, 0, -1, 0, 0, 0));
    const __m256 as = _mm256_shuffle_ps(s, s, _MM_SHUFFLE(3, 3, 3, 3));
    const __m256 ab = _mm256_shuffle_ps(d, d, _MM_SHUFFLE(3, 3, 3, 3));
    const __m256 cs = _mm256_mul_ps(s, ks), cb = _mm256_mul_ps(d, kb);
    __m256 mixed;
    if constexpr (Op == BlendOp::screen) {
        mixed = _mm256_sub_ps(_mm256_add_ps(cb, cs), _mm256_mul_ps(cb, cs));
    } else {
        mixed = Op == BlendOp::lighten ? _mm256_max_ps(cs, cb) : _mm256_min_ps(cs, cb);
    }
    const __m256 oneMinusAs = _mm256_sub_ps(one, as);
    const __m256 colour = _mm256_add_ps(
        _mm256_add_ps(_mm256_mul_ps(s, _mm256_sub_ps(one, ab)), _mm256_mul_ps(d, oneMinusAs)),
        _mm256_mul_ps(_mm256_mul_ps(as, ab), mixed));
    const __m256 alpha = _mm256_add_ps(as, _mm256_mul_ps(ab, oneMinusAs));
    _mm256_storeu_ps(
        out, _mm256_or_ps(_mm256_and_ps(alphaLane, alpha), _mm256_andnot_ps(alphaLane, colour)));
}

// extremeRow four pixels at a time, two to a register, one division for their eight alphas;
// returns how many pixels it did.
template <BlendOp Op>
__attribute__((target("avx"))) std::size_t extremeRowAvx(const float* source, const float* backdrop,
                                                         float* out, std::size_t count) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4, source += 16, backdrop += 16, out += 16) {
        const __m256 s01 = _mm256_loadu_ps(source), d01 = _mm256_loadu_ps(backdrop);
        const __m256 s23 = _mm256_loadu_ps(source + 8), d23 = _mm256_loadu_ps(backdrop + 8);
        // (as0, ab0, as2, ab2 | as1, ab1, as3, ab3), each 1 / alpha where alpha > 0, else 0.
        const __m256 alphas = _mm256_shuffle_ps(
            _mm256_unpackhi_ps(s01, d01), _mm256_unpackhi_ps(s23, d23), _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 k =
            _mm256_and_ps(_mm256_cmp_ps(alphas, zero, _CMP_GT_OQ), _mm256_div_ps(one, alphas));
        extremePair<Op>(s01, d01, _mm256_shuffle_ps(k, k, _MM_SHUFFLE(0, 0, 0, 0)),
                        _mm256_shuffle_ps(k, k, _MM_SHUFFLE(1, 1, 1, 1)), out);
        extremePair<Op>(s23, d23, _mm256_shuffle_ps(k, k, _MM_SHUFFLE(2, 2, 2, 2)),
                        _mm256_shuffle_ps(k, k, _MM_SHUFFLE(3, 3, 3, 3)), out + 8);
    }
    return i;
}

bool hasAvx() {
    static const bool has = __builtin_cpu_supports("avx");
    return has;
}

// With AVX-512 the compiler may fuse a product and a sum written apart into one multiply-add:
// the quad spells its products and sums with their rounding given, which it leaves apart.
constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
// extremePair for four pixels, one in each quarter of a register.
template <BlendOp Op>
__attribute__((target("avx512f"), always_inline)) inline void extremeQuad(__m512 s, __m512 d,
                                                                          __m512 ks, __m512 kb,
                                                                          float* out) {
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512 as = _mm512_shuffle_ps(s, s, _MM_SHUFFLE(3, 3, 3, 3));
    const __m512 ab = _mm512_shuffle_ps(d, d, _MM_SHUFFLE(3, 3, 3, 3));
    const __m512 cs = _mm512_mul_round_ps(s, ks, kNearest);
    const __m512 cb = _mm512_mul_round_ps(d, kb, kNearest);
    __m512 mixed;
    if constexpr (Op == BlendOp::screen) {
        mixed = _mm512_sub_round_ps(_mm512_add_round_ps(cb, cs, kNearest),
                                    _mm512_mul_round_ps(cb, cs, kNearest), kNearest);
    } else {
        mixed = Op == BlendOp::lighten ? _mm512_max_ps(cs, cb) : _mm512_min_ps(cs, cb);
    }
    const __m512 oneMinusAs = _mm512_sub_ps(one, as);
    const __m512 colour = _mm512_add_round_ps(
        _mm512_add_round_ps(_mm512_mul_round_ps(s, _mm512_sub_ps(one, ab), kNearest),
                            _mm512_mul_round_ps(d, oneMinusAs, kNearest), kNearest),
        _mm512_mul_round_ps(_mm512_mul_round_ps(as, ab, kNearest), mixed, kNearest), kNearest);
    const __m512 alpha =
        _mm512_add_round_ps(as, _mm512_mul_round_ps(ab, oneMinusAs, kNearest), kNearest);
    _mm512_storeu_ps(out, _mm512_mask_blend_ps(0x8888, colour, alpha));
}

// extremeRowAvx eight pixels at a time, four to a register, one division for their sixteen
// alphas; returns how many pixels it did.
template <BlendOp Op>
__attribute__((target("avx512f"))) std::size_t extremeRowAvx512(const float* source,
                                                                const float* backdrop, float* out,
                                                                std::size_t count) {
    const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1.0f);
    // Alphas (lane 3 of each pixel) of two registers: source's in lanes 0-7, backdrop's 8-15.
    const __m512i pickAlphas =
        _mm512_setr_epi32(3, 7, 11, 15, 19, 23, 27, 31, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m512i joinHalves =
        _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
    const __m512i spread = _mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8, source += 32, backdrop += 32, out += 32) {
        const __m512 s0 = _mm512_loadu_ps(source), s1 = _mm512_loadu_ps(source + 16);
        const __m512 d0 = _mm512_loadu_ps(backdrop), d1 = _mm512_loadu_ps(backdrop + 16);
        const __m512 alphas =
            _mm512_permutex2var_ps(_mm512_permutex2var_ps(s0, pickAlphas, s1), joinHalves,
                                   _mm512_permutex2var_ps(d0, pickAlphas, d1));
        const __m512 k =
            _mm512_maskz_div_ps(_mm512_cmp_ps_mask(alphas, zero, _CMP_GT_OQ), one, alphas);
        const __m512i four = _mm512_set1_epi32(4), eight = _mm512_set1_epi32(8);
        extremeQuad<Op>(s0, d0, _mm512_permutexvar_ps(spread, k),
                        _mm512_permutexvar_ps(_mm512_add_epi32(spread, eight), k), out);
        const __m512i next = _mm512_add_epi32(spread, four);
        extremeQuad<Op>(s1, d1, _mm512_permutexvar_ps(next, k),
                        _mm512_permutexvar_ps(_mm512_add_epi32(next, eight), k), out + 16);
    }
    return i;
}
#pragma GCC diagnostic pop

bool hasAvx512() {
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
}

// The widest loop the processor runs, then the narrower ones for the rest of the row.
template <BlendOp Op>
std::size_t extremeRowWide(const float* source, const float* backdrop, float* out,
                           std::size_t count) {
    std::size_t done = 0;
    if (hasAvx512()) done = extremeRowAvx512<Op>(source, backdrop, out, count);
    if (hasAvx()) {
        done +=
            extremeRowAvx<Op>(source + 4 * done, backdrop + 4 * done, out + 4 * done, count - done);
    }
    return done;
}

// The AVX loop where the processor has it, the SSE one for the rest of the row.
template <bool Lighten>
void extremeRowFast(const float* source, const float* backdrop, float* out, std::size_t count) {
    constexpr BlendOp op = Lighten ? BlendOp::lighten : BlendOp::darken;
    const std::size_t done = extremeRowWide<op>(source, backdrop, out, count);
    extremeRow<Lighten>(source + 4 * done, backdrop + 4 * done, out + 4 * done, count - done);
}
#endif

template <BlendOp Op>
void separableRowOf(const float* source, const float* backdrop, float* out, std::size_t count) {
    separableRow([](float cb, float cs) { return separable(Op, cb, cs); }, source, backdrop, out,
                 count);
}

}  // namespace

void blendRow(BlendOp op, const float* source, const float* backdrop, float* out,
              std::size_t count) {
    switch (op) {
        case BlendOp::sourceOver:
            sourceOverRow(source, backdrop, out, count);
            return;
        case BlendOp::multiply:
            // The premultiplied form: cs (1 - ab) + cb (1 - as) + cs cb.
            for (std::size_t i = 0; i < count; ++i, source += 4, backdrop += 4, out += 4) {
                const float as = source[3], ab = backdrop[3];
                for (int k = 0; k < 3; ++k) {
                    out[k] =
                        source[k] * (1 - ab) + backdrop[k] * (1 - as) + source[k] * backdrop[k];
                }
                out[3] = as + ab * (1 - as);
            }
            return;
        case BlendOp::screen: {
            std::size_t done = 0;
#if defined(PELMORA_EXTREME_AVX)
            done = extremeRowWide<BlendOp::screen>(source, backdrop, out, count);
#endif
            return separableRowOf<BlendOp::screen>(source + 4 * done, backdrop + 4 * done,
                                                   out + 4 * done, count - done);
        }
        case BlendOp::overlay:
            return separableRowOf<BlendOp::overlay>(source, backdrop, out, count);
#if defined(PELMORA_EXTREME_AVX)
        case BlendOp::darken:
            return extremeRowFast<false>(source, backdrop, out, count);
        case BlendOp::lighten:
            return extremeRowFast<true>(source, backdrop, out, count);
#elif defined(__SSE2__)
        case BlendOp::darken:
            return extremeRow<false>(source, backdrop, out, count);
        case BlendOp::lighten:
            return extremeRow<true>(source, backdrop, out, count);
#else
        case BlendOp::darken:
            return separableRowOf<BlendOp::darken>(source, backdrop, out, count);
        case BlendOp::lighten:
            return separableRowOf<BlendOp::lighten>(source, backdrop, out, count);
#endif
        case BlendOp::softLight: {
            std::size_t done = 0;
#if defined(PELMORA_VECTOR_LANES)
            if (lanes::hasAvx512()) done = softLightRowsSixteen(source, backdrop, out, count);
            if (lanes::hasAvx2()) {
                done += softLightRowsEight(source + 4 * done, backdrop + 4 * done, out + 4 * done,
                                           count - done);
            }
#endif
#if defined(__SSE2__)
            done +=
                softLightRows(source + 4 * done, backdrop + 4 * done, out + 4 * done, count - done);
#endif
            return separableRowOf<BlendOp::softLight>(source + 4 * done, backdrop + 4 * done,
                                                      out + 4 * done, count - done);
        }
        case BlendOp::hardLight:
            return separableRowOf<BlendOp::hardLight>(source, backdrop, out, count);
        case BlendOp::difference:
            return separableRowOf<BlendOp::difference>(source, backdrop, out, count);
        case BlendOp::linearDodge:
            return separableRowOf<BlendOp::linearDodge>(source, backdrop, out, count);
        default:
            break;
    }
    for (std::size_t i = 0; i < count; ++i, source += 4, backdrop += 4, out += 4) {
        const Pixel4 r = blendPixel(op, {source[0], source[1], source[2], source[3]},
                                    {backdrop[0], backdrop[1], backdrop[2], backdrop[3]});
        out[0] = r[0];
        out[1] = r[1];
        out[2] = r[2];
        out[3] = r[3];
    }
}

}  // namespace pelmora
