#pragma once
// AVX2 helpers of the imaging kernels that run eight pixels at a time with channels in lanes,
// and AVX-512 ones for sixteen. Callers check the processor (hasAvx2, hasAvx512) before
// reaching them.

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PELMORA_VECTOR_LANES 1

namespace pelmora::lanes {

#define PELMORA_LANES_INLINE __attribute__((target("avx2"), always_inline)) inline

// mask ? a : b
PELMORA_LANES_INLINE __m256 pick(__m256 mask, __m256 a, __m256 b) {
    return _mm256_or_ps(_mm256_and_ps(mask, a), _mm256_andnot_ps(mask, b));
}

// _MM_TRANSPOSE4_PS in each half: four registers of two pixels each (eight pixels in a row)
// become r, g, b and alpha of pixels 0, 2, 4, 6 (low half) and 1, 3, 5, 7 (high half); the
// same again turns them back.
PELMORA_LANES_INLINE void transposeHalves(__m256& a, __m256& b, __m256& c, __m256& d) {
    const __m256 t0 = _mm256_unpacklo_ps(a, b), t1 = _mm256_unpacklo_ps(c, d);
    const __m256 t2 = _mm256_unpackhi_ps(a, b), t3 = _mm256_unpackhi_ps(c, d);
    a = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t1)));
    b = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t1)));
    c = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t2), _mm256_castps_pd(t3)));
    d = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t2), _mm256_castps_pd(t3)));
}

#undef PELMORA_LANES_INLINE

// The same four pixels to each 128-bit quarter of an AVX-512 register, sixteen at a time.
#define PELMORA_LANES512_INLINE \
    __attribute__((target("avx512f,avx2"), optimize("fp-contract=off"), always_inline)) inline

// transposeHalves in each 128-bit quarter: four registers of four pixels each become r, g, b
// and alpha of sixteen pixels; the same again turns them back.
PELMORA_LANES512_INLINE void transposeQuarters(__m512& a, __m512& b, __m512& c, __m512& d) {
    const __m512 t0 = _mm512_unpacklo_ps(a, b), t1 = _mm512_unpacklo_ps(c, d);
    const __m512 t2 = _mm512_unpackhi_ps(a, b), t3 = _mm512_unpackhi_ps(c, d);
    a = _mm512_castpd_ps(_mm512_unpacklo_pd(_mm512_castps_pd(t0), _mm512_castps_pd(t1)));
    b = _mm512_castpd_ps(_mm512_unpackhi_pd(_mm512_castps_pd(t0), _mm512_castps_pd(t1)));
    c = _mm512_castpd_ps(_mm512_unpacklo_pd(_mm512_castps_pd(t2), _mm512_castps_pd(t3)));
    d = _mm512_castpd_ps(_mm512_unpackhi_pd(_mm512_castps_pd(t2), _mm512_castps_pd(t3)));
}

// Sixteen RGBA pixels from p as r, g, b and alpha registers.
PELMORA_LANES512_INLINE void loadSixteen(const float* p, __m512& r, __m512& g, __m512& b,
                                         __m512& a) {
    r = _mm512_loadu_ps(p), g = _mm512_loadu_ps(p + 16), b = _mm512_loadu_ps(p + 32),
    a = _mm512_loadu_ps(p + 48);
    transposeQuarters(r, g, b, a);
}

// The registers loadSixteen gives, back to sixteen RGBA pixels at p.
PELMORA_LANES512_INLINE void storeSixteen(float* p, __m512 r, __m512 g, __m512 b, __m512 a) {
    transposeQuarters(r, g, b, a);
    _mm512_storeu_ps(p, r);
    _mm512_storeu_ps(p + 16, g);
    _mm512_storeu_ps(p + 32, b);
    _mm512_storeu_ps(p + 48, a);
}

#undef PELMORA_LANES512_INLINE

inline bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// AVX-512 kernels also check this (their own functions carry the target and keep products and
// sums apart, as the plain paths do).
inline bool hasAvx512() {
    static const bool has = hasAvx2() && __builtin_cpu_supports("avx512f");
    return has;
}

}  // namespace pelmora::lanes

// The sixteen-lane kernels' own functions: products and sums stay apart (no fused
// multiply-adds), so each rounds as the plain per-pixel code's does.
#define PELMORA_AVX512 __attribute__((target("avx512f,avx2"), optimize("fp-contract=off")))
#define PELMORA_AVX512_INLINE \
    __attribute__((target("avx512f,avx2"), optimize("fp-contract=off"), always_inline)) inline
#endif
