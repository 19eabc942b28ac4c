#pragma once
// A picture swapped inside an image clip without leaving the place it had.

#include "model/Asset.h"
#include "model/Clip.h"

namespace pelmora {

// An image clip shows the picture asset instead: the asset's aspect fitted inside the old
// frame and centred on it (the old frame's size when the asset has no pixel width), whole
// crop, no original or cut-out mask, the asset's name; timing, keyframes and motions stay.
// Any other clip is left unchanged. (The layer function of the image controls keeps the
// width instead.)
void replaceClipPicture(Clip& clip, const Asset& asset);

}  // namespace pelmora
