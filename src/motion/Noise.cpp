/*
 * Both noise functions draw their values from hashNoiseBits, which keeps no state, so equal inputs
 * give equal results in any call order.
 */
#include "motion/Noise.h"

#include <cmath>
#include <limits>

namespace pelmora {

double hashNoiseBits(std::uint64_t a, std::uint64_t b) {
    std::uint64_t h = (a * kNoiseA) ^ (b * kNoiseB);
    h ^= h >> 31;
    h *= kNoiseMix;
    // The first shift leaves 53 bits and the second fewer, so r stays below 2^53 and the result
    // below 1.
    const std::uint64_t r = (h >> 11) ^ (h >> 40);
    return static_cast<double>(r) * 0x1.0p-53;
}

double hashNoise(std::int64_t a, std::int64_t b) {
    return hashNoiseBits(static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(b));
}

std::int64_t floorToStep(double x) {
    if (std::isnan(x)) return 0;
    // 2^63 is exactly representable; everything at or past it saturates.
    constexpr double limit = 9223372036854775808.0;
    // Casting a double outside the 64-bit range is undefined, hence the limits before the cast.
    if (x >= limit) return std::numeric_limits<std::int64_t>::max();
    if (x < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::floor(x));
}

double smoothNoise(std::int64_t seed, double x) {
    const std::int64_t i = floorToStep(x);
    // An infinite x would make the subtraction NaN, so it counts as fraction 0.
    double f = std::isfinite(x) ? x - std::floor(x) : 0.0;
    if (!(f >= 0)) f = 0;
    if (f > 1) f = 1;
    const auto bits = static_cast<std::uint64_t>(i);
    const auto seedBits = static_cast<std::uint64_t>(seed);
    const double a = hashNoiseBits(bits, seedBits);
    const double b = hashNoiseBits(bits + 1, seedBits);  // wraps at the top, no overflow
    const double s = f * f * (3 - 2 * f);
    return (a + s * (b - a)) * 2 - 1;
}

}  // namespace pelmora
