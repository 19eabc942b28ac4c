#include "platform/core/ByteCount.h"

#include <array>
#include <charconv>
#include <cmath>

namespace pelmora {

namespace {

// `value` with `decimals` fraction digits, rounded, trailing zeros (and a bare point) dropped.
std::string fixed(double value, int decimals) {
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, decimals);
    std::string text(buffer.data(), error == std::errc() ? end : buffer.data());
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text;
}

}  // namespace

std::string formatFileByteCount(std::int64_t bytes) {
    if (bytes == 0) return "Zero KB";
    // The magnitude, with the sign written in front: sizes are never negative, but a count
    // that is gets a readable answer all the same.
    const std::string sign = bytes < 0 ? "-" : "";
    const double magnitude = std::fabs(static_cast<double>(bytes));
    if (magnitude == 1) return sign + "1 byte";
    if (magnitude < 1000) return sign + std::to_string(static_cast<std::int64_t>(magnitude)) + " bytes";
    struct Unit {
        const char* name;
        int decimals;
    };
    static constexpr Unit units[] = {{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2},
                                     {"EB", 2}};
    double value = magnitude / 1000;
    std::size_t unit = 0;
    for (;;) {
        // A value that rounds up to 1000 of its unit is shown in the next one ("1 MB", not
        // "1000 KB").
        const double scale = std::pow(10.0, units[unit].decimals);
        const double rounded = std::round(value * scale) / scale;
        if (rounded < 1000 || unit + 1 == std::size(units))
            return sign + fixed(rounded, units[unit].decimals) + " " + units[unit].name;
        value /= 1000;
        ++unit;
    }
}

}  // namespace pelmora
