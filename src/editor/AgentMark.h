#pragma once
// A mark drawn on the frame or page for the editing agent. The editor holds the list of
// marks; drawing and reading them belong to the agent's pointing context.

#include <optional>
#include <vector>

#include "model/Geometry.h"
#include "model/Hashing.h"
#include "model/JsonRecord.h"
#include "model/Uuid.h"

namespace pelmora {

struct AgentMark {
    Uuid id;
    std::vector<Point> points;   // fractions of the frame or page, in drawing order
    std::optional<double> time;  // seconds on the timeline, for a mark drawn on the montage
    std::optional<Uuid> pageID;  // the page, for a mark drawn in the design workspace

    // The smallest rectangle holding every point: zero size at the one point, the zero
    // rectangle without points.
    Rect bounds() const;

    bool operator==(const AgentMark&) const = default;
};
PELMORA_HASH(AgentMark)

}  // namespace pelmora
