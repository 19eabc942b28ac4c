/*
 * Builds a new project together with its first page, looks up its scenes, and defines the
 * project's record. Whether the format prefers video decides both the page's background and the
 * opening workspace.
 */
#include "model/Project.h"

#include "model/CowVectorJson.h"
#include "model/Json.h"

namespace pelmora {

Project Project::create(const CanvasFormat& format, const std::optional<std::string>& name) {
    Design page;
    page.id = Uuid::random();
    page.name = "Page 1";
    page.size = format.size;
    double level = format.prefersVideo ? 0 : 1;
    page.background = Fill::color(RGBA{level, level, level, 1});
    page.duration = 5;

    Project project;
    project.id = Uuid::random();
    // Only an absent name gets the "Untitled " form; an empty string that was passed in is kept as
    // it is.
    project.name = name ? *name : "Untitled " + format.name;
    project.format = format;
    project.designs = {std::move(page)};
    project.timeline = Timeline::makeDefault();
    project.workspace = format.prefersVideo ? Workspace::montage : Workspace::design;
    project.createdAt = Date::now();
    project.updatedAt = Date::now();
    return project;
}

std::optional<Scene3D> Project::findScene(const Uuid& sceneID) const {
    // A project without a scene list and a list lacking the id give the same empty result.
    if (!scenes) return std::nullopt;
    for (const Scene3D& scene : *scenes)
        if (scene.id == sceneID) return scene;
    return std::nullopt;
}

PELMORA_DEFINE_RECORD(Project, id, name, format, designs, timeline, workspace, createdAt, updatedAt,
                      palette, scenes, social)

}  // namespace pelmora
