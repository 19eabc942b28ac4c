#pragma once
// The vector form of a soft round dab's rows (render/RadialDab.cpp), compiled for every
// instruction set and chosen at the first call. Whole vectors only: the result is how many
// pixels were done, the caller does the rest with the per-pixel code, which every width matches
// bit for bit.

#include <cstdint>

namespace pelmora::kernels {

// Pixels 0...count - 1 of a row of 4-byte pixels: pixel i, at dx = (dx0 + float(i & ~3)) +
// float(i & 3) across and dy² = fy2 down, takes alpha a = profile[min((dx dx + fy2) scale,
// steps)] (truncated) and becomes (colour a + p (255 - a) + 128 + ((...) >> 8)) >> 8 byte by
// byte; colour holds the four bytes in memory order.
int dabBlendRow(std::uint8_t* pixels, int count, float dx0, float fy2, float scale,
                const std::uint8_t* profile, int steps, const std::int32_t colour[4]);

}  // namespace pelmora::kernels
