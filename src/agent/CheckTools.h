#pragma once
// The check family of the tool table: check_video reviews the open montage as a viewer would
// before export and answers the findings, counted by weight.

#include <vector>

#include "agent/AgentTool.h"
#include "model/Json.h"
#include "study/VideoCheck.h"

namespace pelmora::CheckTools {

// check_video, built once per process.
std::vector<AgentTool> makeTools();

// The answer: "to_fix", "to_look_at" and one object per finding in the given order.
Json makeAnswer(const std::vector<VideoCheck>& findings);

}  // namespace pelmora::CheckTools
