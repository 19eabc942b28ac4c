#pragma once
// Pictures stored one plane per channel (Photoshop's layers) made into premultiplied R, G, B, A
// pixels: the vector kernel for whole vectors, the per-pixel code for the rest.

#include <cstddef>
#include <cstdint>

namespace pelmora {

// rgba[4i...4i+3] = (r c, g c, b c, a) with each colour c scaled to (c × a + 127) ÷ 255.
void interleavePremultiplied(const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b,
                             const std::uint8_t* a, std::uint8_t* rgba, std::size_t n);

namespace scalar {
// The per-pixel form that finishes what the vector kernel leaves, and the result every vector
// width is held to.
void interleavePremultiplied(const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b,
                             const std::uint8_t* a, std::uint8_t* rgba, std::size_t n);
}  // namespace scalar

}  // namespace pelmora
