#pragma once
// The editor frame's makers for the design side: the page-size sheet while the editor asks
// for one, beside the makers installed before (the montage's). The design workspace's own
// slots (WorkspaceSlots) are filled by whoever provides those views.

namespace pelmora {

void installDesignViews();

}  // namespace pelmora
