/*
 * Converts, mixes, composites and recolours rows of four-channel pixels held as bytes or floats.
 * Most of the public functions at the end first call a kernel, which returns how many leading
 * pixels (or floats) it has finished, then hand the remainder to the function of the same name in
 * scalar. Both parts write the same row, so their arithmetic has to agree or a seam could show
 * where they meet. rampRow has no kernel and computes its pixels directly.
 */
#include "platform/imaging/PixelRows.h"

#include <algorithm>

#include "platform/imaging/PixelRowsScalar.h"
#include "platform/imaging/kernels/PixelRowKernels.h"

namespace pelmora {
namespace {

// Needs v in 0...1, which floatsToBytes ensures by clamping: converting a float outside the byte's
// range is undefined. Adding 0.5 before the truncation rounds half up, so 0.5 gives 127.5 + 0.5 =
// 128.
inline std::uint8_t toByte(float v) {
    return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

// k clamped to 0...1 (not a number: 0) in steps of 2^-15.
int mixWeight(float k) {
    const float t = k > 0 ? (k < 1 ? k : 1) : 0;
    // k = 0.25 gives 8192. The top value, 32768, is one more than a signed 16-bit number holds, so
    // mixBytesRow treats it apart.
    return int(t * 32768.0f + 0.5f);
}

}  // namespace

namespace scalar {

void bytesToFloats(const std::uint8_t* in, float* out, std::size_t pixels, bool swapRedBlue) {
    const int r = swapRedBlue ? 2 : 0, b = 2 - r;
    for (std::size_t i = 0; i < pixels; ++i, in += 4, out += 4) {
        out[0] = float(in[r]) * (1.0f / 255.0f);
        out[1] = float(in[1]) * (1.0f / 255.0f);
        out[2] = float(in[b]) * (1.0f / 255.0f);
        out[3] = float(in[3]) * (1.0f / 255.0f);
    }
}

void floatsToBytes(const float* in, std::uint8_t* out, std::size_t pixels, bool swapRedBlue) {
    const int r = swapRedBlue ? 2 : 0, b = 2 - r;
    for (std::size_t i = 0; i < pixels; ++i, in += 4, out += 4) {
        float a = in[3];
        a = a > 0 ? (a < 1 ? a : 1) : 0;  // NaN becomes 0
        // A colour that is not a number fails c > 0 and becomes 0. With a = 0.5, a red of 0.7 is
        // cut to 0.5 and both become byte 128: colour and alpha round alike, so the bytes stay
        // premultiplied.
        auto channel = [a](float c) { return c > 0 ? (c < a ? c : a) : 0.0f; };
        out[r] = toByte(channel(in[0]));
        out[1] = toByte(channel(in[1]));
        out[b] = toByte(channel(in[2]));
        out[3] = toByte(a);
    }
}

void mixBytesRow(const std::uint8_t* a, bool swapA, const std::uint8_t* b, bool swapB,
                 std::uint8_t* out, std::size_t pixels, float k) {
    const int scaled = mixWeight(k);
    const int ra = swapA ? 2 : 0, rb = swapB ? 2 : 0;
    for (std::size_t i = 0; i < pixels; ++i, a += 4, b += 4, out += 4) {
        int v[4];
        for (int c = 0; c < 4; ++c) {
            const int ca = c == 0 ? ra : c == 2 ? 2 - ra : c;
            const int cb = c == 0 ? rb : c == 2 ? 2 - rb : c;
            const int x = a[ca], y = b[cb];
            if (scaled >= 32768) {
                v[c] = y;
                continue;
            }
            // The same steps as the vector lanes: arithmetic shifts floor.
            const int part = ((((y - x) * 128) * std::min(scaled, 32767)) >> 16) + 32;
            // With x = 10, y = 20 and k = 0.25, part is 160 + 32 = 192, and 192 >> 6 = 3 gives 13
            // for 12.5. With x and y exchanged, part is -160 + 32 = -128, giving 20 - 2 = 18 for
            // 17.5: halves go up in both directions.
            v[c] = x + (part >> 6);
        }
        // Colour waits for this second loop because its limit, v[3], is computed last.
        for (int c = 0; c < 3; ++c) out[c] = std::uint8_t(std::clamp(std::min(v[c], v[3]), 0, 255));
        out[3] = std::uint8_t(std::clamp(v[3], 0, 255));
    }
}

void mixFloats(const float* a, const float* b, float* out, std::size_t floats, float k) {
    for (std::size_t i = 0; i < floats; ++i) out[i] = a[i] + (b[i] - a[i]) * k;
}

void mixFloatsTowards(const float* a, const float* b, float* out, std::size_t floats, float k) {
    // i % 4 picks the channel of b, so a has to start at a pixel's first float.
    for (std::size_t i = 0; i < floats; ++i) out[i] = a[i] + (b[i % 4] - a[i]) * k;
}

namespace {

void sourceOver(const float* source, const float* backdrop, bool repeated, float* out,
                std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i, source += 4, out += 4) {
        // Taken before out[3] is written, so that out may be source. A source alpha of 0.25 lets
        // 0.75 of the backdrop through.
        const float k = 1 - source[3];
        out[0] = source[0] + backdrop[0] * k;
        out[1] = source[1] + backdrop[1] * k;
        out[2] = source[2] + backdrop[2] * k;
        out[3] = source[3] + backdrop[3] * k;
        if (!repeated) backdrop += 4;
    }
}

}  // namespace

void sourceOverRow(const float* source, const float* backdrop, float* out, std::size_t pixels) {
    sourceOver(source, backdrop, false, out, pixels);
}

void sourceOverColor(const float* source, const float* color, float* out, std::size_t pixels) {
    sourceOver(source, color, true, out, pixels);
}

void unpremultiplyRow(const float* in, float* out, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i, in += 4, out += 4) {
        const float a = in[3];
        // Zero, negative or not-a-number alpha takes k = 0 instead of dividing. A colour of 0.25
        // at alpha 0.5 becomes 0.5.
        const float k = a > 0 ? 1.0f / a : 0.0f;
        out[0] = in[0] * k;
        out[1] = in[1] * k;
        out[2] = in[2] * k;
        out[3] = a;
    }
}

void premultiplyRow(float* p, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, p += 4) {
        float a = p[3];
        a = a > 0 ? (a < 1 ? a : 1) : 0;
        p[0] *= a;
        p[1] *= a;
        p[2] *= a;
        p[3] = a;
    }
}

void repremultiplyRow(float* p, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, p += 4) {
        float a = p[3];
        a = a > 0 ? (a < 1 ? a : 1) : 0;
        p[3] = a;
        if (a == 1) continue;  // c 1 / 1 = c
        const float k = a > 0 ? 1.0f / a : 0.0f;
        // Evaluated left to right, (p a) k, to round as the two separate passes do; multiplying a
        // by k first could change the last bits.
        p[0] = p[0] * a * k;
        p[1] = p[1] * a * k;
        p[2] = p[2] * a * k;
    }
}

void colorMatrixRow(float* p, std::size_t count, const float (&columns)[4][4],
                    const float (&bias)[4]) {
    for (std::size_t i = 0; i < count; ++i, p += 4) {
        // A copy, because each result needs the four old values while p is being overwritten.
        const float v[4] = {p[0], p[1], p[2], p[3]};
        for (int k = 0; k < 4; ++k) {
            p[k] = columns[0][k] * v[0] + columns[1][k] * v[1] + columns[2][k] * v[2] +
                   columns[3][k] * v[3] + bias[k];
        }
    }
}

void colorMatrixPremultipliedRow(const float* in, float* out, std::size_t count,
                                 const float (&columns)[4][4], const float (&bias)[4]) {
    // The matrix works on straight colour, so alpha is divided out first. The last step multiplies
    // by the alpha the matrix produced, not the old one: a pixel of zeros with bias (0.5, 0, 0, 1)
    // comes out as opaque red 0.5.
    unpremultiplyRow(in, out, count);
    colorMatrixRow(out, count, columns, bias);
    premultiplyRow(out, count);
}

}  // namespace scalar

// Each row goes through the vector form for the whole vectors and the per-pixel form for the rest.

void bytesToFloats(const std::uint8_t* in, float* out, std::size_t pixels, bool swapRedBlue) {
    // If the kernel finishes 8 of 10 pixels, the scalar form starts 32 bytes into in and 32 floats
    // into out, for the last 2.
    const std::size_t i = kernels::bytesToFloats(in, out, pixels, swapRedBlue);
    scalar::bytesToFloats(in + 4 * i, out + 4 * i, pixels - i, swapRedBlue);
}

void floatsToBytes(const float* in, std::uint8_t* out, std::size_t pixels, bool swapRedBlue) {
    const std::size_t i = kernels::floatsToBytes(in, out, pixels, swapRedBlue);
    scalar::floatsToBytes(in + 4 * i, out + 4 * i, pixels - i, swapRedBlue);
}

void mixFloats(const float* a, const float* b, float* out, std::size_t floats, float k) {
    // i counts floats here, not pixels, so the pointers move by i without the factor 4.
    const std::size_t i = kernels::mixFloats(a, b, false, out, floats, k);
    scalar::mixFloats(a + i, b + i, out + i, floats - i, k);
}

void mixFloatsTowards(const float* a, const float* b, float* out, std::size_t floats, float k) {
    // The vector form does whole vectors, each a whole number of pixels: b stays aligned.
    const std::size_t i = kernels::mixFloats(a, b, true, out, floats, k);
    scalar::mixFloatsTowards(a + i, b, out + i, floats - i, k);
}

void mixBytesRow(const std::uint8_t* a, bool swapA, const std::uint8_t* b, bool swapB,
                 std::uint8_t* out, std::size_t pixels, float k) {
    // a + (b - a) k rounded half up, in 16-bit lanes: k in steps of 2^-15, the product in steps
    // of 1/64 before the rounding, so only values within 1/32 of a half can round the other
    // way than in floats. Colour is kept at most alpha, as floatsToBytes keeps it.
    const std::size_t i = kernels::mixBytesRow(a, swapA, b, swapB, out, pixels, mixWeight(k));
    scalar::mixBytesRow(a + 4 * i, swapA, b + 4 * i, swapB, out + 4 * i, pixels - i, k);
}

void sourceOverRow(const float* source, const float* backdrop, float* out, std::size_t pixels) {
    const std::size_t i = kernels::sourceOver(source, backdrop, false, out, pixels);
    scalar::sourceOverRow(source + 4 * i, backdrop + 4 * i, out + 4 * i, pixels - i);
}

void sourceOverColor(const float* source, const float* color, float* out, std::size_t pixels) {
    const std::size_t i = kernels::sourceOver(source, color, true, out, pixels);
    scalar::sourceOverColor(source + 4 * i, color, out + 4 * i, pixels - i);
}

void unpremultiplyRow(const float* in, float* out, std::size_t pixels) {
    const std::size_t i = kernels::unpremultiplyRow(in, out, pixels);
    scalar::unpremultiplyRow(in + 4 * i, out + 4 * i, pixels - i);
}

void premultiplyRow(float* p, std::size_t count) {
    const std::size_t i = kernels::premultiplyRow(p, count);
    // The kernel has already changed the first i pixels in place, so the rest must start right
    // after them, or a pixel would be multiplied twice or left out.
    scalar::premultiplyRow(p + 4 * i, count - i);
}

void repremultiplyRow(float* p, std::size_t count) {
    const std::size_t i = kernels::repremultiplyRow(p, count);
    scalar::repremultiplyRow(p + 4 * i, count - i);
}

void colorMatrixRow(float* p, std::size_t count, const float (&columns)[4][4],
                    const float (&bias)[4]) {
    const std::size_t i = kernels::colorMatrixRow(p, count, columns, bias);
    scalar::colorMatrixRow(p + 4 * i, count - i, columns, bias);
}

void colorMatrixPremultipliedRow(const float* in, float* out, std::size_t count,
                                 const float (&columns)[4][4], const float (&bias)[4]) {
    const std::size_t i = kernels::colorMatrixPremultipliedRow(in, out, count, columns, bias);
    scalar::colorMatrixPremultipliedRow(in + 4 * i, out + 4 * i, count - i, columns, bias);
}

void rampRow(float* out, std::size_t pixels, const float (&from)[4], const float (&to)[4],
             double start, double step) {
    for (std::size_t i = 0; i < pixels; ++i, out += 4) {
        // Computed afresh from i, not by adding step repeatedly, so rounding errors do not build
        // up along the row. With start = -0.5 and step = 0.25, pixels 0 to 2 equal from and pixel
        // 3 has t = 0.25.
        float t = float(start + step * double(i));
        t = t > 0 ? (t < 1 ? t : 1) : 0;
        for (int k = 0; k < 4; ++k) out[k] = from[k] + (to[k] - from[k]) * t;
    }
}

}  // namespace pelmora
