#include "model/Timecode.h"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

namespace pelmora {

namespace {
// Whole seconds as an integer, safe for any double: NaN and negatives are 0 and the
// huge values saturate instead of overflowing the conversion.
std::int64_t wholeNonNegative(double v) {
    if (!(v > 0)) return 0;
    constexpr double limit = 9.0e18;
    return v >= limit ? static_cast<std::int64_t>(limit) : static_cast<std::int64_t>(std::floor(v));
}
}  // namespace

std::string formatTimecode(double seconds) {
    std::int64_t s = wholeNonNegative(seconds);
    if (s < 3600) return fmt::format("{}:{:02d}", s / 60, s % 60);
    return fmt::format("{}:{:02d}:{:02d}", s / 3600, (s % 3600) / 60, s % 60);
}

std::string formatTimecodeFrames(double seconds, int fps) {
    std::int64_t f = std::max(fps, 1);
    double scaled = std::round(std::fmax(std::isnan(seconds) ? 0 : seconds, 0) * f);
    std::int64_t n = wholeNonNegative(scaled);
    return formatTimecode(static_cast<double>(n / f)) + fmt::format(".{:02d}", n % f);
}

}  // namespace pelmora
