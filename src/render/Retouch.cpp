/*
 * Computes brush weights and applies tone changes to single pixels, without keeping any state.
 * Tone arithmetic runs on colours with alpha divided out, and the results are premultiplied again
 * on writing.
 */
#include "render/Retouch.h"

#include <algorithm>
#include <cmath>

namespace pelmora {

float brushFalloff(float t, float hardness) {
    // Written as a negation so that a NaN distance also gives 0.
    if (!(t < 1.0f)) return 0.0f;
    // The 0.98 ceiling keeps the divisor below away from zero. Hardness 0.5 at t = 0.75 gives u =
    // 0.5 and weight 0.5.
    const float h = std::clamp(hardness, 0.0f, 0.98f);
    if (t <= h) return 1.0f;
    const float u = (1.0f - t) / (1.0f - h);
    return u * u * (3.0f - 2.0f * u);
}

std::array<int, 3> channelOrder(QImage::Format format) {
    switch (format) {
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_RGB32:
            return {2, 1, 0};
        default:
            return {0, 1, 2};
    }
}

void tonePixel(std::uint8_t* pixel, const std::array<int, 3>& order, float g, ToneMode mode,
               ToneRange range, bool alternate) {
    const float a = static_cast<float>(pixel[3]) / 255.0f;
    if (a <= 0.004f) return;
    const float scale = 1.0f / (a * 255.0f);
    float c[3];
    for (int k = 0; k < 3; ++k) c[k] = static_cast<float>(pixel[order[k]]) * scale;
    if (mode == ToneMode::sponge) {
        const float v = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
        for (float& ch : c) ch = alternate ? ch + 2 * g * (ch - v) : ch + 2 * g * (v - ch);
    } else {
        for (float& ch : c) {
            float weight = 0;
            switch (range) {
                case ToneRange::shadows:
                    weight = (1 - ch) * (1 - ch);
                    break;
                case ToneRange::midtones:
                    weight = 4 * ch * (1 - ch);
                    break;
                case ToneRange::highlights:
                    weight = ch * ch;
                    break;
            }
            // Alpha 128 and byte 64 give ch = 0.5; a midtone dodge with g = 0.1 makes it 0.6,
            // stored as 77.
            ch =
                mode == ToneMode::dodge ? ch + 2 * (1 - ch) * g * weight : ch - 2 * ch * g * weight;
        }
    }
    for (int k = 0; k < 3; ++k) {
        // Clamping keeps each colour byte at or below alpha, as premultiplied pixels require.
        const float v = std::clamp(c[k], 0.0f, 1.0f);
        pixel[order[k]] = static_cast<std::uint8_t>(std::lround(a * 255.0f * v));
    }
}

}  // namespace pelmora
