/*
 * Turns a studied video's sound into an audio clip, and its shot lengths into new durations for
 * the main track. The rhythm edit works in a fixed order: read the media limits, set up the carry,
 * change durations, pack the track, then apply the carry.
 */
#include "editor/ProjectEditorStudy.h"

#include <algorithm>
#include <cmath>

#include "editor/TimedClipCarry.h"
#include "model/Project.h"

namespace pelmora {

Clip makeStudyMusicClip(const Asset& asset) {
    Clip clip;
    clip.layer.name = asset.name;
    clip.layer.content = LayerContent::audio(MediaContent{asset.id, Rect{{0, 0}, {1, 1}}});
    clip.layer.frame = Rect{};
    clip.start = 0;
    // A length that is not a number counts as none.
    clip.duration = std::isfinite(asset.duration) ? std::max(asset.duration, shortestStudyClip)
                                                  : shortestStudyClip;
    return clip;
}

void useStudyMusic(ProjectEditor& editor, const Asset& asset) {
    editor.insertClip(makeStudyMusicClip(asset), TrackKind::audio, useStudyMusicEditName);
}

void copyStudyRhythm(ProjectEditor& editor, const std::vector<double>& lengths) {
    // The limits are read before the edit, from the project as it stands.
    std::vector<double> limits;
    const Timeline& timeline = editor.getProject().timeline;
    const std::size_t main = timeline.findMainTrackIndex();
    // An index past the end means there is no track, and the limits stay empty.
    if (main < timeline.tracks.size())
        for (const Clip& clip : timeline.tracks[main].clips)
            limits.push_back(editor.maxClipDuration(clip));
    editor.editProject(copyStudyRhythmEditName, [&lengths, &limits](Project& project) {
        Timeline& edited = project.timeline;
        // Built while the clips still have their old times; it is applied once packing has settled
        // the new ones.
        const TimedClipCarry carry(edited);
        const std::size_t index = edited.findMainTrackIndex();
        // A timeline without tracks has an empty main track: nothing to lay out.
        if (index >= edited.tracks.size()) return;
        if (!lengths.empty()) {
            edited.tracks.edit(index, [&](Track& track) {
                for (std::size_t i = 0; i < track.clips.size(); ++i) {
                    // Lengths repeat when there are more clips than shots: with {1, 2}, the third
                    // clip gets 1 again. If its media allows just 0.6 s, it gets 0.6.
                    const double wanted = lengths[i % lengths.size()];
                    const double limit = i < limits.size() ? limits[i] : wanted;
                    track.clips.mutableAt(i).duration =
                        std::max(shortestStudyClip, std::min(wanted, limit));
                }
            });
        }
        edited.packMainTrack();
        carry.apply(edited);
    });
}

}  // namespace pelmora
