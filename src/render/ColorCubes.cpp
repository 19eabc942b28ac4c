/*
 * Recolours images through lookup cubes: a colour function is sampled over a grid of RGB values
 * once, cached under a text key, and the engine applies the cube to the pixels. Grading and mixer
 * settings supply the two functions, and the key builders write those settings out as text. The
 * colour maths works on one RGB value at a time and touches no shared state, so only the cache and
 * the build counter are shared between threads.
 */
#include "render/ColorCubes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>

#include "platform/core/CachePurges.h"

namespace pelmora {
namespace {

std::atomic<std::size_t> builds{0};

double cubeClamp01(double v) {
    return v > 0 ? (v < 1 ? v : 1) : 0;  // NaN reads as 0
}

// Distance the short way round: 350 and 10 differ by 340, so the result is 20.
double circularDistance(double a, double b) {
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360 - d);
}

}  // namespace

ColorCubeCache& colorCubeCache() {
    static ColorCubeCache* cache = [] {
        auto* made = new ColorCubeCache({.count = kColorCubeCacheCount});
        followLimitShare(*made);
        return made;
    }();
    return *cache;
}

std::size_t colorCubeBuildCount() {
    return builds.load();
}

ColorCubeData makeColorCube(const CubeColorFunction& function) {
    constexpr int n = kColorCubeDimension;
    auto data = std::make_shared<std::vector<float>>(std::size_t(n) * n * n * 4);
    float* out = data->data();
    for (int b = 0; b < n; ++b) {
        for (int g = 0; g < n; ++g) {
            // Red varies fastest, then green, then blue, four floats a sample. This order must
            // match what colorCube reads. Dividing by 32 makes index 32 land exactly on 1.0.
            for (int r = 0; r < n; ++r, out += 4) {
                const RGB c = function({r / 32.0, g / 32.0, b / 32.0});
                out[0] = float(cubeClamp01(c.r));
                out[1] = float(cubeClamp01(c.g));
                out[2] = float(cubeClamp01(c.b));
                out[3] = 1;
            }
        }
    }
    builds.fetch_add(1);
    return data;
}

// On a hit the function is not called at all, so the key must tell apart every function and every
// setting that gives different colours.
Image applyColorCube(const Image& image, const std::string& key,
                     const CubeColorFunction& function) {
    if (image.isEmpty()) return image;
    ColorCubeCache& cache = colorCubeCache();
    ColorCubeData cube;
    if (std::optional<ColorCubeData> cached = cache.get(key)) {
        cube = *cached;
    } else {
        // Two threads that miss together both fill it; the later store wins (both are equal).
        cube = makeColorCube(function);
        cache.put(key, cube, cube->size() * sizeof(float));
    }
    const Image out = image.colorCube(cube, kColorCubeDimension);
    // If the engine yields nothing, the image is kept with its colours unchanged.
    return (out.isEmpty() ? image : out).cropped(image.extent());
}

Image applyGrading(const Image& image, const std::string& key, const ColorGrading& grading) {
    return applyColorCube(image, key, [grading](const RGB& c) { return colorAt(grading, c); });
}

Image applyColorMixer(const Image& image, const std::string& key, const ColorMixer& mixer) {
    return applyColorCube(image, key, [mixer](const RGB& c) { return colorAt(mixer, c); });
}

// to_chars writes the shortest text that reads back as the same double, regardless of locale, so
// different settings do not round to one key. Whole numbers gain a suffix, 3 becoming "3.0"; text
// with an exponent, "inf" and "nan" are left alone by the letters searched for.
std::string keyNumber(double value) {
    std::array<char, 40> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), ec == std::errc() ? end : buffer.data());
    if (text.find_first_of(".ena") == std::string::npos) text += ".0";
    return text;
}

std::string mixerKey(const ColorMixer& mixer) {
    std::string key = "mixer";
    for (const ColorMixer::Band& band : mixer.bands) {
        for (double v : band) key += " " + keyNumber(v);
    }
    return key;
}

std::string gradingKey(const ColorGrading& g) {
    std::string key = "grading";
    for (const ColorGrading::Wheel* w : {&g.shadows, &g.midtones, &g.highlights}) {
        key += " " + keyNumber(w->hue) + " " + keyNumber(w->saturation) + " " +
               keyNumber(w->luminance);
    }
    key += " " + keyNumber(g.balance) + " " + keyNumber(g.blending);
    return key;
}

HSL rgbToHSL(double r, double g, double b) {
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double l = (mx + mn) / 2;
    const double d = mx - mn;
    // A grey has no hue, and going on would divide by a difference near zero.
    if (d <= 1e-9) return {0, 0, l};
    const double s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    double h;
    if (mx == r) {
        // Hue is counted in sixths of the circle. Adding 6 keeps reds that lean to blue positive:
        // (1, 0, 0.5) gives -0.5 + 6 = 5.5, or 330 degrees.
        h = (g - b) / d + (g < b ? 6 : 0);
    } else if (mx == g) {
        h = (b - r) / d + 2;
    } else {
        h = (r - g) / d + 4;
    }
    return {h / 6, s, l};
}

double hueToChannel(double p, double q, double t) {
    // One wrap is enough because callers pass a hue within 0 to 1 shifted by at most a third.
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

RGB hslToRGB(double h, double s, double l) {
    if (s <= 1e-9) return {l, l, l};
    // q is the highest channel and p the lowest: l = 0.25 and s = 0.5 give 0.375 and 0.125.
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    return {hueToChannel(p, q, h + 1.0 / 3), hueToChannel(p, q, h),
            hueToChannel(p, q, h - 1.0 / 3)};
}

double smoothstep(double a, double b, double x) {
    const double u = cubeClamp01((x - a) / (b - a));
    return u * u * (3 - 2 * u);
}

RGB colorAt(const ColorGrading& grading, const RGB& rgb) {
    // Balance moves the crossover and blending widens it. Balance 0 and blending 0.5 give c = 0.5
    // and d = 0.225, so highlights rise from 0.275 to 0.975 and shadows fade from 0.025 to 0.725.
    // At y = 0.5 both weigh about 0.24 and the midtones take the remaining 0.51.
    const double c = 0.5 + 0.35 * grading.balance;
    const double d = 0.5 * (0.15 + 0.6 * grading.blending);
    const double y = 0.299 * rgb.r + 0.587 * rgb.g + 0.114 * rgb.b;
    const double wh = smoothstep(c - d, c + d + 0.25, y);
    const double ws = 1 - smoothstep(c - d - 0.25, c + d, y);
    // Wide blending can make the other two sum to more than 1, hence the floor at 0.
    const double wm = std::max(1 - wh - ws, 0.0);
    double out[3] = {rgb.r, rgb.g, rgb.b};
    const std::array<std::pair<const ColorGrading::Wheel*, double>, 3> wheels{
        {{&grading.shadows, ws}, {&grading.midtones, wm}, {&grading.highlights, wh}}};
    for (const auto& [wheel, w] : wheels) {
        if (!(w > 0)) continue;
        const double hue = wheel->hue / 360;
        // A fully saturated colour at lightness 0.5: p = 0, q = 1.
        const double k[3] = {hueToChannel(0, 1, hue + 1.0 / 3), hueToChannel(0, 1, hue),
                             hueToChannel(0, 1, hue - 1.0 / 3)};
        for (int i = 0; i < 3; ++i) {
            // Luminance moves the three channels equally, while the tint pushes them apart around
            // 0.5. Hue 0 at saturation 1 and full weight adds 0.3 to red and takes 0.3 from green
            // and blue.
            out[i] += 0.25 * wheel->luminance * w + (k[i] - 0.5) * wheel->saturation * w * 0.6;
        }
    }
    return {cubeClamp01(out[0]), cubeClamp01(out[1]), cubeClamp01(out[2])};
}

RGB colorAt(const ColorMixer& mixer, const RGB& rgb) {
    const HSL hsl = rgbToHSL(rgb.r, rgb.g, rgb.b);
    // Near greys are returned as they are, since their hue is meaningless.
    if (hsl.s <= 0.001) return rgb;
    const double H = 360 * hsl.h;
    constexpr auto& centres = ColorMixer::bandHues;
    constexpr std::size_t count = ColorMixer::bandCount;
    double shift[3] = {0, 0, 0};
    for (std::size_t i = 0; i < count; ++i) {
        const double centre = centres[i];
        double neighbour;
        // The first band sits where the circle closes, so hues from 180 up approach it from the
        // last band's side.
        if (i == 0) {
            neighbour = H < 180 ? centres[1] : centres[count - 1];
        } else if (H >= centre) {
            neighbour = centres[(i + 1) % count];
        } else {
            neighbour = centres[i - 1];
        }
        const double reach = circularDistance(centre, neighbour);
        // The weight falls linearly from 1 at the centre to 0 at the neighbour: a hue halfway
        // between them gets 0.5. The floor of 1 on the reach avoids dividing by zero.
        const double w = std::max(1 - circularDistance(H, centre) / std::max(reach, 1.0), 0.0);
        if (w <= 0) continue;
        const ColorMixer::Band band = mixer.band(i);
        for (int k = 0; k < 3; ++k) shift[k] += w * band[k];
    }
    // A full shift turns the hue by 30 degrees, wrapping round: 350 becomes 20.
    double h2 = std::fmod(H + 30 * shift[0], 360.0);
    if (h2 < 0) h2 += 360;
    const double s2 = cubeClamp01(hsl.s * (1 + shift[1]));
    // Scaled by the new saturation, so lightness hardly moves in colours close to grey.
    const double l2 = cubeClamp01(hsl.l + 0.3 * shift[2] * s2);
    double hue = h2 / 360;
    // Brings a hue that rounded up to exactly 1 back to 0.
    hue -= std::floor(hue);
    return hslToRGB(hue, s2, l2);
}

}  // namespace pelmora
