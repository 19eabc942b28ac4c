#pragma once
// The run actions of the layer family's two file tools: export_psd writes the current page as
// a layered Photoshop file, open_psd opens a PSD or PSB file as a new project.

#include "agent/AgentTool.h"

namespace pelmora::PhotoshopFileTools {

// {"path", "layers", "left_out"}; fails without an open project, for a page too large for
// the format, or with the file system's error when the file cannot be written.
Task<ToolOutput> exportPSD(Json arguments);
// {"project_id", "layers"}; fails with "path", "not a Photoshop file" or "couldn't open it".
Task<ToolOutput> openPSD(Json arguments);

}  // namespace pelmora::PhotoshopFileTools
