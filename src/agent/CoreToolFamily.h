#pragma once
// The core family of the tool table: the tools of agent/CoreToolSchemas.h in their order, each
// with its run action. A tool whose run action is not built yet is left out (it is never
// listed as a stub); its schema waits in CoreToolSchemas for the work it calls.

#include <vector>

#include "agent/AgentTool.h"

namespace pelmora::AgentTools {

std::vector<AgentTool> makeTools();

}  // namespace pelmora::AgentTools
