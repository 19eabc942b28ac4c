#pragma once
// Exact colour functions sampled into 33-point colour cubes, cached by a key text that names
// every setting of the function, and applied to images; the grading and mixer functions of a
// layer's adjustments; and the RGB/HSL conversions that the adjustment layers share.
//
// Colour functions map r, g, b in 0...1 to r, g, b; a cube entry is clamped to 0...1 with
// alpha 1. Everything here is safe from any thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/Adjustments.h"
#include "platform/core/CostCache.h"
#include "platform/imaging/Image.h"

namespace pelmora {

struct RGB {
    double r = 0, g = 0, b = 0;
    bool operator==(const RGB&) const = default;
};

struct HSL {
    double h = 0;  // 0...1
    double s = 0;
    double l = 0;
    bool operator==(const HSL&) const = default;
};

using CubeColorFunction = std::function<RGB(const RGB&)>;
// 33^3 entries of r, g, b, a floats, red fastest, then green, then blue.
using ColorCubeData = std::shared_ptr<const std::vector<float>>;

inline constexpr int kColorCubeDimension = 33;
inline constexpr std::size_t kColorCubeCacheCount = 64;

// The process's cube cache (count limit 64), made on first use.
using ColorCubeCache = CostCache<std::string, ColorCubeData>;
ColorCubeCache& colorCubeCache();
// How many cubes have been filled since the process started (each miss fills one).
std::size_t colorCubeBuildCount();

// The function sampled on the 33-point grid (i / 32 on each axis).
ColorCubeData makeColorCube(const CubeColorFunction& function);

// The image through the cube of `key`: from the cache, else filled from `function` and stored.
// The result has the input's extent. The key must name the function's settings completely.
Image applyColorCube(const Image& image, const std::string& key, const CubeColorFunction& function);
Image applyGrading(const Image& image, const std::string& key, const ColorGrading& grading);
Image applyColorMixer(const Image& image, const std::string& key, const ColorMixer& mixer);

// A number as a key writes it: the shortest decimal text that reads back as the same double,
// with ".0" on whole numbers (0.5 -> "0.5", 4 -> "4.0").
std::string keyNumber(double value);
// "mixer " and "grading " followed by every number of the settings, separated by one blank.
std::string mixerKey(const ColorMixer& mixer);
std::string gradingKey(const ColorGrading& grading);

// h in 0...1; a grey (chroma at most 1e-9) has hue and saturation 0.
HSL rgbToHSL(double r, double g, double b);
// Saturation at most 1e-9 gives the grey at the lightness.
RGB hslToRGB(double h, double s, double l);
double hueToChannel(double p, double q, double t);
// u = (x - a) / (b - a) clamped to 0...1; u^2 (3 - 2u).
double smoothstep(double a, double b, double x);

// The colour-grading function: shadows, midtones and highlights tinted and lifted by their
// luma weights about the pivot 0.5 + 0.35 balance.
RGB colorAt(const ColorGrading& grading, const RGB& rgb);
// The eight-band mixer: hue, saturation and lightness shifts weighted by the distance of the
// colour's hue to each band centre. Colours with saturation at most 0.001 stay; bands that a
// shorter stored list lacks count as (0, 0, 0).
RGB colorAt(const ColorMixer& mixer, const RGB& rgb);

}  // namespace pelmora
