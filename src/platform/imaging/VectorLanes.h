#pragma once
// AVX2 helpers of the imaging kernels that run eight pixels at a time with channels in lanes.
// Callers check the processor (__builtin_cpu_supports("avx2")) before reaching them.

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

inline bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

}  // namespace pelmora::lanes
#endif
