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

__attribute__((target("avx2"))) inline __m256 spread(float a, float b) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_set1_ps(a)), _mm_set1_ps(b), 1);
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
    for (; i + 8 <= n; i += 8, p += 32) {
        alignas(32) int index[8];
        alignas(32) float frac[3][8];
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
        for (int k = 0; k < 3; ++k) {
            const __m256 value = channels[k];
            // value > 0 ? (value < 1 ? value : 1) : 0, false for NaN as in the plain path.
            const __m256 below = _mm256_blendv_ps(one, value, _mm256_cmp_ps(value, one, _CMP_LT_OQ));
            const __m256 v = _mm256_blendv_ps(zero, below, _mm256_cmp_ps(value, zero, _CMP_GT_OQ));
            const __m256 c = _mm256_mul_ps(v, top);
            cell[k] = _mm256_min_epi32(_mm256_cvttps_epi32(c), last);
            _mm256_store_ps(frac[k], _mm256_sub_ps(c, _mm256_cvtepi32_ps(cell[k])));
        }
        const __m256i at = _mm256_slli_epi32(
            _mm256_add_epi32(
                _mm256_mullo_epi32(
                    _mm256_add_epi32(_mm256_mullo_epi32(cell[2], dv), cell[1]), dv),
                cell[0]),
            2);
        _mm256_store_si256(reinterpret_cast<__m256i*>(index), at);
        for (int j = 0; j < 8; j += 2) {
            const float* e0 = data + index[j];
            const float* e1 = data + index[j + 1];
            const __m256 fr = spread(frac[0][j], frac[0][j + 1]);
            const __m256 fg = spread(frac[1][j], frac[1][j + 1]);
            const __m256 fb = spread(frac[2][j], frac[2][j + 1]);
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
    if (avx2) done = lookUpAvx2(cube, dimension, p, n);
#endif
    cubeLookupRowPlain(cube, dimension, p + 4 * done, n - done);
}

}  // namespace pelmora
