#pragma once
// One colour in sRGB, components 0...1 stored as given (nothing clamps them).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/JsonRecord.h"

namespace pelmora {

struct RGBA {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    bool operator==(const RGBA&) const = default;

    static const RGBA accentBlue;       // #3B82F6
    static const RGBA highlightYellow;  // #FFD60A

    // From 0xRRGGBB.
    static RGBA fromHexValue(std::uint32_t rgb, double alpha = 1);
    // "#RRGGBB", "RRGGBB" or with a trailing AA; surrounding blanks and tabs are ignored.
    static std::optional<RGBA> parseHex(std::string_view text);
    // "#RRGGBB" (alpha dropped); components are clamped to 0...1 first so the text always
    // reads back, and a component that is not a number counts as 0.
    std::string makeHexString() const;
};

PELMORA_RECORD(RGBA)

}  // namespace pelmora
