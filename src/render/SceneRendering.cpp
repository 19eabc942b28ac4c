#include "render/SceneRendering.h"

#include "platform/core/CachePurges.h"
#include "render/Renderer3D.h"
#include "render/RenderSeams.h"

namespace pelmora {

void installSceneRenderer() {
    RenderSeams seams = *RenderSeams::current();
    seams.scene = [](const Scene3D& scene, double time, int ow, int oh) -> std::optional<Image> {
        return Renderer3D::shared().render(scene, std::nullopt, std::nullopt, time, ow, oh);
    };
    RenderSeams::install(std::move(seams));
    // A warning keeps the 6 most recent meshes; critical pressure and a close empty the cache.
    CachePurges::shared().fill(CacheSlot::meshes, [](PurgeLevel level) {
        if (Renderer3D* renderer = Renderer3D::sharedIfMade())
            renderer->trimMeshes(level == PurgeLevel::warning);
    });
}

}  // namespace pelmora
