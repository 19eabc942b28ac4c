#pragma once
// What nested page layers and 3D scene layers are drawn from: the project's pages and scenes by
// identifier, and how deep the current render is nested (a page showing a page showing ...).

#include <unordered_map>
#include <vector>

#include "model/Design.h"
#include "model/Scene3D.h"
#include "model/Uuid.h"

namespace pelmora {

struct RenderScope {
    std::unordered_map<Uuid, Design> designs;
    std::unordered_map<Uuid, Scene3D> scenes;
    int depth = 0;

    // Indexes both lists by identifier; the first element of an identifier wins.
    template <typename Designs>
    static RenderScope init(const Designs& designList, const std::vector<Scene3D>& sceneList) {
        RenderScope scope;
        for (const Design& design : designList) scope.designs.try_emplace(design.id, design);
        for (const Scene3D& scene : sceneList) scope.scenes.try_emplace(scene.id, scene);
        return scope;
    }
};

}  // namespace pelmora
