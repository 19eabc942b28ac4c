#include "render/RadialDab.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/imaging/kernels/DabKernels.h"

namespace pelmora {

namespace {

// Alpha by squared distance: t² in [0, 1) in this many steps (a step of t near the rim is
// 1 / 8192 of the radius, finer than 8-bit alpha can show).
constexpr int kProfileSteps = 4096;

inline std::uint8_t dabToByte(float v) {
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
        table.alpha[k] = dabToByte(a * 255.0f);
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
// pixels; an alpha of 0 leaves a pixel as it was, so the whole span can be blended. Distances
// across count from the start of each group of four pixels (the arithmetic x86 builds have
// always used), then the pixel's place in it; the tail past the last group from the row's start.
void blendDabRow(std::uint8_t* pixels, const DabRow& row, const std::uint8_t* profile, float scale,
                 const Ints4& colour) {
    const int count = row.x1 - row.x0 + 1;
    std::uint8_t* const first = pixels + 4 * row.x0;
    const std::int32_t bytes[4] = {colour[0], colour[1], colour[2], colour[3]};
    int i = kernels::dabBlendRow(first, count, row.dx0, row.fy2, scale, profile, kProfileSteps,
                                 bytes);
    const int groups = count & ~3;
    for (; i < count; ++i) {
        const float dx = i < groups ? (row.dx0 + static_cast<float>(i & ~3)) + static_cast<float>(i & 3)
                                    : row.dx0 + static_cast<float>(i);
        const float q = (dx * dx + row.fy2) * scale;
        const int a = profile[q < kProfileSteps ? static_cast<int>(q) : kProfileSteps];
        if (a == 0) continue;
        std::uint8_t* p = first + 4 * i;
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
