#pragma once
// The one road of a motion plan into a project: the plan's choices per clip (entrance, exit,
// loop and main-track transition) written onto the clips, every value clamped or dropped by
// fixed rules. Nothing is reported: entries that name no clip, values of the wrong JSON type
// and names outside the vocabularies are skipped one field at a time.

#include <optional>
#include <vector>

#include "model/Clip.h"
#include "model/JsonRecord.h"
#include "model/Project.h"

namespace pelmora::MotionDirector {

// The `clips` member of a plan as a list of objects: empty when it is absent, not an array,
// or holds anything but objects.
std::vector<Json> readPlanEntries(const Json& plan);

// Applies `motion_blur` of the plan, then every entry in order; raises `appliedCount` by one
// per entry that named a clip of the project. An entry for a caption clip styles every clip of
// its track; transitions apply only from the second clip of the main track on.
void decodePlan(Project& project, const Json& plan, const std::vector<Json>& entries,
                int& appliedCount);

// One entrance or exit from a plan's motion object. A preset that is "keep", unknown or
// missing leaves all three untouched.
void decodeMotion(const Json& motion, MotionPreset& preset, std::optional<double>& duration,
                  std::optional<MotionOptions>& options);

}  // namespace pelmora::MotionDirector
