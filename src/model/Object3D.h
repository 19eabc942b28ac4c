#pragma once
// An object of a 3D scene: where its shape comes from, its surface, its transform, its
// procedural motions and keyframes.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/Curve.h"
#include "model/JsonRecord.h"
#include "model/RGBA.h"
#include "model/Uuid.h"
#include "model/Vector3.h"

namespace pelmora {

enum class Primitive3D {
    cube,
    roundedCube,
    sphere,
    torus,
    cylinder,
    cone,
    capsule,
    plane,
    gem,
    coin,
    star,
    heart,
    crown,
    ring,
    pill,
    arrow,
};
PELMORA_ENUM_NAMES(Primitive3D, cube, roundedCube, sphere, torus, cylinder, cone, capsule, plane,
                   gem, coin, star, heart, crown, ring, pill, arrow)

std::string_view makeTitle(Primitive3D primitive);
// The name of the symbol shown next to the title in pickers.
std::string_view makeSymbolName(Primitive3D primitive);

// Procedural motions. spin, float, bounce, tumble, wobble, orbit and pulse loop for ever; the
// entrances popIn, dropIn, spinIn and flyIn play once from time 0.
enum class Motion3D {
    spin,
    float_,  // raw value "float"
    bounce,
    tumble,
    wobble,
    popIn,
    dropIn,
    spinIn,
    flyIn,
    orbit,
    pulse,
};

template <>
struct EnumNames<Motion3D> {
    static constexpr std::string_view typeName = "Motion3D";
    static constexpr auto values =
        std::to_array<std::string_view>({"spin", "float", "bounce", "tumble", "wobble", "popIn",
                                         "dropIn", "spinIn", "flyIn", "orbit", "pulse"});
};

std::string_view makeTitle(Motion3D motion);

// The preset a material was made from.
enum class MaterialLook { plastic, gold, chrome, clay, toon, glass, neon, pearl, rubber, candy };
PELMORA_ENUM_NAMES(MaterialLook, plastic, gold, chrome, clay, toon, glass, neon, pearl, rubber,
                   candy)

// Where an object's mesh comes from.
struct MeshSource {
    struct Primitive {
        static constexpr std::string_view caseName = "primitive";
        // No initialiser, so the source stays default-constructible (a value-initialised
        // source is a cube).
        Primitive3D primitive;
        bool operator==(const Primitive&) const = default;
    };
    // Extruded 3D text.
    struct Text {
        static constexpr std::string_view caseName = "text";
        std::string text;
        std::string font;
        float depth = 0;
        bool operator==(const Text&) const = default;
    };
    // A picture's silhouette puffed into a rounded, two-sided body.
    struct Inflate {
        static constexpr std::string_view caseName = "inflate";
        Uuid assetID;
        float depth = 0;
        bool operator==(const Inflate&) const = default;
    };
    // A picture's silhouette cut out as a flat slab.
    struct Extrude {
        static constexpr std::string_view caseName = "extrude";
        Uuid assetID;
        float depth = 0;
        bool operator==(const Extrude&) const = default;
    };
    // A 3D model file of the media library.
    struct Model {
        static constexpr std::string_view caseName = "model";
        Uuid assetID;
        bool operator==(const Model&) const = default;
    };

    std::variant<Primitive, Text, Inflate, Extrude, Model> value;

    static MeshSource primitive(Primitive3D p) { return MeshSource{Primitive{p}}; }
    static MeshSource text(std::string text, std::string font, float depth) {
        return MeshSource{Text{std::move(text), std::move(font), depth}};
    }
    static MeshSource inflate(Uuid assetID, float depth) {
        return MeshSource{Inflate{assetID, depth}};
    }
    static MeshSource extrude(Uuid assetID, float depth) {
        return MeshSource{Extrude{assetID, depth}};
    }
    static MeshSource model(Uuid assetID) { return MeshSource{Model{assetID}}; }

    // The display name: the primitive's title, the text in curly double quotes,
    // "Inflated picture", "Extruded picture" or "Model".
    std::string makeTitle() const;

    bool operator==(const MeshSource&) const = default;
};

void to_json(Json& j, const MeshSource::Primitive& v);
void from_json(const Json& j, MeshSource::Primitive& v);
void to_json(Json& j, const MeshSource::Text& v);
void from_json(const Json& j, MeshSource::Text& v);
PELMORA_HASH(MeshSource::Primitive)
PELMORA_HASH(MeshSource::Text)
PELMORA_RECORD(MeshSource::Inflate)
PELMORA_RECORD(MeshSource::Extrude)
PELMORA_RECORD(MeshSource::Model)
PELMORA_KEYED_ENUM(MeshSource)

// The surface of an object.
struct Material3D {
    MaterialLook look = MaterialLook::plastic;
    RGBA color{0.45, 0.36, 0.96, 1};
    float metallic = 0;      // 0 dielectric ... 1 metal
    float roughness = 0.3f;  // 0 mirror ... 1 matte
    float emission = 0;      // how much of the base colour glows
    float opacity = 1;
    bool toon = false;  // banded cartoon shading

    // The look's preset; `color` replaces the preset colour and nothing else.
    static Material3D makePreset(MaterialLook look, std::optional<RGBA> color = std::nullopt);

    bool operator==(const Material3D&) const = default;
};
PELMORA_RECORD(Material3D)

// A keyed transform; its curve eases the stretch to the next keyframe.
struct Keyframe3D {
    double time = 0;  // seconds from the start of the scene
    Vector3 position;
    Vector3 rotation;
    Vector3 scale{1, 1, 1};
    std::optional<Curve> curve;
    bool operator==(const Keyframe3D&) const = default;
};
PELMORA_RECORD(Keyframe3D)

// Initialisers are a new object's values in code; reading JSON never falls back on them.
struct Object3D {
    Uuid id;
    std::string name;
    MeshSource mesh;
    Material3D material;
    Vector3 position;  // scene units; y is up
    Vector3 rotation;  // degrees about x, y and z
    Vector3 scale{1, 1, 1};
    std::vector<Motion3D> motions;  // applied in list order
    float motionSpeed = 0.5f;
    float motionAmount = 1;
    std::optional<std::vector<Keyframe3D>> keyframes;  // absent and empty: no keyframes
    bool outline = false;
    RGBA outlineColor{0.06, 0.04, 0.12, 1};
    bool isHidden = false;

    // Makes the transform and motion factors finite and bounded, so that no bad number
    // reaches the renderer's matrices.
    void sanitize();

    bool operator==(const Object3D&) const = default;
};
PELMORA_RECORD(Object3D)

}  // namespace pelmora
