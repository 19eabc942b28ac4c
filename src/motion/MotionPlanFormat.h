#pragma once
// The format of a motion plan as the language model is asked to write it: the JSON Schema of
// one clip entry, the names of the curves it may choose, and the guide that tells the model
// what every name does.

#include <span>
#include <string>
#include <string_view>

#include "model/JsonRecord.h"

namespace pelmora::MotionDirector {

// The curve vocabulary of plans, in its fixed order ("Smooth" ... "Hold").
std::span<const std::string_view> curveNames();

// One entrance or exit: preset, duration, curve, intensity, unit, order and overlap, all
// required, no other members.
Json makeMotionSchema();
// One clip entry: clip_id, in, out, loop, transition and transition_duration, all required,
// no other members.
Json makeClipPlanSchema();

// The whole plan: notes, motion_blur and the clips array of clip entries, all required, no
// other members.
Json makePlanSchema();

// The vocabulary lines: presets with what they do, loops, exits, transitions, curves, letter
// options and intensity. Built once.
const std::string& planGuide();

}  // namespace pelmora::MotionDirector
