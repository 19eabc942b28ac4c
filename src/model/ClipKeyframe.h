#pragma once
// A transform keyframe of a clip: the layer's geometry at one time within the clip.

#include <optional>

#include "model/Curve.h"
#include "model/Geometry.h"
#include "model/JsonRecord.h"
#include "model/Uuid.h"

namespace pelmora {

struct ClipKeyframe {
    Uuid id;
    double time = 0;      // seconds from the start of the clip
    Point center;         // centre of the layer's frame
    double scale = 1;     // multiple of the clip's own layer frame size
    double rotation = 0;  // in the layer's own rotation unit
    double opacity = 1;
    std::optional<Curve> curve;  // easing to the next keyframe; absent means smooth-step

    bool operator==(const ClipKeyframe&) const = default;
};

PELMORA_RECORD(ClipKeyframe)

}  // namespace pelmora
