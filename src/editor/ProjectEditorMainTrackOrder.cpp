/*
 * Moves a clip on the main track to the place where it was dropped and lays the whole track end to
 * end from 0. The timeline function does the arithmetic; the editor function first tries it on a
 * copy, then repeats it inside one edit if the order or the starts change.
 */
#include "editor/ProjectEditorMainTrackOrder.h"

#include <algorithm>
#include <vector>

#include "editor/ProjectEditor.h"
#include "editor/TimedClipCarry.h"

namespace pelmora {

void reorderMainTrack(Timeline& timeline, const Uuid& clipID, double droppedStart) {
    if (timeline.tracks.empty()) return;
    const std::size_t main = timeline.findMainTrackIndex();
    const Track& track = timeline.tracks[main];
    const auto found = std::find_if(track.clips.begin(), track.clips.end(),
                                    [&](const Clip& clip) { return clip.id == clipID; });
    if (found == track.clips.end()) return;
    timeline.tracks.edit(main, [&](Track& t) {
        std::vector<Clip> rest(t.clips.begin(), t.clips.end());
        const auto at = std::find_if(rest.begin(), rest.end(),
                                     [&](const Clip& clip) { return clip.id == clipID; });
        Clip moved = *at;
        rest.erase(at);
        const double centre = droppedStart + moved.duration * 0.5;
        // Centres decide the place, with the other clips still at their old starts. With A at 0 to
        // 4 and B at 4 to 6, a clip of length 2 dropped at 1.5 has its centre at 2.5, past A's 2
        // and before B's 5, so it lands between them.
        const auto before = std::find_if(rest.begin(), rest.end(), [&](const Clip& clip) {
            return clip.start + clip.duration * 0.5 > centre;
        });
        rest.insert(before, std::move(moved));
        double start = 0;
        for (Clip& clip : rest) {
            clip.start = start;
            start += clip.duration;
        }
        t.clips = {};
        for (Clip& clip : rest) t.clips.push_back(std::move(clip));
    });
}

bool reorderMainTrackClip(ProjectEditor& editor, const Uuid& clipID, double droppedStart) {
    Timeline reordered = editor.getProject().timeline;
    reorderMainTrack(reordered, clipID, droppedStart);
    // A drop that changes nothing leaves no undo entry.
    if (reordered == editor.getProject().timeline) return false;
    editor.editProject("Reorder", [&](Project& p) {
        // Must be built before the reorder, while the timeline still has the old starts.
        const TimedClipCarry carry(p.timeline);
        reorderMainTrack(p.timeline, clipID, droppedStart);
        carry.apply(p.timeline);
    });
    return true;
}

}  // namespace pelmora
