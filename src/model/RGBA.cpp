/*
 * Converts colours between component values and hex text. Parsing turns the digits into one
 * integer and splits it into bytes; writing goes the other way, rounding each component to a byte.
 */
#include "model/RGBA.h"
#include "model/Json.h"

#include "model/UnicodeText.h"

#include <cmath>

#include <fmt/format.h>

namespace pelmora {

const RGBA RGBA::accentBlue{59.0 / 255, 130.0 / 255, 246.0 / 255, 1};
const RGBA RGBA::highlightYellow{255.0 / 255, 214.0 / 255, 10.0 / 255, 1};

RGBA RGBA::fromHexValue(std::uint32_t rgb, double alpha) {
    // Masking ignores the bits above the lowest 24. For 0x3B82F6 the parts are 59, 130 and 246,
    // each divided by 255.
    return RGBA{((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0,
                alpha};
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int toByte(double component) {
    // Both infinities count as 0 here, before the clamp could turn the positive one into 255. A
    // component of 0.5 gives 127.5, which rounds to 128, written "80".
    if (!std::isfinite(component)) return 0;
    double clamped = std::fmin(std::fmax(component, 0.0), 1.0);
    return static_cast<int>(std::round(clamped * 255));  // halves away from zero
}

}  // namespace

std::optional<RGBA> RGBA::parseHex(std::string_view text) {
    std::string_view s = trimBlanks(text);
    if (s.starts_with('#')) s.remove_prefix(1);
    // The length is tested while a "+" is still in place, so the sign uses up one position:
    // "+F00AA" passes with five digits and reads as 0x0F00AA.
    if (s.size() != 6 && s.size() != 8) return std::nullopt;
    // As an unsigned number parse: one leading "+" is accepted as a sign.
    std::string_view digits = s;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        int v = hexValue(c);
        if (v < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(v);
    }
    // With eight characters the lowest byte is alpha: "3B82F680" gives the colour 0x3B82F6 and
    // alpha 128 / 255, about 0.5.
    if (s.size() == 8)
        return fromHexValue(static_cast<std::uint32_t>(value >> 8), (value & 255) / 255.0);
    return fromHexValue(static_cast<std::uint32_t>(value), 1);
}

std::string RGBA::makeHexString() const {
    return fmt::format("#{:02X}{:02X}{:02X}", toByte(r), toByte(g), toByte(b));
}

PELMORA_DEFINE_RECORD(RGBA, r, g, b, a)

}  // namespace pelmora
