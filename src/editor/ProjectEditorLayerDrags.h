#pragma once
// The steps of a drag on the design canvas: live changes of the current page's layers inside
// the open gesture, which ends as one undo entry under the gesture's name.

#include <map>
#include <vector>

#include "model/Geometry.h"
#include "model/Layer.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

// Each layer named in `starts` goes to its start origin moved by (dx, dy); the groups' frames
// follow their members.
void moveLayersLive(ProjectEditor& editor, const std::map<Uuid, Rect>& starts, double dx,
                    double dy);

// Each given layer replaces the current page's layer with its id; the groups' frames follow.
void replaceLayersLive(ProjectEditor& editor, const std::vector<Layer>& layers);

}  // namespace pelmora
