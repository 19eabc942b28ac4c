#pragma once
// A soft round brush dab drawn straight into 8-bit memory: constant alpha out to hardness × R,
// fading linearly to nothing at R (the three-stop radial gradient of a brush), composited per
// pixel centre. Works on premultiplied 4-byte pixels in either byte order and on grey.

#include <array>
#include <cstdint>

namespace pelmora {

enum class DabBlend { normal, destinationOut };

struct DabShape {
    double cx = 0;  // centre, bitmap pixels (pixel x covers [x, x + 1))
    double cy = 0;
    double radius = 1;
    double hardness = 0.5;  // clamped to 0.01...0.99
    double alpha = 1;       // the dab's peak alpha, 0...1
};

// `color` is straight (not premultiplied) 0...1 red, green, blue; `order` the byte indices of
// red, green and blue; alpha is byte 3.
void drawRadialDab(std::uint8_t* bits, int width, int height, std::int64_t rowBytes,
                   const std::array<int, 3>& order, const std::array<float, 3>& color,
                   const DabShape& dab, DabBlend blend);
// Grey memory, 1 byte per pixel, no alpha: value `grey` (0...1) blended over the bytes.
void drawRadialDabGray(std::uint8_t* bits, int width, int height, std::int64_t rowBytes, float grey,
                       const DabShape& dab);

}  // namespace pelmora
