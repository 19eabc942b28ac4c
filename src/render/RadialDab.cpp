#include "render/RadialDab.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pelmora {

namespace {

// Alpha by squared distance: t² in [0, 1) in this many steps (a step of t near the rim is
// 1 / 8192 of the radius, finer than 8-bit alpha can show).
constexpr int kProfileSteps = 4096;

inline std::uint8_t toByte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

using Ints4 = std::int32_t __attribute__((vector_size(16)));
using Bytes4 = std::uint8_t __attribute__((vector_size(4)));

// (a × b + c × d) / 255, rounded, for products of bytes.
inline std::uint8_t mix255(int v) {
    return static_cast<std::uint8_t>((v + 128 + ((v + 128) >> 8)) >> 8);
}

// The gradient's alpha as a function of t², sampled at step centres, for one peak and hardness.
// A stroke stamps many dabs of one brush: the last table of each thread is kept.
const std::uint8_t* dabProfile(float peak, float hard) {
    struct Table {
        float peak = -1, hard = -1;
        std::uint8_t alpha[kProfileSteps + 1];
    };
    thread_local Table table;
    if (table.peak == peak && table.hard == hard) return table.alpha;
    for (int k = 0; k < kProfileSteps; ++k) {
        const float t = std::sqrt((static_cast<float>(k) + 0.5f) / kProfileSteps);
        const float a = t <= hard ? peak : peak * (1.0f - t) / (1.0f - hard);
        table.alpha[k] = toByte(a * 255.0f);
    }
    table.alpha[kProfileSteps] = 0;
    table.peak = peak;
    table.hard = hard;
    return table.alpha;
}

// A span of one row inside the disc: pixels x0 ... x1 of row y, the first one's distance dx0
// from the centre across, and dy² down.
struct DabRow {
    int y, x0, x1;
    float dx0, fy2;
};

// Calls `row` for every row of the disc clipped to the bitmap, with the dab's profile and the
// factor from squared distance to profile step.
template <class Row>
void forEachDabRow(int width, int height, const DabShape& dab, Row row) {
    const double r = dab.radius;
    if (!(r > 0) || !std::isfinite(dab.cx) || !std::isfinite(dab.cy)) return;
    const float peak = std::clamp(static_cast<float>(dab.alpha), 0.0f, 1.0f);
    if (!(peak > 0)) return;
    const float hard = std::clamp(static_cast<float>(dab.hardness), 0.01f, 0.99f);
    const std::uint8_t* profile = dabProfile(peak, hard);
    const double r2 = r * r;
    const float scale = static_cast<float>(kProfileSteps / r2);
    // Clamped as doubles first: a centre far off the bitmap must not overflow an int.
    auto clampTo = [](double v, int hi) {
        return static_cast<int>(std::clamp(v, -1.0, static_cast<double>(hi)));
    };
    const int y0 = std::max(0, clampTo(std::floor(dab.cy - r), height));
    const int y1 = std::min(height - 1, clampTo(std::ceil(dab.cy + r), height));
    for (int y = y0; y <= y1; ++y) {
        const double dy = y + 0.5 - dab.cy;
        const double rest = r2 - dy * dy;
        if (rest <= 0) continue;
        const double half = std::sqrt(rest);
        const int x0 = std::max(0, clampTo(std::floor(dab.cx - half), width));
        const int x1 = std::min(width - 1, clampTo(std::ceil(dab.cx + half), width));
        if (x0 > x1) continue;
        row(DabRow{y, x0, x1, static_cast<float>(x0 + 0.5 - dab.cx), static_cast<float>(dy * dy)},
            profile, scale);
    }
}

// The profile step of the pixel i places along a row.
inline int profileStep(const DabRow& row, int i, float scale) {
    const float dx = row.dx0 + static_cast<float>(i);
    const float q = (dx * dx + row.fy2) * scale;
    return q < kProfileSteps ? static_cast<int>(q) : kProfileSteps;
}

// Visits the pixels whose centres lie inside the disc, clipped to the bitmap, with the dab's
// alpha there as a byte (0 skipped).
template <class Blend>
void forEachDabPixel(int width, int height, const DabShape& dab, Blend blend) {
    forEachDabRow(width, height, dab, [&](const DabRow& row, const std::uint8_t* profile,
                                          float scale) {
        for (int x = row.x0; x <= row.x1; ++x) {
            const int a = profile[profileStep(row, x - row.x0, scale)];
            if (a != 0) blend(x, row.y, a);
        }
    });
}

// colour × a + p × (255 − a), divided by 255 and rounded, for every byte of a row of 32-bit
// pixels; an alpha of 0 leaves a pixel as it was, so the whole span can be blended.
void blendDabRow(std::uint8_t* pixels, const DabRow& row, const std::uint8_t* profile, float scale,
                 const Ints4& colour) {
    int i = 0;
    const int count = row.x1 - row.x0 + 1;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i colour16 = _mm_setr_epi16(
        std::int16_t(colour[0]), std::int16_t(colour[1]), std::int16_t(colour[2]),
        std::int16_t(colour[3]), std::int16_t(colour[0]), std::int16_t(colour[1]),
        std::int16_t(colour[2]), std::int16_t(colour[3]));
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(128);
    const __m128 steps = _mm_set1_ps(static_cast<float>(kProfileSteps));
    const __m128 scales = _mm_set1_ps(scale);
    const __m128 fy2 = _mm_set1_ps(row.fy2);
    const __m128 lanes = _mm_setr_ps(0, 1, 2, 3);
    // Both alphas of a pixel pair spread over their four channels each.
    auto blendPair = [&](__m128i p, int a0, int a1) {
        const __m128i a = _mm_unpacklo_epi64(_mm_set1_epi16(std::int16_t(a0)),
                                             _mm_set1_epi16(std::int16_t(a1)));
        __m128i v = _mm_add_epi16(_mm_mullo_epi16(colour16, a),
                                  _mm_mullo_epi16(p, _mm_sub_epi16(full, a)));
        v = _mm_add_epi16(v, half);
        return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
    };
    for (; i + 4 <= count; i += 4) {
        const __m128 dx = _mm_add_ps(_mm_set1_ps(row.dx0 + static_cast<float>(i)), lanes);
        const __m128 q = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(dx, dx), fy2), scales);
        alignas(16) std::int32_t k[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(k), _mm_cvttps_epi32(_mm_min_ps(q, steps)));
        const int a0 = profile[k[0]], a1 = profile[k[1]], a2 = profile[k[2]], a3 = profile[k[3]];
        if ((a0 | a1 | a2 | a3) == 0) continue;
        std::uint8_t* p = pixels + 4 * (row.x0 + i);
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i low = blendPair(_mm_unpacklo_epi8(bytes, zero), a0, a1);
        const __m128i high = blendPair(_mm_unpackhi_epi8(bytes, zero), a2, a3);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < count; ++i) {
        const int a = profile[profileStep(row, i, scale)];
        if (a == 0) continue;
        std::uint8_t* p = pixels + 4 * (row.x0 + i);
        Bytes4 b;
        std::memcpy(&b, p, 4);
        const Ints4 v = colour * a + __builtin_convertvector(b, Ints4) * (255 - a) + 128;
        b = __builtin_convertvector((v + (v >> 8)) >> 8, Bytes4);
        std::memcpy(p, &b, 4);
    }
}

}  // namespace

void drawRadialDab(std::uint8_t* bits, int width, int height, std::int64_t rowBytes,
                   const std::array<int, 3>& order, const std::array<float, 3>& color,
                   const DabShape& dab, DabBlend blend) {
    if (!bits || width <= 0 || height <= 0) return;
    auto byte = [](float c) { return static_cast<int>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); };
    const int c0 = byte(color[0]), c1 = byte(color[1]), c2 = byte(color[2]);
    const int o0 = order[0], o1 = order[1], o2 = order[2];
    if (blend == DabBlend::destinationOut) {
        forEachDabPixel(width, height, dab, [&](int x, int y, int a) {
            std::uint8_t* p = bits + y * rowBytes + x * 4;
            const int keep = 255 - a;
            for (int c = 0; c < 4; ++c) p[c] = mix255(p[c] * keep);
        });
        return;
    }
    // The colour in memory order, alpha last; the four bytes are blended at once.
    Ints4 colour = {0, 0, 0, 255};
    colour[o0] = c0;
    colour[o1] = c1;
    colour[o2] = c2;
    forEachDabRow(width, height, dab, [&](const DabRow& row, const std::uint8_t* profile,
                                          float scale) {
        blendDabRow(bits + row.y * rowBytes, row, profile, scale, colour);
    });
}

void drawRadialDabGray(std::uint8_t* bits, int width, int height, std::int64_t rowBytes, float grey,
                       const DabShape& dab) {
    if (!bits || width <= 0 || height <= 0) return;
    const int g = static_cast<int>(std::clamp(grey, 0.0f, 1.0f) * 255.0f + 0.5f);
    forEachDabPixel(width, height, dab, [&](int x, int y, int a) {
        std::uint8_t* p = bits + y * rowBytes + x;
        *p = mix255(g * a + *p * (255 - a));
    });
}

}  // namespace pelmora
