#include "render/RadialDab.h"

#include <algorithm>
#include <cmath>

namespace pelmora {

namespace {

// Rows and columns whose pixel centres lie inside the disc, clipped to the bitmap.
struct Span {
    int x0, x1;
};

template <class Blend>
void forEachDabPixel(int width, int height, const DabShape& dab, Blend blend) {
    const float r = static_cast<float>(dab.radius);
    if (!(r > 0) || !std::isfinite(dab.cx) || !std::isfinite(dab.cy)) return;
    const float peak = std::clamp(static_cast<float>(dab.alpha), 0.0f, 1.0f);
    if (peak <= 0) return;
    const float hard = std::clamp(static_cast<float>(dab.hardness), 0.01f, 0.99f);
    const float cx = static_cast<float>(dab.cx), cy = static_cast<float>(dab.cy);
    const float r2 = r * r, invR = 1.0f / r, fade = peak / (1.0f - hard);
    // Clamped as doubles first: a centre far off the bitmap must not overflow an int.
    auto clampTo = [](double v, int hi) {
        return static_cast<int>(std::clamp(v, -1.0, double(hi)));
    };
    const int y0 = std::max(0, clampTo(std::floor(dab.cy - dab.radius), height));
    const int y1 = std::min(height - 1, clampTo(std::ceil(dab.cy + dab.radius), height));
    for (int y = y0; y <= y1; ++y) {
        const float dy = static_cast<float>(y) + 0.5f - cy;
        const float rest = r2 - dy * dy;
        if (rest <= 0) continue;
        const float half = std::sqrt(rest);
        const int x0 = std::max(0, clampTo(std::floor(dab.cx - half), width));
        const int x1 = std::min(width - 1, clampTo(std::ceil(dab.cx + half), width));
        for (int x = x0; x <= x1; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx;
            const float d2 = dx * dx + dy * dy;
            if (d2 >= r2) continue;
            const float t = std::sqrt(d2) * invR;
            const float a = t <= hard ? peak : (1.0f - t) * fade;
            blend(x, y, a);
        }
    }
}

inline std::uint8_t toByte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

}  // namespace

void drawRadialDab(std::uint8_t* bits, int width, int height, std::int64_t rowBytes,
                   const std::array<int, 3>& order, const std::array<float, 3>& color,
                   const DabShape& dab, DabBlend blend) {
    if (!bits || width <= 0 || height <= 0) return;
    const float c0 = std::clamp(color[0], 0.0f, 1.0f) * 255.0f;
    const float c1 = std::clamp(color[1], 0.0f, 1.0f) * 255.0f;
    const float c2 = std::clamp(color[2], 0.0f, 1.0f) * 255.0f;
    const int o0 = order[0], o1 = order[1], o2 = order[2];
    if (blend == DabBlend::destinationOut) {
        forEachDabPixel(width, height, dab, [&](int x, int y, float a) {
            std::uint8_t* p = bits + y * rowBytes + x * 4;
            const float keep = 1.0f - a;
            for (int c = 0; c < 4; ++c) p[c] = toByte(p[c] * keep);
        });
        return;
    }
    forEachDabPixel(width, height, dab, [&](int x, int y, float a) {
        std::uint8_t* p = bits + y * rowBytes + x * 4;
        const float keep = 1.0f - a;
        p[o0] = toByte(c0 * a + p[o0] * keep);
        p[o1] = toByte(c1 * a + p[o1] * keep);
        p[o2] = toByte(c2 * a + p[o2] * keep);
        p[3] = toByte(255.0f * a + p[3] * keep);
    });
}

void drawRadialDabGray(std::uint8_t* bits, int width, int height, std::int64_t rowBytes, float grey,
                       const DabShape& dab) {
    if (!bits || width <= 0 || height <= 0) return;
    const float g = std::clamp(grey, 0.0f, 1.0f) * 255.0f;
    forEachDabPixel(width, height, dab, [&](int x, int y, float a) {
        std::uint8_t* p = bits + y * rowBytes + x;
        *p = toByte(g * a + *p * (1.0f - a));
    });
}

}  // namespace pelmora
