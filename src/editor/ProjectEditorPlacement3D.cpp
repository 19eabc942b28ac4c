// Committed placements of 3D objects and of the scene's camera.

#include "editor/ProjectEditorPlacement3D.h"

#include <algorithm>
#include <cmath>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorScenes3D.h"
#include "scene3d/Math3D.h"

namespace pelmora {

// Puts an object, or the current scene's camera, at given values as a single committed edit. Both
// functions check their input and the scene first, because the edit calls beneath them would
// create a scene when the project has none. A refused call therefore leaves the project untouched.
bool placeObject3D(ProjectEditor& editor, const Uuid& objectID, Vector3 position, Vector3 scale,
                   std::optional<bool> outline) {
    if (!isFinite(position) || !isFinite(scale)) return false;
    const std::optional<Scene3D> scene = editor.getCurrentScene();
    if (!scene || std::none_of(scene->objects.begin(), scene->objects.end(),
                               [&](const Object3D& o) { return o.id == objectID; }))
        return false;
    return updateObject3D(editor, objectID, "Place", false, [&](Object3D& o) {
        o.position = position;
        o.scale = scale;
        if (outline) o.outline = *outline;
    });
}

bool setScene3DCameraDistance(ProjectEditor& editor, float distance) {
    if (!editor.getCurrentScene() || !std::isfinite(distance)) return false;
    // Clamping comes after the finite check, since std::clamp hands NaN back unchanged and would
    // turn infinity into the far limit.
    const float held = std::clamp(distance, nearestCameraDistance3D, farthestCameraDistance3D);
    editor.editCurrentScene("Camera", false, [&](Scene3D& s) { s.camera.distance = held; });
    return true;
}

}  // namespace pelmora
