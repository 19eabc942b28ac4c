/*
 * Turns the strokes drawn for the agent into stored marks, picks those to show and words the
 * selection as one line of text. A stroke is filtered, thinned, then tied to a moment in the
 * montage or a page in the design. That tie is what visibleAgentMarks later compares with the
 * playhead or current page. The list itself is read through getAgentMarks and replaced whole
 * through setAgentMarks, never edited in place.
 */
#include "editor/AgentMarks.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "editor/ProjectEditor.h"
#include "sound/Graphemes.h"

namespace pelmora {

namespace {

// A name shown in the summary: whole up to 26 characters, else its first 24 and an ellipsis.
std::string shortenName(const std::string& name) {
    constexpr std::size_t longest = 26;
    constexpr std::size_t kept = 24;
    // Lengths are counted in characters, but substr cuts at bytes: starts[24] is the byte where
    // the 25th character begins, so no UTF-8 sequence is split. A name of 27 characters shows 24
    // and the ellipsis.
    const std::vector<std::size_t> starts = characterStarts(name);
    if (starts.size() <= longest) return name;
    return name.substr(0, starts[kept]) + "\xE2\x80\xA6";
}

std::string quoted(const std::string& name) {
    return "\xE2\x80\x9C" + shortenName(name) + "\xE2\x80\x9D selected";
}

}  // namespace

Rect AgentMark::bounds() const {
    // Without this, front() on an empty list would be undefined.
    if (points.empty()) return {};
    double minX = points.front().x, maxX = minX;
    double minY = points.front().y, maxY = minY;
    for (const Point& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {{minX, minY}, {maxX - minX, maxY - minY}};
}

void ProjectEditor::addAgentMark(const std::vector<Point>& points) {
    constexpr double nearRepeat = 0.003;
    constexpr double plusArm = 0.012;
    std::vector<Point> kept;
    kept.reserve(points.size());
    for (const Point& raw : points) {
        // A NaN would pass any clamp and spoil the agent's context.
        if (!std::isfinite(raw.x) || !std::isfinite(raw.y)) continue;
        const Point p{std::clamp(raw.x, 0.0, 1.0), std::clamp(raw.y, 0.0, 1.0)};
        // Compared with the last point kept, not the last one received, so a slow stroke still
        // advances: of x = 0.500, 0.502, 0.504 on one height, the second is dropped and the third
        // kept, 0.004 away.
        if (!kept.empty() && std::abs(p.x - kept.back().x) < nearRepeat &&
            std::abs(p.y - kept.back().y) < nearRepeat) {
            continue;
        }
        kept.push_back(p);
    }
    if (kept.empty()) return;
    if (kept.size() == 1) {
        const Point c = kept.front();
        // A single tap becomes a plus drawn as one stroke: left to right, back to the centre, then
        // up and down.
        kept = {{c.x - plusArm, c.y}, {c.x + plusArm, c.y}, c, {c.x, c.y - plusArm},
                {c.x, c.y + plusArm}};
    } else if (kept.size() > agentMarkMaxPoints) {
        // The step is always greater than size / 400, so at most 400 points remain: 1000 points
        // give step 3 and keep 334.
        const std::size_t step = kept.size() / agentMarkMaxPoints + 1;
        std::vector<Point> thinned;
        thinned.reserve(kept.size() / step + 1);
        for (std::size_t i = 0; i < kept.size(); i += step) thinned.push_back(kept[i]);
        kept = std::move(thinned);
    }
    AgentMark mark;
    mark.id = Uuid::random();
    mark.points = std::move(kept);
    if (getWorkspace() == Workspace::montage) {
        const int fps = getProject().timeline.fps;
        const double rate = fps < 2 ? 1.0 : static_cast<double>(fps);
        const double playhead = getPlayhead();
        // Snapped to the frame grid: at 30 fps, 1.234 s gives round(37.02) / 30 = 1.2333 s. Rates
        // under 2 snap to whole seconds.
        mark.time = std::isfinite(playhead) ? std::round(playhead * rate) / rate : 0.0;
    } else if (getWorkspace() == Workspace::design) {
        mark.pageID = getCurrentDesignID();
    }
    std::vector<AgentMark> marks = getAgentMarks();
    marks.push_back(std::move(mark));
    setAgentMarks(std::move(marks));
}

void ProjectEditor::clearAgentMarks() {
    setAgentMarks({});
    setIsMarking(false);
}

std::vector<AgentMark> ProjectEditor::visibleAgentMarks() const {
    std::vector<AgentMark> shown;
    const std::vector<AgentMark>& marks = getAgentMarks();
    if (getWorkspace() == Workspace::design) {
        const Uuid page = getCurrentDesignID();
        for (const AgentMark& mark : marks) {
            if (mark.pageID == page) shown.push_back(mark);
        }
        return shown;
    }
    const double playhead = getPlayhead();
    for (const AgentMark& mark : marks) {
        // Every workspace but design comes here, and marks without a time are skipped. The limit
        // is exclusive: with the playhead at 2 s, a mark at 1.8 s shows and one at 1.75 s doesn't.
        if (mark.time && std::abs(*mark.time - playhead) < agentMarkVisibleWindow) {
            shown.push_back(mark);
        }
    }
    return shown;
}

std::optional<std::string> ProjectEditor::describeSelection() const {
    std::vector<std::string> parts;
    const Workspace workspace = getWorkspace();
    if (workspace == Workspace::montage && !getSelectedClips().empty()) {
        const std::size_t count = getSelectedClips().size();
        const std::vector<Clip> found = getSelectedClipsInOrder();
        // The title of a multiple selection counts every selected id, named after the first
        // clip found in timeline order.
        if (count >= 2 && !found.empty()) {
            parts.push_back(
                fmt::format("{} {}s selected", count, getClipKindWord(found.front())));
        } else if (found.size() == 1) {
            parts.push_back(quoted(found.front().layer.name));
        } else {
            parts.push_back(fmt::format("{} clips selected", count));
        }
    }
    if (workspace == Workspace::design) {
        const std::set<Uuid>& layers = getSelection();
        if (layers.size() == 1) {
            const std::optional<Layer> layer = getCurrentDesign().findLayer(*layers.begin());
            parts.push_back(quoted(layer ? layer->name : std::string("layer")));
        } else if (layers.size() > 1) {
            parts.push_back(fmt::format("{} layers selected", layers.size()));
        }
        if (getPixelSelection()) parts.push_back("an area selected");
    }
    // Counts all marks, including those visibleAgentMarks would leave out now.
    const std::size_t marks = getAgentMarks().size();
    if (marks == 1) {
        parts.push_back("1 mark drawn");
    } else if (marks > 1) {
        parts.push_back(fmt::format("{} marks drawn", marks));
    }
    if (parts.empty()) return std::nullopt;
    std::string line = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) line += " \xC2\xB7 " + parts[i];
    return line;
}

}  // namespace pelmora
