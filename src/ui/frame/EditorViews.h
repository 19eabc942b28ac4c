#pragma once
// The workspaces the editor frame shows: the montage workspace with the full preview over it,
// and the montage's own slots. Installed once at start-up, before the first editor opens.

namespace pelmora {

void installEditorViews();

}  // namespace pelmora
