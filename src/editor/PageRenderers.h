#pragma once
// Connects the editor's page pictures to the layer renderer: the project thumbnail's first
// page (layers from the shared layer cache) and renderCurrentPage (every layer drawn fresh).
// The montage frame of a thumbnail comes from the still renderer once it installs itself.

namespace pelmora {

void installPageRenderers();

}  // namespace pelmora
