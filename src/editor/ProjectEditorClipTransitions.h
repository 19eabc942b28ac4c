#pragma once
// The transition into clips of the main track, as the clip inspector chooses it.

#include <optional>
#include <set>

#include "model/TransitionKind.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;
struct Timeline;

// The clip lies on the main track (the first track marked main).
bool isOnMainTrack(const Timeline& timeline, const Uuid& clipID);
// The clips a transition chosen for the shown clip reaches: with fewer than two selected, the
// shown clip alone; else the selected clips of the main track but its first one by start.
std::set<Uuid> resolveTransitionTargets(const ProjectEditor& editor, const Uuid& shownClipID);
// "Transition": each target comes in with the kind for its usual length, or with none;
// nothing happens for no targets.
void setClipTransitions(ProjectEditor& editor, const std::set<Uuid>& targets,
                        std::optional<TransitionKind> kind);

}  // namespace pelmora
