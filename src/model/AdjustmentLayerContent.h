#pragma once
// The payload of an adjustment layer: which adjustment it is and the settings of every kind
// (a layer keeps the settings of the other kinds untouched when its kind changes).

#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "model/Adjustments.h"
#include "model/Fill.h"
#include "model/RGBA.h"

namespace pelmora {

enum class AdjustmentKind {
    brightnessContrast,
    levels,
    curves,
    exposure,
    vibrance,
    hueSaturation,
    colorBalance,
    blackWhite,
    photoFilter,
    channelMixer,
    selectiveColor,
    invert,
    posterize,
    threshold,
    gradientMap,
    cameraRaw,
};

PELMORA_ENUM_NAMES(AdjustmentKind, brightnessContrast, levels, curves, exposure, vibrance,
                   hueSaturation, colorBalance, blackWhite, photoFilter, channelMixer,
                   selectiveColor, invert, posterize, threshold, gradientMap, cameraRaw)

std::string_view getTitle(AdjustmentKind kind);
std::string_view getSymbolName(AdjustmentKind kind);
inline std::string_view getId(AdjustmentKind kind) {
    return getRawValue(kind);
}

// Cyan-red, magenta-green and yellow-blue shifts per tone range; 0 is no shift.
struct ColorBalance {
    std::array<double, 3> shadows{0, 0, 0};
    std::array<double, 3> midtones{0, 0, 0};
    std::array<double, 3> highlights{0, 0, 0};
    bool preserveLuminosity = true;

    // All nine shifts exactly 0; preserveLuminosity is not looked at.
    bool isNeutral() const;
    bool operator==(const ColorBalance&) const = default;
};
PELMORA_RECORD(ColorBalance)

// The weight of each colour family in the grey result, and an optional tint of it.
struct BlackWhite {
    double reds = 0.4;
    double yellows = 0.6;
    double greens = 0.4;
    double cyans = 0.6;
    double blues = 0.2;
    double magentas = 0.8;
    std::optional<RGBA> tint;
    bool operator==(const BlackWhite&) const = default;
};
PELMORA_RECORD(BlackWhite)

struct PhotoFilter {
    RGBA color{236.0 / 255, 138.0 / 255, 0, 1};
    double density = 0.25;
    bool preserveLuminosity = true;
    bool operator==(const PhotoFilter&) const = default;
};
PELMORA_RECORD(PhotoFilter)

// One row per output channel: shares of the red, green and blue input and a constant.
struct ChannelMixer {
    std::array<double, 4> red{1, 0, 0, 0};
    std::array<double, 4> green{0, 1, 0, 0};
    std::array<double, 4> blue{0, 0, 1, 0};
    bool monochrome = false;  // every output channel uses the red row
    bool operator==(const ChannelMixer&) const = default;
};
PELMORA_RECORD(ChannelMixer)

enum class SelectiveColorFamily {
    reds,
    yellows,
    greens,
    cyans,
    blues,
    magentas,
    whites,
    neutrals,
    blacks,
};

template <>
struct EnumNames<SelectiveColorFamily> {
    static constexpr std::string_view typeName = "Family";
    static constexpr auto values =
        std::to_array<std::string_view>({"reds", "yellows", "greens", "cyans", "blues", "magentas",
                                         "whites", "neutrals", "blacks"});
};

// Cyan, magenta, yellow and black shifts per colour family; a family without an entry is
// unchanged. The map is ordered by family, so equality and hashing ignore insertion order.
struct SelectiveColor {
    using Family = SelectiveColorFamily;
    std::map<Family, std::array<double, 4>> shifts;
    bool operator==(const SelectiveColor&) const = default;
};
// "shifts" is a flat array alternating a family name and its four numbers.
void to_json(Json& j, const SelectiveColor& v);
void from_json(const Json& j, SelectiveColor& v);
void hashInto(Hasher& h, const SelectiveColor& v);

struct AdjustmentLayerContent {
    AdjustmentKind kind = AdjustmentKind::brightnessContrast;
    Adjustments adjustments;
    double lightness = 0;
    bool colorize = false;
    double colorizeHue = 30;
    double colorizeSaturation = 0.25;
    ColorBalance colorBalance;
    BlackWhite blackWhite;
    PhotoFilter photoFilter;
    ChannelMixer channelMixer;
    SelectiveColor selectiveColor;
    double posterizeLevels = 4;
    double threshold = 0.5;
    std::vector<GradientStop> gradient{{RGBA{0, 0, 0, 1}, 0}, {RGBA{1, 1, 1, 1}, 1}};

    // The neutral content of a kind; the other members do not depend on it.
    static AdjustmentLayerContent makeDefault(AdjustmentKind kind);

    // posterizeLevels as the whole number of levels rendering uses: rounded and kept within
    // 2...255 (not a number counts as the lowest).
    int getPosterizeLevelCount() const;

    bool operator==(const AdjustmentLayerContent&) const = default;
};
// Only "kind" is required; every other absent key keeps its neutral value.
void to_json(Json& j, const AdjustmentLayerContent& v);
void from_json(const Json& j, AdjustmentLayerContent& v);
PELMORA_HASH(AdjustmentLayerContent)

}  // namespace pelmora
