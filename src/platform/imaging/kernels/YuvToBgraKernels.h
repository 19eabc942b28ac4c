#pragma once
// The vector form of YUV 4:2:0 rows to BGRA (platform/imaging/YuvToBgra.h), compiled for every
// instruction set and chosen at the first call. 16-bit lanes, the same steps as the per-pixel
// code, so every width gives its bytes; whole vectors only: the result is how many pixels were
// done (an even number), the caller makes the rest with the per-pixel code.

#include <cstddef>
#include <cstdint>

namespace pelmora::kernels {

// Fixed-point weights as libswscale keeps them (Q13 in the high half of a 16-bit product).
struct YuvToBgraWeights {
    std::int16_t y = 0;
    std::int16_t yOffset = 0;  // the black level, times 8
    std::int16_t vr = 0;
    std::int16_t ub = 0;
    std::int16_t ug = 0;
    std::int16_t vg = 0;
};

// `n` pixels of one row: luma per pixel, colour samples each for two pixels. Reads at most
// `chromaAvailable` colour samples.
std::size_t yuvRowToBgra(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v,
                         std::uint8_t* bgra, std::size_t n, std::size_t chromaAvailable,
                         const YuvToBgraWeights& weights);

}  // namespace pelmora::kernels
