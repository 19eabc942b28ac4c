#pragma once
// The vector form of planar bytes made into premultiplied pixels (platform/imaging/PlanarPixels.h),
// compiled for every instruction set and chosen at the first call. 16-bit lanes and the per-pixel
// code's integer steps, so every width gives its bytes; whole vectors only: the result is how
// many pixels were done, the caller makes the rest with the per-pixel code.

#include <cstddef>
#include <cstdint>

namespace pelmora::kernels {

std::size_t interleavePremultiplied(const std::uint8_t* r, const std::uint8_t* g,
                                    const std::uint8_t* b, const std::uint8_t* a,
                                    std::uint8_t* rgba, std::size_t n);

}  // namespace pelmora::kernels
