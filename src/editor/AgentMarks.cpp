#include "editor/AgentMarks.h"

#include <algorithm>
#include <cmath>

#include "editor/ProjectEditor.h"

namespace pelmora {

Rect getBounds(const AgentMark& mark) {
    if (mark.points.empty()) return {};
    double minX = mark.points.front().x, maxX = minX;
    double minY = mark.points.front().y, maxY = minY;
    for (const Point& p : mark.points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {{minX, minY}, {maxX - minX, maxY - minY}};
}

void addAgentMark(ProjectEditor& editor, const std::vector<Point>& points) {
    constexpr double nearRepeat = 0.003;
    constexpr double plusArm = 0.012;
    std::vector<Point> kept;
    kept.reserve(points.size());
    for (const Point& raw : points) {
        // A NaN would pass any clamp and spoil the agent's context.
        if (!std::isfinite(raw.x) || !std::isfinite(raw.y)) continue;
        const Point p{std::clamp(raw.x, 0.0, 1.0), std::clamp(raw.y, 0.0, 1.0)};
        if (!kept.empty() && std::abs(p.x - kept.back().x) < nearRepeat &&
            std::abs(p.y - kept.back().y) < nearRepeat) {
            continue;
        }
        kept.push_back(p);
    }
    if (kept.empty()) return;
    if (kept.size() == 1) {
        const Point c = kept.front();
        kept = {{c.x - plusArm, c.y}, {c.x + plusArm, c.y}, c, {c.x, c.y - plusArm},
                {c.x, c.y + plusArm}};
    } else if (kept.size() > agentMarkMaxPoints) {
        const std::size_t step = kept.size() / agentMarkMaxPoints + 1;
        std::vector<Point> thinned;
        for (std::size_t i = 0; i < kept.size(); i += step) thinned.push_back(kept[i]);
        kept = std::move(thinned);
    }
    AgentMark mark;
    mark.id = Uuid::random();
    mark.points = std::move(kept);
    const Workspace workspace = editor.getWorkspace();
    if (workspace == Workspace::montage) {
        const int fps = editor.getProject().timeline.fps;
        const double rate = fps < 2 ? 1.0 : static_cast<double>(fps);
        const double playhead = editor.getPlayhead();
        mark.time = std::isfinite(playhead) ? std::round(playhead * rate) / rate : 0.0;
    } else if (workspace == Workspace::design) {
        mark.pageID = editor.getCurrentDesignID();
    }
    std::vector<AgentMark> marks = editor.getAgentMarks();
    marks.push_back(std::move(mark));
    editor.setAgentMarks(std::move(marks));
}

void clearAgentMarks(ProjectEditor& editor) {
    editor.setAgentMarks({});
    editor.setIsMarking(false);
}

std::vector<AgentMark> visibleAgentMarks(const ProjectEditor& editor) {
    std::vector<AgentMark> shown;
    const std::vector<AgentMark>& marks = editor.getAgentMarks();
    if (editor.getWorkspace() == Workspace::design) {
        const Uuid page = editor.getCurrentDesignID();
        for (const AgentMark& mark : marks) {
            if (mark.pageID == page) shown.push_back(mark);
        }
        return shown;
    }
    const double playhead = editor.getPlayhead();
    for (const AgentMark& mark : marks) {
        if (mark.time && std::abs(*mark.time - playhead) < agentMarkVisibleWindow) {
            shown.push_back(mark);
        }
    }
    return shown;
}

}  // namespace pelmora
