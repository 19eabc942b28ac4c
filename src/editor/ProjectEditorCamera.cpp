/*
 * Finds room on the timeline for a camera clip, and gives one already there its motion and hits.
 * placeCameraClip works on whatever project it is handed, so addCameraClip can run it inside a
 * single named edit.
 */
#include "editor/ProjectEditorCamera.h"

#include <algorithm>

#include "editor/ProjectEditor.h"

namespace pelmora {

void placeCameraClip(Project& project, Clip clip) {
    auto& tracks = project.timeline.tracks;
    const double s = clip.start, d = clip.duration;
    for (std::size_t i = tracks.size(); i-- > 0;) {
        const Track& track = tracks[i];
        if (track.kind != TrackKind::camera) continue;
        const bool busy = std::any_of(track.clips.begin(), track.clips.end(), [&](const Clip& c) {
            // Both tests are strict, so clips that only touch do not clash: with one at 0 to 2, a
            // new clip at 2 to 4 finds the track free.
            return c.start < s + d && c.start + c.duration > s;
        });
        if (busy) continue;
        // The clip is moved from here, so the search must end at once.
        tracks.mutableAt(i).clips.push_back(std::move(clip));
        return;
    }
    Track track;
    track.id = Uuid::random();
    track.kind = TrackKind::camera;
    track.clips.push_back(std::move(clip));
    tracks.push_back(std::move(track));
}

void addCameraClip(ProjectEditor& editor, Clip clip) {
    editor.editProject("Camera", [&](Project& p) { placeCameraClip(p, std::move(clip)); });
}

void animateCameraClip(ProjectEditor& editor, const Uuid& clipID, const ClipMotionChange& motion,
                       const ClipImpacts& hits) {
    const int fps = editor.getProject().timeline.fps;
    editor.updateClip(clipID, "Camera", [&](Clip& clip) {
        applyClipMotion(clip, motion);
        applyClipImpacts(clip, hits, fps);
    });
}

}  // namespace pelmora
