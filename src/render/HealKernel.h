#pragma once

// Healing brush: repairs a brushed area of 8-bit premultiplied pixels (4 bytes, alpha in byte 3,
// R, G, B, A or B, G, R, A alike) from a clean area of the same shape nearby, blended in along a
// membrane of colour differences; without a clean area the membrane fills from the border colours
// with matched grain.

#include <cstdint>

namespace pelmora {

inline constexpr int kHealDone = 0;
inline constexpr int kHealFailed = -1;  // out of memory, or buffers that cannot be addressed

// Half-open box [x0, x1) × [y0, y1); all 0 when empty.
struct MaskBox {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    friend bool operator==(const MaskBox&, const MaskBox&) = default;
};

// A rectangle of pixels: origin and size.
struct PixelRegion {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// A move of a region; 64-bit because the search reaches almost three region sizes away.
struct PixelOffset {
    std::int64_t dx = 0;
    std::int64_t dy = 0;
    friend bool operator==(const PixelOffset&, const PixelOffset&) = default;
};

// Box of the non-zero bytes of a mask of `height` rows of `maskRowBytes` bytes.
MaskBox maskBoundingBox(const std::uint8_t* mask, std::int32_t width, std::int32_t height,
                        std::int64_t maskRowBytes);

// Heals the pixels under the non-zero bytes of `mask` (width × height bytes, rows of exactly
// `width` bytes). `pixels` must hold 4 bytes per pixel: rows of `rowBytes` ≥ 4 × width bytes; a
// one-byte-per-pixel buffer is refused. Returns kHealDone, or kHealFailed with the pixels
// untouched. The grain depends only on `seed`; `strength` scales how far each pixel moves.
int healKernel(std::uint8_t* pixels, const std::uint8_t* mask, std::int32_t width,
               std::int32_t height, std::int64_t rowBytes, std::uint32_t seed, float strength);

// Heal region states, one byte per region pixel.
inline constexpr std::uint8_t kHealOutside = 0;
inline constexpr std::uint8_t kHealRing = 1;
inline constexpr std::uint8_t kHealHole = 2;

// Mean over the region's ring pixels of the squared 4-byte difference between each pixel and the
// pixel `offset` away; +∞ when the moved region overlaps the region or leaves the picture, when
// the region is empty, or when it has no ring pixel. `state` has region.width × region.height
// bytes.
double healOffsetScore(const std::uint8_t* pixels, std::int64_t rowBytes, const std::uint8_t* state,
                       PixelRegion region, PixelOffset offset, std::int32_t width,
                       std::int32_t height);

// Relaxes the hole cells of a grid of 4 floats per cell towards the mean of their ring and hole
// neighbours, in place, starting from a coarse-to-fine solution.
void solveMembrane(float* grid, const std::uint8_t* state, std::int32_t width, std::int32_t height,
                   int depth);

}  // namespace pelmora
