/*
 * Finds a keyframe in a clip by position or id and, when its curve differs, passes the new one to
 * the editor as a live change.
 */
#include "editor/ProjectEditorKeyframeCurves.h"

#include <vector>

#include "editor/ProjectEditor.h"

namespace pelmora {

void setKeyframeCurveLive(ProjectEditor& editor, const Uuid& clipID, std::size_t index,
                          const Uuid& keyframeID, const std::optional<Curve>& curve) {
    const std::optional<Clip> clip = editor.getProject().timeline.findClip(clipID);
    if (!clip || !clip->keyframes) return;
    const std::vector<ClipKeyframe>& keys = *clip->keyframes;
    std::optional<std::size_t> at;
    // The index is only a hint: it counts when the id there matches, otherwise the whole list is
    // searched.
    if (index < keys.size() && keys[index].id == keyframeID) {
        at = index;
    } else {
        for (std::size_t i = 0; i < keys.size() && !at; ++i)
            if (keys[i].id == keyframeID) at = i;
    }
    // An equal curve stops here, so it starts no live update.
    if (!at || keys[*at].curve == curve) return;
    editor.updateClipLive(clipID, [i = *at, &curve](Clip& c) {
        if (c.keyframes && i < c.keyframes->size()) (*c.keyframes)[i].curve = curve;
    });
}

}  // namespace pelmora
