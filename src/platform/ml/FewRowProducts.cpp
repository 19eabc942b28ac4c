/*
 * Multiplies a few input rows by a weight matrix: out[r * outStride + o] becomes the dot product
 * of input row r and weight row o, plus bias[o] when there is a bias. The entry function picks a
 * kernel by row count, so the loops over rows have a fixed length, and the kernel takes the AVX2
 * and FMA path where the processor has both, else the plain loop. A call writes just the outputs
 * from first up to, not including, last, so a product can be divided by output range.
 */
#include "platform/ml/FewRowProducts.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pelmora::ml {

namespace {

template <int Rows>
void portable(const float* rows, std::int64_t inputs, const float* weight, const float* bias,
              float* out, std::int64_t outStride, std::int64_t first, std::int64_t last) {
    for (std::int64_t o = first; o < last; ++o) {
        const float* w = weight + o * inputs;
        float sum[Rows] = {};
        for (std::int64_t k = 0; k < inputs; ++k) {
            for (int r = 0; r < Rows; ++r) sum[r] += rows[r * inputs + k] * w[k];
        }
        for (int r = 0; r < Rows; ++r) out[r * outStride + o] = (bias ? bias[o] : 0.0f) + sum[r];
    }
}

#if defined(__x86_64__)
// Adds the eight lanes by halving: 1 to 8 becomes 6, 8, 10, 12, then 16 and 20 in the low lanes,
// then 36.
__attribute__((target("avx2,fma"))) inline float total(__m256 v) {
    const __m128 half = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    const __m128 pair = _mm_add_ps(half, _mm_movehl_ps(half, half));
    return _mm_cvtss_f32(_mm_add_ss(pair, _mm_shuffle_ps(pair, pair, 1)));
}

// Two weight rows at a time: each row of `rows` loaded once serves both.
template <int Rows>
__attribute__((target("avx2,fma"))) void wide(const float* rows, std::int64_t inputs,
                                               const float* weight, const float* bias, float* out,
                                               std::int64_t outStride, std::int64_t first,
                                               std::int64_t last) {
    // The part of a row that fills whole 8-float vectors: 20 inputs give 16, and the last 4 are
    // added one by one below.
    const std::int64_t body = inputs - inputs % 8;
    std::int64_t o = first;
    for (; o + 2 <= last; o += 2) {
        const float* w0 = weight + o * inputs;
        const float* w1 = w0 + inputs;
        __m256 a[Rows], b[Rows];
#pragma GCC unroll 8
        for (int r = 0; r < Rows; ++r) a[r] = b[r] = _mm256_setzero_ps();
        for (std::int64_t k = 0; k < body; k += 8) {
            // The pair after next, fetched ahead: the weights stream from memory once.
            _mm_prefetch(reinterpret_cast<const char*>(w0 + 4 * inputs + k), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(w1 + 4 * inputs + k), _MM_HINT_T0);
            const __m256 v0 = _mm256_loadu_ps(w0 + k);
            const __m256 v1 = _mm256_loadu_ps(w1 + k);
#pragma GCC unroll 8
            for (int r = 0; r < Rows; ++r) {
                const __m256 x = _mm256_loadu_ps(rows + r * inputs + k);
                a[r] = _mm256_fmadd_ps(x, v0, a[r]);
                b[r] = _mm256_fmadd_ps(x, v1, b[r]);
            }
        }
#pragma GCC unroll 8
        for (int r = 0; r < Rows; ++r) {
            float s0 = total(a[r]), s1 = total(b[r]);
            for (std::int64_t k = body; k < inputs; ++k) {
                s0 += rows[r * inputs + k] * w0[k];
                s1 += rows[r * inputs + k] * w1[k];
            }
            out[r * outStride + o] = (bias ? bias[o] : 0.0f) + s0;
            out[r * outStride + o + 1] = (bias ? bias[o + 1] : 0.0f) + s1;
        }
    }
    // An odd count leaves one output, which the plain loop finishes. It adds in another order, so
    // its last bits can differ from what the paired loop would give; moving a range's end can
    // therefore change a result slightly.
    if (o < last) portable<Rows>(rows, inputs, weight, bias, out, outStride, o, last);
}

// Both features are needed because wide is compiled for both, whatever the rest of the program
// targets. The static asks the processor once.
bool hasWide() {
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
}
#endif

template <int Rows>
void run(const float* rows, std::int64_t inputs, const float* weight, const float* bias,
         float* out, std::int64_t outStride, std::int64_t first, std::int64_t last) {
#if defined(__x86_64__)
    if (hasWide()) return wide<Rows>(rows, inputs, weight, bias, out, outStride, first, last);
#endif
    portable<Rows>(rows, inputs, weight, bias, out, outStride, first, last);
}

}  // namespace

void fewRowProducts(const float* rows, int rowCount, std::int64_t inputs, const float* weight,
                    const float* bias, float* out, std::int64_t outStride,
                    std::int64_t firstOutput, std::int64_t lastOutput) {
    using Kernel = void (*)(const float*, std::int64_t, const float*, const float*, float*,
                            std::int64_t, std::int64_t, std::int64_t);
    // Entry i handles i + 1 rows. Raising kMostFewRows without adding entries here would leave
    // null pointers at the end that the check below lets through.
    static constexpr Kernel kernels[kMostFewRows] = {run<1>, run<2>, run<3>, run<4>,
                                                     run<5>, run<6>, run<7>, run<8>};
    // A row count outside the table or an empty range returns with out untouched, and the caller
    // gets no signal.
    if (rowCount < 1 || rowCount > kMostFewRows || firstOutput >= lastOutput) return;
    kernels[rowCount - 1](rows, inputs, weight, bias, out, outStride, firstOutput, lastOutput);
}

}  // namespace pelmora::ml
