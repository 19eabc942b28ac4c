#pragma once
// One entry of a layer's non-destructive filter stack, and the catalogue of the eighteen
// filter kinds (titles, slider ranges and the settings a new filter starts from).

#include <optional>
#include <string_view>
#include <vector>

#include "model/Geometry.h"
#include "model/JsonRecord.h"
#include "model/Uuid.h"

namespace pelmora {

enum class SmartFilterKind {
    motionBlur,
    zoomBlur,
    lensBlur,
    tiltShift,
    unsharpMask,
    highPass,
    reduceNoise,
    median,
    emboss,
    findEdges,
    chromaticAberration,
    twirl,
    pinch,
    spherize,
    mosaic,
    crystallize,
    pointillize,
    halftone,
};

PELMORA_ENUM_NAMES(SmartFilterKind, motionBlur, zoomBlur, lensBlur, tiltShift, unsharpMask,
                   highPass, reduceNoise, median, emboss, findEdges, chromaticAberration, twirl,
                   pinch, spherize, mosaic, crystallize, pointillize, halftone)

// A kind is identified in lists by its raw value.
inline std::string_view getId(SmartFilterKind kind) {
    return getRawValue(kind);
}

// A slider of the filter editor: its label and range.
struct SmartFilterControl {
    std::string_view label;
    double minimum = 0;
    double maximum = 0;
    bool operator==(const SmartFilterControl&) const = default;
};

std::string_view getDisplayName(SmartFilterKind kind);
SmartFilterControl getAmountControl(SmartFilterKind kind);
// None for the kinds that show no second slider.
std::optional<SmartFilterControl> getRadiusControl(SmartFilterKind kind);
bool getUsesAngle(SmartFilterKind kind);
bool getUsesCenter(SmartFilterKind kind);
// The settings a new filter of the kind starts from (0 where the kind has no such control).
double getDefaultAmount(SmartFilterKind kind);
double getDefaultRadius(SmartFilterKind kind);
double getDefaultAngle(SmartFilterKind kind);

// A submenu of the filter menus: its title and its kinds in order.
struct SmartFilterMenuGroup {
    std::string_view title;
    std::vector<SmartFilterKind> kinds;
};
// The six submenus every "add a filter" menu shows, in order ("Blur" … "Pixelate"), holding
// each kind once.
const std::vector<SmartFilterMenuGroup>& getMenuGroups();

struct SmartFilter {
    Uuid id;
    SmartFilterKind kind = SmartFilterKind::motionBlur;
    double amount = 0;
    double radius = 0;
    double angle = 0;        // degrees
    Point center{0.5, 0.5};  // unit coordinates of the layer image, y downward
    bool enabled = true;
    double opacity = 1;  // 0...1: how much of the result replaces the image

    // A new filter with a fresh id and the kind's default settings.
    static SmartFilter make(SmartFilterKind kind);

    bool operator==(const SmartFilter&) const = default;
};

// Written with all eight keys; on reading only "kind" is required and missing keys take
// the neutral settings (not the kind's defaults), a missing "id" a new random one.
void to_json(Json& j, const SmartFilter& v);
void from_json(const Json& j, SmartFilter& v);
PELMORA_HASH(SmartFilter)

// A layer's list of filters. An entry whose "kind" is missing or names no known kind (one
// written by a newer version, or damaged) is skipped rather than failing the list, its layer
// and so the whole project; any other fault in an entry still fails.
std::vector<SmartFilter> decodeSmartFilterList(const Json& j);

namespace json {
template <>
struct Codec<std::vector<SmartFilter>> {
    static Json encode(const std::vector<SmartFilter>& v);
    static std::vector<SmartFilter> decode(const Json& j);
};
}  // namespace json

}  // namespace pelmora
