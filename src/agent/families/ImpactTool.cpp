// impact: bursts of edit energy written into one clip's keyframes at timeline moments.

#include <algorithm>
#include <string>
#include <vector>

#include "agent/AgentTools.h"
#include "agent/ToolArguments.h"
#include "agent/families/StudyClipSupport.h"
#include "agent/families/StudyTools.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorClipKeyframes.h"
#include "model/AIError.h"

namespace pelmora::StudyTools {

// Turns timeline times into moments relative to one clip and has `addClipImpacts` write them as a
// single "Impact" edit. The clip must exist; strength defaults to 1 and is held between 0.2 and 3,
// and kind defaults to "punch". The answer counts the moments kept, not the times asked for.
Task<ToolOutput> impact(Json arguments) {
    std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Timeline& timeline = editor->getProject().timeline;

    std::optional<Clip> clip;
    if (auto id = ToolArguments::readUUID(ToolArguments::member(arguments, "clip_id")))
        clip = timeline.findClip(*id);
    if (!clip) throw AIError("unknown clip_id");

    const double strength = std::clamp(readNumber(arguments, "strength").value_or(1.0), 0.2, 3.0);
    const std::string kind = readText(arguments, "kind").value_or("punch");

    // Moments in clip time; those outside the clip are dropped silently.
    std::vector<double> moments;
    for (double t : readTimes(arguments, "times").value_or(std::vector<double>{})) {
        // For a clip starting at 10 and lasting 4, times 9, 10, 12 and 14.5 give -1, 0, 2 and 4.5;
        // only 0 and 2 are kept. Both ends of the clip count as inside.
        const double r = t - clip->start;
        if (r >= 0 && r <= clip->duration) moments.push_back(r);
    }
    const std::optional<double> duration = readSeconds(arguments, "duration");

    addClipImpacts(*editor, clip->id, ClipImpacts{kind, duration, strength, moments}, "Impact");
    const std::size_t n = moments.size();
    co_return ToolOutput::text("Added " + std::to_string(n) + " " + kind + (n == 1 ? "" : "es") +
                               " to the clip.");
}

}  // namespace pelmora::StudyTools
