/*
 * Maps each blend mode to its display title and to the Core Image filter that renders it. Both
 * lookups use the mode's numeric value as an index into parallel tables, so the enumeration and
 * the two tables must change together. The returned views point at string literals and stay valid
 * for the whole run.
 */
#include "model/BlendMode.h"

#include <array>

namespace pelmora {

namespace {
// Order follows the enumerators: linearDodge is 8 and finds "Linear dodge (Add)".
constexpr std::array<std::string_view, 20> blendModeTitles{
    "Normal",     "Darken",      "Multiply",           "Color burn", "Linear burn", "Lighten",
    "Screen",     "Color dodge", "Linear dodge (Add)", "Overlay",    "Soft light",  "Hard light",
    "Difference", "Exclusion",   "Subtract",           "Divide",     "Hue",         "Saturation",
    "Color",      "Luminosity"};
// The first entry only holds the place of normal, which keeps every later index equal to its
// enumerator.
constexpr std::array<std::string_view, 20> filters{"",
                                                   "CIDarkenBlendMode",
                                                   "CIMultiplyBlendMode",
                                                   "CIColorBurnBlendMode",
                                                   "CILinearBurnBlendMode",
                                                   "CILightenBlendMode",
                                                   "CIScreenBlendMode",
                                                   "CIColorDodgeBlendMode",
                                                   "CILinearDodgeBlendMode",
                                                   "CIOverlayBlendMode",
                                                   "CISoftLightBlendMode",
                                                   "CIHardLightBlendMode",
                                                   "CIDifferenceBlendMode",
                                                   "CIExclusionBlendMode",
                                                   "CISubtractBlendMode",
                                                   "CIDivideBlendMode",
                                                   "CIHueBlendMode",
                                                   "CISaturationBlendMode",
                                                   "CIColorBlendMode",
                                                   "CILuminosityBlendMode"};
}  // namespace

std::string_view getTitle(BlendMode mode) {
    // The index is not checked, so the mode must be one of the declared enumerators.
    return blendModeTitles[static_cast<std::size_t>(mode)];
}

std::optional<std::string_view> getCIFilterName(BlendMode mode) {
    // Normal leaves here, before the table is read, so callers can tell that no filter is needed.
    if (mode == BlendMode::normal) return std::nullopt;
    return filters[static_cast<std::size_t>(mode)];
}

}  // namespace pelmora
