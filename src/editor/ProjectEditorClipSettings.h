#pragma once
// One clip's own settings set from plain values, as the agent's clip tools, the timeline's trim
// handles and the self-tests give them: its timing, level, fades, opacity, frame, Ken Burns,
// transition and filter look; its adjustment sliders; its chroma key. Each is one change of the
// clip with the id through ProjectEditor::updateClip (its text refitted, the main track packed
// when it lies there), committed under the name given or as a step of the open gesture; an id
// that names no clip changes nothing.

#include <optional>
#include <string_view>

#include "editor/AdjustmentChanges.h"
#include "model/Clip.h"
#include "model/Effects.h"
#include "model/FilterPreset.h"
#include "model/Geometry.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

// Each member given replaces the clip's own, exactly as given.
struct ClipFieldsChange {
    std::optional<double> start;
    std::optional<double> duration;
    std::optional<double> trimIn;
    std::optional<double> volume;
    std::optional<double> fadeIn;
    std::optional<double> fadeOut;
    std::optional<double> opacity;  // the layer's
    std::optional<Rect> frame;      // the layer's
    std::optional<bool> kenBurns;
    // Given: the clip comes in with this transition, or with none.
    std::optional<std::optional<Transition>> transition;
    // Given: the layer's filter look, or none.
    std::optional<std::optional<FilterPreset>> filter;
};

void applyClipFields(Clip& clip, const ClipFieldsChange& change);
void setClipFields(ProjectEditor& editor, const Uuid& clipID, const ClipFieldsChange& change,
                   std::string_view undoName);
// A step of the open gesture (one named "Edit" when none is open).
void setClipFieldsLive(ProjectEditor& editor, const Uuid& clipID, const ClipFieldsChange& change);

// The sliders of the clip's layer take the values, in order.
void setClipAdjustments(ProjectEditor& editor, const Uuid& clipID, const AdjustmentValues& values,
                        std::string_view undoName);
void setClipAdjustmentsLive(ProjectEditor& editor, const Uuid& clipID,
                            const AdjustmentValues& values);

// The layer's chroma key on with the effect, or off without one.
void setClipChromaKey(ProjectEditor& editor, const Uuid& clipID,
                      const std::optional<ChromaKeyEffect>& effect, std::string_view undoName);

}  // namespace pelmora
