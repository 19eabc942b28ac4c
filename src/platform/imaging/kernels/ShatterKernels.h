#pragma once
// The vector form of a flying glass piece's pixels (render/Shatter.cpp), compiled for every
// instruction set and chosen at the first call. It does the pixels whose four texels lie in the
// piece's box and the picture and answers the first one it leaves (a texel past either): the
// caller does that one with the per-pixel code, which every width matches bit for bit.

#include <cstddef>
#include <cstdint>

namespace pelmora::kernels {

// One piece over one row of pixels.
struct ShatterPiece {
    // Pixel i samples its box at u = ((a x + cy) + tx) - left - 0.5, v = (top - ((b x + dy) +
    // ty)) - 0.5, x = i + 0.5; texel centres at whole values, row 0 at the top.
    double a, b, cy, dy, tx, ty, left, top, width, height;
    std::int64_t boxX, boxMaxY;
    int boxWidth, boxHeight;
    // The picture's pixels (top row first) cover these; `inFrame`: the whole box lies in them.
    std::int64_t frameX, frameMaxX, frameY, frameMaxY;
    bool inFrame;
    // The piece's mask (8-bit grey) and edge highlight (8-bit premultiplied RGBA), top row first.
    const std::uint8_t* mask;
    std::size_t maskStride;
    const std::uint8_t* edge;
    std::size_t edgeStride;
    // The picture: RGBA float pixels `floatStep` floats a row apart, or, where `floats` is
    // null, 4-byte pixels (blue first where `bgra`) read as float(byte) / 255.
    const float* floats;
    std::size_t floatStep;
    const std::uint8_t* bytes;
    std::ptrdiff_t byteStride;
    bool bgra;
    float opacity;
};

// Pixels first...last - 1 of the row laid over o (pixel first's four floats first): each pixel
// inside the box's texel squares weighs its four texels (the picture through the mask under the
// edge highlight), fades them by the opacity and lays them over its pixel. Returns the first
// pixel whose texels reach past the box or the picture, or `last`.
std::int64_t shatterPieceRun(const ShatterPiece& piece, std::int64_t first, std::int64_t last,
                             float* o);

}  // namespace pelmora::kernels
