/*
 * Gives camera moves their titles, using the enum value as an index that at() checks, and defines
 * the camera and scene records. The titles must follow the order of CameraMove3D.
 */
#include "model/Scene3D.h"
#include "model/Json.h"

#include <array>

namespace pelmora {

namespace {
constexpr std::array<std::string_view, 6> moveTitles{"Still",    "Orbit", "Push in",
                                                     "Pull out", "Sway",  "Crane up"};
}  // namespace

std::string_view makeTitle(CameraMove3D move) {
    return moveTitles.at(static_cast<std::size_t>(move));
}

PELMORA_DEFINE_RECORD(Camera3D, fov, distance, yaw, pitch, target, move, moveAmount)
PELMORA_DEFINE_RECORD(Scene3D, id, name, objects, camera, lighting, background, groundShadow,
                      duration)

}  // namespace pelmora
