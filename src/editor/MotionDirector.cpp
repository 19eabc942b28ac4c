/*
 * Applies a quick motion style to the open montage by passing the editor's project and beats to
 * the plan functions that work on a plain project. The plan is built and applied between the start
 * and end of one gesture, which makes it a single undo step.
 */
#include "editor/MotionDirector.h"

#include "editor/ProjectEditor.h"
#include "model/Json.h"
#include "motion/MotionPlan.h"
#include "video/MotionContactSheet.h"

namespace pelmora::MotionDirector {

Json makeQuickPlan(const ProjectEditor& editor, MotionStyle style, bool onBeat,
                   const std::optional<std::set<Uuid>>& only) {
    const std::vector<double> beats = onBeat ? editor.getBeatTimes() : std::vector<double>{};
    // Resolves to the overload that takes a project, so this does not call itself.
    return makeQuickPlan(editor.getProject(), style, beats, only);
}

std::string applyStyle(ProjectEditor& editor, MotionStyle style, bool onBeat,
                       const std::optional<std::set<Uuid>>& only) {
    editor.beginGesture("Animate: " + std::string(makeTitle(style)));
    const Json plan = makeQuickPlan(editor, style, onBeat, only);
    editor.applyMotionPlanLive(plan, readPlanEntries(plan));
    editor.endGesture();
    // A plan without text notes is reported by the style's title.
    const auto notes = plan.find("notes");
    if (notes != plan.end() && notes->is_string()) return notes->get<std::string>();
    return std::string(makeTitle(style));
}

std::vector<Clip> collectClips(const ProjectEditor& editor, int limit,
                               const std::optional<std::set<Uuid>>& only) {
    return collectClips(editor.getProject(), limit, only);
}

}  // namespace pelmora::MotionDirector
