#pragma once
// The six motion styles and the quick style pass: fixed rules per style that choose every
// visual clip's entrance, exit, loop and main-track transition, written as a motion plan
// (motion/MotionPlan.h) without applying it. Pure: reads only the project value it is given.

#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "model/JsonRecord.h"
#include "model/Project.h"
#include "model/TransitionKind.h"
#include "model/Uuid.h"

namespace pelmora {

enum class MotionStyle { premium, punchy, playful, cinematic, glitch, minimal };
PELMORA_ENUM_NAMES(MotionStyle, premium, punchy, playful, cinematic, glitch, minimal)

// "Premium", "Punchy", ...
std::string_view makeTitle(MotionStyle style);
// The one-line description the user sees under the title.
std::string_view blurb(MotionStyle style);
// The sentence that steers the language model towards the style.
std::string_view direction(MotionStyle style);

namespace MotionDirector {

// The plan of a style for the project: {notes, motion_blur, clips}. `beats` are the timeline's
// beat times when entrances should land on them (else empty); `only`, when given, limits the
// plan to those clips (and to a caption track of which any clip is in it).
Json makeQuickPlan(const Project& project, MotionStyle style, const std::vector<double>& beats,
                   const std::optional<std::set<Uuid>>& only);

// The entrance length that settles on the first beat b (in list order) with
// start + 0.3 < b < start + 1.4, as b - start; else `defaultLength`.
double snapToBeat(const std::vector<double>& beats, double start, double defaultLength);

// The kind for cut n (0 = the cut into the second clip): the list's first kind for two cuts in
// three, the others in turn for every third; fade for an empty list.
TransitionKind pickTransition(std::span<const TransitionKind> kinds, int n);

}  // namespace MotionDirector

}  // namespace pelmora
