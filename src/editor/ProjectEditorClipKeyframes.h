#pragma once
// A clip's keyframes written from plain values: poses set at times of the clip, and bursts of
// edit energy (impacts) at moments of it, as the agent's keyframe and impact tools and the
// screenshot scenes give them. Each is one change of the clip with the id through
// ProjectEditor::updateClip under the name given; an id that names no clip changes nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Clip.h"
#include "model/ClipKeyframes.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

// A pose at a time of the clip (seconds from its start).
struct TimedKeyframe {
    double time = 0;
    KeyframeSample sample;
};

// Clip::setKeyframe for each pose, in order.
void setClipKeyframes(ProjectEditor& editor, const Uuid& clipID,
                      const std::vector<TimedKeyframe>& keyframes, std::string_view undoName);

// Impacts of one kind and strength at times of the clip (Clip::addImpact at the project's
// frame rate); `duration` absent takes the kind's own length.
struct ClipImpacts {
    std::string kind;
    std::optional<double> duration;
    double strength = 1;
    std::vector<double> times;
};

void addClipImpacts(ProjectEditor& editor, const Uuid& clipID, const ClipImpacts& impacts,
                    std::string_view undoName);
// The impacts written into a clip: nothing without times.
void applyClipImpacts(Clip& clip, const ClipImpacts& impacts, int fps);

}  // namespace pelmora
