#include "platform/imaging/CubeLookup.h"

#include <algorithm>
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PELMORA_CUBE_AVX2 1
#endif

namespace pelmora {
namespace {

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// The cube cell of one channel: its lower index and the fraction past it.
inline void cellOf(float value, float top, int last, int& index, float& fraction) {
    const float v = value > 0 ? (value < 1 ? value : 1) : 0;  // NaN reads as 0
    const float c = v * top;
    index = std::min(int(c), last);
    fraction = c - float(index);
}

inline void lookUpPixel(const float* data, std::size_t dg, std::size_t db, int d, float top,
                        float* p) {
    int i0[3];
    float f[3];
    for (int k = 0; k < 3; ++k) cellOf(p[k], top, d - 2, i0[k], f[k]);
    const float* e = data + 4 * ((std::size_t(i0[2]) * std::size_t(d) + std::size_t(i0[1])) *
                                     std::size_t(d) +
                                 std::size_t(i0[0]));
    for (int k = 0; k < 3; ++k) {
        const float c00 = lerp(e[k], e[4 + k], f[0]);
        const float c10 = lerp(e[dg + k], e[dg + 4 + k], f[0]);
        const float c01 = lerp(e[db + k], e[db + 4 + k], f[0]);
        const float c11 = lerp(e[db + dg + k], e[db + dg + 4 + k], f[0]);
        p[k] = lerp(lerp(c00, c10, f[1]), lerp(c01, c11, f[1]), f[2]);
    }
}

#ifdef PELMORA_CUBE_AVX2
__attribute__((target("avx2"))) inline __m256 mix8(__m256 a, __m256 b, __m256 t) {
    return _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), t));
}

// The four floats at a in the low half and at b in the high half.
__attribute__((target("avx2"))) inline __m256 halves(const float* a, const float* b) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(a)), _mm_loadu_ps(b), 1);
}

// Eight pixels at a time: their cells in vector lanes, then two pixels per register (one per
// 128-bit half) through the same blends as the plain path, without fused multiply-adds, so
// every number matches it.
__attribute__((target("avx2"))) std::size_t lookUpAvx2(const float* data, int d, float* p,
                                                       std::size_t n) {
    const std::size_t dg = 4 * std::size_t(d), db = dg * std::size_t(d);
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1), top = _mm256_set1_ps(float(d - 1));
    const __m256i last = _mm256_set1_epi32(d - 2), dv = _mm256_set1_epi32(d);
    const __m256 alphaLane = _mm256_castsi256_ps(_mm256_setr_epi32(0, 0, 0, -1, 0, 0, 0, -1));
    std::size_t i = 0;
    // Each pair's fraction spread over its half: lanes j and j + 1 of the eight.
    const __m256i pairLanes[4] = {
        _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1), _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3),
        _mm256_setr_epi32(4, 4, 4, 4, 5, 5, 5, 5), _mm256_setr_epi32(6, 6, 6, 6, 7, 7, 7, 7)};
    for (; i + 8 <= n; i += 8, p += 32) {
        // r, g and b of the eight pixels in lanes: two 4 x 4 transposes (gathers are slow on
        // some processors).
        __m128 a0 = _mm_loadu_ps(p), a1 = _mm_loadu_ps(p + 4), a2 = _mm_loadu_ps(p + 8),
               a3 = _mm_loadu_ps(p + 12);
        __m128 b0 = _mm_loadu_ps(p + 16), b1 = _mm_loadu_ps(p + 20), b2 = _mm_loadu_ps(p + 24),
               b3 = _mm_loadu_ps(p + 28);
        _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
        _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
        const __m256 channels[3] = {_mm256_set_m128(b0, a0), _mm256_set_m128(b1, a1),
                                    _mm256_set_m128(b2, a2)};
        __m256i cell[3];
        __m256 frac[3];
        for (int k = 0; k < 3; ++k) {
            const __m256 value = channels[k];
            // value > 0 ? (value < 1 ? value : 1) : 0, false for NaN as in the plain path.
            const __m256 below = _mm256_blendv_ps(one, value, _mm256_cmp_ps(value, one, _CMP_LT_OQ));
            const __m256 v = _mm256_blendv_ps(zero, below, _mm256_cmp_ps(value, zero, _CMP_GT_OQ));
            const __m256 c = _mm256_mul_ps(v, top);
            cell[k] = _mm256_min_epi32(_mm256_cvttps_epi32(c), last);
            frac[k] = _mm256_sub_ps(c, _mm256_cvtepi32_ps(cell[k]));
        }
        const __m256i at = _mm256_slli_epi32(
            _mm256_add_epi32(
                _mm256_mullo_epi32(
                    _mm256_add_epi32(_mm256_mullo_epi32(cell[2], dv), cell[1]), dv),
                cell[0]),
            2);
        // The offsets and fractions stay in registers: a lane read back from memory just
        // written as a whole vector waits for the store.
        const __m128i atLow = _mm256_castsi256_si128(at), atHigh = _mm256_extracti128_si256(at, 1);
        const int index[8] = {_mm_cvtsi128_si32(atLow),     _mm_extract_epi32(atLow, 1),
                              _mm_extract_epi32(atLow, 2),  _mm_extract_epi32(atLow, 3),
                              _mm_cvtsi128_si32(atHigh),    _mm_extract_epi32(atHigh, 1),
                              _mm_extract_epi32(atHigh, 2), _mm_extract_epi32(atHigh, 3)};
        for (int j = 0; j < 8; j += 2) {
            const float* e0 = data + index[j];
            const float* e1 = data + index[j + 1];
            const __m256i lanes = pairLanes[j / 2];
            const __m256 fr = _mm256_permutevar8x32_ps(frac[0], lanes);
            const __m256 fg = _mm256_permutevar8x32_ps(frac[1], lanes);
            const __m256 fb = _mm256_permutevar8x32_ps(frac[2], lanes);
            const __m256 c00 = mix8(halves(e0, e1), halves(e0 + 4, e1 + 4), fr);
            const __m256 c10 = mix8(halves(e0 + dg, e1 + dg), halves(e0 + dg + 4, e1 + dg + 4), fr);
            const __m256 c01 = mix8(halves(e0 + db, e1 + db), halves(e0 + db + 4, e1 + db + 4), fr);
            const __m256 c11 = mix8(halves(e0 + db + dg, e1 + db + dg),
                                    halves(e0 + db + dg + 4, e1 + db + dg + 4), fr);
            const __m256 c = mix8(mix8(c00, c10, fg), mix8(c01, c11, fg), fb);
            float* q = p + 4 * j;
            const __m256 old = _mm256_loadu_ps(q);
            _mm256_storeu_ps(q, _mm256_blendv_ps(c, old, alphaLane));
        }
    }
    return i;
}

// GCC 12's AVX-512 intrinsics leave the unused merge operand "uninitialised" on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
// Products and sums stay apart (no fused multiply-adds), as in the plain path.
#define PELMORA_CUBE_AVX512 __attribute__((target("avx512f,avx2"), optimize("fp-contract=off")))

PELMORA_CUBE_AVX512 inline __m512 mix16(__m512 a, __m512 b, __m512 t) {
    return _mm512_add_ps(a, _mm512_mul_ps(_mm512_sub_ps(b, a), t));
}

// The eight floats at a in the low half and at b in the high half.
PELMORA_CUBE_AVX512 inline __m512 halves16(const float* a, const float* b) {
    return _mm512_castpd_ps(_mm512_insertf64x4(
        _mm512_castpd256_pd512(_mm256_loadu_pd(reinterpret_cast<const double*>(a))),
        _mm256_loadu_pd(reinterpret_cast<const double*>(b)), 1));
}

// Four pixels in a register (one per 128-bit quarter) with their cells' fractions and the
// offsets of their cells' first entries.
struct CubeCells {
    __m512 pixels, fractions;
    __m128i offsets;
};

// Each pixel's cell from its own lanes, as cellOf finds it.
PELMORA_CUBE_AVX512 __attribute__((always_inline)) inline CubeCells cellsOf(const float* p, int d) {
    const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1);
    CubeCells g;
    g.pixels = _mm512_loadu_ps(p);
    const __m512 v = g.pixels;
    // v > 0 ? (v < 1 ? v : 1) : 0, false for NaN as in the plain path.
    const __m512 below = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(v, one, _CMP_LT_OQ), one, v);
    const __m512 clamped = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(v, zero, _CMP_GT_OQ), below);
    const __m512 c = _mm512_mul_ps(clamped, _mm512_set1_ps(float(d - 1)));
    const __m512i cell = _mm512_min_epi32(_mm512_cvttps_epi32(c), _mm512_set1_epi32(d - 2));
    g.fractions = _mm512_sub_ps(c, _mm512_cvtepi32_ps(cell));
    // Each channel's share of the entry's offset in floats (alpha has none), summed over the
    // pixel's four lanes.
    const __m512i weight = _mm512_broadcast_i32x4(_mm_setr_epi32(4, 4 * d, 4 * d * d, 0));
    __m512i at = _mm512_mullo_epi32(cell, weight);
    at = _mm512_add_epi32(at, _mm512_shuffle_epi32(at, _MM_PERM_BADC));
    at = _mm512_add_epi32(at, _mm512_shuffle_epi32(at, _MM_PERM_CDAB));
    const __m512i firstLanes = _mm512_setr_epi32(0, 4, 8, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    g.offsets = _mm512_castsi512_si128(_mm512_permutexvar_epi32(firstLanes, at));
    return g;
}

// The entries at offset o and o + 4 (the next along red) of four pixels, blended along red.
PELMORA_CUBE_AVX512 __attribute__((always_inline)) inline __m512 alongRed(
    const float* const (&e)[4], std::size_t o, __m512 fr) {
    const __m512 z01 = halves16(e[0] + o, e[1] + o), z23 = halves16(e[2] + o, e[3] + o);
    return mix16(_mm512_shuffle_f32x4(z01, z23, _MM_SHUFFLE(2, 0, 2, 0)),
                 _mm512_shuffle_f32x4(z01, z23, _MM_SHUFFLE(3, 1, 3, 1)), fr);
}

// The four pixels' colours looked up, through the plain path's blends, into `out`.
PELMORA_CUBE_AVX512 __attribute__((always_inline)) inline void lookUpCells(
    const CubeCells& g, const float* data, std::size_t dg, std::size_t db, float* out) {
    alignas(16) int index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), g.offsets);
    const float* const e[4] = {data + index[0], data + index[1], data + index[2], data + index[3]};
    const __m512 fr = _mm512_permute_ps(g.fractions, 0x00);
    const __m512 fg = _mm512_permute_ps(g.fractions, 0x55);
    const __m512 fb = _mm512_permute_ps(g.fractions, 0xAA);
    const __m512 c00 = alongRed(e, 0, fr), c10 = alongRed(e, dg, fr);
    const __m512 c01 = alongRed(e, db, fr), c11 = alongRed(e, db + dg, fr);
    const __m512 c = mix16(mix16(c00, c10, fg), mix16(c01, c11, fg), fb);
    _mm512_storeu_ps(out, _mm512_mask_blend_ps(0x8888, c, g.pixels));
}

// Four pixels per register, the two entries along red read together, every number as the
// plain path gives it; the cells of four registers are found before any of their entries is
// read, so the reads of one wait on no arithmetic of the next. Returns how many pixels it did.
PELMORA_CUBE_AVX512 std::size_t lookUpAvx512(const float* data, int d, float* p, std::size_t n) {
    const std::size_t dg = 4 * std::size_t(d), db = dg * std::size_t(d);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16, p += 64) {
        const CubeCells a = cellsOf(p, d), b = cellsOf(p + 16, d);
        const CubeCells c = cellsOf(p + 32, d), e = cellsOf(p + 48, d);
        lookUpCells(a, data, dg, db, p);
        lookUpCells(b, data, dg, db, p + 16);
        lookUpCells(c, data, dg, db, p + 32);
        lookUpCells(e, data, dg, db, p + 48);
    }
    for (; i + 4 <= n; i += 4, p += 16) lookUpCells(cellsOf(p, d), data, dg, db, p);
    return i;
}
#undef PELMORA_CUBE_AVX512
#pragma GCC diagnostic pop
#endif

}  // namespace

void cubeLookupRowPlain(const float* cube, int dimension, float* p, std::size_t n) {
    const std::size_t dg = 4 * std::size_t(dimension), db = dg * std::size_t(dimension);
    const float top = float(dimension - 1);
    for (std::size_t i = 0; i < n; ++i, p += 4) lookUpPixel(cube, dg, db, dimension, top, p);
}

void cubeLookupRow(const float* cube, int dimension, float* p, std::size_t n) {
    std::size_t done = 0;
#ifdef PELMORA_CUBE_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    static const bool avx512 = avx2 && __builtin_cpu_supports("avx512f");
    if (avx512) {
        done = lookUpAvx512(cube, dimension, p, n);
    } else if (avx2) {
        done = lookUpAvx2(cube, dimension, p, n);
    }
#endif
    cubeLookupRowPlain(cube, dimension, p + 4 * done, n - done);
}

}  // namespace pelmora
