#pragma once
// The layer family of the tool table: the current page's layers worked on the way a layered
// image editor does (the layer tree, groups, the stack, layer settings, adjustment layers,
// smart filters, layer styles, masks, distortion, merging, pixel selections, gradients and
// the page's size). Every run starts with the open-project check, reads its arguments by
// their JSON type (agent/ToolArguments.h) and changes the project only through the editor,
// one named undo entry per change.

#include <set>
#include <string>
#include <vector>

#include "agent/AgentTool.h"
#include "agent/CoreToolSchemas.h"
#include "agent/ToolArguments.h"
#include "model/AdjustmentLayerContent.h"
#include "model/Layer.h"

namespace pelmora {
class ProjectEditor;
}

namespace pelmora::PhotoshopTools {

// The family's 19 names, descriptions and schemas, in table order.
const std::vector<AgentTools::ToolSchema>& toolSchemas();
// The tools whose runs are built, in table order (a tool not built yet is not listed).
std::vector<AgentTool> makeTools();

inline constexpr std::string_view unknownLayerMessage = "unknown layer_id (see get_layer_tree)";

// A copy of the first layer of the current page whose id the value names (a UUID string in
// either letter case); fails with unknownLayerMessage otherwise, whatever argument carried it.
Layer findLayer(const ProjectEditor& editor, const Json* value);

// The 33 keys a `settings` object may hold at its top level.
const std::set<std::string>& settingsKeys();
// Reads `settings` (the units an image editor shows) into `content`: unknown keys fail before
// anything is applied; each known key present is converted and clamped; the rest is kept.
// Callers apply it to a copy and keep the copy only when it succeeded.
void applySettings(const Json& settings, AdjustmentLayerContent& content);

// The runs, one per tool.
Task<ToolOutput> getLayerTree(Json arguments);
Task<ToolOutput> groupLayers(Json arguments);
Task<ToolOutput> ungroup(Json arguments);
Task<ToolOutput> setLayer(Json arguments);
Task<ToolOutput> moveLayer(Json arguments);
Task<ToolOutput> addAdjustmentLayer(Json arguments);
Task<ToolOutput> updateAdjustmentLayer(Json arguments);
Task<ToolOutput> addSmartFilter(Json arguments);
Task<ToolOutput> updateSmartFilter(Json arguments);
Task<ToolOutput> setLayerStyle(Json arguments);
Task<ToolOutput> setLayerMask(Json arguments);
Task<ToolOutput> distortLayer(Json arguments);
Task<ToolOutput> mergeLayers(Json arguments);
Task<ToolOutput> selectPixels(Json arguments);
Task<ToolOutput> useSelection(Json arguments);
Task<ToolOutput> addGradientLayer(Json arguments);
Task<ToolOutput> pageDocument(Json arguments);

}  // namespace pelmora::PhotoshopTools
