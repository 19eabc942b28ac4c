#pragma once
// The vector forms of the pixel row conversions (platform/imaging/PixelRows.h), each written once
// and compiled for every instruction set the build knows, the best the processor runs chosen at
// the first call. Each does whole vectors only and returns how many pixels (or floats) it did:
// the caller finishes the row with the per-pixel code below, which is also the result every
// vector width is held to.

#include <cstddef>
#include <cstdint>

namespace pelmora::kernels {

std::size_t bytesToFloats(const std::uint8_t* in, float* out, std::size_t pixels, bool swapRedBlue);
std::size_t floatsToBytes(const float* in, std::uint8_t* out, std::size_t pixels, bool swapRedBlue);
std::size_t mixBytesRow(const std::uint8_t* a, bool swapA, const std::uint8_t* b, bool swapB,
                        std::uint8_t* out, std::size_t pixels, int weight);
// `floats` and the result count floats; with `repeated`, b holds one pixel used all along.
std::size_t mixFloats(const float* a, const float* b, bool repeated, float* out, std::size_t floats,
                      float k);
std::size_t sourceOver(const float* source, const float* backdrop, bool repeated, float* out,
                       std::size_t pixels);
std::size_t unpremultiplyRow(const float* in, float* out, std::size_t pixels);
std::size_t premultiplyRow(float* pixels, std::size_t count);
std::size_t repremultiplyRow(float* pixels, std::size_t count);
std::size_t colorMatrixRow(float* pixels, std::size_t count, const float (&columns)[4][4],
                           const float (&bias)[4]);
std::size_t colorMatrixPremultipliedRow(const float* in, float* out, std::size_t count,
                                        const float (&columns)[4][4], const float (&bias)[4]);

}  // namespace pelmora::kernels
