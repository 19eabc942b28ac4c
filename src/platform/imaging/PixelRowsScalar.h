#pragma once
// The row conversions of PixelRows.h one pixel at a time: they finish the rows the vector forms
// (kernels/PixelRowKernels.h) leave, and are the result every vector width is held to.

#include <cstddef>
#include <cstdint>

namespace pelmora::scalar {

void bytesToFloats(const std::uint8_t* in, float* out, std::size_t pixels, bool swapRedBlue);
void floatsToBytes(const float* in, std::uint8_t* out, std::size_t pixels, bool swapRedBlue);
void mixBytesRow(const std::uint8_t* a, bool swapA, const std::uint8_t* b, bool swapB,
                 std::uint8_t* out, std::size_t pixels, float k);
void mixFloats(const float* a, const float* b, float* out, std::size_t floats, float k);
void mixFloatsTowards(const float* a, const float* b, float* out, std::size_t floats, float k);
void sourceOverRow(const float* source, const float* backdrop, float* out, std::size_t pixels);
void sourceOverColor(const float* source, const float* color, float* out, std::size_t pixels);
void unpremultiplyRow(const float* in, float* out, std::size_t pixels);
void premultiplyRow(float* pixels, std::size_t count);
void repremultiplyRow(float* pixels, std::size_t count);
void colorMatrixRow(float* pixels, std::size_t count, const float (&columns)[4][4],
                    const float (&bias)[4]);
void colorMatrixPremultipliedRow(const float* in, float* out, std::size_t count,
                                 const float (&columns)[4][4], const float (&bias)[4]);

}  // namespace pelmora::scalar
