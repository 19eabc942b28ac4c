/*
 * Forwards cache clearing to the image renderer and hands out one lazily made context.
 */
#include "render/RenderContext.h"

#include "platform/imaging/ImageRenderer.h"

namespace pelmora {

void RenderContext::clearCaches() {
    clearRenderCaches();
}

RenderContext& sharedCIContext() {
    static RenderContext context;
    return context;
}

}  // namespace pelmora
