#pragma once
// How a layer or an effect mixes with what lies below it.

#include <optional>
#include <string_view>

#include "model/JsonRecord.h"

namespace pelmora {

enum class BlendMode {
    normal,
    darken,
    multiply,
    colorBurn,
    linearBurn,
    lighten,
    screen,
    colorDodge,
    linearDodge,
    overlay,
    softLight,
    hardLight,
    difference,
    exclusion,
    subtract,
    divide,
    hue,
    saturation,
    color,
    luminosity,
};

PELMORA_ENUM_NAMES(BlendMode, normal, darken, multiply, colorBurn, linearBurn, lighten, screen,
                   colorDodge, linearDodge, overlay, softLight, hardLight, difference, exclusion,
                   subtract, divide, hue, saturation, color, luminosity)

// A mode's identifier in lists is its raw value.
inline std::string_view getId(BlendMode mode) {
    return getRawValue(mode);
}
std::string_view getTitle(BlendMode mode);
// The name of the blend filter that renders the mode; none for normal (plain source-over).
std::optional<std::string_view> getCIFilterName(BlendMode mode);

}  // namespace pelmora
