// The 3D family's table, its shared object properties and readers, the scene and object
// summaries, the scene and camera tools and list_3d.

#include "agent/families/Tools3D.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "agent/AgentTools.h"
#include "agent/ToolArguments.h"
#include "agent/ToolJSON.h"
#include "agent/families/StudyClipSupport.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorScenes3D.h"
#include "model/AIError.h"
#include "model/MotionPreset.h"
#include "render/Renderer3D.h"
#include "scene3d/Math3D.h"
#include "scene3d/SceneAnimation.h"

namespace pelmora::Tools3D {

namespace {

// Shared by resolveScene and setCamera, so both report a missing scene in the same words.
constexpr std::string_view unknownSceneMessage = "unknown scene_id";

template <typename E>
std::string joinedRawValues() {
    // Feeds the tool descriptions, so a value added to the enum shows up in their text without an
    // edit there.
    std::string out;
    for (std::string_view value : EnumNames<E>::values) {
        if (!out.empty()) out += ", ";
        out += value;
    }
    return out;
}

template <typename E>
Json rawValueList() {
    Json list = Json::array();
    for (std::string_view value : EnumNames<E>::values) list.push_back(std::string(value));
    return list;
}

// The case whose raw value equals the text exactly.
template <typename E>
std::optional<E> parseRawValue3D(const std::optional<std::string>& text) {
    // A missing text and an unknown name both give no value, so a misspelt look or light is
    // treated as if it had not been sent.
    if (!text) return std::nullopt;
    return parseRawValue<E>(*text);
}

std::optional<std::string> readString3D(const Json& arguments, std::string_view key) {
    return ToolArguments::readString(ToolArguments::member(arguments, key));
}

std::optional<bool> readBool3D(const Json& arguments, std::string_view key) {
    return ToolArguments::readBool(ToolArguments::member(arguments, key));
}

float clampTo(double value, double low, double high) {
    // Clamps as a double and narrows afterwards, so the conversion to float only sees a value
    // inside the given limits.
    return float(std::clamp(value, low, high));
}

double roundTwoDecimals(double value) {
    return std::round(value * 100) / 100;  // std::round takes halves away from zero
}

Json typed(std::string_view type) {
    return Json{{"type", std::string(type)}};
}

Json typed(std::string_view type, std::string_view description) {
    return Json{{"type", std::string(type)}, {"description", std::string(description)}};
}

// The schema does not fix the length. readVector does that: a list of two numbers fits this schema
// but is read as absent.
Json numberList() {
    return Json{{"type", "array"}, {"items", {{"type", "number"}}}};
}

}  // namespace

void requireApplied(bool applied) {
    if (!applied) throw AIError(std::string(ProjectEditor::nonFiniteMessage));
}

// Detects a refused edit by the project's revision: if it is the same after the edit as before,
// the edit counts as not applied and an AIError is thrown. Every edit passed in must therefore
// advance the revision before it returns, even one that carries no new values.
void requireEdit(ProjectEditor& editor, const std::function<void()>& edit) {
    const std::int64_t before = editor.getRevision();
    edit();
    requireApplied(editor.getRevision() != before);
}

std::optional<double> readFloatNumber(const Json& arguments, std::string_view key) {
    const std::optional<double> value =
        PhotoshopTools::readNumber(ToolArguments::member(arguments, key));
    // The scene stores these values as float, and a larger double has no float to convert to. 1e39
    // is therefore treated as absent, while 1e38 still passes.
    if (!value || std::abs(*value) > double(FLT_MAX)) return std::nullopt;
    return value;
}

std::optional<Vector3> readVector(const Json* value) {
    // A null pointer stands for a missing argument. The vector is taken whole or not at all: a
    // wrong length or one element that is no number rejects all three, so no half-read position
    // reaches a scene.
    if (!value || !value->is_array() || value->size() != 3) return std::nullopt;
    float out[3];
    for (std::size_t i = 0; i < 3; ++i) {
        const Json& element = (*value)[i];
        if (!element.is_number()) return std::nullopt;
        const double number = element.get<double>();
        if (!std::isfinite(number) || std::abs(number) > double(FLT_MAX)) return std::nullopt;
        out[i] = float(number);
    }
    return Vector3{out[0], out[1], out[2]};
}

const Json& objectProperties() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // Both add_3d_object and update_3d_object merge this table into their own properties, so an
    // entry added here appears in both tools and needs a matching read in readObjectArguments.
    static const Json properties = [] {
        Json p = Json::object();
        p["material"] = {{"type", "string"},
                         {"enum", rawValueList<MaterialLook>()},
                         {"description",
                          "a look: gold, chrome, glass, toon (cartoon), neon (glows), candy…"}};
        p["color"] = typed("string", "hex; tints the look");
        p["metallic"] = typed("number");
        p["roughness"] = typed("number");
        p["glow"] = typed("number", "0–2");
        p["opacity"] = typed("number");
        p["toon"] = typed("boolean");
        p["outline"] = typed("boolean", "comic outline");
        p["outline_color"] = typed("string");
        p["position"] = numberList();
        // Added to the object assigned just before; the other way round, the assignment would
        // replace the description.
        p["position"]["description"] =
            "[x, y, z]; y up, the camera looks at the origin from +z; about 2 units fill the "
            "frame's width";
        p["rotation"] = numberList();
        p["rotation"]["description"] = "degrees [x, y, z]";
        // Has no type, because both a plain number and a list of three are accepted.
        p["scale"] = {{"description", "a number, or [x, y, z] (units); prefer size"}};
        p["size"] = typed("number",
                          "how much of the frame's width it spans, 0–1 (0.5 = half): sets the "
                          "scale for the scene's camera");
        p["motions"] = {{"type", "array"},
                        {"items", {{"type", "string"}, {"enum", rawValueList<Motion3D>()}}},
                        {"description",
                         "loops (spin, float, bounce, tumble, wobble, pulse, orbit) and entrances "
                         "from the clip's start (popIn, dropIn, spinIn, flyIn); they combine"}};
        p["motion_speed"] = typed("number", "turns or cycles per second (default 0.5)");
        p["motion_amount"] = typed("number");
        p["hidden"] = typed("boolean");
        p["name"] = typed("string");
        return p;
    }();
    return properties;
}

Json mergeProperties(const Json& own, const Json& shared) {
    // Works on a copy, so the static shared table keeps its content. Where both tables have a key,
    // the tool's own entry wins.
    Json merged = shared;
    for (const auto& [key, value] : own.items()) merged[key] = value;
    return merged;
}

// Picks the scene a tool works on: the one named by scene_id, else the open one, else a new one.
// This is more than a lookup, since it can change which scene is open or add a scene to the
// project.
Uuid resolveScene(ProjectEditor& editor, const Json& arguments) {
    if (const auto id = AgentTools::readUUID(ToolArguments::member(arguments, "scene_id"))) {
        // Checked before the switch, so an unknown id throws and leaves the open scene as it was.
        if (!editor.getProject().findScene(*id)) throw AIError(std::string(unknownSceneMessage));
        editor.setCurrentSceneID(*id);
        return *id;
    }
    if (const std::optional<Scene3D> current = editor.getCurrentScene()) return current->id;
    return editor.newScene3D().id;
}

// Turns the arguments into a change in which a value that is missing or cannot be read leaves its
// field unset. Numbers with a fixed range are clamped instead of refused: metallic 1.7 becomes 1.
Object3DChange readObjectArguments(const Json& arguments, const std::optional<Vector3>& sizeScale) {
    Object3DChange change;
    change.color = StudyTools::readColor(arguments, "color");
    change.look = parseRawValue3D<MaterialLook>(readString3D(arguments, "material"));
    if (const auto v = readFloatNumber(arguments, "metallic")) change.metallic = clampTo(*v, 0, 1);
    if (const auto v = readFloatNumber(arguments, "roughness")) change.roughness = clampTo(*v, 0, 1);
    // The schema's text says 0–2; the reader allows 3.
    if (const auto v = readFloatNumber(arguments, "glow")) change.glow = clampTo(*v, 0, 3);
    // The floor of 0.05 keeps an object faintly visible even at opacity 0; taking it out of view
    // is the job of hidden.
    if (const auto v = readFloatNumber(arguments, "opacity")) change.opacity = clampTo(*v, 0.05, 1);
    change.toon = readBool3D(arguments, "toon");
    change.outline = readBool3D(arguments, "outline");
    change.outlineColor = StudyTools::readColor(arguments, "outline_color");
    change.position = readVector(ToolArguments::member(arguments, "position"));
    change.rotation = readVector(ToolArguments::member(arguments, "rotation"));
    // A single number scales all axes alike, so 2 becomes (2, 2, 2); anything else is tried as a
    // list of three.
    if (const auto s = readFloatNumber(arguments, "scale")) {
        const float k = float(*s);
        change.scale = Vector3{k, k, k};
    } else {
        change.scale = readVector(ToolArguments::member(arguments, "scale"));
    }
    // Must come after both readings of scale, because a scale worked out from size takes
    // precedence over them.
    if (sizeScale) change.scale = *sizeScale;
    if (const Json* motions = ToolArguments::readArray(ToolArguments::member(arguments, "motions"))) {
        // One element that is not a text makes the whole list count as absent. An empty list
        // passes this test and is stored as an empty list, which is different from leaving the
        // motions unset.
        const bool allTexts = std::all_of(motions->begin(), motions->end(),
                                          [](const Json& m) { return m.is_string(); });
        if (allTexts) {
            std::vector<Motion3D> list;
            // Unknown names are dropped one by one: "spin" beside an unknown name leaves just
            // spin.
            for (const Json& m : *motions)
                if (const auto motion = parseRawValue3D<Motion3D>(m.get<std::string>()))
                    list.push_back(*motion);
            change.motions = std::move(list);
        }
    }
    // Speed and amount have no limits here beyond fitting into a float, so negative values go
    // through too.
    if (const auto v = readFloatNumber(arguments, "motion_speed")) change.motionSpeed = float(*v);
    if (const auto v = readFloatNumber(arguments, "motion_amount")) change.motionAmount = float(*v);
    change.hidden = readBool3D(arguments, "hidden");
    // An empty name is ignored, so an object cannot be renamed to nothing.
    if (const auto v = readString3D(arguments, "name"); v && !v->empty()) change.name = *v;
    return change;
}

Json roundVector(Vector3 v) {
    // Widened to double before rounding: the float nearest 0.1 is slightly above it and would
    // otherwise be written with a long tail of digits.
    return Json::array({roundTwoDecimals(double(v.x)), roundTwoDecimals(double(v.y)),
                        roundTwoDecimals(double(v.z))});
}

Json describeObject(const Object3D& object) {
    // Starts as an explicit array, so an object without motions answers with an empty list and not
    // with null.
    Json motions = Json::array();
    for (Motion3D motion : object.motions) motions.push_back(std::string(getRawValue(motion)));
    return {{"object_id", object.id.toString()},
            {"name", object.name},
            {"mesh", object.mesh.makeTitle()},
            {"material", std::string(getRawValue(object.material.look))},
            {"position", roundVector(object.position)},
            {"rotation", roundVector(object.rotation)},
            {"scale", roundVector(object.scale)},
            {"motions", std::move(motions)}};
}

// The answer of set_3d_camera and, for each scene, of list_3d, so a renamed key changes both.
// Object vectors are rounded to two decimals; the duration and the camera's numbers are written
// unrounded.
Json describeScene(const Scene3D& scene) {
    Json objects = Json::array();
    for (const Object3D& object : scene.objects) objects.push_back(describeObject(object));
    return {{"scene_id", scene.id.toString()},
            {"name", scene.name},
            {"lighting", std::string(getRawValue(scene.lighting))},
            {"duration", scene.duration},
            {"camera",
             {{"distance", double(scene.camera.distance)},
              {"yaw", double(scene.camera.yaw)},
              {"pitch", double(scene.camera.pitch)},
              {"fov", double(scene.camera.fov)},
              {"move", std::string(getRawValue(scene.camera.move))}}},
            {"objects", std::move(objects)}};
}

Scene3DChange readSceneArguments(const Json& arguments) {
    // Used when a scene is created. The camera move comes from camera_move here, while
    // readCameraArguments reads the same field from move. A duration of 0.1 becomes 0.5 and one of
    // 600 becomes 60.
    Scene3DChange change;
    change.lighting = parseRawValue3D<Lighting3D>(readString3D(arguments, "lighting"));
    change.cameraMove = parseRawValue3D<CameraMove3D>(readString3D(arguments, "camera_move"));
    change.background = StudyTools::readColor(arguments, "background");
    // A double in the scene: any finite number is clamped.
    if (const auto v = PhotoshopTools::readNumber(ToolArguments::member(arguments, "duration")))
        change.duration = std::clamp(*v, 0.5, 60.0);
    change.groundShadow = readBool3D(arguments, "ground_shadow");
    return change;
}

Scene3DChange readCameraArguments(const Json& arguments) {
    Scene3DChange change;
    // Distance has a lower limit only, so the camera can back off as far as asked but comes no
    // closer than 0.5 units.
    if (const auto v = readFloatNumber(arguments, "distance"))
        change.cameraDistance = float(std::max(*v, 0.5));
    // Yaw is not wrapped, so 720 stays 720. Pitch stops at 85 degrees either way, short of looking
    // straight up or down.
    if (const auto v = readFloatNumber(arguments, "yaw")) change.cameraYaw = float(*v);
    if (const auto v = readFloatNumber(arguments, "pitch")) change.cameraPitch = clampTo(*v, -85, 85);
    if (const auto v = readFloatNumber(arguments, "fov")) change.cameraFieldOfView = clampTo(*v, 8, 100);
    change.cameraTarget = readVector(ToolArguments::member(arguments, "target"));
    change.cameraMove = parseRawValue3D<CameraMove3D>(readString3D(arguments, "move"));
    if (const auto v = readFloatNumber(arguments, "move_amount")) change.cameraMoveAmount = float(*v);
    change.lighting = parseRawValue3D<Lighting3D>(readString3D(arguments, "lighting"));
    // Written only when a background text is given, so a camera call without one leaves the field
    // unset. The text "none" gives an empty colour, which the tool describes as see-through.
    if (const auto v = readString3D(arguments, "background"))
        change.background =
            *v == "none" ? std::nullopt : StudyTools::readColor(arguments, "background");
    change.groundShadow = readBool3D(arguments, "ground_shadow");
    // A double in the scene: any finite number is clamped.
    if (const auto v = PhotoshopTools::readNumber(ToolArguments::member(arguments, "duration")))
        change.duration = std::clamp(*v, 0.5, 60.0);
    return change;
}

namespace {

// The box of the scene's visible objects at rest; none when no object gives one.
std::optional<MeshData::Bounds> measureSceneAtRest(const Scene3D& scene) {
    const float inf = std::numeric_limits<float>::infinity();
    // The box starts inside out, so the first corner sets both ends of each axis. If no object
    // adds a corner, the infinities remain and mark the empty case.
    Vector3 lo{inf, inf, inf}, hi{-inf, -inf, -inf};
    for (const Object3D& object : scene.objects) {
        // Hidden objects must not count, or the camera would back off to make room for something
        // nobody sees.
        if (object.isHidden) continue;
        const std::optional<MeshData::Bounds> box =
            Renderer3D::shared().measureMeshBounds(object.mesh);
        if (!box) continue;
        // Uses the object's own position, rotation and scale only; motions and keyframes are left
        // out, so an object that moves can leave this box.
        const Matrix4 model = makeModelMatrix(object.position, object.rotation, object.scale);
        // The three bits of the counter choose max or min for x, y and z: corner 5 is max x, min
        // y, max z. All eight are needed, since a rotation can make any of them the outermost. The
        // result encloses the turned boxes, not the meshes: a ball 1 unit wide, turned 45 degrees
        // about one axis, measures about 1.41 across.
        for (int corner = 0; corner < 8; ++corner) {
            const Vector3 p{corner & 1 ? box->max.x : box->min.x,
                            corner & 2 ? box->max.y : box->min.y,
                            corner & 4 ? box->max.z : box->min.z};
            const Vector3 q = transformPoint(model, p);
            lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
            hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
        }
    }
    // One axis is enough to test, because all three are updated together.
    if (!std::isfinite(lo.x)) return std::nullopt;
    return MeshData::Bounds{lo, hi};
}

}  // namespace

Task<ToolOutput> createScene(Json arguments) {
    std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    // The scene has to exist before its settings can be applied, because the change is addressed
    // by its id.
    const Scene3D scene = editor->newScene3D(readString3D(arguments, "name"));
    requireEdit(*editor, [&] {
        changeScene3D(*editor, scene.id, "Scene", readSceneArguments(arguments));
    });
    co_return ToolOutput::json(Json{{"scene_id", scene.id.toString()}});
}

// Applies the camera values, then frames the objects if asked, then answers with the scene as
// stored. The order matters: framing reads the scene again after the first edit, so it works with
// the angle and lens given in the same call.
Task<ToolOutput> setCamera(Json arguments) {
    std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Uuid id = resolveScene(*editor, arguments);
    // Runs even when frame_all is the only argument, so the call goes on only if an empty change
    // advances the revision as well.
    requireEdit(*editor, [&] {
        changeScene3D(*editor, id, "Camera", readCameraArguments(arguments));
    });
    // An unset optional does not equal true, so framing needs an explicit true.
    if (readBool3D(arguments, "frame_all") == true) {
        if (const std::optional<Scene3D> scene = editor->getProject().findScene(id)) {
            // A scene with no visible, measurable object has no box; framing is then skipped
            // without an error and the camera stays as the first edit left it.
            if (const std::optional<MeshData::Bounds> box = measureSceneAtRest(*scene)) {
                const Size size = editor->getProject().format.size;
                // A canvas of 1920 by 1080 gives about 1.78. The floor of 1 prevents a division by
                // zero height.
                const float aspect = float(size.width / std::max(size.height, 1.0));
                requireEdit(*editor, [&] {
                    frameScene3DOnBox(*editor, id, box->min, box->max, aspect);
                });
            }
        }
    }
    // Read again, because a copy taken earlier would not show the framing. The caller sees the
    // values after clamping, not the ones it sent.
    const std::optional<Scene3D> after = editor->getProject().findScene(id);
    if (!after) throw AIError(std::string(unknownSceneMessage));
    co_return ToolOutput::json(describeScene(*after));
}

Task<ToolOutput> list(Json) {
    std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    Json scenes = Json::array();
    // The project may hold no scene list at all; the answer is then an empty array, the same as
    // for an empty list.
    if (const auto& all = editor->getProject().scenes)
        for (const Scene3D& scene : *all) scenes.push_back(describeScene(scene));
    co_return ToolOutput::json(Json{{"scenes", std::move(scenes)}});
}

std::vector<AgentTool> makeTools() {
    // The table is built on the first call; later calls return a copy of it. Each entry ties a
    // name and schema to the function that runs it.
    static const std::vector<AgentTool> tools = [] {
        const std::string moves = joinedRawValues<CameraMove3D>();
        const std::string lights = joinedRawValues<Lighting3D>();
        const std::string shapes = joinedRawValues<Primitive3D>();
        std::vector<AgentTool> t;

        // These keys must match the names that createScene and readSceneArguments look up. The
        // readers treat a missing key as absent, so a key renamed on one side only would be
        // ignored without an error.
        Json sceneProps = Json::object();
        sceneProps["name"] = typed("string");
        sceneProps["lighting"] = {{"type", "string"}, {"enum", rawValueList<Lighting3D>()}};
        sceneProps["camera_move"] = {{"type", "string"}, {"enum", rawValueList<CameraMove3D>()}};
        sceneProps["background"] = typed("string");
        sceneProps["duration"] = typed("number");
        sceneProps["ground_shadow"] = typed("boolean");
        t.push_back(AgentTool{
            .name = "create_3d_scene",
            .description = "Starts a 3D scene in the project (and opens it in the 3D workspace). "
                           "lighting: " + lights + ". camera_move over the scene's duration: " +
                           moves +
                           ". background: a hex colour, or omit for see-through (to lay it over "
                           "video). duration: seconds of the loop (the clip's default length).",
            .properties = sceneProps,
            .required = {},
            .run = createScene});

        Json addProps = Json::object();
        addProps["scene_id"] = typed("string");
        // The solids come from the enum and follow it when it grows; the four other kinds are
        // listed by hand and need a matching sentence in the description.
        Json kinds = rawValueList<Primitive3D>();
        for (const char* kind : {"text", "inflate", "extrude", "model"}) kinds.push_back(kind);
        addProps["kind"] = {{"type", "string"}, {"enum", std::move(kinds)}};
        addProps["text"] = typed("string");
        addProps["font"] = typed("string");
        addProps["asset_id"] = typed("string");
        addProps["depth"] = typed("number");
        t.push_back(AgentTool{
            .name = "add_3d_object",
            .description =
                "Adds an object to a 3D scene (scene_id, or the open one). kind: a solid (" +
                shapes +
                "), \"text\" (3D letters: text, font, depth), \"inflate\" (a library picture — "
                "best a cut-out from cut_out_elements — rounded into a balloon-like 3D object, "
                "both sides; depth), \"extrude\" (the picture's outline pushed into a slab with "
                "the picture on its face; depth), or \"model\" (an imported .usdz/.obj/.stl/.ply "
                "asset). Objects are about 1 unit across, and come in at half the frame's width "
                "(text: 80 %) — set size (fraction of the frame's width) rather than scale. y is "
                "up; the camera looks at the origin; position [0, 0.6, 0] is above the middle. "
                "Then material, colour, position, rotation, scale and motions (see the "
                "properties). Returns object_id; check it with render_3d.",
            .properties = mergeProperties(addProps, objectProperties()),
            .required = {"kind"},
            .run = addObject});

        // There is no scene_id here: the object is named by object_id alone, the one required
        // argument.
        Json updateProps = Json::object();
        updateProps["object_id"] = typed("string");
        updateProps["delete"] = typed("boolean");
        updateProps["text"] = typed("string");
        t.push_back(AgentTool{
            .name = "update_3d_object",
            .description = "Changes an object of a 3D scene: any of material, colour, metallic, "
                           "roughness, glow, opacity, toon, outline, position, rotation, scale, "
                           "motions, motion_speed, motion_amount, hidden, name. delete: true "
                           "removes it.",
            .properties = mergeProperties(updateProps, objectProperties()),
            .required = {"object_id"},
            .run = updateObject});

        // Both arguments are required, so removing the animation takes an explicit empty list. The
        // schema asks only for objects as items; the fields of a keyframe are given in the
        // description.
        t.push_back(AgentTool{
            .name = "set_3d_keyframes",
            .description =
                "Animates an object by hand: keyframes [{time (seconds from the clip's start), "
                "position [x,y,z], rotation [x,y,z] degrees, scale (number or [x,y,z]), curve (a "
                "curve name for the move to the next one)}]. Motions still play on top. An empty "
                "list removes them.",
            .properties = {{"object_id", typed("string")},
                           {"keyframes", {{"type", "array"}, {"items", {{"type", "object"}}}}}},
            .required = {"object_id", "keyframes"},
            .run = setKeyframes});

        // Three readers share these keys: resolveScene takes scene_id, setCamera itself takes
        // frame_all, and readCameraArguments takes the rest.
        Json cameraProps = Json::object();
        cameraProps["scene_id"] = typed("string");
        cameraProps["distance"] = typed("number");
        cameraProps["yaw"] = typed("number");
        cameraProps["pitch"] = typed("number");
        cameraProps["fov"] = typed("number");
        cameraProps["target"] = numberList();
        cameraProps["move"] = {{"type", "string"}, {"enum", rawValueList<CameraMove3D>()}};
        cameraProps["move_amount"] = typed("number");
        cameraProps["lighting"] = {{"type", "string"}, {"enum", rawValueList<Lighting3D>()}};
        cameraProps["background"] = typed("string");
        cameraProps["ground_shadow"] = typed("boolean");
        cameraProps["duration"] = typed("number");
        cameraProps["frame_all"] = typed("boolean");
        t.push_back(AgentTool{
            .name = "set_3d_camera",
            .description = "The camera and light of a 3D scene: distance (units), yaw (degrees "
                           "around the scene, 0 = front), pitch (degrees above), fov (lens, "
                           "degrees), target [x,y,z], move (" + moves +
                           ") and move_amount, lighting, background (hex, or \"none\" for "
                           "see-through), ground_shadow, duration. frame_all: aim at everything "
                           "and back off until it fits.",
            .properties = cameraProps,
            .required = {},
            .run = setCamera});

        t.push_back(AgentTool{
            .name = "render_3d",
            .description = "Shows a 3D scene (scene_id, or the open one) as it will look in the "
                           "video: at `time`, or a strip of moments with `times` (seconds). "
                           "Transparent parts over a checkerboard.",
            .properties = {{"scene_id", typed("string")},
                           {"time", typed("number")},
                           {"times", numberList()}},
            .required = {},
            .run = render});

        // Copied into both animation and animation_out below, so it must not be moved into the
        // first.
        Json presets = Json::array();
        for (std::string_view value : EnumNames<MotionPreset>::values)
            presets.push_back(std::string(value));
        Json videoProps = Json::object();
        videoProps["scene_id"] = typed("string");
        videoProps["start"] = typed("number");
        videoProps["duration"] = typed("number");
        videoProps["x"] = typed("number");
        videoProps["y"] = typed("number");
        videoProps["width"] = typed("number");
        videoProps["animation"] = {{"type", "string"}, {"enum", presets}};
        videoProps["animation_out"] = {{"type", "string"}, {"enum", presets}};
        videoProps["in_duration"] = typed("number");
        videoProps["out_duration"] = typed("number");
        videoProps["above_camera"] = typed("boolean");
        t.push_back(AgentTool{
            .name = "add_3d_to_video",
            .description =
                "Puts a 3D scene into the video as a clip over everything below it (see-through "
                "around the objects): start, duration (default the scene's), and optionally x, y "
                "(centre, fractions) and width (fraction of the frame width) to show it smaller "
                "than full frame. above_camera: stays still while the camera track moves the "
                "shot. Clip animations (animation, animation_out, loop) work on it like on any "
                "clip.",
            .properties = videoProps,
            .required = {"scene_id"},
            .run = addToVideo});

        // asset_id and path are alternatives, which the list of required arguments cannot express;
        // it therefore names only from and to.
        Json captureProps = Json::object();
        captureProps["asset_id"] = typed("string");
        captureProps["path"] = typed("string");
        captureProps["from"] = typed("number");
        captureProps["to"] = typed("number");
        captureProps["frames"] = typed("integer");
        captureProps["detail"] = {{"type", "string"},
                                  {"enum", Json::array({"preview", "reduced", "medium"})}};
        captureProps["add_to_scene"] = typed("boolean");
        captureProps["name"] = typed("string");
        t.push_back(AgentTool{
            .name = "capture_3d",
            .description =
                "Rebuilds in 3D an object that turns in a video (a turntable, an orbit around it "
                "— it must be seen from many sides, ideally all around; shiny objects without "
                "texture don't work): frames between from and to (seconds) of the video "
                "(asset_id or path), the object cut out of each, then photogrammetry on this "
                "computer (a minute or two, free). The textured model goes to the library; with "
                "add_to_scene (default true) it's added, spinning, to the open 3D scene. detail: "
                "preview (fast), reduced (default), medium.",
            .properties = captureProps,
            .required = {"from", "to"},
            .run = capture});

        // The tool takes no arguments, and list ignores what it is sent. The properties are an
        // explicit empty object, because a default Json value would be null.
        t.push_back(AgentTool{
            .name = "list_3d",
            .description = "The project's 3D scenes with their objects, cameras and lights.",
            .properties = Json::object(),
            .required = {},
            .run = list});
        return t;
    }();
    return tools;
}

}  // namespace pelmora::Tools3D
