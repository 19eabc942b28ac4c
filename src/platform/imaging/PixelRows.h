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

// The bytes of a + (b - a) k for two premultiplied byte rows, k clamped to 0...1, rounded half
// up as floatsToBytes rounds (values within 1/32 of a half may round the other way), colour
// kept at most alpha. `swapA` / `swapB` exchange red and blue of that input first (its order
// differs from the output's).
void mixBytesRow(const std::uint8_t* a, bool swapA, const std::uint8_t* b, bool swapB,
                 std::uint8_t* out, std::size_t pixels, float k);

// out = a + (b - a) k over `floats` floats, each value as that float expression gives it (no
// fused multiply-add); `out` may be either input.
void mixFloats(const float* a, const float* b, float* out, std::size_t floats, float k);
// The same towards one pixel: b holds four floats, repeated along the row.
void mixFloatsTowards(const float* a, const float* b, float* out, std::size_t floats, float k);

// out = source + backdrop (1 - source alpha), premultiplied; `out` may be either input.
void sourceOverRow(const float* source, const float* backdrop, float* out, std::size_t pixels);
// The same over one colour: `color` holds four floats.
void sourceOverColor(const float* source, const float* color, float* out, std::size_t pixels);

// Premultiplied to straight colour in place: colour divided by alpha where alpha > 0, else 0;
// alpha kept as it is. `in` and `out` may be the same row.
void unpremultiplyRow(const float* in, float* out, std::size_t pixels);

// Straight to premultiplied colour in place, alpha clamped to 0...1 first (not a number: 0).
void premultiplyRow(float* pixels, std::size_t count);

// Straight colour as premultiplyRow followed by unpremultiplyRow leaves it, in one pass.
void repremultiplyRow(float* pixels, std::size_t count);

// Each pixel p becomes columns[0] p.r + columns[1] p.g + columns[2] p.b + columns[3] p.a + bias
// (columns and bias as (r, g, b, a) of the result), in place.
void colorMatrixRow(float* pixels, std::size_t count, const float (&columns)[4][4],
                    const float (&bias)[4]);

// unpremultiplyRow, colorMatrixRow and premultiplyRow of premultiplied pixels in one pass, with
// their very operations: `in` and `out` may be the same row.
void colorMatrixPremultipliedRow(const float* in, float* out, std::size_t count,
                                 const float (&columns)[4][4], const float (&bias)[4]);

// Pixel i becomes from + (to - from) t_i, t_i = start + step i clamped to 0...1.
void rampRow(float* out, std::size_t pixels, const float (&from)[4], const float (&to)[4],
             double start, double step);

}  // namespace pelmora
