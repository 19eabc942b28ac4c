#pragma once
// Installs the montage's side panels that are built (media, text, elements, filters,
// transitions) and the panel host that shows them in the montage's left slot.

namespace pelmora {

void installMontageSidePanels();

}  // namespace pelmora
