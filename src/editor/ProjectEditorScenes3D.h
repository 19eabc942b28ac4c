#pragma once
// The 3D scene operations beyond the editor's members: the selected object, object changes,
// copies and deletes, scenes and model assets put into the video, and picking. Main thread.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Clip.h"
#include "model/Object3D.h"
#include "model/Scene3D.h"
#include "model/Vector3.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;
struct Asset;

using ObjectChange3D = std::function<void(Object3D&)>;

// Scene and camera values as the agent's 3D tools give them; each member given replaces the
// scene's own, exactly as given.
struct Scene3DChange {
    std::optional<Lighting3D> lighting;
    // Given: the colour behind the scene, or none.
    std::optional<std::optional<RGBA>> background;
    std::optional<double> duration;
    std::optional<bool> groundShadow;
    std::optional<CameraMove3D> cameraMove;
    std::optional<float> cameraMoveAmount;
    std::optional<float> cameraDistance;
    std::optional<float> cameraYaw;
    std::optional<float> cameraPitch;
    std::optional<float> cameraFieldOfView;
    std::optional<Vector3> cameraTarget;
};
void applyScene3DChange(Scene3D& scene, const Scene3DChange& change);
// The change on the scene with the id, committed under `name` (ProjectEditor::updateScene3D).
void changeScene3D(ProjectEditor& editor, const Uuid& sceneID, std::string_view name,
                   const Scene3DChange& change);
// Aims the camera at the box's centre and backs off until the box's diagonal fits a frame of
// the aspect (width over height).
void frameCameraOnBox(Scene3D& scene, Vector3 minimum, Vector3 maximum, float aspect);
// "Frame everything": frameCameraOnBox on the scene with the id.
void frameScene3DOnBox(ProjectEditor& editor, const Uuid& sceneID, Vector3 minimum, Vector3 maximum,
                       float aspect);

// The current scene's first object whose id is selected3D; none otherwise.
std::optional<Object3D> getSelectedObject3D(const ProjectEditor& editor);
// The current scene's first object with the id changed, then sanitised (editCurrentScene, so
// a scene is made first when there is none); an id that names no object changes nothing.
// Returns whether the edit was applied (false when the editor refused its result).
bool updateObject3D(ProjectEditor& editor, const Uuid& objectID, std::string_view name, bool live,
                    const ObjectChange3D& change);
// An object's settings as the agent's 3D tools give them; each member given replaces the
// object's own, in this order.
struct Object3DChange {
    // The look's preset material, its colour replaced by `color` when one is given.
    std::optional<MaterialLook> look;
    // Without a look: the material's colour.
    std::optional<RGBA> color;
    std::optional<float> metallic;
    std::optional<float> roughness;
    std::optional<float> glow;  // the material's emission
    std::optional<float> opacity;
    std::optional<bool> toon;
    std::optional<bool> outline;
    std::optional<RGBA> outlineColor;
    std::optional<Vector3> position;
    std::optional<Vector3> rotation;
    std::optional<Vector3> scale;
    std::optional<std::vector<Motion3D>> motions;
    std::optional<float> motionSpeed;
    std::optional<float> motionAmount;
    std::optional<bool> hidden;
    std::optional<std::string> name;
    // The words of a text mesh; other meshes, and empty words, are left as they are.
    std::optional<std::string> text;
};
void applyObject3DChange(Object3D& object, const Object3DChange& change);
// updateObject3D (committed) with the change under `name`; whether it was applied.
bool changeObject3D(ProjectEditor& editor, const Uuid& objectID, std::string_view name,
                    const Object3DChange& change);
// "Keyframes": the object's keyframes become these; none for an empty list. Whether it was
// applied.
bool setObject3DKeyframes(ProjectEditor& editor, const Uuid& objectID,
                          const std::vector<Keyframe3D>& keyframes);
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

// --- The 3D workspace's gestures and inspector rows ---

inline constexpr float nearestCameraDistance3D = 0.8f;
inline constexpr float farthestCameraDistance3D = 40;
inline constexpr float steepestCameraPitch3D = 80;

// "Zoom" (live): the current scene's camera distance × 0.97^steps, held to 0.8...40; nothing
// without a current scene or for a steps count that is not finite.
void zoomCamera3D(ProjectEditor& editor, double steps);
// "Zoom" (live): the distance of `start` divided by the pinch's magnification, held to
// 0.8...40; nothing without a current scene or for a magnification that is not above 0.
void pinchCamera3D(ProjectEditor& editor, const Camera3D& start, double magnification);
// "Turn the camera" (live): yaw = start − 0.35·dx, pitch = start + 0.3·dy held to ±80. The
// camera stored, or none without a current scene.
std::optional<Camera3D> orbitCamera3D(ProjectEditor& editor, const Camera3D& start, float dx,
                                      float dy);
// Where an object at `from` goes when dragged (dx, dy) points across a picture `pictureHeight`
// points high, seen by `camera` at `time` of a scene lasting `duration`: it stays under the
// pointer in the plane of the screen. Looking straight up or down, the right vector comes from
// the camera's yaw.
Vector3 makeScreenDragPosition(const Camera3D& camera, double time, double duration, Vector3 from,
                               float dx, float dy, double pictureHeight);
// "Move" (live): the object's position set by makeScreenDragPosition at the editor's time3D.
// The position stored, or none when there is no current scene.
std::optional<Vector3> dragObject3D(ProjectEditor& editor, const Uuid& objectID,
                                    const Camera3D& start, Vector3 from, float dx, float dy,
                                    double pictureHeight);
// "Turn" (live): rotation = (rx + dy/2, ry + dx/2, rz) from `from`. The rotation stored.
std::optional<Vector3> turnObject3D(ProjectEditor& editor, const Uuid& objectID, Vector3 from,
                                    float dx, float dy);
// "Frame everything" (committed): the camera aims at the middle of every object's box and
// backs off to hold it all. Nothing (false) without a current scene, without objects, or when
// no object gives a finite box.
bool frameEverything3D(ProjectEditor& editor);

// The object inspector's rows: switches are committed, colours and numbers live.
void setObject3DCartoon(ProjectEditor& editor, const Uuid& objectID, bool on);       // "Cartoon"
void setObject3DOutline(ProjectEditor& editor, const Uuid& objectID, bool on);       // "Outline"
void setObject3DOutlineColor(ProjectEditor& editor, const Uuid& objectID, RGBA color);  // live
void setObject3DColor(ProjectEditor& editor, const Uuid& objectID, RGBA color);      // "Colour"
// "Move" / "Turn" (live): one component (0 x, 1 y, 2 z) replaced, the other two kept.
void setObject3DPositionComponent(ProjectEditor& editor, const Uuid& objectID, int axis,
                                  float value);
void setObject3DRotationComponent(ProjectEditor& editor, const Uuid& objectID, int axis,
                                  float value);
// "Rename" (committed): the object's or the current scene's name as typed; nothing when it is
// the same.
void renameObject3D(ProjectEditor& editor, const Uuid& objectID, const std::string& name);
void renameCurrentScene3D(ProjectEditor& editor, const std::string& name);

// The scene inspector: switches and pickers are committed, numbers live; nothing without a
// current scene.
void setScene3DCameraMove(ProjectEditor& editor, CameraMove3D move);   // "Camera move"
void setScene3DFieldOfView(ProjectEditor& editor, float degrees);     // "Field of view", 10...100
void setScene3DLighting(ProjectEditor& editor, Lighting3D lighting);  // "Lighting"
// "Background": none is see-through.
void setScene3DBackground(ProjectEditor& editor, std::optional<RGBA> background, bool live);
void setScene3DDuration(ProjectEditor& editor, double seconds);  // "Duration", 0...60

// The two ways a library picture becomes an object, named after the asset and selected:
// "Inflate (rounded, both sides)": inflate, depth 0.5, floating; "Extrude (a slab with its
// outline)": extrude, depth 0.12, no motion.
Object3D inflatePicture3D(ProjectEditor& editor, const Asset& picture);
Object3D extrudePicture3D(ProjectEditor& editor, const Asset& picture);

}  // namespace pelmora
