/*
 * Supplies the lookups and conversions behind a 3D object: titles and symbols found by enum value,
 * materials built from a look's row of numbers, and a repair pass over the transform and motion
 * factors. Mesh sources with an unlabelled payload have their JSON written by hand; the macros at
 * the end cover the others. The table lookups use at(), so a value outside its table throws
 * std::out_of_range.
 */
#include "model/Object3D.h"
#include "model/Json.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pelmora {

namespace {

// Indexed by Primitive3D, as are the symbols below, so both arrays must follow the enum's order
// and grow with it.
constexpr std::array<std::string_view, 16> primitiveTitles{
    "Cube", "Rounded cube", "Sphere", "Torus", "Cylinder", "Cone", "Capsule",     "Plane",
    "Gem",  "Coin",         "Star",   "Heart", "Crown",    "Ring", "Pill button", "Arrow"};
constexpr std::array<std::string_view, 16> primitiveSymbols{
    "cube.fill",     "cube.fill",     "circle.fill",  "circle.circle",
    "cylinder.fill", "cone.fill",     "capsule.fill", "square.fill",
    "diamond.fill",  "cylinder.fill", "star.fill",    "heart.fill",
    "crown.fill",    "circle.circle", "capsule.fill", "arrowshape.right.fill"};
constexpr std::array<std::string_view, 11> motionTitles{"Spin",   "Float",  "Bounce",  "Tumble",
                                                        "Wobble", "Pop in", "Drop in", "Spin in",
                                                        "Fly in", "Orbit",  "Pulse"};

struct Preset {
    // Opacity is separate from the colour's alpha: glass has opacity 0.35 while its colour keeps
    // alpha 1.
    float metallic, roughness, emission, opacity;
    bool toon;
    RGBA color;
};
// In the order of MaterialLook.
const std::array<Preset, 10> presets{{
    {0, 0.3f, 0, 1, false, {0.45, 0.36, 0.96, 1}},
    {1, 0.22f, 0, 1, false, {1.0, 0.77, 0.34, 1}},
    {1, 0.06f, 0, 1, false, {0.95, 0.95, 0.97, 1}},
    {0, 0.85f, 0, 1, false, {0.93, 0.62, 0.52, 1}},
    {0, 0.4f, 0, 1, true, {1.0, 0.42, 0.35, 1}},
    {0, 0.04f, 0, 0.35f, false, {0.75, 0.9, 1.0, 1}},
    {0, 0.5f, 1.2f, 1, false, {0.37, 0.82, 1.0, 1}},
    {0.35f, 0.18f, 0, 1, false, {0.96, 0.93, 1.0, 1}},
    {0, 0.95f, 0, 1, false, {0.12, 0.12, 0.14, 1}},
    {0, 0.08f, 0, 1, false, {1.0, 0.37, 0.64, 1}},
}};

void repair(Vector3& v, float replacement, float low, float high) {
    for (float* c : {&v.x, &v.y, &v.z}) {
        // Replacing comes before clamping because std::clamp hands a NaN back unchanged. An
        // infinity also takes the replacement, not the nearer bound: as a position it becomes 0,
        // not 10000.
        if (!std::isfinite(*c)) *c = replacement;
        *c = std::clamp(*c, low, high);
    }
}

}  // namespace

std::string_view makeTitle(Primitive3D primitive) {
    return primitiveTitles.at(static_cast<std::size_t>(primitive));
}

std::string_view makeSymbolName(Primitive3D primitive) {
    return primitiveSymbols.at(static_cast<std::size_t>(primitive));
}

std::string_view makeTitle(Motion3D motion) {
    return motionTitles.at(static_cast<std::size_t>(motion));
}

// Unlabelled payloads are written under "_0".
void to_json(Json& j, const MeshSource::Primitive& v) {
    j = Json::object();
    json::writeMember(j, "_0", v.primitive);
}
void from_json(const Json& j, MeshSource::Primitive& v) {
    json::requireObject(j);
    json::readMember(j, "_0", v.primitive);
}

void to_json(Json& j, const MeshSource::Text& v) {
    j = Json::object();
    json::writeMember(j, "_0", v.text);
    json::writeMember(j, "font", v.font);
    json::writeMember(j, "depth", v.depth);
}
void from_json(const Json& j, MeshSource::Text& v) {
    json::requireObject(j);
    json::readMember(j, "_0", v.text);
    json::readMember(j, "font", v.font);
    json::readMember(j, "depth", v.depth);
}

std::string MeshSource::makeTitle() const {
    // Holds one overload for each alternative of the variant; a new kind of source without one
    // stops std::visit from compiling.
    struct Title {
        std::string operator()(const Primitive& p) const {
            // The qualifier is needed because inside MeshSource the plain name finds the member
            // makeTitle(), which hides the free functions.
            return std::string(pelmora::makeTitle(p.primitive));
        }
        std::string operator()(const Text& t) const { return "\u201C" + t.text + "\u201D"; }
        std::string operator()(const Inflate&) const { return "Inflated picture"; }
        std::string operator()(const Extrude&) const { return "Extruded picture"; }
        std::string operator()(const Model&) const { return "Model"; }
    };
    return std::visit(Title{}, value);
}

Material3D Material3D::makePreset(MaterialLook look, std::optional<RGBA> color) {
    const Preset& p = presets.at(static_cast<std::size_t>(look));
    // Values are matched to the members of Material3D by position, so the two orders must agree.
    // Gold with a red override keeps metallic 1 and roughness 0.22.
    return Material3D{
        look, color.value_or(p.color), p.metallic, p.roughness, p.emission, p.opacity, p.toon};
}

void Object3D::sanitize() {
    repair(position, 0, -10000, 10000);
    repair(rotation, 0, -100000, 100000);
    // The lower bound lies above zero, so a scale of 0 or -2 becomes 0.01: the object is neither
    // flattened to nothing nor mirrored.
    repair(scale, 1, 0.01f, 1000);
    // Finite factors are left alone: a negative amount is a choice, not an error.
    if (!std::isfinite(motionSpeed)) motionSpeed = 0.5f;
    if (!std::isfinite(motionAmount)) motionAmount = 1;
}

// These lists name members by hand, so a member added to a struct must be added here too, whereas
// the defaulted operator== picks it up by itself.
PELMORA_DEFINE_HASH(MeshSource::Primitive, primitive)
PELMORA_DEFINE_HASH(MeshSource::Text, text, font, depth)
PELMORA_DEFINE_RECORD(MeshSource::Inflate, assetID, depth)
PELMORA_DEFINE_RECORD(MeshSource::Extrude, assetID, depth)
PELMORA_DEFINE_RECORD(MeshSource::Model, assetID)
PELMORA_DEFINE_KEYED_ENUM(MeshSource)
PELMORA_DEFINE_RECORD(Material3D, look, color, metallic, roughness, emission, opacity, toon)
PELMORA_DEFINE_RECORD(Keyframe3D, time, position, rotation, scale, curve)
PELMORA_DEFINE_RECORD(Object3D, id, name, mesh, material, position, rotation, scale, motions,
                      motionSpeed, motionAmount, keyframes, outline, outlineColor, isHidden)

}  // namespace pelmora
