#pragma once
// What the user points at (selected clips or layers, a pixel selection, drawn marks) in the
// forms the language model gets: the context object of ids, texts, times and boxes, the
// annotated picture of the frame or page, and the text of a request with the context in front.
// All of it reads the editor afresh on the main thread.
//
// Boxes are [x, y, width, height] fractions of the frame (or page) from its top-left corner,
// each written as its "%.3f" text read back as a number; times the same with two decimals.
// The user's locale never changes how a number is written.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/AgentMark.h"
#include "model/Clip.h"
#include "model/Geometry.h"
#include "model/Json.h"
#include "platform/core/Task.h"

namespace pelmora {

class ProjectEditor;

// The value as its text with `decimals` digits after the point, read back as a number; null
// when it is not finite.
Json roundedNumber(double value, int decimals);

// Where a clip's content sits in the frame at timeline time `time`, in frame fractions: the ink
// of text, caption and block clips measured on a small render, else the layer's frame (posed
// by its keyframes at that time). Rotation is not applied.
Rect clipBox(const ProjectEditor& editor, const Clip& clip, double time);

// The clips a montage mark touches: the small clips under it at its time, topmost track first;
// when only large ones (more than 0.85 of the frame) are under it, the first of them.
std::vector<Clip> clipsUnderMark(const ProjectEditor& editor, const AgentMark& mark);

// The pointing context: workspace, summary, playhead, selected clips or layers, the selected
// track or area, every mark, and the note on boxes.
Json makeAgentContext(const ProjectEditor& editor);

// The JPEG (quality 0.85) of the frame or page with the selected clips or layers outlined and
// the marks drawn, its longer side at most `maxSide` (a page exactly `maxSide`). The montage
// shows `time`, else the last mark's time, else the playhead. None when the picture can't be
// made.
Task<std::optional<std::string>> renderContextPicture(std::shared_ptr<ProjectEditor> editor,
                                                       std::optional<double> time,
                                                       double maxSide);

// The user's turn for the language model: the bare request when nothing is pointed at, else
// the context object's compact JSON, then "My request: " and the request.
std::string makeAgentRequestText(const ProjectEditor& editor, const std::string& request);

}  // namespace pelmora
