#pragma once
// The study and motion family of the tool table: reading reference videos and songs, then
// dressing the montage like a motion designer (impacts, titles, shapes, overlays, flashes,
// camera moves, music). The family publishes all twenty records; the table lists those whose
// runs are built. Every run starts with the open-project check, reads its arguments by their
// JSON type and changes the project only through the editor, one named undo entry per change.

#include <string_view>
#include <vector>

#include "agent/AgentTool.h"
#include "agent/CoreToolSchemas.h"

namespace pelmora::StudyTools {

// The family's 20 names, descriptions and schemas, in table order.
const std::vector<AgentTools::ToolSchema>& toolSchemas();
// The tools whose runs are built, in table order (a tool not built yet is not listed).
std::vector<AgentTool> makeTools();

// "path" beside "asset_id": {"type": "string", "description": "Absolute path of a video or
// image file"}.
const Json& pathSchema();
// "asset_id" where it stands beside "path": {"type": "string", "description": "Or a library
// asset id"}.
const Json& assetIDSchema();

// The five impact kinds the impact and camera tools offer.
const std::vector<std::string_view>& impactKinds();

// The runs, one per built tool.
Task<ToolOutput> studyVideo(Json arguments);
Task<ToolOutput> videoFrames(Json arguments);
Task<ToolOutput> videoFrame(Json arguments);
Task<ToolOutput> cutOutElements(Json arguments);
Task<ToolOutput> viewAsset(Json arguments);
Task<ToolOutput> musicRhythm(Json arguments);
Task<ToolOutput> beatSequence(Json arguments);
Task<ToolOutput> musicEdit(Json arguments);
Task<ToolOutput> impact(Json arguments);
Task<ToolOutput> trackMotion(Json arguments);
Task<ToolOutput> checkLayout(Json arguments);
Task<ToolOutput> echo(Json arguments);
Task<ToolOutput> speedRamp(Json arguments);
Task<ToolOutput> addTitle(Json arguments);
Task<ToolOutput> addShapeClip(Json arguments);
Task<ToolOutput> camera(Json arguments);
Task<ToolOutput> addFlash(Json arguments);
Task<ToolOutput> addMusic(Json arguments);
Task<ToolOutput> addOverlay(Json arguments);
Task<ToolOutput> transformClip(Json arguments);

}  // namespace pelmora::StudyTools
