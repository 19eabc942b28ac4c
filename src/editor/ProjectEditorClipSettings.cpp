/*
 * Writes plain values into a single clip, found by its id through the editor. The change structs
 * are turned into clip edits by applyClipFields and applyAdjustmentValues, and the named and live
 * setters share these, so a dragged value and a committed one are written alike.
 */
#include "editor/ProjectEditorClipSettings.h"

#include "editor/ProjectEditor.h"

namespace pelmora {

void applyClipFields(Clip& clip, const ClipFieldsChange& change) {
    // Each test asks whether a value was given, not whether it is nonzero, so a volume of 0 or a
    // kenBurns of false is still written.
    if (change.start) clip.start = *change.start;
    if (change.duration) clip.duration = *change.duration;
    if (change.trimIn) clip.trimIn = *change.trimIn;
    if (change.volume) clip.volume = *change.volume;
    if (change.fadeIn) clip.fadeIn = *change.fadeIn;
    if (change.fadeOut) clip.fadeOut = *change.fadeOut;
    if (change.opacity) clip.layer.opacity = *change.opacity;
    if (change.frame) clip.layer.frame = *change.frame;
    if (change.kenBurns) clip.kenBurns = *change.kenBurns;
    // Two optionals are nested here: the outer one says whether to change the transition, and the
    // inner one is copied as it is, so an empty inner value removes it. The filter works the same
    // way.
    if (change.transition) clip.transition = *change.transition;
    if (change.filter) clip.layer.filter = *change.filter;
}

void setClipFields(ProjectEditor& editor, const Uuid& clipID, const ClipFieldsChange& change,
                   std::string_view undoName) {
    editor.updateClip(clipID, undoName, [&](Clip& clip) { applyClipFields(clip, change); });
}

void setClipFieldsLive(ProjectEditor& editor, const Uuid& clipID, const ClipFieldsChange& change) {
    editor.updateClipLive(clipID, [&](Clip& clip) { applyClipFields(clip, change); });
}

void setClipAdjustments(ProjectEditor& editor, const Uuid& clipID, const AdjustmentValues& values,
                        std::string_view undoName) {
    editor.updateClip(clipID, undoName,
                      [&](Clip& clip) { applyAdjustmentValues(clip.layer.adjustments, values); });
}

void setClipAdjustmentsLive(ProjectEditor& editor, const Uuid& clipID,
                            const AdjustmentValues& values) {
    editor.updateClipLive(
        clipID, [&](Clip& clip) { applyAdjustmentValues(clip.layer.adjustments, values); });
}

void setClipChromaKey(ProjectEditor& editor, const Uuid& clipID,
                      const std::optional<ChromaKeyEffect>& effect, std::string_view undoName) {
    editor.updateClip(clipID, undoName, [&](Clip& clip) { clip.layer.effects.chromaKey = effect; });
}

}  // namespace pelmora
