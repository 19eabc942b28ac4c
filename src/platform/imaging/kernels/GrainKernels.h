#pragma once
// The vector form of film grain's noise rows, compiled for every instruction set and chosen at
// the first call. Whole vectors only: the result is how many pixels were done, the caller makes
// the rest with the per-pixel code, which every width matches bit for bit.

#include <cstddef>
#include <cstdint>

namespace pelmora::kernels {

// The noise hash's constants: h = index a ^ stream, h ^= h >> 31, h x= mix, then
// ((h >> 11) ^ (h >> 40)) 2^-53 (`stream` is the stream number times its multiplier).
struct NoiseHash {
    std::uint64_t a, stream, mix;
};

// Pixel i of the row at height y: the noise grey of index (y << 32) ^ lo32(x + i) ^
// hi32(x + i), times `alpha`, with alpha `alpha`. With `inside`, each value v then becomes
// v ab + inside 0 (ab that pixel's alpha in `inside`).
std::size_t grainRow(std::int64_t x, std::int64_t y, std::size_t n, float alpha, float* out,
                     const float* inside, const NoiseHash& hash);

}  // namespace pelmora::kernels
