#pragma once
// The one deterministic noise behind every random-looking value that must be the same in
// preview and export: motion presets and loops, glitches, shatter pieces, film grain, the
// night sky. Randomness is drawn per fixed time step from these, never from a generator.

#include <cstdint>

namespace pelmora {

// The multipliers of hashNoiseBits: h = a x kNoiseA ^ b x kNoiseB, h ^= h >> 31, h x= kNoiseMix,
// then the top bits folded into 53 and scaled into [0, 1). Vector kernels repeat this mixing.
inline constexpr std::uint64_t kNoiseA = 0x9E3779B97F4A7C15ull;
inline constexpr std::uint64_t kNoiseB = 0xC2B2AE3D27D4EB4Full;
inline constexpr std::uint64_t kNoiseMix = 0x94D049BB133111EBull;

// A number in [0, 1) from two 64-bit integers. Negative inputs are read by bit pattern, so
// every index and seed has its own value.
double hashNoise(std::int64_t a, std::int64_t b);
// The same mixing on the raw 64-bit words.
double hashNoiseBits(std::uint64_t a, std::uint64_t b);

// The renderer's name for the same number: an index n drawn from stream k.
inline double hashToUnit(std::int64_t n, std::int64_t k) {
    return hashNoise(n, k);
}

// Value noise in [-1, 1): smooth in x, one random value per whole x, interpolated with a
// smoothstep.
double smoothNoise(std::int64_t seed, double x);

// ⌊x⌋ as a 64-bit integer: the time step of a noise draw (⌊rate × t⌋). Not a number counts
// as 0 and values beyond the 64-bit range stop at its ends, so no input is out of range.
std::int64_t floorToStep(double x);

}  // namespace pelmora
