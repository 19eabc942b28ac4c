#pragma once
// The separable and non-separable blend modes of the W3C Compositing and Blending spec on
// premultiplied colour, plus the four arithmetic modes that page layers offer.

#include <array>
#include <cstdint>

namespace pelmora {

enum class BlendOp : std::uint8_t {
    sourceOver,  // plain "normal": the source over the backdrop
    darken,
    multiply,
    colorBurn,
    linearBurn,  // B = Cb + Cs - 1
    lighten,
    screen,
    colorDodge,
    linearDodge,  // B = Cb + Cs
    overlay,
    softLight,
    hardLight,
    difference,
    exclusion,
    subtract,  // B = Cb - Cs
    divide,    // B = Cb / Cs; a source of 0 gives 1 over a backdrop above 0, else 0
    hue,
    saturation,
    color,
    luminosity,
};

using Pixel4 = std::array<float, 4>;  // r, g, b, a

// One premultiplied source pixel blended onto one premultiplied backdrop pixel:
//   co = cs (1 - ab) + cb (1 - as) + as ab B(Cb, Cs),  ao = as + ab (1 - as),
// where Cs and Cb are the unpremultiplied colours. Nothing is clamped: values above 1 go
// through the formulas as they are (only the modes whose formulas hold a min or max limit them).
Pixel4 blendPixel(BlendOp op, const Pixel4& source, const Pixel4& backdrop);

// The same over `count` pixels (rgba interleaved); `out` may be `backdrop`.
void blendRow(BlendOp op, const float* source, const float* backdrop, float* out,
              std::size_t count);

}  // namespace pelmora
