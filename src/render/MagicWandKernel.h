#pragma once

// Magic wand: selects the pixels whose 4 bytes are all within a tolerance of the mean colour
// around a seed, over the whole picture or only the 4-connected region of the seed.

#include <cstdint>

namespace pelmora {

// Writes 255 for selected and 0 for other pixels into `mask` (width × height bytes, rows of
// exactly `width` bytes), reading `picture` (4 bytes per pixel, rows of `rowBytes` ≥ 4 × width).
// The reference colour is the rounded mean over the square of `sampleRadius` around the seed,
// clipped to the picture. Returns the number of selected pixels; 0 for an empty picture (mask
// untouched) or a seed outside it; -1 when memory runs out (the mask then holds the spans set so
// far) or the buffers cannot be addressed (mask untouched).
std::int64_t magicWandKernel(const std::uint8_t* picture, std::int64_t width, std::int64_t height,
                             std::int64_t rowBytes, std::int64_t seedX, std::int64_t seedY,
                             std::int64_t sampleRadius, std::int32_t tolerance, bool contiguous,
                             std::uint8_t* mask);

}  // namespace pelmora
