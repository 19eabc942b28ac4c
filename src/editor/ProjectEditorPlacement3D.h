#pragma once
// Committed placements in a 3D scene: an object put where a script or a panel says, and the
// current scene's camera set at a distance. Main thread.

#include <optional>

#include "model/Uuid.h"
#include "model/Vector3.h"

namespace pelmora {

class ProjectEditor;

// "Place" (committed): the object's position and scale replaced, its outline switched when
// `outline` is given and left as it was otherwise. False when the current scene has no such
// object or a value is not finite (nothing changes then).
bool placeObject3D(ProjectEditor& editor, const Uuid& objectID, Vector3 position, Vector3 scale,
                   std::optional<bool> outline = std::nullopt);

// "Camera" (committed): the current scene's camera distance, held to 0.8...40. False without a
// current scene or for a distance that is not finite.
bool setScene3DCameraDistance(ProjectEditor& editor, float distance);

}  // namespace pelmora
