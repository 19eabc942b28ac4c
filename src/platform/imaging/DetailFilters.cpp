/*
 * Builds lazy images that change tone by a pixel's surroundings or place. Three filters pair the
 * picture with its edge-repeated blur in combineImages, where in[0] is the sharp row and in[1] the
 * blurred one; the vignette works from pixel positions through mapColorsAt. In each row callback a
 * vector kernel does the first pixels and a plain loop continues from the count it returns, so a
 * formula change has to reach both. Parameters that are not finite give the empty image.
 */
#include "platform/imaging/DetailFilters.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Finite.h"
#include "platform/imaging/ColorFilters.h"
#include "platform/imaging/EdgeRepeatedBlur.h"
#include "platform/imaging/ImageCombine.h"
#include "platform/imaging/kernels/DetailKernels.h"

namespace pelmora {
namespace {

float lumaOf(const float* p) {
    return kLumaR * p[0] + kLumaG * p[1] + kLumaB * p[2];
}

// Needs a and b to differ, as it divides by b - a; vignetted checks this before calling.
float smoothstep(float a, float b, float x) {
    const float u = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return u * u * (3 - 2 * u);
}

// The image blurred with edge pixels repeated beyond a finite extent.
Image softened(const Image& image, double sigma) {
    return edgeRepeatedBlur(image, sigma);
}

}  // namespace

Image unsharpMasked(const Image& image, double sigma, double intensity) {
    if (image.isEmpty() || !finite(sigma) || !finite(intensity)) return {};
    if (sigma <= 0 || intensity == 0) return image;
    const float k = float(intensity);
    return combineImages(
        {image, softened(image, sigma)}, image.extent(),
        [k](const float* const* in, float* o, std::size_t n, std::int64_t, std::int64_t) {
            const float* a = in[0];
            const float* b = in[1];
            for (std::size_t i = 4 * kernels::unsharpRow(a, b, o, n, k); i < 4 * n; i += 4) {
                for (int c = 0; c < 3; ++c) {
                    o[i + c] = a[i + c] + k * (a[i + c] - b[i + c]);
                }
                o[i + 3] = a[i + 3];
            }
        });
}

Image sharpenedLuminance(const Image& image, double sharpness, double sigma) {
    if (image.isEmpty() || !finite(sigma) || !finite(sharpness)) return {};
    if (sigma <= 0 || sharpness == 0) return image;
    const float k = float(sharpness);
    return combineImages(
        {image, softened(image, sigma)}, image.extent(),
        [k](const float* const* in, float* o, std::size_t n, std::int64_t, std::int64_t) {
            const float* a = in[0];
            const float* b = in[1];
            for (std::size_t i = 4 * kernels::lumaSharpenRow(a, b, o, n, k); i < 4 * n; i += 4) {
                // Premultiplied lumas: the detail carries the pixel's alpha.
                const float d = k * (lumaOf(a + i) - lumaOf(b + i));
                for (int c = 0; c < 3; ++c) o[i + c] = a[i + c] + d;
                o[i + 3] = a[i + 3];
            }
        });
}

Image highlightShadowAdjusted(const Image& image, double highlightAmount, double shadowAmount,
                              double sigma) {
    if (image.isEmpty() || !finite(highlightAmount) || !finite(shadowAmount) || !finite(sigma)) {
        return {};
    }
    if (highlightAmount == 1 && shadowAmount == 0) return image;
    // Both are 0 when neutral: a highlight amount of 0.7 becomes h = 0.3.
    const float h = float(1 - highlightAmount), s = float(shadowAmount);
    return combineImages(
        {image, softened(image, std::max(sigma, 0.5))}, image.extent(),
        [h, s](const float* const* in, float* o, std::size_t n, std::int64_t, std::int64_t) {
            const float* a = in[0];
            const float* bl = in[1];
            for (std::size_t i = 4 * kernels::highlightShadowRow(a, bl, o, n, h, s); i < 4 * n;
                 i += 4) {
                const float alpha = a[i + 3];
                o[i + 3] = alpha;
                // Clear pixels are written as zeros and skipped, because the colour is divided by
                // alpha below.
                if (!(alpha > 0)) {
                    o[i] = o[i + 1] = o[i + 2] = 0;
                    continue;
                }
                const float ba = bl[i + 3];
                // The blur is premultiplied, so its luma is divided by its own alpha; otherwise
                // soft transparent edges would count as shadows.
                const float base = ba > 0 ? std::clamp(lumaOf(bl + i) / ba, 0.0f, 1.0f) : 0.0f;
                const float inv = 1 / alpha;
                float c[3] = {a[i] * inv, a[i + 1] * inv, a[i + 2] * inv};
                const float l = lumaOf(c);
                float target = l;
                const float ws = (1 - base) * (1 - base);
                // With s = 0.5 and base = l = 0.2, ws is 0.64 and target becomes 0.2 + 0.3 x 0.64
                // x 0.8 = 0.3536. The highlight step then works on this raised target, not on l.
                target += s > 0 ? 0.6f * s * ws * (1 - target) : 0.6f * s * ws * target;
                const float wh = smoothstep(0.35f, 1.0f, base);
                target -= 0.6f * h * wh * target;
                // A near-black colour cannot be lifted by scaling, and dividing by its luma would
                // blow up, so it is shifted equally in all channels instead.
                if (l > 1e-4f) {
                    const float g = target / l;
                    for (float& v : c) v *= g;
                } else {
                    for (float& v : c) v += target - l;
                }
                for (int k = 0; k < 3; ++k) o[i + k] = c[k] * alpha;
            }
        });
}

Image vignetted(const Image& image, ImagePoint centre, double radius, double intensity,
                double falloff) {
    if (image.isEmpty() || !finite(centre.x) || !finite(centre.y) || !finite(radius) ||
        !finite(intensity) || !finite(falloff)) {
        return {};
    }
    if (intensity == 0) return image;
    // Radius 100 with falloff 0.2 fades from 80 to 120; at distance 100 the weight is 0.5, so
    // intensity 0.6 multiplies the colour by 0.7.
    const float r0 = float(radius * (1 - falloff)), r1 = float(radius * (1 + falloff));
    const float k = float(intensity);
    return mapColorsAt(image, [=](std::int64_t x, std::int64_t y, float* p, std::size_t n) {
        // Distances are measured from pixel centres, hence the 0.5 here and in dx.
        const double dy = double(y) + 0.5 - centre.y;
        // When r1 is not above r0, as with falloff 0, the kernel is bypassed and the loop uses a
        // hard edge at r0, avoiding a division by zero in smoothstep.
        std::size_t i = r1 > r0 ? kernels::vignetteRow(p, n, x, dy, centre.x, r0, r1, k) : 0;
        p += 4 * i;
        for (; i < n; ++i, p += 4) {
            const double dx = double(x + std::int64_t(i)) + 0.5 - centre.x;
            const float d = float(std::sqrt(dx * dx + dy * dy));
            const float w = r1 > r0 ? smoothstep(r0, r1, d) : (d >= r0 ? 1.0f : 0.0f);
            const float g = 1 - k * w;
            p[0] *= g;
            p[1] *= g;
            p[2] *= g;
        }
    });
}

}  // namespace pelmora
