/*
 * Defines the record of a transform keyframe, including its optional easing curve.
 */
#include "model/ClipKeyframe.h"

#include "model/Json.h"

namespace pelmora {

PELMORA_DEFINE_RECORD(ClipKeyframe, id, time, center, scale, rotation, opacity, curve)

}  // namespace pelmora
