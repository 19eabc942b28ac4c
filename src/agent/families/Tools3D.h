#pragma once
// The 3D family of the tool table: nine tools that build, change, check and place the open
// project's 3D scenes, and rebuild a turning object from a video. Every run starts with the
// open-project check, reads its arguments by their JSON type (another type counts as absent,
// an identifier that is no UUID too) and changes the project only through the editor's named
// operations.

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "agent/AgentTool.h"
#include "editor/ProjectEditorScenes3D.h"
#include "model/Json.h"
#include "model/Object3D.h"
#include "model/Scene3D.h"
#include "model/Uuid.h"
#include "model/Vector3.h"

namespace pelmora {
class ProjectEditor;
}

namespace pelmora::Tools3D {

// The family's nine tools in table order; built once.
std::vector<AgentTool> makeTools();
// The 18 object properties add_3d_object and update_3d_object share; built once.
const Json& objectProperties();
// A tool's own properties joined with the shared ones.
Json mergeProperties(const Json& own, const Json& shared);

// A list of exactly three numbers as single precision; none for anything else, and none when
// a number lies outside the single-precision range (it would become an infinity).
std::optional<Vector3> readVector(const Json* value);
// A number that fits single precision (finite, within its range); none otherwise.
std::optional<double> readFloatNumber(const Json& arguments, std::string_view key);
// The scene a tool works on: "scene_id" (made current; AIError "unknown scene_id" when no
// scene has it), else the current scene, else a new one.
Uuid resolveScene(ProjectEditor& editor, const Json& arguments);
// The shared object properties, bounded as their rules say; `sizeScale` overrides "scale".
Object3DChange readObjectArguments(const Json& arguments, const std::optional<Vector3>& sizeScale);
// The lighting, camera move, background (none when not a colour), duration and ground shadow
// of create_3d_scene, bounded as its rules say.
Scene3DChange readSceneArguments(const Json& arguments);
// The camera and scene values of set_3d_camera, bounded as its rules say.
Scene3DChange readCameraArguments(const Json& arguments);

Json describeScene(const Scene3D& scene);
Json describeObject(const Object3D& object);
// Two decimals, halves away from zero.
Json roundVector(Vector3 v);

// The runs.
Task<ToolOutput> createScene(Json arguments);
Task<ToolOutput> addObject(Json arguments);
Task<ToolOutput> updateObject(Json arguments);
Task<ToolOutput> setKeyframes(Json arguments);
Task<ToolOutput> setCamera(Json arguments);
Task<ToolOutput> render(Json arguments);
Task<ToolOutput> addToVideo(Json arguments);
Task<ToolOutput> capture(Json arguments);
Task<ToolOutput> list(Json arguments);

// An edit the editor refused (a number it cannot store) ends the tool with the editor's own
// message (ProjectEditor::nonFiniteMessage) rather than a summary of the old state.
void requireApplied(bool applied);
// The edit run, then requireApplied on whether it made a new revision.
void requireEdit(ProjectEditor& editor, const std::function<void()>& edit);

}  // namespace pelmora::Tools3D
