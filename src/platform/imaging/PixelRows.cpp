#include "platform/imaging/PixelRows.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace pelmora {
namespace {

#if defined(__SSE2__)
// Whether the four pixels of two registers all have alpha exactly 1.
__attribute__((target("avx2"), always_inline)) inline bool opaqueFour(__m256 v0, __m256 v1) {
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 a =
        _mm256_and_ps(_mm256_cmp_ps(v0, one, _CMP_EQ_OQ), _mm256_cmp_ps(v1, one, _CMP_EQ_OQ));
    return (_mm256_movemask_ps(a) & 0x88) == 0x88;
}

// Two pixels per register with the one-pixel loops' very operations in each half; the pixels
// left over are the caller's. Both return how many pixels they did. Four opaque pixels in a
// row (most of a video frame) stay as they are: alpha 1 gives c 1 = c and c 1 / 1 = c.
__attribute__((target("avx2"))) std::size_t premultiplyAvx2(float* p, std::size_t count) {
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 alphaLane = _mm256_castsi256_ps(_mm256_set_epi32(-1, 0, 0, 0, -1, 0, 0, 0));
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4, p += 16) {
        if (opaqueFour(_mm256_loadu_ps(p), _mm256_loadu_ps(p + 8))) continue;
        for (int h = 0; h < 16; h += 8) {
            const __m256 v = _mm256_loadu_ps(p + h);
            const __m256 a = _mm256_min_ps(
                _mm256_max_ps(_mm256_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3)), zero), one);
            const __m256 colour = _mm256_mul_ps(v, a);
            _mm256_storeu_ps(p + h, _mm256_or_ps(_mm256_and_ps(alphaLane, a),
                                                 _mm256_andnot_ps(alphaLane, colour)));
        }
    }
    for (; i + 2 <= count; i += 2, p += 8) {
        const __m256 v = _mm256_loadu_ps(p);
        const __m256 a = _mm256_min_ps(
            _mm256_max_ps(_mm256_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3)), zero), one);
        const __m256 colour = _mm256_mul_ps(v, a);
        _mm256_storeu_ps(
            p, _mm256_or_ps(_mm256_and_ps(alphaLane, a), _mm256_andnot_ps(alphaLane, colour)));
    }
    return i;
}

__attribute__((target("avx2"))) std::size_t repremultiplyAvx2(float* p, std::size_t count) {
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 alphaLane = _mm256_castsi256_ps(_mm256_set_epi32(-1, 0, 0, 0, -1, 0, 0, 0));
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4, p += 16) {
        if (opaqueFour(_mm256_loadu_ps(p), _mm256_loadu_ps(p + 8))) continue;
        for (int h = 0; h < 16; h += 8) {
            const __m256 v = _mm256_loadu_ps(p + h);
            const __m256 a = _mm256_min_ps(
                _mm256_max_ps(_mm256_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3)), zero), one);
            const __m256 k =
                _mm256_and_ps(_mm256_cmp_ps(a, zero, _CMP_GT_OQ), _mm256_div_ps(one, a));
            const __m256 colour = _mm256_mul_ps(_mm256_mul_ps(v, a), k);
            _mm256_storeu_ps(p + h, _mm256_or_ps(_mm256_and_ps(alphaLane, a),
                                                 _mm256_andnot_ps(alphaLane, colour)));
        }
    }
    for (; i + 2 <= count; i += 2, p += 8) {
        const __m256 v = _mm256_loadu_ps(p);
        const __m256 a = _mm256_min_ps(
            _mm256_max_ps(_mm256_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3)), zero), one);
        const __m256 k = _mm256_and_ps(_mm256_cmp_ps(a, zero, _CMP_GT_OQ), _mm256_div_ps(one, a));
        const __m256 colour = _mm256_mul_ps(_mm256_mul_ps(v, a), k);
        _mm256_storeu_ps(
            p, _mm256_or_ps(_mm256_and_ps(alphaLane, a), _mm256_andnot_ps(alphaLane, colour)));
    }
    return i;
}

// unpremultiplyRow's pixels two per register, eight at a time, with its very operations;
// returns how many pixels it did.
__attribute__((target("avx2"))) std::size_t unpremultiplyAvx2(const float* in, float* out,
                                                              std::size_t count) {
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 alphaLane = _mm256_castsi256_ps(_mm256_set_epi32(-1, 0, 0, 0, -1, 0, 0, 0));
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8, in += 32, out += 32) {
        __m256 v[4];
        for (int h = 0; h < 4; ++h) v[h] = _mm256_loadu_ps(in + 8 * h);
        if (opaqueFour(v[0], v[1]) && opaqueFour(v[2], v[3])) {
            if (out != in)
                for (int h = 0; h < 4; ++h) _mm256_storeu_ps(out + 8 * h, v[h]);
            continue;
        }
        for (int h = 0; h < 4; ++h) {
            const __m256 a = _mm256_shuffle_ps(v[h], v[h], _MM_SHUFFLE(3, 3, 3, 3));
            // Where alpha is not above 0 (or not a number) the factor is 0.
            const __m256 k =
                _mm256_and_ps(_mm256_cmp_ps(a, zero, _CMP_GT_OQ), _mm256_div_ps(one, a));
            const __m256 colour = _mm256_mul_ps(v[h], k);
            _mm256_storeu_ps(out + 8 * h, _mm256_or_ps(_mm256_and_ps(alphaLane, v[h]),
                                                       _mm256_andnot_ps(alphaLane, colour)));
        }
    }
    return i;
}

const bool hasAvx2 = __builtin_cpu_supports("avx2");
const bool hasAvx512 = hasAvx2 && __builtin_cpu_supports("avx512f");

// Whether the sixteen pixels from p all have alpha exactly 1.
__attribute__((target("avx512f,avx2"), always_inline)) inline bool opaqueSixteen(const float* p) {
    const __m512 one = _mm512_set1_ps(1.0f);
    constexpr __mmask16 alphas = 0x8888;
    const __mmask16 m = _mm512_mask_cmp_ps_mask(alphas, _mm512_loadu_ps(p), one, _CMP_EQ_OQ) &
                        _mm512_mask_cmp_ps_mask(alphas, _mm512_loadu_ps(p + 16), one, _CMP_EQ_OQ) &
                        _mm512_mask_cmp_ps_mask(alphas, _mm512_loadu_ps(p + 32), one, _CMP_EQ_OQ) &
                        _mm512_mask_cmp_ps_mask(alphas, _mm512_loadu_ps(p + 48), one, _CMP_EQ_OQ);
    return m == alphas;
}

// Runs of sixteen pixels: opaque ones stay as they are (copied when out is not in), the others
// go through the AVX2 forms. Each returns how many pixels it did.
__attribute__((target("avx512f,avx2"))) std::size_t unpremultiplyAvx512(const float* in, float* out,
                                                                        std::size_t count) {
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16, in += 64, out += 64) {
        if (!opaqueSixteen(in)) {
            unpremultiplyAvx2(in, out, 16);
        } else if (out != in) {
            for (int h = 0; h < 64; h += 16) _mm512_storeu_ps(out + h, _mm512_loadu_ps(in + h));
        }
    }
    return i;
}

__attribute__((target("avx512f,avx2"))) std::size_t premultiplyAvx512(float* p, std::size_t count) {
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16, p += 64) {
        if (!opaqueSixteen(p)) premultiplyAvx2(p, 16);
    }
    return i;
}

__attribute__((target("avx512f,avx2"))) std::size_t repremultiplyAvx512(float* p,
                                                                        std::size_t count) {
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16, p += 64) {
        if (!opaqueSixteen(p)) repremultiplyAvx2(p, 16);
    }
    return i;
}

// With AVX-512 the compiler may fuse a product and a sum written apart into one multiply-add,
// which rounds once: the functions below spell products and sums with their rounding given,
// which it leaves as they are, so each rounds as the plain step's does.
constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;

// GCC 12's AVX-512 intrinsics leave the unused merge operand "uninitialised" on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
// The conversions four pixels per register, each lane with the four-pixel SSE step's very
// operations; both return how many pixels they did, the rest are the caller's.
__attribute__((target("avx512f"))) std::size_t bytesToFloatsAvx512(const std::uint8_t* in,
                                                                   float* out, std::size_t pixels,
                                                                   bool swapRedBlue) {
    const __m512 scale = _mm512_set1_ps(1.0f / 255.0f);
    std::size_t i = 0;
    for (; i + 4 <= pixels; i += 4, in += 16, out += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        __m512 v = _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(bytes)), scale);
        if (swapRedBlue) v = _mm512_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 1, 2));
        _mm512_storeu_ps(out, v);
    }
    return i;
}

__attribute__((target("avx512f"))) std::size_t floatsToBytesAvx512(const float* in,
                                                                   std::uint8_t* out,
                                                                   std::size_t pixels,
                                                                   bool swapRedBlue) {
    const __m512 zero = _mm512_setzero_ps();
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512 scale = _mm512_set1_ps(255.0f);
    const __m512 half = _mm512_set1_ps(0.5f);
    std::size_t i = 0;
    for (; i + 4 <= pixels; i += 4, in += 16, out += 16) {
        __m512 v = _mm512_loadu_ps(in);
        // max(v, 0) turns a NaN into 0 (the second operand wins).
        const __m512 a = _mm512_min_ps(
            _mm512_max_ps(_mm512_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3)), zero), one);
        v = _mm512_min_ps(_mm512_max_ps(v, zero), a);
        if (swapRedBlue) v = _mm512_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 1, 2));
        // Every value is now within 0...255, so narrowing needs no saturation.
        const __m512i whole = _mm512_cvttps_epi32(
            _mm512_add_round_ps(_mm512_mul_round_ps(v, scale, kNearest), half, kNearest));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm512_cvtepi32_epi8(whole));
    }
    return i;
}
// a + (b - a) k sixteen floats at a time: the subtraction, product and sum rounded one by one.
__attribute__((target("avx512f"))) std::size_t mixFloatsAvx512(const float* a, const float* b,
                                                               bool repeated, float* out,
                                                               std::size_t floats, float k) {
    const __m512 vk = _mm512_set1_ps(k);
    const __m512 pixel = _mm512_broadcast_f32x4(_mm_loadu_ps(b));
    std::size_t i = 0;
    for (; i + 16 <= floats; i += 16) {
        const __m512 x = _mm512_loadu_ps(a + i);
        const __m512 y = repeated ? pixel : _mm512_loadu_ps(b + i);
        _mm512_storeu_ps(
            out + i, _mm512_add_round_ps(x, _mm512_mul_round_ps(_mm512_sub_ps(y, x), vk, kNearest),
                                         kNearest));
    }
    return i;
}
// source + backdrop (1 - source alpha) four pixels at a time, the backdrop a row or one
// repeated pixel: sourceOverRow's operations lane by lane.
__attribute__((target("avx512f"))) std::size_t sourceOverAvx512(const float* source,
                                                                const float* backdrop,
                                                                bool repeated, float* out,
                                                                std::size_t pixels) {
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512 pixel = _mm512_broadcast_f32x4(_mm_loadu_ps(backdrop));
    std::size_t i = 0;
    for (; i + 4 <= pixels; i += 4) {
        const __m512 s = _mm512_loadu_ps(source + 4 * i);
        const __m512 d = repeated ? pixel : _mm512_loadu_ps(backdrop + 4 * i);
        const __m512 k = _mm512_sub_ps(one, _mm512_shuffle_ps(s, s, _MM_SHUFFLE(3, 3, 3, 3)));
        _mm512_storeu_ps(out + 4 * i,
                         _mm512_add_round_ps(s, _mm512_mul_round_ps(d, k, kNearest), kNearest));
    }
    return i;
}
#pragma GCC diagnostic pop
#endif

inline std::uint8_t toByte(float v) {
    return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

}  // namespace

void bytesToFloats(const std::uint8_t* in, float* out, std::size_t pixels, bool swapRedBlue) {
    std::size_t i = 0;
#if defined(__SSE2__)
    if (hasAvx512) {
        i = bytesToFloatsAvx512(in, out, pixels, swapRedBlue);
        in += 4 * i;
        out += 4 * i;
    }
    const __m128 scale = _mm_set1_ps(1.0f / 255.0f);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= pixels; i += 4, in += 16, out += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i low = _mm_unpacklo_epi8(bytes, zero);
        const __m128i high = _mm_unpackhi_epi8(bytes, zero);
        __m128 p[4] = {_mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero)),
                       _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero)),
                       _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero)),
                       _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero))};
        for (int k = 0; k < 4; ++k) {
            __m128 v = _mm_mul_ps(p[k], scale);
            if (swapRedBlue) v = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 1, 2));
            _mm_storeu_ps(out + 4 * k, v);
        }
    }
#endif
    const int r = swapRedBlue ? 2 : 0, b = 2 - r;
    for (; i < pixels; ++i, in += 4, out += 4) {
        out[0] = float(in[r]) * (1.0f / 255.0f);
        out[1] = float(in[1]) * (1.0f / 255.0f);
        out[2] = float(in[b]) * (1.0f / 255.0f);
        out[3] = float(in[3]) * (1.0f / 255.0f);
    }
}

void floatsToBytes(const float* in, std::uint8_t* out, std::size_t pixels, bool swapRedBlue) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 scale = _mm_set1_ps(255.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    auto pixel = [&](const float* p) {
        __m128 v = _mm_loadu_ps(p);
        // max(v, 0) turns a NaN into 0 (the second operand wins).
        __m128 a = _mm_min_ps(_mm_max_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3)), zero), one);
        v = _mm_min_ps(_mm_max_ps(v, zero), a);
        // Alpha itself is min(max(alpha, 0), clamped alpha): the clamped alpha.
        if (swapRedBlue) v = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 1, 2));
        return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, scale), half));
    };
    if (hasAvx512) {
        i = floatsToBytesAvx512(in, out, pixels, swapRedBlue);
        in += 4 * i;
        out += 4 * i;
    }
    for (; i + 4 <= pixels; i += 4, in += 16, out += 16) {
        const __m128i low = _mm_packs_epi32(pixel(in), pixel(in + 4));
        const __m128i high = _mm_packs_epi32(pixel(in + 8), pixel(in + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
    }
#endif
    const int r = swapRedBlue ? 2 : 0, b = 2 - r;
    for (; i < pixels; ++i, in += 4, out += 4) {
        float a = in[3];
        a = a > 0 ? (a < 1 ? a : 1) : 0;  // NaN becomes 0
        auto channel = [a](float c) { return c > 0 ? (c < a ? c : a) : 0.0f; };
        out[r] = toByte(channel(in[0]));
        out[1] = toByte(channel(in[1]));
        out[b] = toByte(channel(in[2]));
        out[3] = toByte(a);
    }
}

void mixFloats(const float* a, const float* b, float* out, std::size_t floats, float k) {
    std::size_t i = 0;
#if defined(__SSE2__)
    if (hasAvx512 && floats >= 16) i = mixFloatsAvx512(a, b, false, out, floats, k);
#endif
    for (; i < floats; ++i) out[i] = a[i] + (b[i] - a[i]) * k;
}

void mixFloatsTowards(const float* a, const float* b, float* out, std::size_t floats, float k) {
    std::size_t i = 0;
#if defined(__SSE2__)
    if (hasAvx512 && floats >= 16) i = mixFloatsAvx512(a, b, true, out, floats, k);
#endif
    for (; i < floats; ++i) out[i] = a[i] + (b[i % 4] - a[i]) * k;
}

void mixBytesRow(const std::uint8_t* a, bool swapA, const std::uint8_t* b, bool swapB,
                 std::uint8_t* out, std::size_t pixels, float k) {
    // a + (b - a) k rounded half up, in 16-bit lanes: k in steps of 2^-15, the product in steps
    // of 1/64 before the rounding, so only values within 1/32 of a half can round the other
    // way than in floats. Colour is kept at most alpha, as floatsToBytes keeps it.
    const float t = k > 0 ? (k < 1 ? k : 1) : 0;  // not a number: 0
    const int scaled = int(t * 32768.0f + 0.5f);
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i weight = _mm_set1_epi16(std::int16_t(std::min(scaled, 32767)));
    const bool whole = scaled >= 32768;
    const __m128i round = _mm_set1_epi16(32);
    constexpr int kSwap = _MM_SHUFFLE(3, 0, 1, 2);
    constexpr int kAlpha = _MM_SHUFFLE(3, 3, 3, 3);
    auto swapped = [](__m128i v) {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, kSwap), kSwap);
    };
    auto mix = [&](__m128i x, __m128i y) {
        __m128i v = y;
        if (!whole) {
            // (y - x) k in 1/64 steps: (d << 7) (k 2^15) >> 16.
            const __m128i d = _mm_slli_epi16(_mm_sub_epi16(y, x), 7);
            const __m128i part =
                _mm_srai_epi16(_mm_add_epi16(_mm_mulhi_epi16(d, weight), round), 6);
            v = _mm_add_epi16(x, part);
        }
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, kAlpha), kAlpha);
        return _mm_min_epi16(v, alpha);
    };
    for (; i + 4 <= pixels; i += 4, a += 16, b += 16, out += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        __m128i la = _mm_unpacklo_epi8(va, zero), ha = _mm_unpackhi_epi8(va, zero);
        __m128i lb = _mm_unpacklo_epi8(vb, zero), hb = _mm_unpackhi_epi8(vb, zero);
        if (swapA) la = swapped(la), ha = swapped(ha);
        if (swapB) lb = swapped(lb), hb = swapped(hb);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_packus_epi16(mix(la, lb), mix(ha, hb)));
    }
#endif
    const int ra = swapA ? 2 : 0, rb = swapB ? 2 : 0;
    for (; i < pixels; ++i, a += 4, b += 4, out += 4) {
        int v[4];
        for (int c = 0; c < 4; ++c) {
            const int ca = c == 0 ? ra : c == 2 ? 2 - ra : c;
            const int cb = c == 0 ? rb : c == 2 ? 2 - rb : c;
            const int x = a[ca], y = b[cb];
            if (scaled >= 32768) {
                v[c] = y;
                continue;
            }
            // The same steps as the vector lanes: arithmetic shifts floor.
            const int part = ((((y - x) * 128) * std::min(scaled, 32767)) >> 16) + 32;
            v[c] = x + (part >> 6);
        }
        for (int c = 0; c < 3; ++c) out[c] = std::uint8_t(std::clamp(std::min(v[c], v[3]), 0, 255));
        out[3] = std::uint8_t(std::clamp(v[3], 0, 255));
    }
}

namespace {

void sourceOver(const float* source, const float* backdrop, bool repeated, float* out,
                std::size_t pixels) {
    std::size_t i = 0;
#if defined(__SSE2__)
    if (hasAvx512) {
        i = sourceOverAvx512(source, backdrop, repeated, out, pixels);
        source += 4 * i;
        out += 4 * i;
        if (!repeated) backdrop += 4 * i;
    }
    const __m128 one = _mm_set1_ps(1.0f);
    for (; i < pixels; ++i, source += 4, out += 4) {
        const __m128 s = _mm_loadu_ps(source);
        const __m128 k = _mm_sub_ps(one, _mm_shuffle_ps(s, s, _MM_SHUFFLE(3, 3, 3, 3)));
        _mm_storeu_ps(out, _mm_add_ps(s, _mm_mul_ps(_mm_loadu_ps(backdrop), k)));
        if (!repeated) backdrop += 4;
    }
#endif
    for (; i < pixels; ++i, source += 4, out += 4) {
        const float k = 1 - source[3];
        out[0] = source[0] + backdrop[0] * k;
        out[1] = source[1] + backdrop[1] * k;
        out[2] = source[2] + backdrop[2] * k;
        out[3] = source[3] + backdrop[3] * k;
        if (!repeated) backdrop += 4;
    }
}

}  // namespace

void sourceOverRow(const float* source, const float* backdrop, float* out, std::size_t pixels) {
    sourceOver(source, backdrop, false, out, pixels);
}

void sourceOverColor(const float* source, const float* color, float* out, std::size_t pixels) {
    sourceOver(source, color, true, out, pixels);
}

void unpremultiplyRow(const float* in, float* out, std::size_t pixels) {
    std::size_t i = 0;
#if defined(__SSE2__)
    if (hasAvx512) {
        i = unpremultiplyAvx512(in, out, pixels);
        in += 4 * i;
        out += 4 * i;
    }
    if (hasAvx2) {
        const std::size_t done = unpremultiplyAvx2(in, out, pixels - i);
        i += done;
        in += 4 * done;
        out += 4 * done;
    }
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 alphaLane = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
    for (; i < pixels; ++i, in += 4, out += 4) {
        // Four opaque pixels in a row (most of a video frame) stay as they are: c / 1 = c.
        if (i + 4 <= pixels && (i & 3) == 0) {
            const __m128 p0 = _mm_loadu_ps(in), p1 = _mm_loadu_ps(in + 4);
            const __m128 p2 = _mm_loadu_ps(in + 8), p3 = _mm_loadu_ps(in + 12);
            const __m128 a01 = _mm_shuffle_ps(p0, p1, _MM_SHUFFLE(3, 3, 3, 3));
            const __m128 a23 = _mm_shuffle_ps(p2, p3, _MM_SHUFFLE(3, 3, 3, 3));
            if (_mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(a01, one), _mm_cmpeq_ps(a23, one))) == 15) {
                if (out != in) {
                    _mm_storeu_ps(out, p0);
                    _mm_storeu_ps(out + 4, p1);
                    _mm_storeu_ps(out + 8, p2);
                    _mm_storeu_ps(out + 12, p3);
                }
                i += 3, in += 12, out += 12;
                continue;
            }
        }
        const __m128 p = _mm_loadu_ps(in);
        const __m128 a = _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3));
        // Where alpha is not above 0 (or not a number) the factor is 0.
        const __m128 k = _mm_and_ps(_mm_cmpgt_ps(a, zero), _mm_div_ps(one, a));
        const __m128 colour = _mm_mul_ps(p, k);
        _mm_storeu_ps(out, _mm_or_ps(_mm_and_ps(alphaLane, p), _mm_andnot_ps(alphaLane, colour)));
    }
#endif
    for (; i < pixels; ++i, in += 4, out += 4) {
        const float a = in[3];
        const float k = a > 0 ? 1.0f / a : 0.0f;
        out[0] = in[0] * k;
        out[1] = in[1] * k;
        out[2] = in[2] * k;
        out[3] = a;
    }
}

void premultiplyRow(float* p, std::size_t count) {
    std::size_t i = 0;
#if defined(__SSE2__)
    if (hasAvx512) {
        i = premultiplyAvx512(p, count);
        p += 4 * i;
    }
    if (hasAvx2) {
        const std::size_t done = premultiplyAvx2(p, count - i);
        i += done;
        p += 4 * done;
    }
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 alphaLane = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
    for (; i < count; ++i, p += 4) {
        const __m128 v = _mm_loadu_ps(p);
        const __m128 a =
            _mm_min_ps(_mm_max_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3)), zero), one);
        const __m128 colour = _mm_mul_ps(v, a);
        _mm_storeu_ps(p, _mm_or_ps(_mm_and_ps(alphaLane, a), _mm_andnot_ps(alphaLane, colour)));
    }
#endif
    for (; i < count; ++i, p += 4) {
        float a = p[3];
        a = a > 0 ? (a < 1 ? a : 1) : 0;
        p[0] *= a;
        p[1] *= a;
        p[2] *= a;
        p[3] = a;
    }
}

void repremultiplyRow(float* p, std::size_t count) {
    std::size_t i = 0;
#if defined(__SSE2__)
    if (hasAvx512) {
        i = repremultiplyAvx512(p, count);
        p += 4 * i;
    }
    if (hasAvx2) {
        const std::size_t done = repremultiplyAvx2(p, count - i);
        i += done;
        p += 4 * done;
    }
    // A pixel per register; an opaque pixel's c 1 / 1 is c, so it needs no branch.
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 alphaLane = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
    for (; i < count; ++i, p += 4) {
        const __m128 v = _mm_loadu_ps(p);
        const __m128 a =
            _mm_min_ps(_mm_max_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3)), zero), one);
        const __m128 k = _mm_and_ps(_mm_cmpgt_ps(a, zero), _mm_div_ps(one, a));
        const __m128 colour = _mm_mul_ps(_mm_mul_ps(v, a), k);
        _mm_storeu_ps(p, _mm_or_ps(_mm_and_ps(alphaLane, a), _mm_andnot_ps(alphaLane, colour)));
    }
#endif
    for (; i < count; ++i, p += 4) {
        float a = p[3];
        a = a > 0 ? (a < 1 ? a : 1) : 0;
        p[3] = a;
        if (a == 1) continue;  // c 1 / 1 = c
        const float k = a > 0 ? 1.0f / a : 0.0f;
        p[0] = p[0] * a * k;
        p[1] = p[1] * a * k;
        p[2] = p[2] * a * k;
    }
}

#if defined(__SSE2__)
namespace {

// GCC 12's AVX-512 intrinsics leave the unused merge operand "uninitialised" on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
// colorMatrixRow's one-pixel loop four pixels per register (one per 128-bit quarter), the same
// products and sums in the same order, none fused; returns how many pixels it did.
__attribute__((target("avx512f,avx2"), optimize("fp-contract=off"))) std::size_t colorMatrixAvx512(
    float* p, std::size_t count, const float (&columns)[4][4], const float (&bias)[4]) {
    const __m512 c0 = _mm512_broadcast_f32x4(_mm_loadu_ps(columns[0]));
    const __m512 c1 = _mm512_broadcast_f32x4(_mm_loadu_ps(columns[1]));
    const __m512 c2 = _mm512_broadcast_f32x4(_mm_loadu_ps(columns[2]));
    const __m512 c3 = _mm512_broadcast_f32x4(_mm_loadu_ps(columns[3]));
    const __m512 b = _mm512_broadcast_f32x4(_mm_loadu_ps(bias));
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4, p += 16) {
        const __m512 v = _mm512_loadu_ps(p);
        __m512 sum = _mm512_add_ps(_mm512_mul_ps(c0, _mm512_permute_ps(v, 0x00)),
                                   _mm512_mul_ps(c1, _mm512_permute_ps(v, 0x55)));
        sum = _mm512_add_ps(sum, _mm512_mul_ps(c2, _mm512_permute_ps(v, 0xAA)));
        sum = _mm512_add_ps(sum, _mm512_mul_ps(c3, _mm512_permute_ps(v, 0xFF)));
        _mm512_storeu_ps(p, _mm512_add_ps(sum, b));
    }
    return i;
}
#pragma GCC diagnostic pop

}  // namespace
#endif

void colorMatrixRow(float* p, std::size_t count, const float (&columns)[4][4],
                    const float (&bias)[4]) {
    std::size_t i = 0;
#if defined(__SSE2__)
    if (hasAvx512) {
        i = colorMatrixAvx512(p, count, columns, bias);
        p += 4 * i;
    }
    const __m128 c0 = _mm_loadu_ps(columns[0]), c1 = _mm_loadu_ps(columns[1]);
    const __m128 c2 = _mm_loadu_ps(columns[2]), c3 = _mm_loadu_ps(columns[3]);
    const __m128 b = _mm_loadu_ps(bias);
    for (; i < count; ++i, p += 4) {
        const __m128 v = _mm_loadu_ps(p);
        __m128 sum = _mm_add_ps(_mm_mul_ps(c0, _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0))),
                                _mm_mul_ps(c1, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))));
        sum = _mm_add_ps(sum, _mm_mul_ps(c2, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2))));
        sum = _mm_add_ps(sum, _mm_mul_ps(c3, _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3))));
        _mm_storeu_ps(p, _mm_add_ps(sum, b));
    }
#endif
    for (; i < count; ++i, p += 4) {
        const float v[4] = {p[0], p[1], p[2], p[3]};
        for (int k = 0; k < 4; ++k) {
            p[k] = columns[0][k] * v[0] + columns[1][k] * v[1] + columns[2][k] * v[2] +
                   columns[3][k] * v[3] + bias[k];
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define PELMORA_MATRIX_AVX 1
namespace {

// One pair of pixels, `k` holding each one's 1 / alpha (0 where alpha is not above 0).
__attribute__((target("avx"), always_inline)) inline void colorMatrixPair(__m256 p, __m256 k,
                                                                          float* o,
                                                                          const __m256 (&c)[4],
                                                                          __m256 b) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 alphaLane = _mm256_castsi256_ps(_mm256_set_epi32(-1, 0, 0, 0, -1, 0, 0, 0));
    const __m256 v =
        _mm256_or_ps(_mm256_and_ps(alphaLane, p), _mm256_andnot_ps(alphaLane, _mm256_mul_ps(p, k)));
    __m256 sum =
        _mm256_add_ps(_mm256_mul_ps(c[0], _mm256_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0))),
                      _mm256_mul_ps(c[1], _mm256_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))));
    sum = _mm256_add_ps(sum, _mm256_mul_ps(c[2], _mm256_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2))));
    sum = _mm256_add_ps(sum, _mm256_mul_ps(c[3], _mm256_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3))));
    sum = _mm256_add_ps(sum, b);
    const __m256 a = _mm256_min_ps(
        _mm256_max_ps(_mm256_shuffle_ps(sum, sum, _MM_SHUFFLE(3, 3, 3, 3)), zero), one);
    _mm256_storeu_ps(o, _mm256_or_ps(_mm256_and_ps(alphaLane, a),
                                     _mm256_andnot_ps(alphaLane, _mm256_mul_ps(sum, a))));
}

// colorMatrixPremultipliedRow's pixels two to a register, eight sharing one division; the
// row's very operations lane by lane. AVX alone, without FMA: no multiply and add may fuse.
__attribute__((target("avx"))) std::size_t colorMatrixPremultipliedAvx(const float* in, float* out,
                                                                       std::size_t count,
                                                                       const float (&columns)[4][4],
                                                                       const float (&bias)[4]) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    __m256 c[4];
    for (int j = 0; j < 4; ++j) {
        c[j] = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(columns[j]));
    }
    const __m256 b = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(bias));
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8, in += 32, out += 32) {
        // Pixels (0, 1), (2, 3), (4, 5), (6, 7) in p01 ... p67.
        const __m256 p01 = _mm256_loadu_ps(in), p23 = _mm256_loadu_ps(in + 8);
        const __m256 p45 = _mm256_loadu_ps(in + 16), p67 = _mm256_loadu_ps(in + 24);
        // Alphas of pixels 0, 2, 1, 3 | 4, 6, 5, 7 in the low and high lanes.
        const __m256 lo = _mm256_unpackhi_ps(p01, p23);  // b0 b2 a0 a2 | b1 b3 a1 a3
        const __m256 hi = _mm256_unpackhi_ps(p45, p67);  // b4 b6 a4 a6 | b5 b7 a5 a7
        const __m256 alphas = _mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 2, 3, 2));
        // a0 a2 a4 a6 | a1 a3 a5 a7
        const __m256 ks =
            _mm256_and_ps(_mm256_cmp_ps(alphas, zero, _CMP_GT_OQ), _mm256_div_ps(one, alphas));
        // A pair's two reciprocals sit at the same place of the two halves.
        colorMatrixPair(p01, _mm256_shuffle_ps(ks, ks, _MM_SHUFFLE(0, 0, 0, 0)), out, c, b);
        colorMatrixPair(p23, _mm256_shuffle_ps(ks, ks, _MM_SHUFFLE(1, 1, 1, 1)), out + 8, c, b);
        colorMatrixPair(p45, _mm256_shuffle_ps(ks, ks, _MM_SHUFFLE(2, 2, 2, 2)), out + 16, c, b);
        colorMatrixPair(p67, _mm256_shuffle_ps(ks, ks, _MM_SHUFFLE(3, 3, 3, 3)), out + 24, c, b);
    }
    return i;
}

bool hasAvx() {
    static const bool has = __builtin_cpu_supports("avx");
    return has;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
// colorMatrixPair for four pixels, one in each quarter of a register, each product and sum
// with its rounding given so that none fuses.
__attribute__((target("avx512f"), always_inline)) inline void colorMatrixQuad(__m512 p, __m512 k,
                                                                              float* o,
                                                                              const __m512 (&c)[4],
                                                                              __m512 b) {
    const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1.0f);
    constexpr __mmask16 alphaLanes = 0x8888;
    const __m512 v = _mm512_mask_blend_ps(alphaLanes, _mm512_mul_round_ps(p, k, kNearest), p);
    const __m512 t0 =
        _mm512_mul_round_ps(c[0], _mm512_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0)), kNearest);
    const __m512 t1 =
        _mm512_mul_round_ps(c[1], _mm512_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)), kNearest);
    const __m512 t2 =
        _mm512_mul_round_ps(c[2], _mm512_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2)), kNearest);
    const __m512 t3 =
        _mm512_mul_round_ps(c[3], _mm512_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3)), kNearest);
    __m512 sum = _mm512_add_round_ps(t0, t1, kNearest);
    sum = _mm512_add_round_ps(sum, t2, kNearest);
    sum = _mm512_add_round_ps(sum, t3, kNearest);
    sum = _mm512_add_round_ps(sum, b, kNearest);
    const __m512 a = _mm512_min_ps(
        _mm512_max_ps(_mm512_shuffle_ps(sum, sum, _MM_SHUFFLE(3, 3, 3, 3)), zero), one);
    _mm512_storeu_ps(o, _mm512_mask_blend_ps(alphaLanes, _mm512_mul_round_ps(sum, a, kNearest), a));
}

// colorMatrixPremultipliedRow's pixels four to a register, sixteen sharing one division.
__attribute__((target("avx512f"))) std::size_t colorMatrixPremultipliedAvx512(
    const float* in, float* out, std::size_t count, const float (&columns)[4][4],
    const float (&bias)[4]) {
    const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1.0f);
    __m512 c[4];
    for (int j = 0; j < 4; ++j) c[j] = _mm512_broadcast_f32x4(_mm_loadu_ps(columns[j]));
    const __m512 b = _mm512_broadcast_f32x4(_mm_loadu_ps(bias));
    // The alphas (lane 3 of each pixel) of two registers side by side, then of all four.
    const __m512i pickAlphas =
        _mm512_setr_epi32(3, 7, 11, 15, 19, 23, 27, 31, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m512i joinHalves =
        _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16, in += 64, out += 64) {
        const __m512 p[4] = {_mm512_loadu_ps(in), _mm512_loadu_ps(in + 16),
                             _mm512_loadu_ps(in + 32), _mm512_loadu_ps(in + 48)};
        const __m512 alphas =
            _mm512_permutex2var_ps(_mm512_permutex2var_ps(p[0], pickAlphas, p[1]), joinHalves,
                                   _mm512_permutex2var_ps(p[2], pickAlphas, p[3]));
        const __m512 ks =
            _mm512_maskz_div_ps(_mm512_cmp_ps_mask(alphas, zero, _CMP_GT_OQ), one, alphas);
        for (int q = 0; q < 4; ++q) {
            // Each pixel's reciprocal over its four lanes.
            const __m512i spread = _mm512_setr_epi32(
                4 * q, 4 * q, 4 * q, 4 * q, 4 * q + 1, 4 * q + 1, 4 * q + 1, 4 * q + 1, 4 * q + 2,
                4 * q + 2, 4 * q + 2, 4 * q + 2, 4 * q + 3, 4 * q + 3, 4 * q + 3, 4 * q + 3);
            colorMatrixQuad(p[q], _mm512_permutexvar_ps(spread, ks), out + 16 * q, c, b);
        }
    }
    return i;
}
#pragma GCC diagnostic pop

bool hasAvx512f() {
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
}

}  // namespace
#endif

void colorMatrixPremultipliedRow(const float* in, float* out, std::size_t count,
                                 const float (&columns)[4][4], const float (&bias)[4]) {
    std::size_t i = 0;
#if defined(PELMORA_MATRIX_AVX)
    if (hasAvx512f()) {
        i = colorMatrixPremultipliedAvx512(in, out, count, columns, bias);
        in += 4 * i;
        out += 4 * i;
    }
    if (hasAvx()) {
        const std::size_t done = colorMatrixPremultipliedAvx(in, out, count - i, columns, bias);
        i += done;
        in += 4 * done;
        out += 4 * done;
    }
#endif
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 alphaLane = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
    const __m128 c0 = _mm_loadu_ps(columns[0]), c1 = _mm_loadu_ps(columns[1]);
    const __m128 c2 = _mm_loadu_ps(columns[2]), c3 = _mm_loadu_ps(columns[3]);
    const __m128 b = _mm_loadu_ps(bias);
    // One pixel, `k` holding 1 / alpha (0 where alpha is not above 0) in every lane.
    auto pixel = [&](__m128 p, __m128 k, float* o) {
        const __m128 v =
            _mm_or_ps(_mm_and_ps(alphaLane, p), _mm_andnot_ps(alphaLane, _mm_mul_ps(p, k)));
        __m128 sum = _mm_add_ps(_mm_mul_ps(c0, _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0))),
                                _mm_mul_ps(c1, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))));
        sum = _mm_add_ps(sum, _mm_mul_ps(c2, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2))));
        sum = _mm_add_ps(sum, _mm_mul_ps(c3, _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3))));
        sum = _mm_add_ps(sum, b);
        const __m128 a =
            _mm_min_ps(_mm_max_ps(_mm_shuffle_ps(sum, sum, _MM_SHUFFLE(3, 3, 3, 3)), zero), one);
        _mm_storeu_ps(
            o, _mm_or_ps(_mm_and_ps(alphaLane, a), _mm_andnot_ps(alphaLane, _mm_mul_ps(sum, a))));
    };
    // Four pixels share one division for their alphas' reciprocals.
    for (; i + 4 <= count; i += 4, in += 16, out += 16) {
        const __m128 p0 = _mm_loadu_ps(in), p1 = _mm_loadu_ps(in + 4);
        const __m128 p2 = _mm_loadu_ps(in + 8), p3 = _mm_loadu_ps(in + 12);
        const __m128 alphas = _mm_movehl_ps(_mm_unpackhi_ps(p2, p3), _mm_unpackhi_ps(p0, p1));
        const __m128 ks = _mm_and_ps(_mm_cmpgt_ps(alphas, zero), _mm_div_ps(one, alphas));
        pixel(p0, _mm_shuffle_ps(ks, ks, _MM_SHUFFLE(0, 0, 0, 0)), out);
        pixel(p1, _mm_shuffle_ps(ks, ks, _MM_SHUFFLE(1, 1, 1, 1)), out + 4);
        pixel(p2, _mm_shuffle_ps(ks, ks, _MM_SHUFFLE(2, 2, 2, 2)), out + 8);
        pixel(p3, _mm_shuffle_ps(ks, ks, _MM_SHUFFLE(3, 3, 3, 3)), out + 12);
    }
    for (; i < count; ++i, in += 4, out += 4) {
        const __m128 p = _mm_loadu_ps(in);
        const __m128 pa = _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3));
        pixel(p, _mm_and_ps(_mm_cmpgt_ps(pa, zero), _mm_div_ps(one, pa)), out);
    }
#endif
    if (i < count) {
        unpremultiplyRow(in, out, count - i);
        colorMatrixRow(out, count - i, columns, bias);
        premultiplyRow(out, count - i);
    }
}

void rampRow(float* out, std::size_t pixels, const float (&from)[4], const float (&to)[4],
             double start, double step) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128 a = _mm_loadu_ps(from);
    const __m128 span = _mm_sub_ps(_mm_loadu_ps(to), a);
    for (; i < pixels; ++i, out += 4) {
        float t = float(start + step * double(i));
        t = t > 0 ? (t < 1 ? t : 1) : 0;
        _mm_storeu_ps(out, _mm_add_ps(a, _mm_mul_ps(span, _mm_set1_ps(t))));
    }
#endif
    for (; i < pixels; ++i, out += 4) {
        float t = float(start + step * double(i));
        t = t > 0 ? (t < 1 ? t : 1) : 0;
        for (int k = 0; k < 4; ++k) out[k] = from[k] + (to[k] - from[k]) * t;
    }
}

}  // namespace pelmora
