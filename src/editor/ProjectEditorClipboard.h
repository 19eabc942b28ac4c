#pragma once
// The layers of a dropped Photoshop document placed on a page, beside the clipboard's members
// (pasting and placing dropped files).

#include <vector>

#include "model/Geometry.h"
#include "model/Layer.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

// "Place Photoshop file": the layers go on top of the page with the id, those at top level
// joining the group, which goes on top of them; groups and adjustment layers among them take
// the frame `rect`; then the tree is repaired. False when no page has the id or the edit was
// refused.
bool placeLayerGroup(ProjectEditor& editor, const Uuid& pageID, const std::vector<Layer>& layers,
                     const Layer& group, const Rect& rect);

}  // namespace pelmora
