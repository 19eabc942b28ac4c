#pragma once
// Installs the montage's side panels that are built (media, audio, text, elements, filters,
// transitions, AI studio) and the panel host that shows them in the montage's left slot.

namespace pelmora {

void installMontageSidePanels();

}  // namespace pelmora
