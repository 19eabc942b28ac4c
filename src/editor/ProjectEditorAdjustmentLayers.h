#pragma once
// Adjustment layers and smart filters changed by id from plain values, as the agent's tools
// give them: an adjustment layer's whole content, and one layer's smart filters added,
// changed or deleted. Each is one change of the current page's layer through
// ProjectEditor::updateLayer; nothing at all happens when the page has no such layer.

#include "editor/SmartFilterStack.h"
#include "model/AdjustmentLayerContent.h"
#include "model/SmartFilter.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

// The layer shows the adjustment content, under its kind's title ("Curves", "Gradient map" ...).
void setAdjustmentLayerContent(ProjectEditor& editor, const Uuid& layerID,
                               const AdjustmentLayerContent& content);
// The filter at the end of the layer's stack, under its kind's name.
void appendSmartFilter(ProjectEditor& editor, const Uuid& layerID, const SmartFilter& filter);
// "Filter": the settings on the layer's filter with the id; no such filter changes nothing.
void changeSmartFilter(ProjectEditor& editor, const Uuid& layerID, const Uuid& filterID,
                       const SmartFilterSettings& settings);
// "Delete filter": removeSmartFilter.
void deleteSmartFilter(ProjectEditor& editor, const Uuid& layerID, const Uuid& filterID);

}  // namespace pelmora
