#pragma once
// The vector form of PNG's Paeth filter over a row (platform/imaging/PNGFilter.h), compiled for
// every instruction set and chosen at the first call. 16-bit lanes and the per-byte code's
// comparisons in its order, so every width gives its bytes; whole vectors only, from byte `bpp`
// on: the result is the byte it stopped at, the caller filters the rest with the per-byte code.

#include <cstddef>
#include <cstdint>

namespace pelmora::kernels {

// out[i] = row[i] - paeth(row[i - bpp], above[i], above[i - bpp]) for bpp <= i < the result.
std::size_t paethFilterRow(const std::uint8_t* row, const std::uint8_t* above, std::uint8_t* out,
                           std::size_t bytes, std::size_t bpp);

}  // namespace pelmora::kernels
