#pragma once
// The context family of the tool table, its last two tools: get_context gives what the user
// points at as JSON, view_context the annotated picture of it.

#include <vector>

#include "agent/AgentTool.h"

namespace pelmora::ContextTools {

// get_context and view_context, in this order.
std::vector<AgentTool> makeTools();

}  // namespace pelmora::ContextTools
