#pragma once
// The marks the user draws on the frame or page for the editing agent, as free functions of
// the editor for the views that call them so (the editor's members do the work).

#include <vector>

#include "editor/AgentMark.h"
#include "editor/ProjectEditor.h"
#include "model/Geometry.h"

namespace pelmora {

// Marks closer to the playhead than this (seconds) show on the montage preview.
inline constexpr double agentMarkVisibleWindow = 0.25;
// A stroke keeps at most this many points.
inline constexpr std::size_t agentMarkMaxPoints = 400;

inline Rect getBounds(const AgentMark& mark) {
    return mark.bounds();
}
inline void addAgentMark(ProjectEditor& editor, const std::vector<Point>& points) {
    editor.addAgentMark(points);
}
inline void clearAgentMarks(ProjectEditor& editor) {
    editor.clearAgentMarks();
}
inline std::vector<AgentMark> visibleAgentMarks(const ProjectEditor& editor) {
    return editor.visibleAgentMarks();
}

}  // namespace pelmora
