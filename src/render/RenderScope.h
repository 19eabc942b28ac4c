#pragma once
// What nested page layers and 3D scene layers are drawn from: the project's pages and scenes by
// identifier, and how deep the current render is nested (a page showing a page showing ...).

#include <optional>
#include <unordered_map>
#include <vector>

#include <QImage>

#include "model/Design.h"
#include "model/Scene3D.h"
#include "model/Uuid.h"
#include "platform/imaging/Image.h"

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

    // Page pictures: the background and layers of a page rendered at a scale into an 8-bit
    // premultiplied sRGB bitmap, each layer drawn fresh (exports, carousel pages, merges).
    // None when the picture would be empty or 20000 pixels or more on a side.
    // The page with its longer side fitted to m pixels.
    static std::optional<QImage> renderDesign(const Design& design, const RenderScope& scope,
                                              double m);
    static std::optional<QImage> renderDesignAtScale(const Design& design, const RenderScope& scope,
                                                     double k);
    // The page as a lazy image whose layers come from the shared layer cache at the
    // quantized scale (page thumbnails).
    static Image renderDesignCached(const Design& design, const RenderScope& scope, double k);
};

}  // namespace pelmora
