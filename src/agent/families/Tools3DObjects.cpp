// The 3D object tools: add_3d_object, update_3d_object and set_3d_keyframes.

#include <algorithm>
#include <string>

#include "agent/AgentTools.h"
#include "agent/ToolArguments.h"
#include "agent/ToolJSON.h"
#include "agent/families/Tools3D.h"
#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorScenes3D.h"
#include "model/AIError.h"
#include "model/Asset.h"
#include "model/Curve.h"

namespace pelmora::Tools3D {

namespace {

constexpr std::string_view unknownObjectMessage = "unknown object_id";
constexpr std::string_view defaultTextFont = "Avenir Next Heavy";

// The refusal text lists the solids in the order of the enum's name table, so a solid added to
// Primitive3D shows up here by itself.
std::string primitiveList3D() {
    std::string out;
    for (std::string_view value : EnumNames<Primitive3D>::values) {
        if (!out.empty()) out += ", ";
        out += value;
    }
    return out;
}

// Has to accept the same kinds as makeObjectMesh has branches for. addObject asks this before it
// resolves a scene, so a kind let through here without a branch there would be refused only after
// a scene may have been made.
bool isObjectKind(const std::string& kind) {
    return kind == "text" || kind == "inflate" || kind == "extrude" || kind == "model" ||
           parseRawValue<Primitive3D>(kind).has_value();
}

// Marked noreturn so that makeObjectMesh can end with this call and need no return value after it.
[[noreturn]] void refuseKind(const std::string& kind) {
    throw AIError("unknown kind " + kind + ": use a solid (" + primitiveList3D() +
                  "), text, inflate, extrude or model");
}

// Turns the kind and its own arguments into a mesh description, or throws a message that tells the
// caller which argument to give. "depth" is read once for the three kinds that use it, each with
// its own default: 0.3 for text, 0.5 for inflate, 0.12 for extrude. A model or a solid ignores it.
MeshSource makeObjectMesh(const Json& arguments, const std::string& kind) {
    const auto depth = readFloatNumber(arguments, "depth");
    if (kind == "text") {
        const auto text = ToolArguments::readString(ToolArguments::member(arguments, "text"));
        if (!text || text->empty()) throw AIError("text: give the text");
        const auto font = ToolArguments::readString(ToolArguments::member(arguments, "font"));
        return MeshSource::text(*text, font.value_or(std::string(defaultTextFont)),
                                float(depth.value_or(0.3)));
    }
    if (kind == "inflate" || kind == "extrude") {
        const std::optional<Asset> asset = AgentTools::resolveAsset(
            AgentTools::appModel().getLibrary(), ToolArguments::member(arguments, "asset_id"));
        // The asset must exist and be a picture; a video or model id gets the same message as a
        // missing one.
        if (!asset || asset->kind != AssetKind::image)
            throw AIError(kind + ": give the asset_id of a library picture (a cut-out works best)");
        if (kind == "inflate") return MeshSource::inflate(asset->id, float(depth.value_or(0.5)));
        return MeshSource::extrude(asset->id, float(depth.value_or(0.12)));
    }
    if (kind == "model") {
        const std::optional<Asset> asset = AgentTools::resolveAsset(
            AgentTools::appModel().getLibrary(), ToolArguments::member(arguments, "asset_id"));
        if (!asset || asset->kind != AssetKind::model)
            throw AIError(
                "model: give the asset_id of an imported 3D model (import_media a "
                ".usdz/.obj/.stl/.ply)");
        return MeshSource::model(asset->id);
    }
    if (const auto primitive = parseRawValue<Primitive3D>(kind))
        return MeshSource::primitive(*primitive);
    // Reached only when isObjectKind accepted a kind that no branch above handles, or when it was
    // not asked first.
    refuseKind(kind);
}

// The uniform scale for "size" (clamped to 0.02…3) at the depth of the position's z.
std::optional<Vector3> readSizeScale(const ProjectEditor& editor, const Json& arguments,
                                     const MeshSource& mesh, float z) {
    const auto size = readFloatNumber(arguments, "size");
    if (!size) return std::nullopt;
    // A size outside the range is pulled in rather than refused: 5 counts as 3, and 0 as 0.02. The
    // z matters because the scale is fitted for that depth, so callers pass the z the object will
    // have after the edit.
    const float k = editor.fitScale3D(mesh, std::clamp(*size, 0.02, 3.0), z);
    return Vector3{k, k, k};
}

// The object with the id and the first scene, in project order, that holds it.
struct FoundObject3D {
    Uuid sceneID;
    Object3D object;
};

// Returns copies, so the caller may go on to edit the project without holding a reference into its
// scenes. An absent id, a malformed one and one that no scene holds end with the same message.
FoundObject3D findObjectForTool(const ProjectEditor& editor, const Json& arguments) {
    const auto id = AgentTools::readUUID(ToolArguments::member(arguments, "object_id"));
    if (!id) throw AIError(std::string(unknownObjectMessage));
    if (const auto& scenes = editor.getProject().scenes)
        for (const Scene3D& scene : *scenes)
            for (const Object3D& object : scene.objects)
                if (object.id == *id) return {scene.id, object};
    throw AIError(std::string(unknownObjectMessage));
}

// Builds one key from a JSON object; "time" is the one value it must have, and without it there is
// no key. A missing position, rotation or scale is taken from the object as it stands, so a key
// that gives only a position keeps the present turn and size.
std::optional<Keyframe3D> parseKeyframe(const Json& element, const Object3D& object) {
    const auto time = PhotoshopTools::readNumber(ToolArguments::member(element, "time"));
    if (!time) return std::nullopt;
    Keyframe3D key;
    key.time = *time;
    // "scale" may be one number or a list of three: 2 becomes {2, 2, 2}, while [1, 2, 1] is no
    // number and goes to readVector below.
    if (const auto s = readFloatNumber(element, "scale")) {
        const float k = float(*s);
        key.scale = Vector3{k, k, k};
    } else {
        key.scale =
            readVector(ToolArguments::member(element, "scale")).value_or(object.scale);
    }
    key.position = readVector(ToolArguments::member(element, "position")).value_or(object.position);
    key.rotation = readVector(ToolArguments::member(element, "rotation")).value_or(object.rotation);
    // A name that matches no preset is ignored, and the key keeps the curve it was constructed
    // with.
    if (const auto name = ToolArguments::readString(ToolArguments::member(element, "curve")))
        for (const CurvePreset& preset : Curve::presets())
            if (preset.name == *name) key.curve = preset.curve;
    return key;
}

}  // namespace

Task<ToolOutput> addObject(Json arguments) {
    std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const std::string kind =
        ToolArguments::readString(ToolArguments::member(arguments, "kind")).value_or("");
    // Before the scene: a refused kind makes no new scene.
    if (!isObjectKind(kind)) refuseKind(kind);
    // Called for its effect on the editor: addObject3D below is given no scene id, so the wanted
    // scene has to be current first.
    resolveScene(*editor, arguments);
    MeshSource mesh = makeObjectMesh(arguments, kind);
    const auto name = ToolArguments::readString(ToolArguments::member(arguments, "name"));
    const Object3D object = editor->addObject3D(mesh, name, std::nullopt, {});
    const auto position = readVector(ToolArguments::member(arguments, "position"));
    // Without a position the size is fitted for z = 0.
    const std::optional<Vector3> sizeScale =
        readSizeScale(*editor, arguments, mesh, position ? position->z : 0.0f);
    requireApplied(
        changeObject3D(*editor, object.id, "Set up object", readObjectArguments(arguments, sizeScale)));
    co_return ToolOutput::json(Json{{"object_id", object.id.toString()}});
}

Task<ToolOutput> updateObject(Json arguments) {
    std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const FoundObject3D found = findObjectForTool(*editor, arguments);
    editor->setCurrentSceneID(found.sceneID);
    // Compared with true because the value is optional: absent or false goes on to the update.
    // With true, the other properties sent along are ignored.
    if (ToolArguments::readBool(ToolArguments::member(arguments, "delete")) == true) {
        deleteObject3D(*editor, found.object.id);
        co_return ToolOutput::text("Deleted.");
    }
    const auto position = readVector(ToolArguments::member(arguments, "position"));
    // A new position counts before it is applied: moving from z 0 to z -2 with a size fits the
    // scale for -2. Without one, the present z is used.
    const std::optional<Vector3> sizeScale = readSizeScale(
        *editor, arguments, found.object.mesh, position ? position->z : found.object.position.z);
    Object3DChange change = readObjectArguments(arguments, sizeScale);
    // Text is not among the shared properties that readObjectArguments covers, so it is added
    // here; absent, it stays unset in the change.
    change.text = ToolArguments::readString(ToolArguments::member(arguments, "text"));
    requireApplied(changeObject3D(*editor, found.object.id, "Change object", change));
    co_return ToolOutput::text("Updated.");
}

Task<ToolOutput> setKeyframes(Json arguments) {
    std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const FoundObject3D found = findObjectForTool(*editor, arguments);
    editor->setCurrentSceneID(found.sceneID);
    std::vector<Keyframe3D> keys;
    if (const Json* list = ToolArguments::readArray(ToolArguments::member(arguments, "keyframes"))) {
        // One element that is no object drops the whole list, while an object without a time is
        // skipped alone.
        const bool allObjects = std::all_of(list->begin(), list->end(),
                                            [](const Json& k) { return k.is_object(); });
        if (allObjects)
            for (const Json& element : *list)
                if (auto key = parseKeyframe(element, found.object)) keys.push_back(std::move(*key));
    }
    // Counts the keys that were understood, not the elements sent: three elements, one of them
    // without a time, answer "2 keyframes."
    const std::size_t count = keys.size();
    requireApplied(setObject3DKeyframes(*editor, found.object.id, keys));
    co_return ToolOutput::text(std::to_string(count) + " keyframes.");
}

}  // namespace pelmora::Tools3D
