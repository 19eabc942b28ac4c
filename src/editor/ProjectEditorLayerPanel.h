#pragma once
// The layers panel's edits of the current page: a layer's eye, name and lock, the opacity and
// fill of the selected layers while a slider is dragged, their blend mode, and a layer row
// dropped above, into or below another row (or on the background row).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "model/BlendMode.h"
#include "model/RGBA.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

// Where a dragged layer lands relative to the row it is dropped on.
enum class DropZone { above, into, below };

// "Hide" when the layer is visible, else "Show": flips its eye. Nothing for a layer the page
// lacks.
void toggleLayerVisibility(ProjectEditor& editor, const Uuid& layerID);
// "Rename": the name exactly as typed (not trimmed; empty is accepted).
void renameLayer(ProjectEditor& editor, const Uuid& layerID, const std::string& name);
// "Lock" in both directions: flips the layer's own lock.
void toggleLayerLock(ProjectEditor& editor, const Uuid& layerID);

// One step of an opacity drag on every selected layer, inside the "Edit" gesture the caller
// ends (ProjectEditor::endGesture) when the drag does.
void setSelectedLayersOpacityDuringDrag(ProjectEditor& editor, double opacity);
// The same for the fill opacity; 0.999 or more is stored as absent (full).
void setSelectedLayersFillDuringDrag(ProjectEditor& editor, double fill);
// The value a fill step stores.
std::optional<double> storedFillOpacity(double fill);
// "Blend mode": every selected layer takes the mode.
void setSelectedLayersBlend(ProjectEditor& editor, BlendMode mode);

// The page at `index` takes the solid colour as its background (a gradient is replaced)
// inside a gesture named `name` that ends by itself 0.7 s after the last change, so a
// continuous change of colour is one undo entry. An index past the pages changes nothing.
void setPageBackgroundLive(ProjectEditor& editor, std::string_view name, std::size_t index,
                           const RGBA& color);

// "Move layer": the dragged layer (with everything nested under it) moved relative to the
// target row's layer by the zone; without a target (the background row) to the bottom of the
// page at top level. A drop on itself, or a move the page refuses (a group into its own
// member), records nothing. After a drop on a layer row the dragged layer alone is selected,
// when it is a layer of the current page; a drop on the background row keeps the selection.
void moveDroppedLayer(ProjectEditor& editor, const Uuid& draggedID,
                      const std::optional<Uuid>& targetID, DropZone zone);

}  // namespace pelmora
