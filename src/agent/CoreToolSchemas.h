#pragma once
// The published face of the core tools: for each of the 39, in table order, its name, the
// description the model reads and the JSON schema of its arguments. Lists inside the texts
// and "enum"s follow the enumerations they come from, in their declaration order.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "agent/AgentTool.h"
#include "model/Json.h"

namespace pelmora::AgentTools {

struct ToolSchema {
    std::string name;
    std::string description;
    Json properties = Json::object();   // argument name -> JSON schema
    std::vector<std::string> required;  // in the order they are reported when missing
};

// All 39, built once.
const std::vector<ToolSchema>& coreToolSchemas();

// A family's tools: each schema, in its order, whose run is built; a tool whose run is not
// built yet is left out (never listed as a stub).
std::vector<AgentTool> makeFamilyTools(const std::vector<ToolSchema>& schemas,
                                       const std::map<std::string_view, AgentTool::Run>& runs);

// The ids of the built-in filter looks, in their catalogue order.
const std::vector<std::string_view>& filterLookIDs();
// The image and video models of the generation catalogue, in catalogue order.
const std::vector<std::string_view>& imageModelIDs();
const std::vector<std::string_view>& videoModelIDs();
// The first six voices of the outside voice service's list.
const std::vector<std::string_view>& featuredVoiceNames();

}  // namespace pelmora::AgentTools
