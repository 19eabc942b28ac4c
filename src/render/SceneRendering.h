#pragma once
// Scene layers and scene clips drawn by the 3D renderer, and its mesh cache under the memory
// watch. Installed at start-up; until then (or when the renderer cannot draw) a scene shows the
// layer rasterizer's placeholder.

namespace pelmora {

void installSceneRenderer();

}  // namespace pelmora
