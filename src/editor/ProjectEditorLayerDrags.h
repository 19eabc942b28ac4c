#pragma once
// The steps of a drag on the design canvas: live changes of the current page's layers inside
// the open gesture, which ends as one undo entry under the gesture's name.

#include <map>
#include <optional>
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

// One layer by id (ProjectEditor::updateLayerDuringDrag: a group keeps it to itself): a resize
// step gives it the frame and the content (a text's size follows its box), a turn step the
// rotation in degrees, a corner step the pins (none: no distortion).
void resizeLayerLive(ProjectEditor& editor, const Uuid& layerID, const Rect& frame,
                     const LayerContent& content);
void rotateLayerLive(ProjectEditor& editor, const Uuid& layerID, double degrees);
void setLayerCornersLive(ProjectEditor& editor, const Uuid& layerID,
                         const std::optional<CornerPins>& pins);

}  // namespace pelmora
