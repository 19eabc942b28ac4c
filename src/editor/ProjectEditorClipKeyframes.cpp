/*
 * Runs through a plain list of poses or impact times inside a single clip change, leaving the
 * keyframe work itself to the clip's own methods.
 */
#include "editor/ProjectEditorClipKeyframes.h"

#include "editor/ProjectEditor.h"

namespace pelmora {

void setClipKeyframes(ProjectEditor& editor, const Uuid& clipID,
                      const std::vector<TimedKeyframe>& keyframes, std::string_view undoName) {
    editor.updateClip(clipID, undoName, [&](Clip& clip) {
        for (const TimedKeyframe& keyframe : keyframes) clip.setKeyframe(keyframe.sample, keyframe.time);
    });
}

void applyClipImpacts(Clip& clip, const ClipImpacts& impacts, int fps) {
    for (double time : impacts.times)
        clip.addImpact(impacts.kind, impacts.duration, fps, time, impacts.strength);
}

void addClipImpacts(ProjectEditor& editor, const Uuid& clipID, const ClipImpacts& impacts,
                    std::string_view undoName) {
    // Read ahead of the edit because the change is handed only the clip, while the frame rate
    // belongs to the timeline.
    const int fps = editor.getProject().timeline.fps;
    editor.updateClip(clipID, undoName, [&](Clip& clip) { applyClipImpacts(clip, impacts, fps); });
}

}  // namespace pelmora
