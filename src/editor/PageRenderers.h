#pragma once
// Connects the editor's pictures to the renderers: the project thumbnail's first page (layers
// from the shared layer cache) or montage frame (a still of the composition), and
// renderCurrentPage (every layer drawn fresh).

namespace pelmora {

void installPageRenderers();

}  // namespace pelmora
