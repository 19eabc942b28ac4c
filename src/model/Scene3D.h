#pragma once
// A 3D scene of the project: its objects, camera, light rig, background and length. Scene
// layers of pages and clips name a scene by its id.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/JsonRecord.h"
#include "model/Object3D.h"
#include "model/RGBA.h"
#include "model/Uuid.h"
#include "model/Vector3.h"

namespace pelmora {

enum class CameraMove3D { none, orbit, pushIn, pullOut, sway, crane };
PELMORA_ENUM_NAMES(CameraMove3D, none, orbit, pushIn, pullOut, sway, crane)

std::string_view makeTitle(CameraMove3D move);

// Light rig presets.
enum class Lighting3D { studio, sunset, neon, comic, soft, dramatic };
PELMORA_ENUM_NAMES(Lighting3D, studio, sunset, neon, comic, soft, dramatic)

struct Camera3D {
    float fov = 32;         // vertical field of view, degrees
    float distance = 5.5f;  // from the target
    float yaw = 0;          // degrees about the vertical axis
    float pitch = 8;        // degrees above the horizon
    Vector3 target;         // the point looked at
    CameraMove3D move = CameraMove3D::none;
    float moveAmount = 1;
    bool operator==(const Camera3D&) const = default;
};
PELMORA_RECORD(Camera3D)

// Initialisers are a new scene's values in code; reading JSON never falls back on them.
struct Scene3D {
    Uuid id;
    std::string name;
    std::vector<Object3D> objects;  // the renderer decides the drawing order
    Camera3D camera;
    Lighting3D lighting = Lighting3D::studio;
    std::optional<RGBA> background;  // drawn opaque; absent: transparent
    bool groundShadow = true;        // soft contact shadows on an invisible floor
    double duration = 4;             // seconds; camera moves run over it

    bool operator==(const Scene3D&) const = default;
};
PELMORA_RECORD(Scene3D)

}  // namespace pelmora
