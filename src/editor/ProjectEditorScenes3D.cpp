// The project's 3D scenes: new scenes, the current scene, scene changes and new objects with
// their default material and fitted scale.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "editor/ProjectEditor.h"

namespace pelmora {

namespace {

constexpr float textFitShare = 0.8f;
constexpr float meshFitShare = 0.5f;

struct MeshBox {
    Vector3 min;
    Vector3 max;
};

// The mesh's box in object space, from the 3D renderer's meshes; none until the renderer
// that builds and caches them is part of the application.
std::optional<MeshBox> measureObjectMesh(const MeshSource&) {
    return std::nullopt;
}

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

Scene3D ProjectEditor::newScene3D(std::optional<std::string> name) {
    Scene3D scene;
    scene.id = Uuid::random();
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
    setCurrentSceneID(scene.id);
    setSelected3D(std::nullopt);
    setTime3D(0);
    return scene;
}

std::optional<Scene3D> ProjectEditor::getCurrentScene() const {
    if (!project_.scenes || project_.scenes->empty()) return std::nullopt;
    if (currentSceneID_)
        for (const Scene3D& scene : *project_.scenes)
            if (scene.id == *currentSceneID_) return scene;
    return project_.scenes->front();
}

void ProjectEditor::editCurrentScene(std::string_view name, bool live, const SceneChange& change) {
    std::optional<Scene3D> current = getCurrentScene();
    if (!current) current = newScene3D();
    updateScene3D(current->id, name, live, change);
}

void ProjectEditor::updateScene3D(const Uuid& sceneID, std::string_view name, bool live,
                                  const SceneChange& change) {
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
    if (!getCurrentScene()) newScene3D();
    const bool isText = std::holds_alternative<MeshSource::Text>(mesh.value);
    Object3D object;
    object.id = Uuid::random();
    object.name = name ? std::move(*name) : mesh.makeTitle();
    object.material = material ? std::move(*material) : makeDefaultMaterial(mesh);
    object.motions = std::move(motions);
    const float s = fitScale3D(mesh, isText ? textFitShare : meshFitShare, 0);
    object.scale = Vector3{s, s, s};
    object.mesh = std::move(mesh);
    object.position = Vector3{};
    object.rotation = Vector3{};
    object.motionSpeed = 0.5f;
    object.motionAmount = 1;
    object.keyframes.reset();
    object.outline = false;
    object.outlineColor = RGBA{0.06, 0.04, 0.12, 1};
    object.isHidden = false;

    // Each new object goes a step further from the centre, below and above in turn.
    const std::size_t n = getCurrentScene()->objects.size();
    if (n > 0) {
        const float k = float((n + 1) / 2);
        const float sign = n % 2 == 1 ? -1.0f : 1.0f;
        object.position.y = k * sign * 0.9f * object.scale.y;
    }
    object.sanitize();
    editCurrentScene("Add " + object.name, false,
                     [&](Scene3D& scene) { scene.objects.push_back(object); });
    setSelected3D(object.id);
    return object;
}

float ProjectEditor::fitScale3D(const MeshSource& mesh, double fraction, float depth) const {
    const std::optional<MeshBox> box = measureObjectMesh(mesh);
    if (!box) return 1;
    const std::optional<Scene3D> scene = getCurrentScene();
    const float distance = scene ? scene->camera.distance : 5.5f;
    const float fov = scene ? scene->camera.fov : 32.0f;
    const Size size = project_.format.size;
    const float aspect = float(size.width / std::max(size.height, 1.0));
    const float visible = std::max(distance - depth, 0.5f) * 2 *
                          std::tan(fov * std::numbers::pi_v<float> / 360) * aspect;
    const float extent =
        std::max(std::max(box->max.x - box->min.x, box->max.z - box->min.z), 0.01f);
    return visible * float(fraction) / extent;
}

Material3D ProjectEditor::makeDefaultMaterial(const MeshSource& mesh) {
    const RGBA white{1, 1, 1, 1};
    if (const auto* primitive = std::get_if<MeshSource::Primitive>(&mesh.value)) {
        switch (primitive->primitive) {
            case Primitive3D::gem:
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
    if (std::holds_alternative<MeshSource::Text>(mesh.value))
        return materialOf(MaterialLook::plastic, white, 0, 0.3f, 1);
    if (std::holds_alternative<MeshSource::Model>(mesh.value))
        return materialOf(MaterialLook::plastic, white, 0, 0.5f, 1);
    return materialOf(MaterialLook::plastic, white, 0, 0.35f, 1);
}

}  // namespace pelmora
