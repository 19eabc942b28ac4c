#include "render/RadialDab.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

// Visits the pixels whose centres lie inside the disc, clipped to the bitmap, with the dab's
// alpha there as a byte (0 skipped).
template <class Blend>
void forEachDabPixel(int width, int height, const DabShape& dab, Blend blend) {
    const double r = dab.radius;
    if (!(r > 0) || !std::isfinite(dab.cx) || !std::isfinite(dab.cy)) return;
    const float peak = std::clamp(static_cast<float>(dab.alpha), 0.0f, 1.0f);
    if (!(peak > 0)) return;
    const float hard = std::clamp(static_cast<float>(dab.hardness), 0.01f, 0.99f);
    // The gradient's alpha as a function of t², sampled at step centres.
    std::uint8_t profile[kProfileSteps + 1];
    for (int k = 0; k < kProfileSteps; ++k) {
        const float t = std::sqrt((static_cast<float>(k) + 0.5f) / kProfileSteps);
        const float a = t <= hard ? peak : peak * (1.0f - t) / (1.0f - hard);
        profile[k] = toByte(a * 255.0f);
    }
    profile[kProfileSteps] = 0;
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
        const float fy2 = static_cast<float>(dy * dy);
        float dx = static_cast<float>(x0 + 0.5 - dab.cx);
        for (int x = x0; x <= x1; ++x, dx += 1.0f) {
            const float q = (dx * dx + fy2) * scale;
            const int k = q < kProfileSteps ? static_cast<int>(q) : kProfileSteps;
            const int a = profile[k];
            if (a != 0) blend(x, y, a);
        }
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
    forEachDabPixel(width, height, dab, [&](int x, int y, int a) {
        std::uint8_t* p = bits + y * rowBytes + x * 4;
        Bytes4 b;
        std::memcpy(&b, p, 4);
        const Ints4 v = colour * a + __builtin_convertvector(b, Ints4) * (255 - a) + 128;
        b = __builtin_convertvector((v + (v >> 8)) >> 8, Bytes4);
        std::memcpy(p, &b, 4);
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
