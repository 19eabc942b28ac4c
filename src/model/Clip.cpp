/*
 * Defines the records of a clip and of its transition, echo, duck and motion options. Fields are
 * listed by name, so one added to a struct must be named here to be part of its record.
 */
#include "model/Clip.h"

#include "model/Json.h"

namespace pelmora {

PELMORA_DEFINE_RECORD(Transition, kind, duration)
PELMORA_DEFINE_RECORD(Echo, count, delay, decay)
PELMORA_DEFINE_RECORD(Duck, depth)
PELMORA_DEFINE_RECORD(MotionOptions, curve, intensity, unit, order, overlap)
PELMORA_DEFINE_RECORD(Clip, id, layer, start, duration, trimIn, speed, volume, fadeIn, fadeOut,
                      transition, motionIn, motionOut, kenBurns, keyframes, motionLoop,
                      motionInDuration, motionOutDuration, motionInOptions, motionOutOptions,
                      speedRamp, echo, duck, behindSubject, voice)

}  // namespace pelmora
