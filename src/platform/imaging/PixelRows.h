#pragma once
// Row conversions between 8-bit premultiplied pixels and the renderer's float pixels. These run
// for every pixel that enters or leaves a render, so they are written for the vector unit.

#include <cstddef>
#include <cstdint>

namespace pelmora {

// Bytes to floats (value / 255). With `swapRedBlue`, BGRA in gives RGBA out.
void bytesToFloats(const std::uint8_t* in, float* out, std::size_t pixels, bool swapRedBlue);

// Premultiplied floats to bytes: alpha clamped to 0...1 (not a number: 0), colour to 0...alpha,
// rounded half up. With `swapRedBlue`, RGBA in gives BGRA out.
void floatsToBytes(const float* in, std::uint8_t* out, std::size_t pixels, bool swapRedBlue);

// out = source + backdrop (1 - source alpha), premultiplied; `out` may be either input.
void sourceOverRow(const float* source, const float* backdrop, float* out, std::size_t pixels);

}  // namespace pelmora
