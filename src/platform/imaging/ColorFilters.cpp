#include "platform/imaging/ColorFilters.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/imaging/VectorLanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PELMORA_GAIN_AVX2 1
#endif

namespace pelmora {
namespace {

bool finite(double v) {
    return std::isfinite(v);
}

#if defined(PELMORA_GAIN_AVX2)
bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
bool hasAvx512() {
    static const bool has = hasAvx2() && __builtin_cpu_supports("avx512f");
    return has;
}
#endif

float luma(const float* p) {
    return kLumaR * p[0] + kLumaG * p[1] + kLumaB * p[2];
}

// A colour map of r, g, b (alpha untouched) as a colour function.
template <class F>
Image mapRGB(const Image& image, F f) {
    if (image.isEmpty()) return {};
    return image.mappedColors([f](float* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i, p += 4) f(p);
    });
}

// The colour of a black body at `kelvin` in linear sRGB (Tanner Helland's fit of the
// Planckian locus, 1000...40000 K).
std::array<float, 3> blackBody(double kelvin) {
    const double t = std::clamp(kelvin, 1000.0, 40000.0) / 100;
    double r = t <= 66 ? 255 : 329.698727446 * std::pow(t - 60, -0.1332047592);
    double g = t <= 66 ? 99.4708025861 * std::log(t) - 161.1195681661
                       : 288.1221695283 * std::pow(t - 60, -0.0755148492);
    double b = t >= 66 ? 255 : (t <= 19 ? 0 : 138.5177312231 * std::log(t - 10) - 305.0447927307);
    auto channel = [](double v) {
        return std::max(srgbToLinear(float(std::clamp(v, 0.0, 255.0) / 255)), 1e-3f);
    };
    return {channel(r), channel(g), channel(b)};
}

float smooth(float y) {
    const float u = std::clamp(y, 0.0f, 1.0f);
    return u * u * (3 - 2 * u);
}

// The sRGB colour after `gain` in linear light (what the exact formulas give).
float gainedExactly(float c, float gain) {
    return linearToSRGB(srgbToLinear(c) * gain);
}

// Decoding, the gain and encoding folded into one table per channel over -0.5...2.5 (the range
// colours reach after the earlier steps), linear between entries: within 1e-5 of the
// formulas; values outside the range use the formulas. Tables are kept for the last few gains,
// as each frame's graph asks for the same ones again.
class GainTable {
public:
    static constexpr float kLower = -0.5f, kUpper = 2.5f;
    static constexpr int kStepsPerUnit = 2048;
    static constexpr int kSteps = int((kUpper - kLower) * kStepsPerUnit);

    explicit GainTable(const std::array<float, 3>& gains) : gains_(gains) {
        entries_.resize(3 * std::size_t(kSteps + 1));
        for (int k = 0; k < 3; ++k) {
            float* t = entries_.data() + std::size_t(k) * (kSteps + 1);
            for (int i = 0; i <= kSteps; ++i) {
                t[i] = gainedExactly(kLower + float(i) / kStepsPerUnit, gains[std::size_t(k)]);
            }
        }
#if defined(PELMORA_GAIN_AVX2)
        if (hasAvx512()) {
            pairs_.resize(3 * std::size_t(2 * kSteps));
            for (int k = 0; k < 3; ++k) {
                const float* t = entries_.data() + std::size_t(k) * (kSteps + 1);
                float* pair = pairs_.data() + std::size_t(k) * (2 * kSteps);
                for (int i = 0; i < kSteps; ++i) pair[2 * i] = t[i], pair[2 * i + 1] = t[i + 1];
            }
        }
#endif
    }

    static std::shared_ptr<const GainTable> forGains(const std::array<float, 3>& gains) {
        static std::mutex mutex;
        static std::vector<std::shared_ptr<const GainTable>> recent;  // newest last
        std::lock_guard lock(mutex);
        for (auto it = recent.begin(); it != recent.end(); ++it) {
            if ((*it)->gains_ == gains) {
                auto found = *it;
                recent.erase(it);
                recent.push_back(found);
                return found;
            }
        }
        if (recent.size() >= 8) recent.erase(recent.begin());
        recent.push_back(std::make_shared<const GainTable>(gains));
        return recent.back();
    }

    // Channel k of c.
    float operator()(int k, float c) const {
        const float x = (c - kLower) * float(kStepsPerUnit);
        if (!(x >= 0 && x < float(kSteps))) [[unlikely]]
            return gainedExactly(c, gains_[std::size_t(k)]);
        const int i = int(x);
        const float f = x - float(i);
        const float* t = entries_.data() + std::size_t(k) * (kSteps + 1) + i;
        return t[0] + f * (t[1] - t[0]);
    }

    // Every pixel's r, g, b of a row.
    void applyRow(float* p, std::size_t n) const {
        std::size_t i = 0;
#if defined(PELMORA_GAIN_AVX2)
        if (!pairs_.empty()) i = applyAvx512(p, n);
        if (hasAvx2()) i += applyAvx2(p + 4 * i, n - i);
#endif
#if defined(__SSE2__)
        // A pixel per register: positions and blends in lanes, the entries loaded one by one;
        // the very operations of operator(), with pixels past the table left to it.
        const __m128 lower = _mm_set1_ps(kLower), perUnit = _mm_set1_ps(float(kStepsPerUnit));
        const __m128 zero = _mm_setzero_ps(), end = _mm_set1_ps(float(kSteps));
        const float* t0 = entries_.data();
        const float* t1 = t0 + (kSteps + 1);
        const float* t2 = t1 + (kSteps + 1);
        for (; i < n; ++i) {
            float* q = p + 4 * i;
            const __m128 c = _mm_loadu_ps(q);
            const __m128 x = _mm_mul_ps(_mm_sub_ps(c, lower), perUnit);
            const __m128 inside = _mm_and_ps(_mm_cmpge_ps(x, zero), _mm_cmplt_ps(x, end));
            if ((_mm_movemask_ps(inside) & 7) != 7) {
                q[0] = (*this)(0, q[0]);
                q[1] = (*this)(1, q[1]);
                q[2] = (*this)(2, q[2]);
                continue;
            }
            const __m128i index = _mm_cvttps_epi32(_mm_and_ps(x, inside));
            const __m128 f = _mm_sub_ps(x, _mm_cvtepi32_ps(index));
            alignas(16) int at[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
            const __m128 a = _mm_setr_ps(t0[at[0]], t1[at[1]], t2[at[2]], 0);
            const __m128 b = _mm_setr_ps(t0[at[0] + 1], t1[at[1] + 1], t2[at[2] + 1], 0);
            const __m128 v = _mm_add_ps(a, _mm_mul_ps(f, _mm_sub_ps(b, a)));
            const float alpha = q[3];
            _mm_storeu_ps(q, v);
            q[3] = alpha;
        }
#endif
        for (; i < n; ++i) {
            float* q = p + 4 * i;
            q[0] = (*this)(0, q[0]);
            q[1] = (*this)(1, q[1]);
            q[2] = (*this)(2, q[2]);
        }
    }

private:
#if defined(PELMORA_GAIN_AVX2)
    // applyRow's SSE loop two pixels per register, the entries gathered: the same operations
    // lane by lane, without fused multiply-adds. Two pixels with a channel past the table go
    // through operator(). Returns how many pixels it did.
    __attribute__((target("avx2"))) std::size_t applyAvx2(float* p, std::size_t n) const {
        const __m256 lower = _mm256_set1_ps(kLower), perUnit = _mm256_set1_ps(float(kStepsPerUnit));
        const __m256 zero = _mm256_setzero_ps(), end = _mm256_set1_ps(float(kSteps));
        // Each lane's table; alpha's lane reads the red one and is put back.
        const __m256i base = _mm256_setr_epi32(0, kSteps + 1, 2 * (kSteps + 1), 0, 0, kSteps + 1,
                                               2 * (kSteps + 1), 0);
        const __m256i next = _mm256_set1_epi32(1);
        const __m256 alphaLane = _mm256_castsi256_ps(_mm256_setr_epi32(0, 0, 0, -1, 0, 0, 0, -1));
        const float* t = entries_.data();
        std::size_t i = 0;
        for (; i + 2 <= n; i += 2) {
            float* q = p + 4 * i;
            const __m256 c = _mm256_loadu_ps(q);
            const __m256 x = _mm256_mul_ps(_mm256_sub_ps(c, lower), perUnit);
            const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(x, zero, _CMP_GE_OQ),
                                                _mm256_cmp_ps(x, end, _CMP_LT_OQ));
            if ((_mm256_movemask_ps(inside) & 0x77) != 0x77) {
                for (float* r = q; r < q + 8; r += 4) {
                    r[0] = (*this)(0, r[0]);
                    r[1] = (*this)(1, r[1]);
                    r[2] = (*this)(2, r[2]);
                }
                continue;
            }
            const __m256i index = _mm256_cvttps_epi32(_mm256_and_ps(x, inside));
            const __m256 f = _mm256_sub_ps(x, _mm256_cvtepi32_ps(index));
            const __m256i at = _mm256_add_epi32(index, base);
            const __m256 a = _mm256_i32gather_ps(t, at, 4);
            const __m256 b = _mm256_i32gather_ps(t, _mm256_add_epi32(at, next), 4);
            const __m256 v = _mm256_add_ps(a, _mm256_mul_ps(f, _mm256_sub_ps(b, a)));
            _mm256_storeu_ps(q, _mm256_blendv_ps(v, c, alphaLane));
        }
        return i;
    }
#endif

#if defined(PELMORA_GAIN_AVX2)
// GCC 12's AVX-512 intrinsics leave the unused merge operand "uninitialised" on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
    // applyAvx2 four pixels per register, each lane's two entries read as one pair: the same
    // operations lane by lane (products and sums apart, as in operator()). Four pixels with a
    // channel past the table go through operator(). Returns how many pixels it did.
    __attribute__((target("avx512f,avx2"), optimize("fp-contract=off"))) std::size_t applyAvx512(
        float* p, std::size_t n) const {
        const __m512 lower = _mm512_set1_ps(kLower), perUnit = _mm512_set1_ps(float(kStepsPerUnit));
        const __m512 zero = _mm512_setzero_ps(), end = _mm512_set1_ps(float(kSteps));
        // Each lane's table of pairs; alpha's lane reads the red one and is put back.
        const __m512i base = _mm512_broadcast_i32x4(_mm_setr_epi32(0, kSteps, 2 * kSteps, 0));
        // The first and the second entry of each lane's pair.
        const __m512i firsts =
            _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
        const __m512i seconds = _mm512_add_epi32(firsts, _mm512_set1_epi32(1));
        const double* t = reinterpret_cast<const double*>(pairs_.data());
        std::size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            float* q = p + 4 * i;
            const __m512 c = _mm512_loadu_ps(q);
            const __m512 x = _mm512_mul_ps(_mm512_sub_ps(c, lower), perUnit);
            const __mmask16 inside =
                _mm512_cmp_ps_mask(x, zero, _CMP_GE_OQ) & _mm512_cmp_ps_mask(x, end, _CMP_LT_OQ);
            if ((inside & 0x7777) != 0x7777) {
                for (float* r = q; r < q + 16; r += 4) {
                    r[0] = (*this)(0, r[0]);
                    r[1] = (*this)(1, r[1]);
                    r[2] = (*this)(2, r[2]);
                }
                continue;
            }
            const __m512i index = _mm512_cvttps_epi32(_mm512_maskz_mov_ps(inside, x));
            const __m512 f = _mm512_sub_ps(x, _mm512_cvtepi32_ps(index));
            const __m512i at = _mm512_add_epi32(index, base);
            const __m512 low =
                _mm512_castpd_ps(_mm512_i32gather_pd(_mm512_castsi512_si256(at), t, 8));
            const __m512 high =
                _mm512_castpd_ps(_mm512_i32gather_pd(_mm512_extracti64x4_epi64(at, 1), t, 8));
            const __m512 a = _mm512_permutex2var_ps(low, firsts, high);
            const __m512 b = _mm512_permutex2var_ps(low, seconds, high);
            const __m512 v = _mm512_add_ps(a, _mm512_mul_ps(f, _mm512_sub_ps(b, a)));
            _mm512_storeu_ps(q, _mm512_mask_blend_ps(0x8888, v, c));
        }
        return i;
    }
#pragma GCC diagnostic pop
#endif

    std::array<float, 3> gains_;
    std::vector<float> entries_;  // kSteps + 1 per channel, red first
    // Where the processor has AVX-512: each entry beside the next, kSteps pairs per channel.
    std::vector<float> pairs_;
};

// Colour through linear light: each channel to linear, times its gain, back to sRGB, by one
// table lookup per channel.
Image scaledInLinearLight(const Image& image, const std::array<float, 3>& gains) {
    if (image.isEmpty()) return {};
    std::shared_ptr<const GainTable> table = GainTable::forGains(gains);
    return image.mappedColors(
        [table = std::move(table)](float* p, std::size_t n) { table->applyRow(p, n); });
}

void saturate(float* p, float s) {
    const float y = luma(p);
    for (int k = 0; k < 3; ++k) p[k] = y + s * (p[k] - y);
}

#if defined(__SSE2__)
// mask ? a : b
inline __m128 pick(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// Vibrance four pixels at a time, channels in lanes, with the comparisons of std::max, std::min
// and std::clamp spelled out so every number (signed zeros, not-a-numbers) is the per-pixel
// path's; returns how many pixels it did.
std::size_t vibranceFour(float* p, std::size_t n, float amount) {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1), a = _mm_set1_ps(amount);
    const __m128 kr = _mm_set1_ps(kLumaR), kg = _mm_set1_ps(kLumaG), kb = _mm_set1_ps(kLumaB);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        float* q = p + 4 * i;
        __m128 r = _mm_loadu_ps(q), g = _mm_loadu_ps(q + 4), b = _mm_loadu_ps(q + 8),
               alpha = _mm_loadu_ps(q + 12);
        _MM_TRANSPOSE4_PS(r, g, b, alpha);
        __m128 most = pick(_mm_cmplt_ps(r, g), g, r);
        most = pick(_mm_cmplt_ps(most, b), b, most);
        __m128 least = pick(_mm_cmplt_ps(g, r), g, r);
        least = pick(_mm_cmplt_ps(b, least), b, least);
        __m128 chroma = _mm_sub_ps(most, least);
        chroma =
            pick(_mm_cmplt_ps(chroma, zero), zero, pick(_mm_cmplt_ps(one, chroma), one, chroma));
        __m128 s = _mm_add_ps(one, _mm_mul_ps(a, _mm_sub_ps(one, chroma)));
        s = pick(_mm_cmplt_ps(s, zero), zero, s);
        const __m128 y =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(kr, r), _mm_mul_ps(kg, g)), _mm_mul_ps(kb, b));
        r = _mm_add_ps(y, _mm_mul_ps(s, _mm_sub_ps(r, y)));
        g = _mm_add_ps(y, _mm_mul_ps(s, _mm_sub_ps(g, y)));
        b = _mm_add_ps(y, _mm_mul_ps(s, _mm_sub_ps(b, y)));
        _MM_TRANSPOSE4_PS(r, g, b, alpha);
        _mm_storeu_ps(q, r);
        _mm_storeu_ps(q + 4, g);
        _mm_storeu_ps(q + 8, b);
        _mm_storeu_ps(q + 12, alpha);
    }
    return i;
}
#endif

#if defined(PELMORA_VECTOR_LANES)
__attribute__((target("avx2"), always_inline)) inline __m256 lumaEight(__m256 r, __m256 g,
                                                                       __m256 b) {
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(kLumaR), r),
                                       _mm256_mul_ps(_mm256_set1_ps(kLumaG), g)),
                         _mm256_mul_ps(_mm256_set1_ps(kLumaB), b));
}

// vibranceFour eight pixels at a time, lane by lane the same operations (without fused
// multiply-adds); returns how many pixels it did.
__attribute__((target("avx2"))) std::size_t vibranceEight(float* p, std::size_t n, float amount) {
    using lanes::pick;
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1), a = _mm256_set1_ps(amount);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        float* q = p + 4 * i;
        __m256 r = _mm256_loadu_ps(q), g = _mm256_loadu_ps(q + 8), b = _mm256_loadu_ps(q + 16),
               alpha = _mm256_loadu_ps(q + 24);
        lanes::transposeHalves(r, g, b, alpha);
        __m256 most = pick(_mm256_cmp_ps(r, g, _CMP_LT_OS), g, r);
        most = pick(_mm256_cmp_ps(most, b, _CMP_LT_OS), b, most);
        __m256 least = pick(_mm256_cmp_ps(g, r, _CMP_LT_OS), g, r);
        least = pick(_mm256_cmp_ps(b, least, _CMP_LT_OS), b, least);
        __m256 chroma = _mm256_sub_ps(most, least);
        chroma = pick(_mm256_cmp_ps(chroma, zero, _CMP_LT_OS), zero,
                      pick(_mm256_cmp_ps(one, chroma, _CMP_LT_OS), one, chroma));
        __m256 s = _mm256_add_ps(one, _mm256_mul_ps(a, _mm256_sub_ps(one, chroma)));
        s = pick(_mm256_cmp_ps(s, zero, _CMP_LT_OS), zero, s);
        const __m256 y = lumaEight(r, g, b);
        r = _mm256_add_ps(y, _mm256_mul_ps(s, _mm256_sub_ps(r, y)));
        g = _mm256_add_ps(y, _mm256_mul_ps(s, _mm256_sub_ps(g, y)));
        b = _mm256_add_ps(y, _mm256_mul_ps(s, _mm256_sub_ps(b, y)));
        lanes::transposeHalves(r, g, b, alpha);
        _mm256_storeu_ps(q, r);
        _mm256_storeu_ps(q + 8, g);
        _mm256_storeu_ps(q + 16, b);
        _mm256_storeu_ps(q + 24, alpha);
    }
    return i;
}

// colorControls' pixels eight at a time, lane by lane the per-pixel operations: saturation
// about the luma, then (c + brightness - 0.5) contrast + 0.5. Returns how many pixels it did.
__attribute__((target("avx2"))) std::size_t controlsEight(float* p, std::size_t n, float bright,
                                                          float contrast, float saturation) {
    const __m256 vb = _mm256_set1_ps(bright), vc = _mm256_set1_ps(contrast);
    const __m256 vs = _mm256_set1_ps(saturation), half = _mm256_set1_ps(0.5f);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        float* q = p + 4 * i;
        __m256 c[3], alpha;
        c[0] = _mm256_loadu_ps(q), c[1] = _mm256_loadu_ps(q + 8), c[2] = _mm256_loadu_ps(q + 16);
        alpha = _mm256_loadu_ps(q + 24);
        lanes::transposeHalves(c[0], c[1], c[2], alpha);
        const __m256 y = lumaEight(c[0], c[1], c[2]);
        for (__m256& v : c) {
            v = _mm256_add_ps(y, _mm256_mul_ps(vs, _mm256_sub_ps(v, y)));
            v = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_add_ps(v, vb), half), vc), half);
        }
        lanes::transposeHalves(c[0], c[1], c[2], alpha);
        _mm256_storeu_ps(q, c[0]);
        _mm256_storeu_ps(q + 8, c[1]);
        _mm256_storeu_ps(q + 16, c[2]);
        _mm256_storeu_ps(q + 24, alpha);
    }
    return i;
}
#endif

#if defined(PELMORA_VECTOR_LANES)
// GCC 12's AVX-512 intrinsics leave the unused merge operand "uninitialised" on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

PELMORA_AVX512_INLINE __m512 lumaSixteen(__m512 r, __m512 g, __m512 b) {
    return _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(_mm512_set1_ps(kLumaR), r),
                                       _mm512_mul_ps(_mm512_set1_ps(kLumaG), g)),
                         _mm512_mul_ps(_mm512_set1_ps(kLumaB), b));
}

// mask ? a : b
PELMORA_AVX512_INLINE __m512 pick(__mmask16 mask, __m512 a, __m512 b) {
    return _mm512_mask_blend_ps(mask, b, a);
}

// vibranceEight sixteen pixels at a time; returns how many pixels it did.
PELMORA_AVX512 std::size_t vibranceSixteen(float* p, std::size_t n, float amount) {
    const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1), a = _mm512_set1_ps(amount);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        float* q = p + 4 * i;
        __m512 r, g, b, alpha;
        lanes::loadSixteen(q, r, g, b, alpha);
        __m512 most = pick(_mm512_cmp_ps_mask(r, g, _CMP_LT_OS), g, r);
        most = pick(_mm512_cmp_ps_mask(most, b, _CMP_LT_OS), b, most);
        __m512 least = pick(_mm512_cmp_ps_mask(g, r, _CMP_LT_OS), g, r);
        least = pick(_mm512_cmp_ps_mask(b, least, _CMP_LT_OS), b, least);
        __m512 chroma = _mm512_sub_ps(most, least);
        chroma = pick(_mm512_cmp_ps_mask(chroma, zero, _CMP_LT_OS), zero,
                      pick(_mm512_cmp_ps_mask(one, chroma, _CMP_LT_OS), one, chroma));
        __m512 s = _mm512_add_ps(one, _mm512_mul_ps(a, _mm512_sub_ps(one, chroma)));
        s = pick(_mm512_cmp_ps_mask(s, zero, _CMP_LT_OS), zero, s);
        const __m512 y = lumaSixteen(r, g, b);
        r = _mm512_add_ps(y, _mm512_mul_ps(s, _mm512_sub_ps(r, y)));
        g = _mm512_add_ps(y, _mm512_mul_ps(s, _mm512_sub_ps(g, y)));
        b = _mm512_add_ps(y, _mm512_mul_ps(s, _mm512_sub_ps(b, y)));
        lanes::storeSixteen(q, r, g, b, alpha);
    }
    return i;
}

// controlsEight sixteen pixels at a time; returns how many pixels it did.
PELMORA_AVX512 std::size_t controlsSixteen(float* p, std::size_t n, float bright, float contrast,
                                           float saturation) {
    const __m512 vb = _mm512_set1_ps(bright), vc = _mm512_set1_ps(contrast);
    const __m512 vs = _mm512_set1_ps(saturation), half = _mm512_set1_ps(0.5f);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        float* q = p + 4 * i;
        __m512 c[3], alpha;
        lanes::loadSixteen(q, c[0], c[1], c[2], alpha);
        const __m512 y = lumaSixteen(c[0], c[1], c[2]);
        for (__m512& v : c) {
            v = _mm512_add_ps(y, _mm512_mul_ps(vs, _mm512_sub_ps(v, y)));
            v = _mm512_add_ps(_mm512_mul_ps(_mm512_sub_ps(_mm512_add_ps(v, vb), half), vc), half);
        }
        lanes::storeSixteen(q, c[0], c[1], c[2], alpha);
    }
    return i;
}
#pragma GCC diagnostic pop
#endif

#if defined(PELMORA_GAIN_AVX2)
// colorCurves' SSE loop two pixels per register, the entries gathered: the same operations
// lane by lane, without fused multiply-adds. Returns how many pixels it did.
__attribute__((target("avx2"))) std::size_t curvesAvx2(const float* t, int entries, float lower,
                                                       float scale, float* p, std::size_t n) {
    const __m256 vlower = _mm256_set1_ps(lower), vscale = _mm256_set1_ps(scale);
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1);
    const int e = entries - 2;
    // Alpha's lane reads entry 0 and nothing is loaded for it.
    const __m256i last = _mm256_setr_epi32(e, e, e, 0, e, e, e, 0);
    const __m256i channel = _mm256_setr_epi32(0, 1, 2, 0, 0, 1, 2, 0);
    const __m256i three = _mm256_set1_epi32(3);
    const __m256i colourLanes = _mm256_setr_epi32(-1, -1, -1, 0, -1, -1, -1, 0);
    const __m256 alphaLane = _mm256_castsi256_ps(_mm256_setr_epi32(0, 0, 0, -1, 0, 0, 0, -1));
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        float* q = p + 4 * i;
        const __m256 c = _mm256_loadu_ps(q);
        __m256 x = _mm256_mul_ps(_mm256_sub_ps(c, vlower), vscale);
        x = _mm256_and_ps(x, _mm256_cmp_ps(x, zero, _CMP_GT_OQ));
        __m256i index = _mm256_cvttps_epi32(x);
        const __m256i below = _mm256_cmpgt_epi32(last, index);
        index = _mm256_or_si256(_mm256_and_si256(below, index), _mm256_andnot_si256(below, last));
        const __m256 f = _mm256_min_ps(_mm256_sub_ps(x, _mm256_cvtepi32_ps(index)), one);
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(index, three), channel);
        const __m256 a = _mm256_mask_i32gather_ps(zero, t, at, _mm256_castsi256_ps(colourLanes), 4);
        const __m256 b = _mm256_mask_i32gather_ps(zero, t, _mm256_add_epi32(at, three),
                                                  _mm256_castsi256_ps(colourLanes), 4);
        const __m256 v = _mm256_add_ps(a, _mm256_mul_ps(f, _mm256_sub_ps(b, a)));
        _mm256_storeu_ps(q, _mm256_blendv_ps(v, c, alphaLane));
    }
    return i;
}

// GCC 12's AVX-512 intrinsics leave the unused merge operand "uninitialised" on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
// curvesAvx2 four pixels per register, each lane's two entries gathered as one pair from
// `pairs` (entries - 1 pairs per channel, red first): the same operations lane by lane,
// products and sums apart. Returns how many pixels it did.
__attribute__((target("avx512f,avx2"), optimize("fp-contract=off"))) std::size_t curvesAvx512(
    const float* pairs, int entries, float lower, float scale, float* p, std::size_t n) {
    const __m512 vlower = _mm512_set1_ps(lower), vscale = _mm512_set1_ps(scale);
    const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1);
    const int e = entries - 2;
    // Alpha's lane reads red's first pair and is put back.
    const __m512i last = _mm512_broadcast_i32x4(_mm_setr_epi32(e, e, e, 0));
    const __m512i base = _mm512_broadcast_i32x4(_mm_setr_epi32(0, e + 1, 2 * (e + 1), 0));
    const __m512i firsts =
        _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i seconds = _mm512_add_epi32(firsts, _mm512_set1_epi32(1));
    const double* t = reinterpret_cast<const double*>(pairs);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        float* q = p + 4 * i;
        const __m512 c = _mm512_loadu_ps(q);
        __m512 x = _mm512_mul_ps(_mm512_sub_ps(c, vlower), vscale);
        x = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(x, zero, _CMP_GT_OQ), x);
        __m512i index = _mm512_cvttps_epi32(x);
        index = _mm512_mask_blend_epi32(_mm512_cmpgt_epi32_mask(last, index), last, index);
        const __m512 f = _mm512_min_ps(_mm512_sub_ps(x, _mm512_cvtepi32_ps(index)), one);
        const __m512i at = _mm512_add_epi32(index, base);
        const __m512 low = _mm512_castpd_ps(_mm512_i32gather_pd(_mm512_castsi512_si256(at), t, 8));
        const __m512 high =
            _mm512_castpd_ps(_mm512_i32gather_pd(_mm512_extracti64x4_epi64(at, 1), t, 8));
        const __m512 a = _mm512_permutex2var_ps(low, firsts, high);
        const __m512 b = _mm512_permutex2var_ps(low, seconds, high);
        const __m512 v = _mm512_add_ps(a, _mm512_mul_ps(f, _mm512_sub_ps(b, a)));
        _mm512_storeu_ps(q, _mm512_mask_blend_ps(0x8888, v, c));
    }
    return i;
}
#pragma GCC diagnostic pop
#endif

}  // namespace

float srgbToLinear(float c) {
    const float a = std::abs(c);
    const float v = a <= 0.04045f ? a / 12.92f : std::pow((a + 0.055f) / 1.055f, 2.4f);
    return c < 0 ? -v : v;
}

float linearToSRGB(float c) {
    const float a = std::abs(c);
    const float v = a <= 0.0031308f ? a * 12.92f : 1.055f * std::pow(a, 1 / 2.4f) - 0.055f;
    return c < 0 ? -v : v;
}

Image exposureAdjusted(const Image& image, double ev) {
    if (!finite(ev)) return {};
    const float gain = float(std::exp2(ev));
    return scaledInLinearLight(image, std::array<float, 3>{gain, gain, gain});
}

Image colorControls(const Image& image, double brightness, double contrast, double saturation) {
    if (!finite(brightness) || !finite(contrast) || !finite(saturation)) return {};
    const float b = float(brightness), c = float(contrast), s = float(saturation);
    return image.mappedColors([=](float* p, std::size_t n) {
        std::size_t i = 0;
#if defined(PELMORA_VECTOR_LANES)
        if (lanes::hasAvx512()) i = controlsSixteen(p, n, b, c, s);
        if (lanes::hasAvx2()) i += controlsEight(p + 4 * i, n - i, b, c, s);
#endif
        for (p += 4 * i; i < n; ++i, p += 4) {
            saturate(p, s);
            for (int k = 0; k < 3; ++k) p[k] = (p[k] + b - 0.5f) * c + 0.5f;
        }
    });
}

Image vibranceAdjusted(const Image& image, double amount) {
    if (!finite(amount)) return {};
    const float a = float(amount);
    return image.mappedColors([a](float* p, std::size_t n) {
        std::size_t i = 0;
#if defined(PELMORA_VECTOR_LANES)
        if (lanes::hasAvx512()) i = vibranceSixteen(p, n, a);
        if (lanes::hasAvx2()) i += vibranceEight(p + 4 * i, n - i, a);
#endif
#if defined(__SSE2__)
        i += vibranceFour(p + 4 * i, n - i, a);
#endif
        for (p += 4 * i; i < n; ++i, p += 4) {
            const float chroma =
                std::clamp(std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}), 0.0f, 1.0f);
            saturate(p, std::max(1 + a * (1 - chroma), 0.0f));
        }
    });
}

Image temperatureAndTint(const Image& image, double neutralKelvin, double neutralTint,
                         double targetKelvin, double targetTint) {
    if (!finite(neutralKelvin) || !finite(neutralTint) || !finite(targetKelvin) ||
        !finite(targetTint)) {
        return {};
    }
    const auto from = blackBody(neutralKelvin), to = blackBody(targetKelvin);
    std::array<float, 3> gain{from[0] / to[0], from[1] / to[1], from[2] / to[2]};
    gain[1] *= float(std::exp2(-(targetTint - neutralTint) / 150));
    const float norm = kLumaR * gain[0] + kLumaG * gain[1] + kLumaB * gain[2];
    for (float& g : gain) g /= norm;
    return scaledInLinearLight(image, gain);
}

Image hueAdjusted(const Image& image, double radians) {
    if (!finite(radians)) return {};
    const float c = float(std::cos(radians)), s = float(std::sin(radians));
    const float t = (1 - c) / 3, r3 = std::sqrt(1.0f / 3) * s;
    ColorMatrix m;
    m.r = {c + t, t - r3, t + r3, 0};
    m.g = {t + r3, c + t, t - r3, 0};
    m.b = {t - r3, t + r3, c + t, 0};
    return image.colorMatrix(m);
}

Image colorCurves(const Image& image, std::shared_ptr<const std::vector<float>> table, int entries,
                  float lower, float upper) {
    if (image.isEmpty() || !table || entries < 2 || table->size() != std::size_t(entries) * 3 ||
        !(upper > lower)) {
        return {};
    }
    const float scale = float(entries - 1) / (upper - lower);
    // Where the processor has AVX-512: each channel's entries beside the next, as pairs.
    std::shared_ptr<std::vector<float>> pairs;
#if defined(PELMORA_GAIN_AVX2)
    if (hasAvx512()) {
        pairs = std::make_shared<std::vector<float>>(std::size_t(6) * std::size_t(entries - 1));
        float* pair = pairs->data();
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i + 1 < entries; ++i, pair += 2) {
                pair[0] = (*table)[std::size_t(3 * i + k)];
                pair[1] = (*table)[std::size_t(3 * (i + 1) + k)];
            }
        }
    }
#endif
    return image.mappedColors([table, pairs, entries, lower, scale](float* p, std::size_t n) {
        const float* t = table->data();
        std::size_t done = 0;
#if defined(PELMORA_GAIN_AVX2)
        if (pairs) done = curvesAvx512(pairs->data(), entries, lower, scale, p, n);
        if (hasAvx2()) done += curvesAvx2(t, entries, lower, scale, p + 4 * done, n - done);
#endif
#if defined(__SSE2__)
        // A pixel per register with the operations below: positions and blends in lanes, the
        // entries loaded one by one.
        const __m128 vlower = _mm_set1_ps(lower), vscale = _mm_set1_ps(scale);
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1);
        // Alpha's lane reads entry 0.
        const __m128i last = _mm_setr_epi32(entries - 2, entries - 2, entries - 2, 0);
        for (; done < n; ++done) {
            float* q = p + 4 * done;
            __m128 x = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(q), vlower), vscale);
            x = _mm_and_ps(x, _mm_cmpgt_ps(x, zero));
            __m128i index = _mm_cvttps_epi32(x);
            const __m128i below = _mm_cmplt_epi32(index, last);
            index = _mm_or_si128(_mm_and_si128(below, index), _mm_andnot_si128(below, last));
            alignas(16) int at[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
            const __m128 f = _mm_min_ps(_mm_sub_ps(x, _mm_cvtepi32_ps(index)), one);
            const __m128 a = _mm_setr_ps(t[3 * at[0]], t[3 * at[1] + 1], t[3 * at[2] + 2], 0);
            const __m128 b = _mm_setr_ps(t[3 * at[0] + 3], t[3 * at[1] + 4], t[3 * at[2] + 5], 0);
            const float alpha = q[3];
            _mm_storeu_ps(q, _mm_add_ps(a, _mm_mul_ps(f, _mm_sub_ps(b, a))));
            q[3] = alpha;
        }
#endif
        for (std::size_t j = done; j < n; ++j) {
            float* q = p + 4 * j;
            for (int k = 0; k < 3; ++k) {
                float x = (q[k] - lower) * scale;
                x = x > 0 ? x : 0;  // NaN reads as the first entry
                const int i = std::min(int(x), entries - 2);
                const float f = std::min(x - float(i), 1.0f);
                q[k] = t[3 * i + k] + f * (t[3 * (i + 1) + k] - t[3 * i + k]);
            }
        }
    });
}

Image toneCurve(const Image& image, const std::array<ImagePoint, 5>& points) {
    std::array<ImagePoint, 5> p = points;
    for (const ImagePoint& q : p) {
        if (!finite(q.x) || !finite(q.y)) return {};
    }
    std::stable_sort(p.begin(), p.end(),
                     [](const ImagePoint& a, const ImagePoint& b) { return a.x < b.x; });
    // Natural spline: second derivatives from the tridiagonal system, zero at both ends.
    std::array<double, 5> h{}, m{};
    for (int i = 0; i < 4; ++i) h[i] = std::max(p[i + 1].x - p[i].x, 1e-9);
    std::array<double, 5> diag{}, rhs{};
    for (int i = 1; i < 4; ++i) {
        diag[i] = 2 * (h[i - 1] + h[i]);
        rhs[i] = 6 * ((p[i + 1].y - p[i].y) / h[i] - (p[i].y - p[i - 1].y) / h[i - 1]);
    }
    for (int i = 2; i < 4; ++i) {  // forward elimination
        const double w = h[i - 1] / diag[i - 1];
        diag[i] -= w * h[i - 1];
        rhs[i] -= w * rhs[i - 1];
    }
    for (int i = 3; i >= 1; --i) m[i] = (rhs[i] - (i < 3 ? h[i] * m[i + 1] : 0)) / diag[i];
    constexpr int kEntries = 1024;
    auto table = std::make_shared<std::vector<float>>(kEntries * 3);
    for (int e = 0; e < kEntries; ++e) {
        const double x = double(e) / (kEntries - 1);
        double y;
        if (x <= p[0].x) {
            y = p[0].y;
        } else if (x >= p[4].x) {
            y = p[4].y;
        } else {
            int i = 0;
            while (i < 3 && x > p[i + 1].x) ++i;
            const double a = (p[i + 1].x - x) / h[i], b = (x - p[i].x) / h[i];
            y = a * p[i].y + b * p[i + 1].y +
                ((a * a * a - a) * m[i] + (b * b * b - b) * m[i + 1]) * h[i] * h[i] / 6;
        }
        for (int k = 0; k < 3; ++k) (*table)[3 * e + k] = float(y);
    }
    return colorCurves(image, std::move(table), kEntries);
}

Image colorInverted(const Image& image) {
    return mapRGB(image, [](float* p) {
        for (int k = 0; k < 3; ++k) p[k] = 1 - p[k];
    });
}

Image colorClamped(const Image& image, float lower, float upper) {
    return mapRGB(image, [lower, upper](float* p) {
        for (int k = 0; k < 3; ++k) p[k] = std::clamp(p[k], lower, upper);
    });
}

Image sepiaTone(const Image& image, double intensity) {
    if (!finite(intensity)) return {};
    const float k = float(intensity);
    return mapRGB(image, [k](float* p) {
        const float r = p[0], g = p[1], b = p[2];
        const float sr = 0.393f * r + 0.769f * g + 0.189f * b;
        const float sg = 0.349f * r + 0.686f * g + 0.168f * b;
        const float sb = 0.272f * r + 0.534f * g + 0.131f * b;
        p[0] = r + k * (sr - r);
        p[1] = g + k * (sg - g);
        p[2] = b + k * (sb - b);
    });
}

Image photoEffect(const Image& image, PhotoEffect effect) {
    switch (effect) {
        case PhotoEffect::noir:
            return mapRGB(image, [](float* p) {
                const float y = luma(p);
                const float v = y + 0.8f * (smooth(y) - y);
                p[0] = p[1] = p[2] = v;
            });
        case PhotoEffect::tonal:
            return mapRGB(image, [](float* p) {
                const float y = luma(p);
                const float v = y + 0.3f * (smooth(y) - y);
                p[0] = p[1] = p[2] = v;
            });
        case PhotoEffect::transfer:
            return mapRGB(image, [](float* p) {
                saturate(p, 0.85f);
                p[0] = 0.06f + 0.9f * p[0] * 1.06f;
                p[1] = 0.05f + 0.9f * p[1];
                p[2] = 0.04f + 0.9f * p[2] * 0.88f;
            });
        case PhotoEffect::instant:
            return mapRGB(image, [](float* p) {
                saturate(p, 0.8f);
                p[0] = 0.03f + 0.97f * p[0] * 1.04f;
                p[1] = 0.02f + 0.97f * p[1];
                p[2] = 0.04f + 0.9f * p[2];
            });
        case PhotoEffect::chrome:
            return mapRGB(image, [](float* p) {
                saturate(p, 1.25f);
                for (int k = 0; k < 3; ++k) p[k] = (p[k] - 0.5f) * 1.1f + 0.5f;
            });
        case PhotoEffect::fade:
            return mapRGB(image, [](float* p) {
                saturate(p, 0.75f);
                for (int k = 0; k < 3; ++k) p[k] = 0.12f + 0.8f * p[k];
            });
    }
    return image;
}

}  // namespace pelmora
