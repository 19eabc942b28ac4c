/*
 * Supplies the display title and symbol of each adjustment kind, and converts an adjustment
 * layer's settings to and from JSON and into hashes. Names come from a table indexed by the enum's
 * value, so its order matters. Reading starts from the neutral content of the stored kind and
 * overwrites what the JSON provides; the target is replaced only once everything has been read, so
 * a decoding error leaves it as it was. A member added to the content has to be added to the
 * writer, the reader and the hash list here, whereas equality picks it up by itself.
 */
#include "model/AdjustmentLayerContent.h"
#include "model/Json.h"

#include <cmath>
#include <string>

namespace pelmora {

namespace {

// Both views point at string literals, so what getTitle and getSymbolName return stays valid for
// the life of the program.
struct AdjustmentKindInfo {
    std::string_view title;
    std::string_view symbol;
};

// The rows follow the declaration order of AdjustmentKind: `invert` has the value 11 and finds its
// title in row 11, counted from 0.
constexpr std::array<AdjustmentKindInfo, 16> kindInfo{{
    {"Brightness/Contrast", "sun.max"},
    {"Levels", "chart.bar"},
    {"Curves", "point.topleft.down.to.point.bottomright.curvepath"},
    {"Exposure", "plusminus"},
    {"Vibrance", "drop.triangle"},
    {"Hue/Saturation", "paintpalette"},
    {"Color Balance", "scale.3d"},
    {"Black & White", "circle.lefthalf.filled"},
    {"Photo Filter", "camera.filters"},
    {"Channel Mixer", "slider.horizontal.3"},
    {"Selective Color", "eyedropper.halffull"},
    {"Invert", "circle.righthalf.filled.inverse"},
    {"Posterize", "square.stack.3d.down.right"},
    {"Threshold", "circle.lefthalf.striped.horizontal"},
    {"Gradient Map", "rectangle.fill.on.rectangle.angled.fill"},
    {"Camera Raw", "camera.aperture"},
}};
// Catches a kind added without its row, or the reverse. It compares counts only, so two swapped
// rows would still compile.
static_assert(kindInfo.size() == EnumNames<AdjustmentKind>::values.size());

const AdjustmentKindInfo& infoFor(AdjustmentKind kind) {
    auto i = static_cast<std::size_t>(kind);
    // A value outside the enum falls back to the first row instead of reading past the table; a
    // negative one becomes a huge index and ends there too.
    return kindInfo[i < kindInfo.size() ? i : 0];
}

}  // namespace

std::string_view getTitle(AdjustmentKind kind) {
    return infoFor(kind).title;
}

std::string_view getSymbolName(AdjustmentKind kind) {
    return infoFor(kind).symbol;
}

// --- ColorBalance

bool ColorBalance::isNeutral() const {
    // The comparison is exact, with no tolerance: 0.0001 is already a shift, negative zero is not,
    // and a NaN makes the balance count as not neutral.
    for (const auto* range : {&shadows, &midtones, &highlights})
        for (double v : *range)
            if (v != 0) return false;
    return true;
}

// --- SelectiveColor

void to_json(Json& j, const SelectiveColor& v) {
    // One family shifted by 0.1 in its first number gives ["reds", [0.1, 0, 0, 0]]. Families come
    // out in map order, so equal values produce the same array, and an empty map still writes an
    // empty one.
    Json list = Json::array();
    for (const auto& [family, shift] : v.shifts) {
        list.push_back(json::encode(family));
        list.push_back(json::encode(shift));
    }
    j = Json::object();
    j["shifts"] = std::move(list);
}

void from_json(const Json& j, SelectiveColor& v) {
    json::requireObject(j);
    auto it = j.find("shifts");
    // Thrown outside the try block, so a missing key is not also reported as lying within
    // "shifts".
    if (it == j.end()) json::throwMissingKey("shifts");
    try {
        const Json& list = *it;
        if (!list.is_array()) json::throwTypeMismatch("Array", list);
        if (list.size() % 2 != 0)
            throw JsonDecodeError(
                "Expected collection of key-value pairs; encountered odd-length array instead.");
        std::map<SelectiveColorFamily, std::array<double, 4>> shifts;
        // Steps over pairs, the family at i and its numbers at i + 1; the even length checked
        // above guarantees the second one exists.
        for (std::size_t i = 0; i < list.size(); i += 2) {
            SelectiveColorFamily family{};
            std::array<double, 4> shift{};
            try {
                family = json::decode<SelectiveColorFamily>(list[i]);
            } catch (const JsonDecodeError& e) {
                throw e.within("[" + std::to_string(i) + "]");
            }
            // The two halves are decoded in separate try blocks so that the error names the right
            // element. Bad numbers in the second pair are reported at [3], and the outer handler
            // then adds "shifts".
            try {
                shift = json::decode<std::array<double, 4>>(list[i + 1]);
            } catch (const JsonDecodeError& e) {
                throw e.within("[" + std::to_string(i + 1) + "]");
            }
            shifts[family] = shift;  // a repeated family: the later entry wins
        }
        // Replaces the old shifts only after the whole list has been decoded.
        v.shifts = std::move(shifts);
    } catch (const JsonDecodeError& e) {
        throw e.within("shifts");
    }
}

void hashInto(Hasher& h, const SelectiveColor& v) {
    // The map is ordered by family, so the hash does not depend on insertion order.
    h.combine(static_cast<std::uint64_t>(v.shifts.size()));
    // The count hashed first marks how many entries follow, which keeps them apart from whatever
    // is hashed after the map.
    for (const auto& [family, shift] : v.shifts) {
        hashMember(h, family);
        hashMember(h, shift);
    }
}

// --- AdjustmentLayerContent

AdjustmentLayerContent AdjustmentLayerContent::makeDefault(AdjustmentKind kind) {
    // Everything but the kind comes from the member initialisers in the header. Changing one of
    // those also changes what stored content without that key loads as.
    AdjustmentLayerContent content;
    content.kind = kind;
    return content;
}

int AdjustmentLayerContent::getPosterizeLevelCount() const {
    // Rounds first and limits afterwards: 4.5 gives 5, 1.4 gives 1 and is raised to 2, and 300
    // becomes 255. The limits must come before the cast, because converting a NaN or a double
    // beyond int's range is undefined.
    double levels = std::round(posterizeLevels);
    if (!(levels >= 2)) return 2;  // also when not a number
    if (levels > 255) return 255;
    return static_cast<int>(levels);
}

// Writes the settings of every kind, not just the current one, so they survive saving and a later
// change of kind. The keys must match those in from_json.
void to_json(Json& j, const AdjustmentLayerContent& v) {
    j = Json::object();
    json::writeMember(j, "kind", v.kind);
    json::writeMember(j, "adjustments", v.adjustments);
    json::writeMember(j, "lightness", v.lightness);
    json::writeMember(j, "colorize", v.colorize);
    json::writeMember(j, "colorizeHue", v.colorizeHue);
    json::writeMember(j, "colorizeSaturation", v.colorizeSaturation);
    json::writeMember(j, "colorBalance", v.colorBalance);
    json::writeMember(j, "blackWhite", v.blackWhite);
    json::writeMember(j, "photoFilter", v.photoFilter);
    json::writeMember(j, "channelMixer", v.channelMixer);
    json::writeMember(j, "selectiveColor", v.selectiveColor);
    json::writeMember(j, "posterizeLevels", v.posterizeLevels);
    json::writeMember(j, "threshold", v.threshold);
    json::writeMember(j, "gradient", v.gradient);
}

void from_json(const Json& j, AdjustmentLayerContent& v) {
    json::requireObject(j);
    // Read first because the neutral values used for absent keys are made from it.
    auto kind = json::require<AdjustmentKind>(j, "kind");
    const auto neutral = AdjustmentLayerContent::makeDefault(kind);
    // Works on a copy, so an exception from one of the reads below leaves `v` untouched.
    AdjustmentLayerContent out = neutral;
    json::readMemberOr(j, "adjustments", out.adjustments, neutral.adjustments);
    json::readMemberOr(j, "lightness", out.lightness, neutral.lightness);
    json::readMemberOr(j, "colorize", out.colorize, neutral.colorize);
    json::readMemberOr(j, "colorizeHue", out.colorizeHue, neutral.colorizeHue);
    json::readMemberOr(j, "colorizeSaturation", out.colorizeSaturation, neutral.colorizeSaturation);
    json::readMemberOr(j, "colorBalance", out.colorBalance, neutral.colorBalance);
    json::readMemberOr(j, "blackWhite", out.blackWhite, neutral.blackWhite);
    json::readMemberOr(j, "photoFilter", out.photoFilter, neutral.photoFilter);
    json::readMemberOr(j, "channelMixer", out.channelMixer, neutral.channelMixer);
    json::readMemberOr(j, "selectiveColor", out.selectiveColor, neutral.selectiveColor);
    json::readMemberOr(j, "posterizeLevels", out.posterizeLevels, neutral.posterizeLevels);
    json::readMemberOr(j, "threshold", out.threshold, neutral.threshold);
    json::readMemberOr(j, "gradient", out.gradient, neutral.gradient);
    v = std::move(out);
}

// The members are listed by hand. SelectiveColor is absent because its functions are written out
// above, and AdjustmentLayerContent needs only the hash here, having its own JSON functions.
PELMORA_DEFINE_RECORD(ColorBalance, shadows, midtones, highlights, preserveLuminosity)
PELMORA_DEFINE_RECORD(BlackWhite, reds, yellows, greens, cyans, blues, magentas, tint)
PELMORA_DEFINE_RECORD(PhotoFilter, color, density, preserveLuminosity)
PELMORA_DEFINE_RECORD(ChannelMixer, red, green, blue, monochrome)
PELMORA_DEFINE_HASH(AdjustmentLayerContent, kind, adjustments, lightness, colorize, colorizeHue,
                    colorizeSaturation, colorBalance, blackWhite, photoFilter, channelMixer,
                    selectiveColor, posterizeLevels, threshold, gradient)

}  // namespace pelmora
