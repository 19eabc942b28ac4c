#pragma once
// PNG's Paeth filter (filter type 4) over one row of bytes: the vector kernel for whole vectors,
// the per-byte code for the rest.

#include <cstddef>
#include <cstdint>

namespace pelmora {

// out[i] = row[i] - paeth(left, above[i], upper left) modulo 256, the left and upper-left bytes
// `bpp` (bytes per pixel) back and 0 before the row's start. For the first row of a picture
// `above` is a row of zeros.
void paethFilterRow(const std::uint8_t* row, const std::uint8_t* above, std::uint8_t* out,
                    std::size_t bytes, std::size_t bpp);

namespace scalar {
// Bytes `from`...`to` - 1 of the row, one at a time: what finishes the vector kernel's rows and
// what every vector width is held to.
void paethFilterRow(const std::uint8_t* row, const std::uint8_t* above, std::uint8_t* out,
                    std::size_t from, std::size_t to, std::size_t bpp);
}  // namespace scalar

}  // namespace pelmora
