#pragma once
// The easing between two keyframes of a clip, as the keyframe card's curve editor sets it.

#include <cstddef>
#include <optional>

#include "model/Curve.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

// Inside the live gesture ("Edit" when none is open): the keyframe `keyframeID` of the clip,
// found at `index` of its stored list (or, should the list have changed, by its id), eases to
// the next one with `curve` (none: the automatic easing). Nothing for a clip or keyframe that
// is not there. The caller ends the gesture when the drag ends.
void setKeyframeCurveLive(ProjectEditor& editor, const Uuid& clipID, std::size_t index,
                          const Uuid& keyframeID, const std::optional<Curve>& curve);

}  // namespace pelmora
