#include "model/CaptionGradient.h"

#include <algorithm>
#include <cmath>

namespace pelmora {
namespace {

struct HSB {
    double h, s, b;
};

HSB toHSB(const RGBA& c) {
    const double r = std::clamp(c.r, 0.0, 1.0), g = std::clamp(c.g, 0.0, 1.0),
                 b = std::clamp(c.b, 0.0, 1.0);
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
    double h = 0;
    if (d > 0) {
        if (hi == r)
            h = std::fmod((g - b) / d, 6.0);
        else if (hi == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
        if (h < 0) h += 1;
    }
    return {h, hi > 0 ? d / hi : 0, hi};
}

RGBA fromHSB(HSB c, double alpha) {
    double h = std::fmod(c.h, 1.0);
    if (h < 0) h += 1;
    const double s = std::clamp(c.s, 0.0, 1.0), v = std::clamp(c.b, 0.0, 1.0);
    const double x = h * 6;
    const int i = int(std::floor(x)) % 6;
    const double f = x - std::floor(x);
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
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

}  // namespace

Fill makeCaptionGradientFill(const RGBA& color) {
    const HSB base = toHSB(color);
    const RGBA first =
        fromHSB({base.h + 52.0 / 360, std::min(base.s * 1.02, 1.0), base.b}, color.a);
    const RGBA last =
        fromHSB({base.h - 49.0 / 360, base.s * 0.6, std::min(base.b * 1.05 + 0.05, 1.0)}, color.a);
    return Fill::linear({{first, 0}, {color, 0.5}, {last, 1}}, 0);
}

}  // namespace pelmora
