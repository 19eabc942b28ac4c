/*
 * Builds a three-stop gradient from one colour by converting it to hue, saturation and brightness,
 * shifting those, and converting back. Hues are fractions of a full turn, so the degree offsets
 * are divided by 360. The middle stop uses the given colour directly and skips the round trip.
 */
#include "model/CaptionGradient.h"

#include <algorithm>
#include <cmath>

namespace pelmora {

HSB toHSB(const RGBA& color) {
    const double r = color.r, g = color.g, b = color.b;
    const double hi = std::fmax(std::fmax(r, g), b), lo = std::fmin(std::fmin(r, g), b);
    const double d = hi - lo;
    // Written as a negation so that a NaN spread also counts as grey instead of reaching the
    // divisions below.
    if (!(d > 0.0001)) return {0, 0, hi};
    // Each largest component owns a third of the circle. (1, 0.5, 0) gives 0.5 / 6 = 0.083; (1, 0,
    // 0.5) gives -0.083, which wraps to 0.917.
    double hue = hi == r ? (g - b) / d : hi == g ? (b - r) / d + 2 : (r - g) / d + 4;
    hue = hue / 6;
    hue -= std::trunc(hue);
    if (hue < 0) hue += 1;
    // A colour with components below 0 can have a spread with no positive largest one.
    return {hue, hi != 0 ? d / hi : 0, hi};
}

RGBA fromHSB(double hue, double saturation, double brightness, double alpha) {
    // Adding 1 between the two cuts makes negative hues positive: -0.1 becomes 0.9, while 1.25
    // becomes 0.25.
    double h = hue - std::trunc(hue);
    h += 1;
    h -= std::trunc(h);
    const double x = h * 6;
    // x can round up to 6 for a hue just below 1: that is the end of the last sector.
    const double whole = std::fmin(std::floor(x), 5);
    const int sector = std::isfinite(whole) ? static_cast<int>(whole) : 0;
    const double f = x - sector;
    const double s = saturation, v = brightness;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
        case 0:
            return {v, t, p, alpha};
        case 1:
            return {q, v, p, alpha};
        case 2:
            return {p, v, t, alpha};
        case 3:
            return {p, q, v, alpha};
        case 4:
            return {t, p, v, alpha};
        default:
            return {v, p, q, alpha};
    }
}

Fill makeCaptionGradientFill(const RGBA& color) {
    const HSB base = toHSB(color);
    const RGBA first = fromHSB(base.hue + 52.0 / 360, std::min(base.saturation * 1.02, 1.0),
                               base.brightness, color.a);
    const RGBA last = fromHSB(base.hue - 49.0 / 360, base.saturation * 0.6,
                              std::min(base.brightness * 1.05 + 0.05, 1.0), color.a);
    return Fill::linear({{first, 0}, {color, 0.5}, {last, 1}}, 0);
}

}  // namespace pelmora
