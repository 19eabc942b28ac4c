#pragma once
// The transform a clip's keyframes give its layer at one time. Sampling, setting and the
// keyframe-aware edit are members of Clip (model/Clip.h), defined in ClipKeyframes.cpp.

#include "model/Geometry.h"

namespace pelmora {

struct KeyframeSample {
    Point center;
    double scale = 1;
    double rotation = 0;
    double opacity = 1;

    bool operator==(const KeyframeSample&) const = default;
};

}  // namespace pelmora
