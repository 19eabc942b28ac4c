/*
 * Copies the members present in a change onto each target clip, or switches its behind-subject
 * flag, as one named edit; members left out keep the clip's present values.
 */
#include "editor/ProjectEditorClipLooks.h"

#include "editor/ProjectEditor.h"

namespace pelmora {

void applyClipMotion(Clip& clip, const ClipMotionChange& change) {
    if (change.in) clip.motionIn = *change.in;
    if (change.out) clip.motionOut = *change.out;
    if (change.loop) {
        // A loop of none is stored as unset, which differs from a change without a loop: that one
        // leaves the clip's loop alone.
        if (*change.loop == LoopMotion::none)
            clip.motionLoop.reset();
        else
            clip.motionLoop = *change.loop;
    }
    if (change.inDuration) clip.motionInDuration = *change.inDuration;
    if (change.outDuration) clip.motionOutDuration = *change.outDuration;
    if (change.inOptions) clip.motionInOptions = *change.inOptions;
}

void setClipMotion(ProjectEditor& editor, const std::set<Uuid>& targets,
                   const ClipMotionChange& change, std::string_view undoName) {
    editor.editClips(undoName, targets, [&](Clip& clip) { applyClipMotion(clip, change); });
}

void setBehindSubject(ProjectEditor& editor, const std::set<Uuid>& targets, bool behind,
                      std::string_view undoName) {
    if (targets.empty()) return;
    editor.editClips(undoName, targets, [&](Clip& clip) {
        if (behind)
            clip.behindSubject = true;
        else
            clip.behindSubject.reset();
    });
}

}  // namespace pelmora
