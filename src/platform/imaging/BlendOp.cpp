/*
 * Blends premultiplied RGBA float pixels, singly or a row at a time. Each mode is a function of
 * straight (unpremultiplied) colours, so both alphas are divided out first, the mode gives a mixed
 * colour, and that is weighted by the coverage the two pixels share. Separable modes work channel
 * by channel, while the hue and luminosity family needs the whole RGB triple. The row entry point
 * picks a vector kernel, a loop fixed to one mode, or the single-pixel function as fallback. No
 * state is kept between calls.
 */
#include "platform/imaging/BlendOp.h"

#include <algorithm>
#include <cmath>

#include "platform/imaging/PixelRows.h"
#include "platform/imaging/kernels/BlendKernels.h"

namespace pelmora {
namespace {

// Separable blend functions B(Cb, Cs) on unpremultiplied channels.
float separable(BlendOp op, float cb, float cs) {
    switch (op) {
        case BlendOp::darken:
            return std::min(cb, cs);
        case BlendOp::multiply:
            return cb * cs;
        case BlendOp::colorBurn:
            // The backdrop is tested first, so a full one stays 1 even under a source of 0; the
            // next test then keeps zero out of the division. For cb 0.8 and cs 0.5: 1 - 0.2 / 0.5
            // = 0.6.
            if (cb >= 1) return 1;
            if (cs <= 0) return 0;
            return 1 - std::min(1.0f, (1 - cb) / cs);
        case BlendOp::linearBurn:
            // Not clamped: 0.2 and 0.3 give -0.5. The sums, differences and quotients below can
            // likewise leave 0..1, so callers must accept such values.
            return cb + cs - 1;
        case BlendOp::lighten:
            return std::max(cb, cs);
        case BlendOp::screen:
            return cb + cs - cb * cs;
        case BlendOp::colorDodge:
            if (cb <= 0) return 0;
            if (cs >= 1) return 1;
            return std::min(1.0f, cb / (1 - cs));
        case BlendOp::linearDodge:
            return cb + cs;
        case BlendOp::overlay:
            // Hard light with the arguments swapped, so the backdrop, not the source, picks
            // between darkening and lightening.
            return separable(BlendOp::hardLight, cs, cb);
        case BlendOp::softLight: {
            if (cs <= 0.5f) return cb - (1 - 2 * cs) * cb * (1 - cb);
            // The two curves meet at cb = 0.25, where both give 0.5, so there is no step in tone.
            const float d =
                cb <= 0.25f ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(std::max(cb, 0.0f));
            return cb + (2 * cs - 1) * (d - cb);
        }
        case BlendOp::hardLight:
            if (cs <= 0.5f) return cb * 2 * cs;
            // Both halves give cb at cs = 0.5. Above it, cb 0.5 and cs 0.75 become screen(0.5,
            // 0.5) = 0.75.
            return separable(BlendOp::screen, cb, 2 * cs - 1);
        case BlendOp::difference:
            return std::abs(cb - cs);
        case BlendOp::exclusion:
            return cb + cs - 2 * cb * cs;
        case BlendOp::subtract:
            return cb - cs;
        case BlendOp::divide:
            if (cs <= 0) return cb > 0 ? 1.0f : 0.0f;
            return cb / cs;
        default:
            // Returning the source colour makes a mode without a case here composite as plain
            // source-over.
            return cs;
    }
}

struct RGB {
    float r, g, b;
};

float lum(const RGB& c) {
    // The weights sum to 1, so adding the same amount to every channel moves the result by that
    // amount; setLum and clipColor rely on it.
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

// Brings channels back into range by pulling them towards the grey of equal lum, which leaves lum
// unchanged. {1.2, 0.5, 0.5} has lum 0.71 and becomes about {1, 0.586, 0.586}, still 0.71.
RGB clipColor(RGB c) {
    const float l = lum(c);
    const float n = std::min({c.r, c.g, c.b});
    const float x = std::max({c.r, c.g, c.b});
    if (n < 0) {
        const float k = l - n;
        // k is zero when all channels are equal; there is then no spread to shrink, and the test
        // avoids dividing by zero.
        if (k > 0) c = {l + (c.r - l) * l / k, l + (c.g - l) * l / k, l + (c.b - l) * l / k};
    }
    if (x > 1) {
        const float k = x - l;
        if (k > 0) {
            c = {l + (c.r - l) * (1 - l) / k, l + (c.g - l) * (1 - l) / k,
                 l + (c.b - l) * (1 - l) / k};
        }
    }
    return c;
}

RGB setLum(const RGB& c, float l) {
    const float d = l - lum(c);
    return clipColor({c.r + d, c.g + d, c.b + d});
}

float sat(const RGB& c) {
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}

// Stretches the channels so that the smallest is 0 and the largest is s, keeping their order.
// {0.2, 0.6, 0.4} with s = 0.8 gives {0, 0.8, 0.4}.
RGB setSat(RGB c, float s) {
    float* ch[3] = {&c.r, &c.g, &c.b};
    // Sorts pointers, not values, so the writes below land in the right channels of c.
    std::sort(ch, ch + 3, [](const float* a, const float* b) { return *a < *b; });
    float& cmin = *ch[0];
    float& cmid = *ch[1];
    float& cmax = *ch[2];
    if (cmax > cmin) {
        // Needs the old cmin and cmax, so it must come before either is overwritten.
        cmid = (cmid - cmin) * s / (cmax - cmin);
        cmax = s;
    } else {
        // A grey has no hue to stretch, so it becomes black and setLum later restores its
        // lightness.
        cmid = 0;
        cmax = 0;
    }
    cmin = 0;
    return c;
}

RGB nonSeparable(BlendOp op, const RGB& cb, const RGB& cs) {
    switch (op) {
        case BlendOp::hue:
            // setSat has to run first: it moves the lum, which setLum then puts back to the
            // backdrop's.
            return setLum(setSat(cs, sat(cb)), lum(cb));
        case BlendOp::saturation:
            return setLum(setSat(cb, sat(cs)), lum(cb));
        case BlendOp::color:
            return setLum(cs, lum(cb));
        case BlendOp::luminosity:
            return setLum(cb, lum(cs));
        default:
            return cs;
    }
}

bool isNonSeparable(BlendOp op) {
    return op == BlendOp::hue || op == BlendOp::saturation || op == BlendOp::color ||
           op == BlendOp::luminosity;
}

}  // namespace

Pixel4 blendPixel(BlendOp op, const Pixel4& s, const Pixel4& d) {
    const float as = s[3], ab = d[3];
    if (op == BlendOp::sourceOver) {
        return {s[0] + d[0] * (1 - as), s[1] + d[1] * (1 - as), s[2] + d[2] * (1 - as),
                as + ab * (1 - as)};
    }
    // A zero alpha gives factor 0 rather than infinity; the mixed term is weighted by both alphas,
    // so it vanishes for such a pixel anyway.
    const float ks = as > 0 ? 1 / as : 0, kb = ab > 0 ? 1 / ab : 0;
    const RGB cs{s[0] * ks, s[1] * ks, s[2] * ks};
    const RGB cb{d[0] * kb, d[1] * kb, d[2] * kb};
    RGB mixed;
    if (isNonSeparable(op)) {
        mixed = nonSeparable(op, cb, cs);
    } else {
        mixed = {separable(op, cb.r, cs.r), separable(op, cb.g, cs.g), separable(op, cb.b, cs.b)};
    }
    const float both = as * ab;
    // Source where the backdrop is absent, backdrop where the source is absent, and the mix where
    // both cover. Multiply with s 0.25 at alpha 0.5 over an opaque 0.8: 0 + 0.4 + 0.5 * 0.4 = 0.6.
    return {s[0] * (1 - ab) + d[0] * (1 - as) + both * mixed.r,
            s[1] * (1 - ab) + d[1] * (1 - as) + both * mixed.g,
            s[2] * (1 - ab) + d[2] * (1 - as) + both * mixed.b, as + ab * (1 - as)};
}

namespace {

// One separable mode over a row, the mode fixed at compile time so the loop has no branch on
// it and the compiler can keep the arithmetic in vector registers. The same operations as
// blendPixel, in the same order.
template <class Mix>
void separableRow(Mix mix, const float* source, const float* backdrop, float* out,
                  std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, source += 4, backdrop += 4, out += 4) {
        const float as = source[3], ab = backdrop[3];
        const float ks = as > 0 ? 1 / as : 0, kb = ab > 0 ? 1 / ab : 0;
        const float both = as * ab;
        for (int k = 0; k < 3; ++k) {
            const float mixed = mix(backdrop[k] * kb, source[k] * ks);
            out[k] = source[k] * (1 - ab) + backdrop[k] * (1 - as) + both * mixed;
        }
        out[3] = as + ab * (1 - as);
    }
}

template <BlendOp Op>
void separableRowOf(const float* source, const float* backdrop, float* out, std::size_t count) {
    separableRow([](float cb, float cs) { return separable(Op, cb, cs); }, source, backdrop, out,
                 count);
}

// The modes glitches, light leaks and film grain run over whole frames: the vector kernel for
// whole vectors, the per-pixel loop for the rest of the row.
template <BlendOp Op>
void vectorThenPerPixel(kernels::SeparableBlend mode, const float* source, const float* backdrop,
                        float* out, std::size_t count) {
    // The kernel returns how many pixels it did, hence the factor 4 for floats: with 8 of 10 done,
    // the loop resumes at float 32 for 2 pixels. Op and mode must name the same blend, or the
    // row's tail would differ from its start.
    const std::size_t done = kernels::separableBlendRow(mode, source, backdrop, out, count);
    separableRowOf<Op>(source + 4 * done, backdrop + 4 * done, out + 4 * done, count - done);
}

}  // namespace

void blendRow(BlendOp op, const float* source, const float* backdrop, float* out,
              std::size_t count) {
    switch (op) {
        case BlendOp::sourceOver:
            sourceOverRow(source, backdrop, out, count);
            return;
        case BlendOp::multiply:
            // The premultiplied form: cs (1 - ab) + cb (1 - as) + cs cb.
            for (std::size_t i = 0; i < count; ++i, source += 4, backdrop += 4, out += 4) {
                const float as = source[3], ab = backdrop[3];
                for (int k = 0; k < 3; ++k) {
                    // The alphas cancel, as * ab * (s / as) * (d / ab) = s * d, so no division is
                    // needed.
                    out[k] =
                        source[k] * (1 - ab) + backdrop[k] * (1 - as) + source[k] * backdrop[k];
                }
                out[3] = as + ab * (1 - as);
            }
            return;
        case BlendOp::darken:
            return vectorThenPerPixel<BlendOp::darken>(kernels::SeparableBlend::darken, source,
                                                       backdrop, out, count);
        case BlendOp::lighten:
            return vectorThenPerPixel<BlendOp::lighten>(kernels::SeparableBlend::lighten, source,
                                                        backdrop, out, count);
        case BlendOp::screen:
            return vectorThenPerPixel<BlendOp::screen>(kernels::SeparableBlend::screen, source,
                                                       backdrop, out, count);
        case BlendOp::softLight:
            return vectorThenPerPixel<BlendOp::softLight>(kernels::SeparableBlend::softLight,
                                                          source, backdrop, out, count);
        case BlendOp::overlay:
            return separableRowOf<BlendOp::overlay>(source, backdrop, out, count);
        case BlendOp::hardLight:
            return separableRowOf<BlendOp::hardLight>(source, backdrop, out, count);
        case BlendOp::difference:
            return separableRowOf<BlendOp::difference>(source, backdrop, out, count);
        case BlendOp::linearDodge:
            return separableRowOf<BlendOp::linearDodge>(source, backdrop, out, count);
        // Modes without a row loop, such as colorBurn, divide and the non-separable ones, go
        // through blendPixel, which chooses the mode again for each pixel.
        default:
            break;
    }
    for (std::size_t i = 0; i < count; ++i, source += 4, backdrop += 4, out += 4) {
        const Pixel4 r = blendPixel(op, {source[0], source[1], source[2], source[3]},
                                    {backdrop[0], backdrop[1], backdrop[2], backdrop[3]});
        out[0] = r[0];
        out[1] = r[1];
        out[2] = r[2];
        out[3] = r[3];
    }
}

}  // namespace pelmora
