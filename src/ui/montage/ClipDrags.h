#pragma once
// The arithmetic of the clip drags on the timeline: how far a trim may go, where a moved clip
// lands (in time and on which track), and the order of the main track after a clip is dropped
// along it. Pure functions over values; the strip's mouse handlers run them as a state machine
// and hand their results to the editor.

#include <cstddef>
#include <functional>
#include <optional>

#include <QSizeF>

#include "editor/SnappedTime.h"
#include "model/Timeline.h"
#include "model/Uuid.h"

namespace pelmora {

class TimelineGeometry;

// A press that travels less than this many points is a click; a trim handle starts at 1.
constexpr double moveDragDistance = 3;
constexpr double trimDragDistance = 1;

// The shortest a trim leaves a clip: the larger of one frame and the whole frames nearest to
// 0.1 s (30 fps 0.1, 24 fps 0.0833, 25 fps 0.12, 5 fps 0.2); 1 s below 1 fps.
double minClipLength(int fps);

// The track a clip dragged from `ownTrack` lands on: the one whose row holds the pointer's y
// (in the "timeline" space), the top or bottom row beyond them. A sound stays among the audio
// tracks and any other clip among the others: crossing that line keeps its own track.
std::size_t targetTrackIndex(const TimelineGeometry& geometry, std::size_t ownTrack, double pointerY);

// Where the clip is drawn during one step of a move drag.
struct ClipMoveStep {
    std::optional<double> liveStart;  // the snapped start, except along the main track
    std::optional<double> guide;
    QSizeF offset;                    // from the clip's place, in points
};

// A step of a move drag by (dx, dy) points. Along the main track the clip follows the pointer
// freely; elsewhere its start = max(start + dx / pps, 0) is snapped by `snap` (start → start
// and guide) and it is drawn at that time, following the pointer vertically.
using SnapMove = std::function<SnappedTime(double start)>;
ClipMoveStep moveStep(const Clip& clip, bool alongMainTrack, double dx, double dy, double pps,
                  const SnapMove& snap);

enum class TrimEdge { leading, trailing };

// One step of a trim, always worked out from the clip as it was when the trim began.
struct TrimStep {
    double start = 0;
    double duration = 0;
    double trimIn = 0;
    std::optional<double> guide;
};

struct TrimContext {
    int fps = 30;
    bool onMainTrack = false;
    // ProjectEditor::maxClipDuration of the base clip (the trailing edge's limit).
    double longest = 3600;
    // ProjectEditor::snapTime for this clip, playhead included.
    std::function<SnappedTime(double time)> snap;
};

// The clip after its edge moved by `dx` seconds. The leading edge reveals no media before the
// source's first frame (video and sound) and no time before 0 (other clips), and leaves at
// least minClipLength; on the main track it moves in whole frames without snapping and keeps
// the clip's start (the track's order cannot change), elsewhere it snaps. The trailing edge
// snaps and stays within minClipLength ... longest.
TrimStep trimStep(const Clip& base, TrimEdge edge, double dx, const TrimContext& context);

}  // namespace pelmora
