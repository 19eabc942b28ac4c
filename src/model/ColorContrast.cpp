/*
 * Luminance is summed in linear light, while mixing blends the stored component values directly.
 */
#include "model/ColorContrast.h"

#include <cmath>

namespace pelmora {

double relativeLuminance(const RGBA& color) {
    // The sRGB transfer curve undone per component.
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.r) + 0.7152 * linear(color.g) + 0.0722 * linear(color.b);
}

RGBA mixColors(const RGBA& a, const RGBA& b, double f) {
    // f is not clamped: 0.25 from 0.2 to 0.6 gives 0.3, and values outside 0 to 1 extrapolate.
    return RGBA{a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
                a.a + (b.a - a.a) * f};
}

}  // namespace pelmora
