/*
 * Keeps one constant table row per filter kind and answers questions about a kind by looking up
 * its row with the enum's numeric value. New filters copy their starting settings from that row,
 * while filters read from JSON fall back to neutral values and never consult the table. Reading a
 * list first drops entries whose kind cannot be recognised, then hands the rest to the
 * single-filter decoder. The codec for a vector of filters goes through that same list decoder, so
 * the skipping applies wherever the codec is used.
 */
#include "model/SmartFilter.h"

#include "model/Json.h"

#include <array>

namespace pelmora {

namespace {

// One catalogue row. An empty radius means the kind has no second slider, and its defaultRadius is
// then 0; likewise defaultAngle is 0 in the rows where usesAngle is false.
struct KindInfo {
    std::string_view displayName;
    SmartFilterControl amount;
    double defaultAmount;
    std::optional<SmartFilterControl> radius;
    double defaultRadius;
    bool usesAngle;
    double defaultAngle;
    bool usesCenter;
};

constexpr auto none = std::nullopt;

// In the order of SmartFilterKind.
const std::array<KindInfo, 18> catalogue{{
    {"Motion Blur", {"Distance", 0, 200}, 30, none, 0, true, 0, false},
    {"Radial Blur (Zoom)", {"Distance", 0, 200}, 30, none, 0, false, 0, true},
    {"Lens Blur", {"Radius", 0, 80}, 12, none, 0, false, 0, false},
    {"Tilt-Shift",
     {"Blur", 0, 60},
     18,
     SmartFilterControl{"Focus band", 0.02, 0.8},
     0.2,
     true,
     0,
     true},
    {"Unsharp Mask",
     {"Amount", 0, 5},
     1,
     SmartFilterControl{"Radius", 0.5, 40},
     3,
     false,
     0,
     false},
    {"High Pass", {"Radius", 0.5, 60}, 6, none, 0, false, 0, false},
    {"Reduce Noise",
     {"Strength", 0, 0.1},
     0.03,
     SmartFilterControl{"Sharpness", 0, 2},
     0.4,
     false,
     0,
     false},
    {"Median", {"Radius", 1, 12}, 4, none, 0, false, 0, false},
    {"Emboss", {"Height", 0.5, 6}, 2, none, 0, true, 135, false},
    {"Find Edges", {"Intensity", 0.5, 10}, 3, none, 0, false, 0, false},
    {"Chromatic Aberration", {"Shift", 0, 30}, 6, none, 0, false, 0, false},
    {"Twirl", {"Angle", -12, 12}, 3, SmartFilterControl{"Radius", 0.05, 1}, 0.45, false, 0, true},
    {"Pinch", {"Amount", -1, 1}, 0.5, SmartFilterControl{"Radius", 0.05, 1}, 0.5, false, 0, true},
    {"Spherize",
     {"Amount", -1, 1},
     0.6,
     SmartFilterControl{"Radius", 0.05, 1},
     0.5,
     false,
     0,
     true},
    {"Mosaic", {"Cell size", 2, 120}, 16, none, 0, false, 0, false},
    {"Crystallize", {"Cell size", 2, 80}, 16, none, 0, false, 0, false},
    {"Pointillize", {"Cell size", 2, 80}, 10, none, 0, false, 0, false},
    {"Color Halftone", {"Dot size", 2, 40}, 8, none, 0, true, 45, false},
}};

// The enum value is the row index: twirl has the value 11 and finds the twelfth row. Inserting or
// moving an enumerator therefore needs the same change in the table. A value beyond the last row
// makes at() throw std::out_of_range.
const KindInfo& filterKindInfo(SmartFilterKind kind) {
    return catalogue.at(static_cast<std::size_t>(kind));
}

}  // namespace

// The view refers to a string literal in the catalogue, so callers may keep it for the life of the
// program.
std::string_view getDisplayName(SmartFilterKind kind) {
    return filterKindInfo(kind).displayName;
}
SmartFilterControl getAmountControl(SmartFilterKind kind) {
    return filterKindInfo(kind).amount;
}
std::optional<SmartFilterControl> getRadiusControl(SmartFilterKind kind) {
    return filterKindInfo(kind).radius;
}
bool getUsesAngle(SmartFilterKind kind) {
    return filterKindInfo(kind).usesAngle;
}
bool getUsesCenter(SmartFilterKind kind) {
    return filterKindInfo(kind).usesCenter;
}
double getDefaultAmount(SmartFilterKind kind) {
    return filterKindInfo(kind).defaultAmount;
}
double getDefaultRadius(SmartFilterKind kind) {
    return filterKindInfo(kind).defaultRadius;
}
double getDefaultAngle(SmartFilterKind kind) {
    return filterKindInfo(kind).defaultAngle;
}

// The list is built on the first call and then shared, so the returned reference stays valid. A
// new kind must be added to a group by hand, as nothing here checks the groups against the enum.
const std::vector<SmartFilterMenuGroup>& getMenuGroups() {
    using K = SmartFilterKind;
    static const std::vector<SmartFilterMenuGroup> groups{
        {"Blur", {K::motionBlur, K::zoomBlur, K::lensBlur, K::tiltShift}},
        {"Sharpen", {K::unsharpMask, K::highPass}},
        {"Noise", {K::reduceNoise, K::median}},
        {"Stylize", {K::emboss, K::findEdges, K::chromaticAberration}},
        {"Distort", {K::twirl, K::pinch, K::spherize}},
        {"Pixelate", {K::mosaic, K::crystallize, K::pointillize, K::halftone}},
    };
    return groups;
}

// Center, enabled and opacity are not set here and keep the struct's own initial values. For
// tiltShift the result has amount 18, radius 0.2 and angle 0.
SmartFilter SmartFilter::make(SmartFilterKind kind) {
    SmartFilter f;
    f.id = Uuid::random();
    f.kind = kind;
    f.amount = getDefaultAmount(kind);
    f.radius = getDefaultRadius(kind);
    f.angle = getDefaultAngle(kind);
    return f;
}

void to_json(Json& j, const SmartFilter& v) {
    // Assigning a new object first discards whatever j held, so no stale keys survive.
    j = Json::object();
    json::writeMember(j, "id", v.id);
    json::writeMember(j, "kind", v.kind);
    json::writeMember(j, "amount", v.amount);
    json::writeMember(j, "radius", v.radius);
    json::writeMember(j, "angle", v.angle);
    json::writeMember(j, "center", v.center);
    json::writeMember(j, "enabled", v.enabled);
    json::writeMember(j, "opacity", v.opacity);
}

void from_json(const Json& j, SmartFilter& v) {
    json::requireObject(j);
    json::readMember(j, "kind", v.kind);
    // Only a missing id is replaced; one that is present must read.
    if (j.contains("id") && !j.at("id").is_null())
        json::readMember(j, "id", v.id);
    else
        v.id = Uuid::random();
    // These fallbacks do not depend on the kind just read: a twirl stored without an amount gets
    // 0, although a newly made one starts at 3.
    json::readMemberOr(j, "amount", v.amount, 0.0);
    json::readMemberOr(j, "radius", v.radius, 0.0);
    json::readMemberOr(j, "angle", v.angle, 0.0);
    json::readMemberOr(j, "center", v.center, Point{0.5, 0.5});
    json::readMemberOr(j, "enabled", v.enabled, true);
    json::readMemberOr(j, "opacity", v.opacity, 1.0);
}

std::vector<SmartFilter> decodeSmartFilterList(const Json& j) {
    if (!j.is_array()) json::throwTypeMismatch("Array", j);
    std::vector<SmartFilter> out;
    // The source size is an upper bound, since skipped entries leave the result shorter.
    out.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        const Json& entry = j[i];
        // An entry that is not an object passes by this check on purpose: it reaches the decoder
        // below, which requires an object, and so fails the list instead of being skipped.
        if (entry.is_object()) {
            const auto kind = entry.find("kind");
            // The end test must come first, because the later tests dereference the iterator. A
            // kind that is not a string, such as 5, counts as unknown and is skipped too.
            if (kind == entry.end() || !kind->is_string() ||
                !parseRawValue<SmartFilterKind>(kind->get_ref<const std::string&>())) {
                continue;
            }
        }
        try {
            out.push_back(json::decode<SmartFilter>(entry));
        } catch (const JsonDecodeError& e) {
            // The index is the position in the source array, skipped entries included: if entry 0
            // was skipped and entry 1 is faulty, the error carries "[1]".
            throw e.within("[" + std::to_string(i) + "]");
        }
    }
    return out;
}

Json json::Codec<std::vector<SmartFilter>>::encode(const std::vector<SmartFilter>& v) {
    Json a = Json::array();
    for (const auto& e : v) a.push_back(Codec<SmartFilter>::encode(e));
    return a;
}

std::vector<SmartFilter> json::Codec<std::vector<SmartFilter>>::decode(const Json& j) {
    return decodeSmartFilterList(j);
}

// Lists the same eight members that the defaulted equality compares; keep the two in step when a
// member is added.
PELMORA_DEFINE_HASH(SmartFilter, id, kind, amount, radius, angle, center, enabled, opacity)

}  // namespace pelmora
