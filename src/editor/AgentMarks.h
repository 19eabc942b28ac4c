#pragma once
// The marks the user draws on the frame or page for the editing agent: adding a stroke as a
// mark, clearing them, which of them belong to what is shown, and a mark's box. Kept beside
// the editor rather than in it, so the many files that include the editor do not depend on it.

#include <vector>

#include "editor/AgentMark.h"
#include "model/Geometry.h"

namespace pelmora {

class ProjectEditor;

// Marks closer to the playhead than this (seconds) show on the montage preview.
inline constexpr double agentMarkVisibleWindow = 0.25;
// A stroke keeps at most this many points.
inline constexpr std::size_t agentMarkMaxPoints = 400;

// The smallest rectangle holding every point; the zero rectangle without points.
Rect getBounds(const AgentMark& mark);

// Makes a mark of a drawn stroke (fractions of the picture) and appends it: points that are not
// finite are dropped, the rest clamped to 0...1 and near repeats (within 0.003 on both axes of
// the last kept point) dropped; a single point becomes a small plus; more than 400 points are
// thinned. The montage stamps the playhead on the frame grid, the design workspace the page.
// Nothing happens when no point is left.
void addAgentMark(ProjectEditor& editor, const std::vector<Point>& points);

// No marks, and drawing mode off.
void clearAgentMarks(ProjectEditor& editor);

// The marks of what is shown, in drawing order: the current page's in the design workspace,
// else those drawn less than 0.25 s from the playhead.
std::vector<AgentMark> visibleAgentMarks(const ProjectEditor& editor);

}  // namespace pelmora
