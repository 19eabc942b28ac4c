#pragma once
// The 3D scene operations beyond the editor's members: the selected object, object changes,
// copies and deletes, scenes and model assets put into the video, and picking. Main thread.

#include <functional>
#include <optional>
#include <string_view>

#include "model/Clip.h"
#include "model/Object3D.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;
struct Asset;

using ObjectChange3D = std::function<void(Object3D&)>;

// The current scene's first object whose id is selected3D; none otherwise.
std::optional<Object3D> getSelectedObject3D(const ProjectEditor& editor);
// The current scene's first object with the id changed, then sanitised (editCurrentScene, so
// a scene is made first when there is none); an id that names no object changes nothing.
// Returns whether the edit was applied (false when the editor refused its result).
bool updateObject3D(ProjectEditor& editor, const Uuid& objectID, std::string_view name, bool live,
                    const ObjectChange3D& change);
// "Duplicate object": a copy named "<name> copy", 0.6 further along x, appended to the current
// scene and selected; nothing when the current scene has no such object.
void duplicateObject3D(ProjectEditor& editor, const Uuid& objectID);
// "Delete object": every object with the id leaves the current scene; the selection is cleared
// only when it named that object.
void deleteObject3D(ProjectEditor& editor, const Uuid& objectID);
// "Add 3D scene": the scene as a full-frame overlay clip at `start` (else the playhead; never
// below 0) lasting `duration` (else the scene's; at least 0.2 s), placed by insertLayerClip and
// selected. None for a scene that is not in the project.
std::optional<Clip> addSceneToVideo(ProjectEditor& editor, const Uuid& sceneID,
                                    std::optional<double> start = std::nullopt,
                                    std::optional<double> duration = std::nullopt);
// A model asset put into the video: a scene named after it holding the model ("New 3D scene",
// "Add " + name), placed at `time` or the playhead ("Add 3D scene"); the scene that was current
// stays current (the new one when none was).
void addModelAssetToVideo(ProjectEditor& editor, const Asset& asset, std::optional<double> time);
// The nearest visible object of the current scene under the viewport point (x, y), fractions of
// the viewport from its top-left corner, for a viewport of the given width-to-height ratio,
// posed at time3D; none when nothing is hit or there is no current scene.
std::optional<Uuid> hitTestObject3D(const ProjectEditor& editor, double x, double y, double aspect);

}  // namespace pelmora
