/*
 * Turns the settings of one adjustment layer into a changed picture. The last function, apply,
 * chooses a route by kind: the shared Adjustments pipeline, a colour matrix, an inversion, or a
 * function of a single colour handed to applyColorCube. Those colour functions keep no state and
 * look at one RGB value at a time, so none of them can depend on a pixel's position or neighbours.
 * Each one is paired with a key function that spells out its settings as text; a setting added to
 * a colour function has to be added to its key too, or different looks would share a key.
 */
#include "render/AdjustmentLayerRender.h"

#include <algorithm>
#include <cmath>

#include "platform/imaging/ColorFilters.h"
#include "render/AdjustmentRender.h"

namespace pelmora {
namespace {

// NaN fails the first comparison and so gives 0.
double clamp01(double v) {
    return v > 0 ? (v < 1 ? v : 1) : 0;
}

// The weights sum to 1, so a grey keeps its own value.
double luma(const RGB& c) {
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

// The space before every number keeps neighbours apart: 1 and 23 cannot read like 12 and 3.
std::string numbers(std::initializer_list<double> values) {
    std::string out;
    for (double v : values) out += " " + keyNumber(v);
    return out;
}

std::string flag(bool v) {
    return v ? " true" : " false";
}

}  // namespace

// Hue is in turns, not degrees. The colour's luma becomes the lightness, pushed towards 1 by a
// positive L and scaled towards 0 by a negative one: luma 0.4 gives 0.7 at L = 0.5 and 0.2 at L =
// -0.5. The original hue and saturation are dropped.
RGB colorizeColorAt(double h, double S, double L, const RGB& rgb) {
    const double y = luma(rgb);
    const double l = L >= 0 ? y + L * (1 - y) : (1 + L) * y;
    if (S <= 1e-9) return {l, l, l};
    return hslToRGB(h, S, l);
}

// Both branches agree at L = 0, which changes nothing; 1 gives white and -1 gives black.
RGB lightnessColorAt(double L, const RGB& rgb) {
    auto f = [L](double c) { return L >= 0 ? c + L * (1 - c) : (1 + L) * c; };
    return {f(rgb.r), f(rgb.g), f(rgb.b)};
}

// Lightness decides how much each tonal range counts. The weights cross over in ramps 0.25 wide
// centred on 0.333 and 0.667, and they add up to 0.7 at every lightness. At 0.5 only the midtones
// count, so a midtone shift of 0.2 adds 0.14 to that channel.
RGB colorAt(const ColorBalance& cb, const RGB& rgb) {
    const double l = rgbToHSL(rgb.r, rgb.g, rgb.b).l;
    const double w1 = 0.7 * std::clamp(0.5 - 4 * (l - 0.333), 0.0, 1.0);
    const double w2 = 0.7 * std::clamp(4 * (l - 0.333) + 0.5, 0.0, 1.0) *
                      std::clamp(0.5 - 4 * (l - 0.667), 0.0, 1.0);
    const double w3 = 0.7 * std::clamp(4 * (l - 0.667) + 0.5, 0.0, 1.0);
    double c[3] = {rgb.r, rgb.g, rgb.b};
    for (int k = 0; k < 3; ++k) {
        c[k] = clamp01(c[k] + w1 * cb.shadows[k] + w2 * cb.midtones[k] + w3 * cb.highlights[k]);
    }
    // The shifted colour gives hue and saturation, while the lightness measured before the shift
    // is put back.
    if (cb.preserveLuminosity) {
        const HSL hsl = rgbToHSL(c[0], c[1], c[2]);
        return hslToRGB(hsl.h, hsl.s, l);
    }
    return {c[0], c[1], c[2]};
}

double greyAt(const BlackWhite& bw, const RGB& rgb) {
    // Stable ascending sort: among equal values the later channel counts as larger.
    std::array<std::pair<double, int>, 3> ch{{{rgb.r, 0}, {rgb.g, 1}, {rgb.b, 2}}};
    std::stable_sort(ch.begin(), ch.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const double mn = ch[0].first, mid = ch[1].first, mx = ch[2].first;
    const int top = ch[2].second, second = ch[1].second;
    const double primary = top == 0 ? bw.reds : (top == 1 ? bw.greens : bw.blues);
    // One bit per channel, red lowest, makes the pair independent of order: red with green is
    // 0b011, green with blue 0b110, and what remains is red with blue.
    const int pair = (1 << top) | (1 << second);
    const double secondary = pair == 0b011 ? bw.yellows : (pair == 0b110 ? bw.cyans : bw.magentas);
    return clamp01(mn + secondary * (mid - mn) + primary * (mx - mid));
}

RGB colorAt(const BlackWhite& bw, const RGB& rgb) {
    const double grey = greyAt(bw, rgb);
    if (bw.tint) {
        const RGBA& t = *bw.tint;
        const double chroma = std::max({t.r, t.g, t.b}) - std::min({t.r, t.g, t.b});
        const HSL hsl = rgbToHSL(t.r, t.g, t.b);
        // A grey tint has no usable hue, so it falls through to the plain grey.
        if (chroma > 1e-9 && hsl.s > 1e-9) return hslToRGB(hsl.h, hsl.s, grey);
    }
    return {grey, grey, grey};
}

// Density mixes between the colour and its product with the filter colour: channel 0.8 under
// filter 0.5 at density 0.5 becomes 0.8 + 0.5 * (0.4 - 0.8) = 0.6.
RGB colorAt(const PhotoFilter& pf, const RGB& rgb) {
    const double D = pf.density;
    RGB out{rgb.r + D * (rgb.r * pf.color.r - rgb.r), rgb.g + D * (rgb.g * pf.color.g - rgb.g),
            rgb.b + D * (rgb.b * pf.color.b - rgb.b)};
    if (pf.preserveLuminosity) {
        const double y = luma(rgb), y2 = luma(out);
        // Guards the division when the filtered colour is almost black; it is then returned
        // unscaled.
        if (y2 > 1e-5) {
            const double k = y / y2;
            out = {out.r * k, out.g * k, out.b * k};
        }
    }
    return out;
}

// Weights come from the incoming colour and stay fixed while the inks change. For (0.8, 0.5, 0.2)
// reds and yellows each weigh 0.3, neutrals 0.4 and the other families 0.
RGB colorAt(const SelectiveColor& sc, const RGB& rgb) {
    const double r = rgb.r, g = rgb.g, b = rgb.b;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double mid = r + g + b - mx - mn;
    auto weight = [&](SelectiveColorFamily f) -> double {
        switch (f) {
            case SelectiveColorFamily::reds:
                // The equality test is exact because mx is a copy of one of the channels. When two
                // channels tie for the maximum, mx - mid is 0 up to rounding, so neither primary
                // gains real weight.
                return r == mx ? mx - mid : 0;
            case SelectiveColorFamily::yellows:
                return b == mn ? mid - mn : 0;
            case SelectiveColorFamily::greens:
                return g == mx ? mx - mid : 0;
            case SelectiveColorFamily::cyans:
                return r == mn ? mid - mn : 0;
            case SelectiveColorFamily::blues:
                return b == mx ? mx - mid : 0;
            case SelectiveColorFamily::magentas:
                return g == mn ? mid - mn : 0;
            case SelectiveColorFamily::whites:
                return std::max(2 * (mn - 0.5), 0.0);
            case SelectiveColorFamily::neutrals:
                return std::max(1 - (std::abs(mx - 0.5) + std::abs(mn - 0.5)), 0.0);
            case SelectiveColorFamily::blacks:
                return std::max(2 * (0.5 - mx), 0.0);
        }
        return 0;
    };
    // Works on ink amounts, the complements of red, green and blue.
    double ink[3] = {1 - r, 1 - g, 1 - b};
    // The map is ordered by family, so this is the declared order on every run.
    for (const auto& [family, shift] : sc.shifts) {
        const double v = weight(family);
        if (!(v > 0)) continue;
        for (int k = 0; k < 3; ++k) {
            // The fourth shift is added to all three inks.
            const double delta = (shift[k] + shift[3]) * v;
            // A positive delta takes a share of the ink still missing, a negative one a share of
            // the ink present: ink 0.2 becomes 0.6 at 0.5 and 0.1 at -0.5. Later families build on
            // this result, so their order matters.
            ink[k] = delta > 0 ? ink[k] + delta * (1 - ink[k]) : ink[k] + delta * ink[k];
        }
    }
    return {1 - clamp01(ink[0]), 1 - clamp01(ink[1]), 1 - clamp01(ink[2])};
}

// Four levels give n = 3, so 0.4 rounds to 1/3. Fewer than two levels count as two, which keeps n
// from being zero.
RGB posterizeColorAt(int levels, const RGB& rgb) {
    const double n = std::max(levels, 2) - 1;
    auto f = [n](double c) { return std::round(n * c) / n; };
    return {f(rgb.r), f(rgb.g), f(rgb.b)};
}

// A luma equal to the threshold turns white.
RGB thresholdColorAt(double threshold, const RGB& rgb) {
    return threshold <= luma(rgb) ? RGB{1, 1, 1} : RGB{0, 0, 0};
}

// Stable, so stops at the same location keep their given order and a hard edge keeps its
// direction.
std::vector<GradientStop> sortedStops(const std::vector<GradientStop>& stops) {
    std::vector<GradientStop> sorted = stops;
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const GradientStop& a, const GradientStop& b) { return a.location < b.location; });
    return sorted;
}

// Needs stops in ascending order, as sortedStops returns them. No stops gives a grey ramp, and
// stop alpha is ignored.
RGB sampleGradient(const std::vector<GradientStop>& stops, double t) {
    if (stops.empty()) return {t, t, t};
    auto rgbOf = [](const GradientStop& s) { return RGB{s.color.r, s.color.g, s.color.b}; };
    if (t <= stops.front().location) return rgbOf(stops.front());
    if (t >= stops.back().location) return rgbOf(stops.back());
    // The returns above leave t strictly between the first and last locations, so the search ends
    // on a valid stop.
    std::size_t i = 1;
    while (i < stops.size() && stops[i].location < t) ++i;
    const GradientStop& s0 = stops[i - 1];
    const GradientStop& s1 = stops[i];
    // Stops at 0.2 and 0.6 with t = 0.3 give f = 0.25. The floor limits the divisor for stops that
    // nearly coincide.
    const double f = (t - s0.location) / std::max(s1.location - s0.location, 1e-6);
    return {s0.color.r + f * (s1.color.r - s0.color.r), s0.color.g + f * (s1.color.g - s0.color.g),
            s0.color.b + f * (s1.color.b - s0.color.b)};
}

std::string colorizeKey(double hue, double saturation, double lightness) {
    return "colorize" + numbers({hue, saturation, lightness});
}

std::string lightnessKey(double lightness) {
    return "lightness" + numbers({lightness});
}

std::string balanceKey(const ColorBalance& cb) {
    std::string key = "balance";
    for (const auto* range : {&cb.shadows, &cb.midtones, &cb.highlights}) {
        key += numbers({(*range)[0], (*range)[1], (*range)[2]});
    }
    return key + flag(cb.preserveLuminosity);
}

std::string blackWhiteKey(const BlackWhite& bw) {
    std::string key =
        "bw" + numbers({bw.reds, bw.yellows, bw.greens, bw.cyans, bw.blues, bw.magentas});
    if (bw.tint) return key + numbers({bw.tint->r, bw.tint->g, bw.tint->b, bw.tint->a});
    // The word keeps an untinted key distinct from any tinted one.
    return key + " none";
}

std::string photoKey(const PhotoFilter& pf) {
    return "photo" + numbers({pf.color.r, pf.color.g, pf.color.b, pf.color.a, pf.density}) +
           flag(pf.preserveLuminosity);
}

std::string selectiveKey(const SelectiveColor& sc) {
    std::string key = "selective";
    for (const auto& [family, shift] : sc.shifts) {
        // The family name is part of the key, since the same shift on another family gives another
        // result.
        key += " " + std::string(getRawValue(family)) +
               numbers({shift[0], shift[1], shift[2], shift[3]});
    }
    return key;
}

std::string posterizeKey(int levels) {
    return "posterize" + numbers({double(levels)});
}

std::string thresholdKey(double threshold) {
    return "threshold" + numbers({threshold});
}

std::string gradientKey(const std::vector<GradientStop>& stops) {
    std::string key = "gradient";
    for (const GradientStop& s : stops) {
        key += numbers({s.location, s.color.r, s.color.g, s.color.b, s.color.a});
    }
    return key;
}

// The scale s matters only to the kinds that go through the Adjustments overload. The colour
// lambdas own copies of their settings and hold no reference to c.
Image apply(const AdjustmentLayerContent& c, const Image& I, double s) {
    if (I.isEmpty()) return I;
    switch (c.kind) {
        case AdjustmentKind::brightnessContrast:
        case AdjustmentKind::levels:
        case AdjustmentKind::curves:
        case AdjustmentKind::exposure:
        case AdjustmentKind::vibrance:
        case AdjustmentKind::cameraRaw:
            return apply(c.adjustments, I, s);
        case AdjustmentKind::hueSaturation: {
            if (c.colorize) {
                // Degrees become turns here, as colorizeColorAt and its key expect.
                const double h = c.colorizeHue / 360, S = c.colorizeSaturation, L = c.lightness;
                return applyColorCube(I, colorizeKey(h, S, L), [h, S, L](const RGB& rgb) {
                    return colorizeColorAt(h, S, L, rgb);
                });
            }
            // Starts from the defaults and copies only saturation and hue, so other values stored
            // in c.adjustments have no effect on this kind. Lightness follows as a second pass
            // over that result.
            Adjustments a = Adjustments::makeDefault();
            a.saturation = c.adjustments.saturation;
            a.hue = c.adjustments.hue;
            Image out = apply(a, I, s);
            if (c.lightness != 0) {
                const double L = c.lightness;
                out = applyColorCube(out, lightnessKey(L),
                                     [L](const RGB& rgb) { return lightnessColorAt(L, rgb); });
            }
            return out;
        }
        case AdjustmentKind::colorBalance: {
            if (c.colorBalance.isNeutral()) return I;
            const ColorBalance cb = c.colorBalance;
            return applyColorCube(I, balanceKey(cb),
                                  [cb](const RGB& rgb) { return colorAt(cb, rgb); });
        }
        case AdjustmentKind::blackWhite: {
            const BlackWhite bw = c.blackWhite;
            return applyColorCube(I, blackWhiteKey(bw),
                                  [bw](const RGB& rgb) { return colorAt(bw, rgb); });
        }
        case AdjustmentKind::photoFilter: {
            const PhotoFilter pf = c.photoFilter;
            return applyColorCube(I, photoKey(pf),
                                  [pf](const RGB& rgb) { return colorAt(pf, rgb); });
        }
        case AdjustmentKind::channelMixer: {
            const ChannelMixer& cm = c.channelMixer;
            const auto& red = cm.red;
            // In monochrome the red row feeds all three outputs, which makes them equal.
            const auto& green = cm.monochrome ? cm.red : cm.green;
            const auto& blue = cm.monochrome ? cm.red : cm.blue;
            ColorMatrix m;
            m.r = {float(red[0]), float(red[1]), float(red[2]), 0};
            m.g = {float(green[0]), float(green[1]), float(green[2]), 0};
            m.b = {float(blue[0]), float(blue[1]), float(blue[2]), 0};
            m.a = {0, 0, 0, 1};
            // The fourth number of each row is a constant offset; alpha passes through unchanged.
            m.bias = {float(red[3]), float(green[3]), float(blue[3]), 0};
            const Image out = I.colorMatrix(m);
            // An empty filter result falls back to the input, and the crop holds the output to the
            // input's extent.
            return (out.isEmpty() ? I : out).cropped(I.extent());
        }
        case AdjustmentKind::selectiveColor: {
            if (c.selectiveColor.shifts.empty()) return I;
            const SelectiveColor sc = c.selectiveColor;
            return applyColorCube(I, selectiveKey(sc),
                                  [sc](const RGB& rgb) { return colorAt(sc, rgb); });
        }
        case AdjustmentKind::invert: {
            const Image out = colorInverted(I);
            return out.isEmpty() ? I : out;
        }
        case AdjustmentKind::posterize: {
            const int n = c.getPosterizeLevelCount();
            return applyColorCube(I, posterizeKey(n),
                                  [n](const RGB& rgb) { return posterizeColorAt(n, rgb); });
        }
        case AdjustmentKind::threshold: {
            const double t = c.threshold;
            return applyColorCube(I, thresholdKey(t),
                                  [t](const RGB& rgb) { return thresholdColorAt(t, rgb); });
        }
        case AdjustmentKind::gradientMap: {
            std::vector<GradientStop> stops = sortedStops(c.gradient);
            // The key must be built before the lambda below moves the stops away.
            const std::string key = gradientKey(stops);
            return applyColorCube(I, key, [stops = std::move(stops)](const RGB& rgb) {
                return sampleGradient(stops, luma(rgb));
            });
        }
    }
    return I;
}

}  // namespace pelmora
