#pragma once
// The views the editor frame shows: the montage workspace with the full preview over it, the
// page-size sheet while the editor asks for one, the design workspace's prompt bar, and the
// montage's own slots. The design workspace's other slots (WorkspaceSlots) are filled by
// whoever provides those views. Installed once at start-up, before the first editor opens.

namespace pelmora {

void installEditorViews();

}  // namespace pelmora
