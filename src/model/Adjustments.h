#pragma once
// A layer's non-destructive tone and colour edits: eighteen sliders, tone curves, levels,
// invert, and an optional colour mixer and colour grading. The values only describe the
// edit; the renderer turns them into pixels and skips every stage that is neutral.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "model/Geometry.h"
#include "model/JsonRecord.h"

namespace pelmora {

// The eighteen sliders; the raw value is also the Adjustments member and its JSON key.
enum class AdjustmentKey {
    exposure,
    brightness,
    contrast,
    highlights,
    shadows,
    whites,
    blacks,
    saturation,
    vibrance,
    temperature,
    tint,
    hue,
    sharpen,
    clarity,
    vignette,
    grain,
    blur,
    fade,
};

PELMORA_ENUM_NAMES(AdjustmentKey, exposure, brightness, contrast, highlights, shadows, whites,
                   blacks, saturation, vibrance, temperature, tint, hue, sharpen, clarity, vignette,
                   grain, blur, fade)

// The range every editing surface offers; stored values are never clamped to it.
struct AdjustmentRange {
    double lower = 0;
    double upper = 0;
    bool operator==(const AdjustmentRange&) const = default;
};

std::string_view getTitle(AdjustmentKey key);
inline std::string_view getId(AdjustmentKey key) {
    return getRawValue(key);
}
AdjustmentRange getRange(AdjustmentKey key);

// Four tone curves of points (input, output) in 0...1, kept in the order written.
struct Curves {
    static inline const std::vector<Point> identityPoints{
        {0, 0}, {0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}, {1, 1}};

    std::vector<Point> rgb = identityPoints;  // master curve, applied to all channels
    std::vector<Point> red = identityPoints;
    std::vector<Point> green = identityPoints;
    std::vector<Point> blue = identityPoints;

    // Exactly the five identity points on every channel; a two-point diagonal is not.
    bool isIdentity() const;
    bool operator==(const Curves&) const = default;
};
PELMORA_RECORD(Curves)

struct Levels {
    double inBlack = 0;
    double inWhite = 1;
    double gamma = 1;
    double outBlack = 0;
    double outWhite = 1;

    bool isIdentity() const;
    bool operator==(const Levels&) const = default;
};
PELMORA_RECORD(Levels)

// Hue, saturation and luminance shifts for eight colour bands.
//
// The list is kept exactly as written, so a stored mixer with another number of bands
// reads and writes back unchanged; consumers read bands through band(), which answers a
// neutral band for any index the list does not hold, never through `bands[i]`.
struct ColorMixer {
    using Band = std::array<double, 3>;  // hue, saturation, luminance shift; -1...1 in editors

    static constexpr std::size_t bandCount = 8;
    // Centre hue of each band, in degrees.
    static constexpr std::array<double, bandCount> bandHues{0, 30, 60, 120, 180, 240, 270, 300};
    static constexpr std::array<std::string_view, bandCount> bandTitles{
        "Red", "Orange", "Yellow", "Green", "Aqua", "Blue", "Purple", "Magenta"};

    std::vector<Band> bands = std::vector<Band>(bandCount, Band{0, 0, 0});

    Band band(std::size_t index) const {
        return index < bands.size() ? bands[index] : Band{0, 0, 0};
    }
    // True for an empty list, otherwise only when every component of every band is 0.
    bool isNeutral() const;
    bool operator==(const ColorMixer&) const = default;
};
PELMORA_RECORD(ColorMixer)

// Three tinting wheels; values made in code start as the grading editor's reset.
struct ColorGrading {
    struct Wheel {
        double hue = 0;         // degrees
        double saturation = 0;  // 0...1 in editors
        double luminance = 0;   // -1...1 in editors
        bool operator==(const Wheel&) const = default;
    };

    Wheel shadows{220, 0, 0};
    Wheel midtones{30, 0, 0};
    Wheel highlights{45, 0, 0};
    double balance = 0;
    double blending = 0.5;

    // Only the wheels' saturation and luminance count; hues, balance and blending do not.
    bool isNeutral() const;
    bool operator==(const ColorGrading&) const = default;
};
PELMORA_RECORD(ColorGrading::Wheel)
PELMORA_RECORD(ColorGrading)

struct Adjustments {
    double exposure = 0;
    double brightness = 0;
    double contrast = 0;
    double highlights = 0;
    double shadows = 0;
    double whites = 0;
    double blacks = 0;
    double saturation = 0;
    double vibrance = 0;
    double temperature = 0;
    double tint = 0;
    double hue = 0;
    double sharpen = 0;
    double clarity = 0;
    double vignette = 0;
    double grain = 0;
    double blur = 0;
    double fade = 0;
    Curves curves;
    Levels levels;
    bool invert = false;
    std::optional<ColorMixer> mixer;
    std::optional<ColorGrading> grading;

    static Adjustments makeDefault() { return Adjustments{}; }
    bool operator==(const Adjustments&) const = default;
};
PELMORA_RECORD(Adjustments)

// The slider member of the same name: `adjustments.*getKeyPath(key) = value`.
double Adjustments::*getKeyPath(AdjustmentKey key);

}  // namespace pelmora
