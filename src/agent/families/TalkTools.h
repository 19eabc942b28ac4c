#pragma once
// The talk and subtitle family of the tool table: transcription of any speech, finished
// subtitles placed on the timeline, captions translated on this computer, reference videos
// decalled into editable kits, scripts made into videos, and (later) the talking-head tools. The family publishes all eight records; the table
// lists those whose runs are built.
//
// Shared reading rules of the family: a value of another JSON type counts as absent, strings
// are used unchanged, an integer with a fraction counts as absent; numbers a tool rounds are
// rounded half away from zero; a missing optional value is written as null.

#include <string>
#include <vector>

#include "agent/AgentTool.h"
#include "agent/CoreToolSchemas.h"
#include "editor/VideoDecal.h"
#include "platform/core/Task.h"

namespace pelmora::TalkTools {

// The family's 8 names, descriptions and schemas, in table order; built once.
const std::vector<AgentTools::ToolSchema>& toolSchemas();
// The English names of the translator's 27 languages in table order, joined with ", ".
std::string translatorLanguageList();
// The tools whose runs are built, in table order (a tool not built yet is not listed).
std::vector<AgentTool> makeTools();

// The runs, one per built tool.
Task<ToolOutput> transcribeMedia(Json arguments);
Task<ToolOutput> importSubtitles(Json arguments);
Task<ToolOutput> translateCaptions(Json arguments);
Task<ToolOutput> scriptToVideo(Json arguments);
Task<ToolOutput> decalVideo(Json arguments);
Task<ToolOutput> replaceImage(Json arguments);

// One element of decal_video's answer: "shot" (from 1), "asset_id" (upper-case UUID) and
// "box" (x, y, width, height rounded to 0.001).
Json elementJSON(const VideoDecal::Record& record);
Task<ToolOutput> talkAnalysis(Json arguments);
Task<ToolOutput> talkEdit(Json arguments);

}  // namespace pelmora::TalkTools
