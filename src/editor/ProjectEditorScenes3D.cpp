// The project's 3D scenes: new scenes, the current scene, scene and object changes, new,
// copied and deleted objects with their default material and fitted scale, scenes put into the
// video, and picking an object under a point of the viewport.

#include <algorithm>
#include <array>
#include <limits>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "editor/ProjectEditorScenes3D.h"

#include "editor/ProjectEditor.h"
#include "model/Asset.h"
#include "render/Renderer3D.h"
#include "scene3d/Math3D.h"
#include "scene3d/SceneAnimation.h"

namespace pelmora {

namespace {

// Edits 3D scenes and answers questions about them, such as which object lies under a point.
// Changes to an existing scene end in updateScene3D, reached directly, through editCurrentScene,
// or through updateObject3D for a single object; it finds the scene by id inside the project
// mutation and passes it to a callback. getCurrentScene returns a copy, so callers read and
// compute on that copy and write back through a callback. The live flag picks between
// applyLiveEdit and editProject. Mesh boxes from the shared renderer drive scale fitting,
// stacking, picking and framing, and selection, current scene and 3D time are editor state set
// outside the edit.
constexpr float textFitShare = 0.8f;
// The fit shares are fractions of the visible width that fitScale3D fills: new text takes 80 % of
// it, any other new mesh half.
constexpr float meshFitShare = 0.5f;

constexpr double shortestSceneClip = 0.2;  // seconds
constexpr float copyOffsetX = 0.6f;
constexpr float pickNear = 0.05f;
// The near and far planes only fix the two points the picking ray runs through. slabDistance has
// no upper limit, so a box beyond pickFar can still be hit.
constexpr float pickFar = 200.0f;
// A direction component smaller than this counts as parallel to the slab, which avoids dividing by
// nearly zero.
constexpr float parallelRay = 1e-8f;

// The mesh's box in object space, built and cached by the shared renderer.
std::optional<MeshData::Bounds> measureObjectMesh(const MeshSource& mesh) {
    return Renderer3D::shared().measureMeshBounds(mesh);
}

// The general inverse of a 4 × 4 matrix by cofactors; a singular matrix gives none.
std::optional<Matrix4> invertPickMatrix(const Matrix4& matrix) {
    const auto& m = matrix.m;
    // The index formulas hold for row-major and column-major storage alike, because the inverse of
    // a transposed matrix is the transpose of the inverse.
    std::array<float, 16> inv{};
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
             m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
             m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
             m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
              m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
             m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
             m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
             m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
              m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] +
             m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
             m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
              m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
              m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
             m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] +
             m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] -
              m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] +
              m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // The determinant reuses four cofactors already computed above, so inv must still be undivided
    // here.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // An object scaled to zero along an axis ends here, and the pick test then skips it.
    if (det == 0 || !std::isfinite(det)) return std::nullopt;
    Matrix4 out;
    for (int i = 0; i < 16; ++i) out.m[i] = inv[i] / det;
    return out;
}

// A homogeneous point: w is 1 for a position and 0 for a direction, which makes a matrix's
// translation drop out.
struct PickPoint {
    float x = 0, y = 0, z = 0, w = 1;
};

// The result is not divided by w; hitTestObject3D does that itself after unprojecting.
PickPoint transformPick(const Matrix4& m, PickPoint p) {
    PickPoint r;
    r.x = m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 2) * p.z + m.at(0, 3) * p.w;
    r.y = m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 2) * p.z + m.at(1, 3) * p.w;
    r.z = m.at(2, 0) * p.x + m.at(2, 1) * p.y + m.at(2, 2) * p.z + m.at(2, 3) * p.w;
    r.w = m.at(3, 0) * p.x + m.at(3, 1) * p.y + m.at(3, 2) * p.z + m.at(3, 3) * p.w;
    return r;
}

// The depth-0…1 perspective the pick test unprojects through.
Matrix4 makePickProjection(float fovDegrees, float aspect) {
    // fovDegrees is the vertical angle, and f is the cotangent of its half: 90 degrees gives f =
    // 1.
    const float f = 1 / std::tan(fovDegrees * std::numbers::pi_v<float> / 180 * 0.5f);
    Matrix4 p;
    // Listed column by column, with the camera looking down -z. A point at z = -pickNear gets
    // depth 0 and w = pickNear, and one at z = -pickFar gets depth pickFar and w = pickFar, which
    // is 1 after the division.
    p.m = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, pickFar / (pickNear - pickFar), -1,
           0, 0, pickNear * pickFar / (pickNear - pickFar), 0};
    return p;
}

// The ray's distance to the box (0 from inside), or none when it misses.
std::optional<float> slabDistance(Vector3 origin, Vector3 direction, const MeshData::Bounds& box) {
    // The ray is inside the box where its intervals for the three axes overlap, so the interval
    // starts out unbounded and each axis can only narrow it.
    float tNear = -std::numeric_limits<float>::infinity();
    float tFar = std::numeric_limits<float>::infinity();
    const float o[3] = {origin.x, origin.y, origin.z};
    const float v[3] = {direction.x, direction.y, direction.z};
    const float lo[3] = {box.min.x, box.min.y, box.min.z};
    const float hi[3] = {box.max.x, box.max.y, box.max.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (std::abs(v[axis]) < parallelRay) {
            // A ray parallel to this pair of faces either stays between them for its whole length
            // or never enters.
            if (o[axis] < lo[axis] || o[axis] > hi[axis]) return std::nullopt;
            continue;
        }
        // Which face comes first depends on the direction's sign, hence the min and max below.
        // From z = 5 looking along -z at a box from -0.5 to 0.5, t1 is 5.5 and t2 is 4.5, so the
        // ray enters at 4.5 and leaves at 5.5.
        const float t1 = (lo[axis] - o[axis]) / v[axis];
        const float t2 = (hi[axis] - o[axis]) / v[axis];
        tNear = std::max(tNear, std::min(t1, t2));
        tFar = std::min(tFar, std::max(t1, t2));
    }
    // An empty overlap is a miss, and a far end at or below 0 means the box lies behind the
    // origin.
    if (!(tNear <= tFar && tFar > 0)) return std::nullopt;
    return tNear < 0 ? 0.0f : tNear;
}

// Emission and toon are written out as well, so the default materials do not depend on the initial
// values Material3D has for them.
Material3D materialOf(MaterialLook look, RGBA color, float metallic, float roughness,
                      float opacity) {
    Material3D material;
    material.look = look;
    material.color = color;
    material.metallic = metallic;
    material.roughness = roughness;
    material.emission = 0;
    material.opacity = opacity;
    material.toon = false;
    return material;
}

}  // namespace

// Adds the scene in an edit of its own and makes it the current one. The returned scene is a copy
// taken at creation: objects added later show up in the project, not in it, so callers should keep
// its id.
Scene3D ProjectEditor::newScene3D(std::optional<std::string> name) {
    Scene3D scene;
    scene.id = Uuid::random();
    // The number comes from the count, not from the names in use: with two scenes the next is
    // "Scene 3". Names can repeat, and lookups go by id.
    const std::size_t count = project_.scenes ? project_.scenes->size() : 0;
    scene.name = name ? std::move(*name) : fmt::format("Scene {}", count + 1);
    scene.camera = Camera3D{};
    scene.lighting = Lighting3D::studio;
    scene.background.reset();
    scene.groundShadow = true;
    scene.duration = 4;
    editProject(newSceneEditName, [&](Project& project) {
        if (!project.scenes) project.scenes.emplace();
        project.scenes->push_back(scene);
    });
    // Set after the edit, because getCurrentScene falls back to the first scene for an id that the
    // project does not hold yet.
    setCurrentSceneID(scene.id);
    setSelected3D(std::nullopt);
    setTime3D(0);
    return scene;
}

// An unset id, or one whose scene is gone, falls back to the first scene, so the result is empty
// only when the project has no scenes.
std::optional<Scene3D> ProjectEditor::getCurrentScene() const {
    if (!project_.scenes || project_.scenes->empty()) return std::nullopt;
    if (currentSceneID_)
        for (const Scene3D& scene : *project_.scenes)
            if (scene.id == *currentSceneID_) return scene;
    return project_.scenes->front();
}

void ProjectEditor::editCurrentScene(std::string_view name, bool live, const SceneChange& change) {
    std::optional<Scene3D> current = getCurrentScene();
    // Creating the scene is a committed edit of its own, even when the change that follows is
    // live. Functions that must not create one check getCurrentScene before they call this.
    if (!current) current = newScene3D();
    updateScene3D(current->id, name, live, change);
}

void ProjectEditor::updateScene3D(const Uuid& sceneID, std::string_view name, bool live,
                                  const SceneChange& change) {
    // The scene is searched for in the project the edit passes in, so no pointer into an older
    // state is used. An unknown id leaves that project as it is.
    const ProjectChange mutation = [&](Project& project) {
        if (!project.scenes) return;
        const auto found = std::find_if(project.scenes->begin(), project.scenes->end(),
                                        [&](const Scene3D& scene) { return scene.id == sceneID; });
        if (found != project.scenes->end()) change(*found);
    };
    if (live) applyLiveEdit(name, mutation);
    else editProject(name, mutation);
}

Object3D ProjectEditor::addObject3D(MeshSource mesh, std::optional<std::string> name,
                                    std::optional<Material3D> material,
                                    std::vector<Motion3D> motions) {
    // The scene has to exist before the scale and position are worked out, since both read its
    // camera.
    if (!getCurrentScene()) newScene3D();
    const bool isText = std::holds_alternative<MeshSource::Text>(mesh.value);
    Object3D object;
    object.id = Uuid::random();
    object.name = name ? std::move(*name) : mesh.makeTitle();
    object.material = material ? std::move(*material) : makeDefaultMaterial(mesh);
    object.motions = std::move(motions);
    const float s = fitScale3D(mesh, isText ? textFitShare : meshFitShare, 0);
    object.scale = Vector3{s, s, s};
    // The mesh is moved only now: the title, the default material and the scale above still had to
    // read it.
    object.mesh = std::move(mesh);
    object.position = Vector3{};
    object.rotation = Vector3{};
    object.motionSpeed = 0.5f;
    object.motionAmount = 1;
    object.keyframes.reset();
    object.outline = false;
    object.outlineColor = RGBA{0.06, 0.04, 0.12, 1};
    object.isHidden = false;

    // Each new object goes a step further from the centre, below and above in turn: 0.9 of
    // its height a step (its scale for the unit-high shapes). Past the frame's edge it would be
    // out of sight: it goes no further than its whole height in view, or than the first step
    // while that keeps its centre in the frame.
    const std::size_t n = getCurrentScene()->objects.size();
    if (n > 0) {
        const std::optional<MeshData::Bounds> box = measureObjectMesh(object.mesh);
        const float unitHeight = box ? std::max(box->max.y - box->min.y, 0.01f) : 1.0f;
        const float height = unitHeight * object.scale.y;
        // Integer division puts objects in pairs on the same step. The second object (n = 1) goes
        // one step down, the third (n = 2) one step up, and the fourth (n = 3) two steps down.
        const float k = float((n + 1) / 2);
        const float sign = n % 2 == 1 ? -1.0f : 1.0f;
        const Camera3D camera = getCurrentScene()->camera;
        // Half the height the camera sees at the centre: dividing by 360 halves the angle and
        // turns it into radians at once. A distance of 5.5 with a field of view of 32 degrees
        // gives about 1.58.
        const float halfView = std::max(camera.distance, 0.5f) *
                               std::tan(camera.fov * std::numbers::pi_v<float> / 360);
        // With that half view of 1.58 and an object 1 high, the reach is 1.08: the first step of
        // 0.9 fits, and the second, which would be 1.8, stops at 1.08.
        const float reach = std::max(halfView - height / 2, std::min(0.9f * height, halfView));
        object.position.y = sign * std::min(k * 0.9f * height, reach);
    }
    // Sanitized before it is stored, so the scene and the caller get the same values.
    object.sanitize();
    editCurrentScene("Add " + object.name, false,
                     [&](Scene3D& scene) { scene.objects.push_back(object); });
    setSelected3D(object.id);
    return object;
}

// Finds the scale at which the mesh spans the given fraction of the width visible at that depth,
// where a larger depth is nearer the camera. With distance 5.5, 32 degrees, a 1920 × 1080 canvas
// and a mesh 1 wide, the visible width is about 5.61, so a fraction of 0.5 gives a scale of about
// 2.8.
float ProjectEditor::fitScale3D(const MeshSource& mesh, double fraction, float depth) const {
    const std::optional<MeshData::Bounds> box = measureObjectMesh(mesh);
    // Without a box there is nothing to measure against, so the mesh keeps its own size.
    if (!box) return 1;
    const std::optional<Scene3D> scene = getCurrentScene();
    const float distance = scene ? scene->camera.distance : 5.5f;
    const float fov = scene ? scene->camera.fov : 32.0f;
    const Size size = project_.format.size;
    const float aspect = float(size.width / std::max(size.height, 1.0));
    // The lower limit of 0.5 keeps the width, and with it the scale, positive when the depth
    // reaches or passes the camera.
    const float visible = std::max(distance - depth, 0.5f) * 2 *
                          std::tan(fov * std::numbers::pi_v<float> / 360) * aspect;
    // The larger of width and depth counts, because a turn about the vertical axis brings the
    // depth into view. Height plays no part, and the floor of 0.01 prevents a division by zero for
    // a flat mesh.
    const float extent =
        std::max(std::max(box->max.x - box->min.x, box->max.z - box->min.z), 0.01f);
    return visible * float(fraction) / extent;
}

Material3D ProjectEditor::makeDefaultMaterial(const MeshSource& mesh) {
    const RGBA white{1, 1, 1, 1};
    if (const auto* primitive = std::get_if<MeshSource::Primitive>(&mesh.value)) {
        switch (primitive->primitive) {
            case Primitive3D::gem:
                // The numbers after the colour are metallic, roughness and opacity. This is the
                // only default that is see-through.
                return materialOf(MaterialLook::glass, RGBA{0.55, 0.8, 1, 1}, 0, 0.04f, 0.35f);
            case Primitive3D::coin:
            case Primitive3D::star:
            case Primitive3D::crown:
            case Primitive3D::ring:
                return materialOf(MaterialLook::gold, RGBA{1, 0.77, 0.34, 1}, 1, 0.22f, 1);
            case Primitive3D::heart:
                return materialOf(MaterialLook::candy, RGBA{1, 0.37, 0.64, 1}, 0, 0.08f, 1);
            default:
                return materialOf(MaterialLook::plastic, RGBA{0.45, 0.36, 0.96, 1}, 0, 0.3f, 1);
        }
    }
    // Meshes that are not primitives start as white plastic and differ only in roughness: 0.3 for
    // text, 0.5 for models and 0.35 for the rest.
    if (std::holds_alternative<MeshSource::Text>(mesh.value))
        return materialOf(MaterialLook::plastic, white, 0, 0.3f, 1);
    if (std::holds_alternative<MeshSource::Model>(mesh.value))
        return materialOf(MaterialLook::plastic, white, 0, 0.5f, 1);
    return materialOf(MaterialLook::plastic, white, 0, 0.35f, 1);
}

std::optional<Object3D> getSelectedObject3D(const ProjectEditor& editor) {
    const std::optional<Uuid> selected = editor.getSelected3D();
    if (!selected) return std::nullopt;
    const std::optional<Scene3D> scene = editor.getCurrentScene();
    if (!scene) return std::nullopt;
    // The selection is stored apart from the scene, so it can name an object that the current
    // scene does not hold; that counts as no selection.
    for (const Object3D& object : scene->objects)
        if (object.id == *selected) return object;
    return std::nullopt;
}

bool updateObject3D(ProjectEditor& editor, const Uuid& objectID, std::string_view name, bool live,
                    const ObjectChange3D& change) {
    // The scene is made first, so that only the object's edit is judged.
    if (!editor.getCurrentScene()) editor.newScene3D();
    // The callback may find no such object, so the outcome is judged by whether the revision
    // moved, not by whether the call went through.
    const std::int64_t before = editor.getRevision();
    editor.editCurrentScene(name, live, [&](Scene3D& scene) {
        for (Object3D& object : scene.objects)
            if (object.id == objectID) {
                change(object);
                // Runs in the same mutation as the change, so the raw values a callback wrote are
                // not what the edit leaves behind.
                object.sanitize();
                return;
            }
    });
    return editor.getRevision() != before;
}

void applyObject3DChange(Object3D& object, const Object3DChange& change) {
    // The look goes first because a preset replaces the whole material; the single settings below
    // then override parts of it. Gold with a roughness of 0.5 ends as the gold preset with only
    // its roughness changed. A colour without a look recolours the present material.
    if (change.look)
        object.material = Material3D::makePreset(*change.look, change.color);
    else if (change.color)
        object.material.color = *change.color;
    if (change.metallic) object.material.metallic = *change.metallic;
    if (change.roughness) object.material.roughness = *change.roughness;
    if (change.glow) object.material.emission = *change.glow;
    if (change.opacity) object.material.opacity = *change.opacity;
    if (change.toon) object.material.toon = *change.toon;
    if (change.outline) object.outline = *change.outline;
    if (change.outlineColor) object.outlineColor = *change.outlineColor;
    if (change.position) object.position = *change.position;
    if (change.rotation) object.rotation = *change.rotation;
    if (change.scale) object.scale = *change.scale;
    if (change.motions) object.motions = *change.motions;
    if (change.motionSpeed) object.motionSpeed = *change.motionSpeed;
    if (change.motionAmount) object.motionAmount = *change.motionAmount;
    if (change.hidden) object.isHidden = *change.hidden;
    if (change.name) object.name = *change.name;
    // Null for any mesh that is not text, where a new text is ignored. An empty text is ignored
    // too, so text objects keep their words.
    auto* words = std::get_if<MeshSource::Text>(&object.mesh.value);
    if (words && change.text && !change.text->empty()) words->text = *change.text;
}

bool changeObject3D(ProjectEditor& editor, const Uuid& objectID, std::string_view name,
                    const Object3DChange& change) {
    return updateObject3D(editor, objectID, name, false,
                          [&](Object3D& object) { applyObject3DChange(object, change); });
}

bool setObject3DKeyframes(ProjectEditor& editor, const Uuid& objectID,
                          const std::vector<Keyframe3D>& keyframes) {
    return updateObject3D(editor, objectID, "Keyframes", false, [&](Object3D& object) {
        // An empty list clears the optional instead of storing an empty vector, so an object
        // without keyframes has one representation.
        if (keyframes.empty())
            object.keyframes.reset();
        else
            object.keyframes = keyframes;
    });
}

void duplicateObject3D(ProjectEditor& editor, const Uuid& objectID) {
    const std::optional<Scene3D> scene = editor.getCurrentScene();
    if (!scene) return;
    const auto found = std::find_if(scene->objects.begin(), scene->objects.end(),
                                    [&](const Object3D& object) { return object.id == objectID; });
    if (found == scene->objects.end()) return;
    Object3D copy = *found;
    // The copy needs its own id: updateObject3D changes only the first match, and deleteObject3D
    // erases every match.
    copy.id = Uuid::random();
    copy.name += " copy";
    copy.position.x += copyOffsetX;
    editor.editCurrentScene("Duplicate object", false,
                            [&](Scene3D& edited) { edited.objects.push_back(copy); });
    editor.setSelected3D(copy.id);
}

void deleteObject3D(ProjectEditor& editor, const Uuid& objectID) {
    editor.editCurrentScene("Delete object", false, [&](Scene3D& scene) {
        std::erase_if(scene.objects, [&](const Object3D& object) { return object.id == objectID; });
    });
    // Another object's selection is kept. With nothing selected, the empty optional compares
    // unequal to the id and nothing happens.
    if (editor.getSelected3D() == objectID) editor.setSelected3D(std::nullopt);
}

std::optional<Clip> addSceneToVideo(ProjectEditor& editor, const Uuid& sceneID,
                                    std::optional<double> start, std::optional<double> duration) {
    const std::optional<Scene3D> scene = editor.getProject().findScene(sceneID);
    if (!scene) return std::nullopt;
    Clip clip;
    clip.layer.name = scene->name;
    // The clip's content is made from the scene's id, not from the scene's objects and camera.
    clip.layer.content = LayerContent::scene3D(scene->id);
    clip.layer.frame = {{0, 0}, editor.getProject().format.size};
    const double at = start.value_or(editor.getPlayhead());
    // Not a number compares false, so it starts at 0 too.
    clip.start = at >= 0 ? at : 0;
    const double length = duration.value_or(scene->duration);
    // Written so that a length that is not a number also falls to the minimum: 0.05 seconds and
    // NaN both become 0.2.
    clip.duration = length >= shortestSceneClip ? length : shortestSceneClip;
    clip.trimIn = 0;
    clip.speed = 1;
    clip.volume = 1;
    editor.insertLayerClip(clip, TrackKind::overlay, "Add 3D scene", false);
    return clip;
}

void addModelAssetToVideo(ProjectEditor& editor, const Asset& asset, std::optional<double> time) {
    // Read before newScene3D, which overwrites the current scene's id.
    const std::optional<Uuid> remembered = editor.getCurrentSceneID();
    const Scene3D scene = editor.newScene3D(asset.name);
    // Lands in the new scene because newScene3D has just made it the current one.
    editor.addObject3D(MeshSource::model(asset.id));
    addSceneToVideo(editor, scene.id, time.value_or(editor.getPlayhead()), std::nullopt);
    // Puts the user back in the scene that was open. When no scene had been chosen, the new one
    // stays current.
    editor.setCurrentSceneID(remembered ? remembered : std::optional<Uuid>(scene.id));
}

// Returns the nearest visible object whose box the ray through the point meets, with x and y
// running from 0 to 1 from the picture's top left. The test uses the box and not the surface, so a
// click through a ring's hole still picks the ring.
std::optional<Uuid> hitTestObject3D(const ProjectEditor& editor, double x, double y, double aspect) {
    const std::optional<Scene3D> scene = editor.getCurrentScene();
    if (!scene) return std::nullopt;
    // The camera is evaluated at the current 3D time, as are the objects below, so the test
    // follows animation and not the resting pose.
    const CameraPose pose = evaluatePose(scene->camera, editor.getTime3D(), scene->duration);
    const Matrix4 view = makeLookAt(pose.eye, pose.target, Vector3{0, 1, 0});
    const Matrix4 projection = makePickProjection(pose.fov, float(aspect));
    const std::optional<Matrix4> unproject = invertPickMatrix(projection * view);
    if (!unproject) return std::nullopt;
    // Maps to the range -1 to 1 with y pointing up: the middle (0.5, 0.5) becomes (0, 0) and the
    // top left (0, 0) becomes (-1, 1).
    const float nx = float(2 * x - 1), ny = float(1 - 2 * y);
    const PickPoint nearH = transformPick(*unproject, {nx, ny, 0, 1});
    const PickPoint farH = transformPick(*unproject, {nx, ny, 1, 1});
    // Unprojecting a perspective leaves w different from 1, so both points are divided by it
    // before they can be subtracted.
    const Vector3 nearPoint{nearH.x / nearH.w, nearH.y / nearH.w, nearH.z / nearH.w};
    const Vector3 farPoint{farH.x / farH.w, farH.y / farH.w, farH.z / farH.w};
    const Vector3 d = normalize(farPoint - nearPoint);

    std::optional<Uuid> best;
    float bestDistance = 0;
    for (const Object3D& object : scene->objects) {
        if (object.isHidden) continue;
        const std::optional<MeshData::Bounds> box = measureObjectMesh(object.mesh);
        if (!box) continue;
        // The ray is taken into the object's own space, where its box is aligned with the axes
        // whatever the object's rotation.
        const std::optional<Matrix4> toModel =
            invertPickMatrix(makeModelMatrix(evaluate(object, editor.getTime3D())));
        if (!toModel) continue;
        const PickPoint o = transformPick(*toModel, {nearPoint.x, nearPoint.y, nearPoint.z, 1});
        // The direction is deliberately not normalized again. Its length carries the object's
        // scale, so the distance found is still measured in world units and can be compared
        // between objects of different scales.
        const PickPoint v = transformPick(*toModel, {d.x, d.y, d.z, 0});
        const std::optional<float> distance =
            slabDistance(Vector3{o.x, o.y, o.z}, Vector3{v.x, v.y, v.z}, *box);
        if (!distance) continue;
        // The strict comparison lets the earlier object in the list win a tie, for example when
        // the ray starts inside two boxes and both distances are 0.
        if (!best || *distance < bestDistance) {
            best = object.id;
            bestDistance = *distance;
        }
    }
    return best;
}

// --- The 3D workspace's gestures and inspector rows ---

namespace {

constexpr float viewportPi = 3.1415925f;
constexpr float flatRightLimit = 1e-6f;
// frameEverything3D moves the camera 10 % further away than an exact fit needs.
constexpr float frameMargin = 1.1f;
constexpr float nearestFramedDistance = 1;

// Clamped as a double and narrowed afterwards, so a value too large for a float is already within
// the limits when it is converted.
float holdCameraDistance(double distance) {
    return float(std::clamp(distance, double(nearestCameraDistance3D),
                            double(farthestCameraDistance3D)));
}

void setCameraDistanceLive(ProjectEditor& editor, double distance) {
    // An overflow in the zoom or pinch arithmetic is dropped here; clamping it would throw the
    // camera to the far limit.
    if (!std::isfinite(distance)) return;
    const float held = holdCameraDistance(distance);
    editor.editCurrentScene("Zoom", true, [&](Scene3D& scene) { scene.camera.distance = held; });
}

// An axis other than 0, 1 or 2 leaves the vector unchanged.
void setVectorComponent(Vector3& v, int axis, float value) {
    if (axis == 0) v.x = value;
    else if (axis == 1) v.y = value;
    else if (axis == 2) v.z = value;
}

Object3D addPictureObject(ProjectEditor& editor, const Asset& picture, MeshSource mesh,
                          std::vector<Motion3D> motions) {
    return editor.addObject3D(std::move(mesh), picture.name, std::nullopt, std::move(motions));
}

}  // namespace

void zoomCamera3D(ProjectEditor& editor, double steps) {
    const std::optional<Scene3D> scene = editor.getCurrentScene();
    if (!scene || !std::isfinite(steps)) return;
    // Each step multiplies the distance by 0.97, so positive steps move closer and equal steps
    // back undo them within the limits. Ten steps from 5.5 end at about 4.06.
    setCameraDistanceLive(editor, double(scene->camera.distance) * std::pow(0.97, steps));
}

void pinchCamera3D(ProjectEditor& editor, const Camera3D& start, double magnification) {
    // Written this way round so that NaN is refused along with zero and negative values.
    if (!editor.getCurrentScene() || !(magnification > 0)) return;
    // Measured from the camera at the gesture's start, so repeated events do not add up. A
    // magnification of 2 halves the distance.
    setCameraDistanceLive(editor, double(start.distance) / magnification);
}

std::optional<Camera3D> orbitCamera3D(ProjectEditor& editor, const Camera3D& start, float dx,
                                      float dy) {
    if (!editor.getCurrentScene()) return std::nullopt;
    Camera3D camera = start;
    // dx and dy are the whole drag since start, not the step since the last event. A drag of 100
    // to the right takes 35 degrees off the yaw, and 100 down adds 30 to the pitch before
    // clamping.
    camera.yaw = start.yaw + dx * -0.35f;
    camera.pitch = std::clamp(start.pitch + dy * 0.3f, -steepestCameraPitch3D, steepestCameraPitch3D);
    if (!std::isfinite(camera.yaw) || !std::isfinite(camera.pitch)) return std::nullopt;
    // Writes just the two angles, so the scene's other camera settings are not overwritten with
    // those from start.
    editor.editCurrentScene("Turn the camera", true, [&](Scene3D& scene) {
        scene.camera.yaw = camera.yaw;
        scene.camera.pitch = camera.pitch;
    });
    return editor.getCurrentScene()->camera;
}

Vector3 makeScreenDragPosition(const Camera3D& camera, double time, double duration, Vector3 from,
                               float dx, float dy, double pictureHeight) {
    const CameraPose pose = evaluatePose(camera, time, duration);
    const float d = length(pose.eye - from);
    // World units per pixel at the object's distance from the eye, which keeps the object under
    // the pointer. With 90 degrees, a distance of 5 and a picture 1000 high it is 0.01, so a drag
    // of 100 moves the object by 1.
    const float k = std::tan(pose.fov * viewportPi / 360) * 2 * d / float(pictureHeight);
    const Vector3 forward = normalize(pose.target - pose.eye);
    Vector3 side = cross(forward, Vector3{0, 1, 0});
    if (!(length(side) >= flatRightLimit)) {
        // Straight up or down: f × up vanishes; the yaw still says which way is right.
        const float yaw = camera.yaw * viewportPi / 180;
        side = Vector3{std::cos(yaw), 0, -std::sin(yaw)};
    }
    const Vector3 right = normalize(side);
    // Both vectors have length 1 and are perpendicular, so this one needs no normalizing.
    const Vector3 up = cross(right, forward);
    // Screen y grows downwards, hence the minus before up.
    return from + (right * dx - up * dy) * k;
}

std::optional<Vector3> dragObject3D(ProjectEditor& editor, const Uuid& objectID,
                                    const Camera3D& start, Vector3 from, float dx, float dy,
                                    double pictureHeight) {
    const std::optional<Scene3D> scene = editor.getCurrentScene();
    if (!scene) return std::nullopt;
    const Vector3 position = makeScreenDragPosition(start, editor.getTime3D(), scene->duration,
                                                    from, dx, dy, pictureHeight);
    // A picture height of zero leads to infinity or NaN and is caught here, before the edit.
    if (!isFinite(position)) return std::nullopt;
    updateObject3D(editor, objectID, "Move", true, [&](Object3D& o) { o.position = position; });
    // This is the computed position, not one read back after updateObject3D has sanitized the
    // object.
    return position;
}

std::optional<Vector3> turnObject3D(ProjectEditor& editor, const Uuid& objectID, Vector3 from,
                                    float dx, float dy) {
    if (!editor.getCurrentScene()) return std::nullopt;
    // Half a unit of rotation per pixel, counted from the rotation at the gesture's start:
    // dragging 90 to the right adds 45 about y. Vertical drags turn about x, and z stays as it
    // was.
    const Vector3 rotation{from.x + dy * 0.5f, from.y + dx * 0.5f, from.z};
    if (!isFinite(rotation)) return std::nullopt;
    updateObject3D(editor, objectID, "Turn", true, [&](Object3D& o) { o.rotation = rotation; });
    return rotation;
}

// Writes straight into the given scene, and a setting without a value keeps what the scene has.
// Call it inside a mutation, as changeScene3D does, or the change stays in a copy.
void applyScene3DChange(Scene3D& scene, const Scene3DChange& change) {
    if (change.lighting) scene.lighting = *change.lighting;
    if (change.background) scene.background = *change.background;
    if (change.duration) scene.duration = *change.duration;
    if (change.groundShadow) scene.groundShadow = *change.groundShadow;
    Camera3D& camera = scene.camera;
    if (change.cameraMove) camera.move = *change.cameraMove;
    if (change.cameraMoveAmount) camera.moveAmount = *change.cameraMoveAmount;
    if (change.cameraDistance) camera.distance = *change.cameraDistance;
    if (change.cameraYaw) camera.yaw = *change.cameraYaw;
    if (change.cameraPitch) camera.pitch = *change.cameraPitch;
    if (change.cameraFieldOfView) camera.fov = *change.cameraFieldOfView;
    if (change.cameraTarget) camera.target = *change.cameraTarget;
}

void changeScene3D(ProjectEditor& editor, const Uuid& sceneID, std::string_view name,
                   const Scene3DChange& change) {
    // Addressed by id, so the scene need not be the current one, and an unknown id does not create
    // a scene.
    editor.updateScene3D(sceneID, name, false,
                         [&](Scene3D& scene) { applyScene3DChange(scene, change); });
}

void frameCameraOnBox(Scene3D& scene, Vector3 minimum, Vector3 maximum, float aspect) {
    Camera3D& camera = scene.camera;
    camera.target = (minimum + maximum) * 0.5f;
    const float pi = std::numbers::pi_v<float>;
    const float v = camera.fov;
    // The horizontal angle that goes with the vertical one: at 90 degrees and an aspect of 0.5 it
    // is about 53 degrees.
    const float h = 2 * std::atan(aspect * std::tan(v * pi / 360)) * 180 / pi;
    // The narrower angle decides, so the box fits both across and down.
    const float f = std::min(h, v);
    const float diagonal = length(maximum - minimum);
    // The box is treated as the sphere around it, which fits from any direction. The sine is used
    // because the view's edge touches the sphere as a tangent. A diagonal of 2 seen at 90 degrees
    // gives 1.41, or about 1.48 with the 5 % margin.
    camera.distance = std::max(1.0f, (diagonal / 2) / std::sin(f * pi / 360) * 1.05f);
}

void frameScene3DOnBox(ProjectEditor& editor, const Uuid& sceneID, Vector3 minimum, Vector3 maximum,
                       float aspect) {
    editor.updateScene3D(sceneID, "Frame everything", false, [&](Scene3D& scene) {
        frameCameraOnBox(scene, minimum, maximum, aspect);
    });
}

bool frameEverything3D(ProjectEditor& editor) {
    const std::optional<Scene3D> scene = editor.getCurrentScene();
    if (!scene || scene->objects.empty()) return false;
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Starts inside out, so the first corner sets both ends.
    Vector3 low{inf, inf, inf};
    Vector3 high{-inf, -inf, -inf};
    for (const Object3D& object : scene->objects) {
        const std::optional<MeshData::Bounds> bounds = measureObjectMesh(object.mesh);
        if (!bounds) continue;
        // Uses the object's stored position, rotation and scale, so motions and keyframes do not
        // affect the framing. Hidden objects are counted too.
        const Matrix4 model = makeModelMatrix(object.position, object.rotation, object.scale);
        for (int corner = 0; corner < 8; ++corner) {
            // The three bits of corner choose the maximum or minimum on x, y and z: corner 5 is
            // max x, min y, max z.
            const Vector3 p{(corner & 1) ? bounds->max.x : bounds->min.x,
                            (corner & 2) ? bounds->max.y : bounds->min.y,
                            (corner & 4) ? bounds->max.z : bounds->min.z};
            // All eight corners are transformed, because under a rotation the two extreme ones no
            // longer bound the box.
            const Vector3 q = transformPoint(model, p);
            low = {std::min(low.x, q.x), std::min(low.y, q.y), std::min(low.z, q.z)};
            high = {std::max(high.x, q.x), std::max(high.y, q.y), std::max(high.z, q.z)};
        }
    }
    // No object gave a box: the camera stays as it is rather than taking infinities.
    if (!isFinite(low) || !isFinite(high)) return false;
    const Vector3 centre = (low + high) * 0.5f;
    const float radius = length(high - low) * 0.5f;
    // The same sphere fit as in frameCameraOnBox, but by the vertical angle alone, as no aspect is
    // passed in. A radius of 1 at 90 degrees gives about 1.56.
    const float distance = std::max(
        radius / std::sin(scene->camera.fov * viewportPi / 360) * frameMargin, nearestFramedDistance);
    if (!isFinite(centre) || !std::isfinite(distance)) return false;
    editor.editCurrentScene("Frame everything", false, [&](Scene3D& s) {
        s.camera.target = centre;
        s.camera.distance = distance;
    });
    return true;
}

void setObject3DCartoon(ProjectEditor& editor, const Uuid& objectID, bool on) {
    updateObject3D(editor, objectID, "Cartoon", false, [&](Object3D& o) { o.material.toon = on; });
}

void setObject3DOutline(ProjectEditor& editor, const Uuid& objectID, bool on) {
    updateObject3D(editor, objectID, "Outline", false, [&](Object3D& o) { o.outline = on; });
}

void setObject3DOutlineColor(ProjectEditor& editor, const Uuid& objectID, RGBA color) {
    // A live edit, unlike the cartoon and outline switches above, which commit at once.
    updateObject3D(editor, objectID, "Outline colour", true,
                   [&](Object3D& o) { o.outlineColor = color; });
}

void setObject3DColor(ProjectEditor& editor, const Uuid& objectID, RGBA color) {
    updateObject3D(editor, objectID, "Colour", true, [&](Object3D& o) { o.material.color = color; });
}

void setObject3DPositionComponent(ProjectEditor& editor, const Uuid& objectID, int axis,
                                  float value) {
    if (!std::isfinite(value)) return;
    updateObject3D(editor, objectID, "Move", true,
                   [&](Object3D& o) { setVectorComponent(o.position, axis, value); });
}

void setObject3DRotationComponent(ProjectEditor& editor, const Uuid& objectID, int axis,
                                  float value) {
    if (!std::isfinite(value)) return;
    updateObject3D(editor, objectID, "Turn", true,
                   [&](Object3D& o) { setVectorComponent(o.rotation, axis, value); });
}

void renameObject3D(ProjectEditor& editor, const Uuid& objectID, const std::string& name) {
    const std::optional<Scene3D> scene = editor.getCurrentScene();
    if (!scene) return;
    for (const Object3D& object : scene->objects)
        if (object.id == objectID) {
            // An unchanged name makes no edit, and neither does an object that is not in the
            // scene.
            if (object.name == name) return;
            updateObject3D(editor, objectID, "Rename", false, [&](Object3D& o) { o.name = name; });
            return;
        }
}

void renameCurrentScene3D(ProjectEditor& editor, const std::string& name) {
    const std::optional<Scene3D> scene = editor.getCurrentScene();
    if (!scene || scene->name == name) return;
    editor.editCurrentScene("Rename", false, [&](Scene3D& s) { s.name = name; });
}

void setScene3DCameraMove(ProjectEditor& editor, CameraMove3D move) {
    // Without this check, editCurrentScene would create a scene just to hold the setting.
    if (!editor.getCurrentScene()) return;
    editor.editCurrentScene("Camera move", false, [&](Scene3D& s) { s.camera.move = move; });
}

void setScene3DFieldOfView(ProjectEditor& editor, float degrees) {
    if (!editor.getCurrentScene() || !std::isfinite(degrees)) return;
    // The limits keep the tangent of the half angle, which fitting and dragging multiply by, away
    // from zero and from its blow-up at 180 degrees.
    const float held = std::clamp(degrees, 10.0f, 100.0f);
    editor.editCurrentScene("Field of view", true, [&](Scene3D& s) { s.camera.fov = held; });
}

void setScene3DLighting(ProjectEditor& editor, Lighting3D lighting) {
    if (!editor.getCurrentScene()) return;
    editor.editCurrentScene("Lighting", false, [&](Scene3D& s) { s.lighting = lighting; });
}

void setScene3DBackground(ProjectEditor& editor, std::optional<RGBA> background, bool live) {
    if (!editor.getCurrentScene()) return;
    // An empty background clears the colour. The caller decides whether the edit is live or
    // committed.
    editor.editCurrentScene("Background", live, [&](Scene3D& s) { s.background = background; });
}

void setScene3DDuration(ProjectEditor& editor, double seconds) {
    if (!editor.getCurrentScene() || !std::isfinite(seconds)) return;
    // 90 seconds becomes 60. A length of 0 is allowed here; addSceneToVideo still gives such a
    // scene a clip of 0.2 seconds.
    const double held = std::clamp(seconds, 0.0, 60.0);
    editor.editCurrentScene("Duration", true, [&](Scene3D& s) { s.duration = held; });
}

Object3D inflatePicture3D(ProjectEditor& editor, const Asset& picture) {
    // Starts with one motion, where an extruded picture starts with none. Both take the picture's
    // name and leave the material to makeDefaultMaterial.
    return addPictureObject(editor, picture, MeshSource::inflate(picture.id, 0.5f), {Motion3D::float_});
}

Object3D extrudePicture3D(ProjectEditor& editor, const Asset& picture) {
    return addPictureObject(editor, picture, MeshSource::extrude(picture.id, 0.12f), {});
}

}  // namespace pelmora
