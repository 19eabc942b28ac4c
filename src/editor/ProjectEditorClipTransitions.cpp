/*
 * Works out which clips a chosen transition reaches, then writes it to them in one edit. The
 * selection and the track marked main decide the set of ids, and the setter takes that set as it
 * is, so an empty one ends there. The main track is looked up through one shared helper, which
 * makes a timeline without a marked one count as having no main track.
 */
#include "editor/ProjectEditorClipTransitions.h"

#include <algorithm>
#include <vector>

#include "editor/ProjectEditor.h"
#include "model/TransitionDuration.h"

namespace pelmora {

namespace {

// The main track's index, or none when no track is marked main.
std::optional<std::size_t> findMarkedMainTrack(const Timeline& timeline) {
    const std::size_t main = timeline.findMainTrackIndex();
    // The bounds test has to come first: with no tracks at all, no index is valid and the
    // subscript must not be reached.
    if (main >= timeline.tracks.size() || !timeline.tracks[main].isMain) return std::nullopt;
    return main;
}

}  // namespace

bool isOnMainTrack(const Timeline& timeline, const Uuid& clipID) {
    const std::optional<std::size_t> found = findMarkedMainTrack(timeline);
    if (!found) return false;
    const std::size_t main = *found;
    const auto& clips = timeline.tracks[main].clips;
    return std::any_of(clips.begin(), clips.end(), [&](const Clip& c) { return c.id == clipID; });
}

std::set<Uuid> resolveTransitionTargets(const ProjectEditor& editor, const Uuid& shownClipID) {
    const std::set<Uuid>& selected = editor.getSelectedClips();
    if (selected.size() < 2) return {shownClipID};
    const Timeline& timeline = editor.getProject().timeline;
    const std::optional<std::size_t> found = findMarkedMainTrack(timeline);
    if (!found) return {};
    const std::size_t main = *found;
    std::vector<const Clip*> byStart;
    for (const Clip& clip : timeline.tracks[main].clips) byStart.push_back(&clip);
    std::stable_sort(byStart.begin(), byStart.end(),
                     [](const Clip* a, const Clip* b) { return a->start < b->start; });
    std::set<Uuid> targets;
    // Starts at 1 because the earliest clip has no clip before it: with clips starting at 0, 3 and
    // 7 all selected, those at 3 and 7 are taken.
    for (std::size_t i = 1; i < byStart.size(); ++i)
        if (selected.contains(byStart[i]->id)) targets.insert(byStart[i]->id);
    return targets;
}

void setClipTransitions(ProjectEditor& editor, const std::set<Uuid>& targets,
                        std::optional<TransitionKind> kind) {
    if (targets.empty()) return;
    std::optional<Transition> transition;
    // Without a kind the value stays empty, so the edit below clears the transition.
    if (kind) transition = Transition{*kind, getDefaultDuration(*kind)};
    editor.editClips("Transition", targets,
                     [&transition](Clip& clip) { clip.transition = transition; });
}

}  // namespace pelmora
