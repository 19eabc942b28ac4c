#pragma once
// The motion director's work on the open project: a whole montage animated in one of the
// quick styles as one undo step, and the plans and sheet clips read from the editor.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/Clip.h"
#include "model/JsonRecord.h"
#include "model/Uuid.h"
#include "motion/MotionStyle.h"

namespace pelmora {
class ProjectEditor;
}

namespace pelmora::MotionDirector {

// makeQuickPlan on the editor's project, with its beat markers when `onBeat` is set.
Json makeQuickPlan(const ProjectEditor& editor, MotionStyle style, bool onBeat,
                   const std::optional<std::set<Uuid>>& only);

// The style's plan applied inside one gesture named "Animate: " and the style's title; returns
// the plan's notes. Main thread.
std::string applyStyle(ProjectEditor& editor, MotionStyle style, bool onBeat,
                       const std::optional<std::set<Uuid>>& only);

// collectClips on the editor's project.
std::vector<Clip> collectClips(const ProjectEditor& editor, int limit,
                               const std::optional<std::set<Uuid>>& only);

}  // namespace pelmora::MotionDirector
