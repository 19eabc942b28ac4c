#pragma once
// Where everything of the timeline's strip stands, in the "timeline" space whose origin is the
// ruler's top-left corner: x = time × pixels per second, the ruler 26 high, then one row per
// track in reverse list order (the last track on top). Painting, clicks, tooltips and drags all
// ask this one value, so what is drawn is what is hit.
//
// Everything is worked out in doubles. A scale that is not finite or not above 0 places
// nothing and converts no x to a time; a clip whose start or length is not finite has no
// rectangle. Callers clip to what they draw before converting to integers.

#include <cstddef>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include <QColor>
#include <QRectF>

#include "model/Timeline.h"
#include "model/Uuid.h"

namespace pelmora {

// Height of a track's row: 66 for the main track whatever its kind, 46 for an audio track,
// 40 for any other.
double getLaneHeight(const Track& track);
// The colour a track of the kind is drawn in.
QColor getTrackColor(TrackKind kind);

struct TimelineRow {
    std::size_t index = 0;  // the track's position in the timeline's list
    double top = 0;         // in the "timeline" space
    double height = 0;
};

// The ruler's tick step and how many ticks apart the labels stand.
struct RulerScale {
    double step = 1;      // seconds
    int labelEvery = 5;   // ticks
};

struct RulerTick {
    double time = 0;
    double x = 0;
    bool major = false;
};

class TimelineGeometry {
public:
    static constexpr double headerWidth = 132;
    static constexpr double rulerHeight = 26;
    static constexpr double mainLaneHeight = 66;
    static constexpr double audioLaneHeight = 46;
    static constexpr double otherLaneHeight = 40;
    static constexpr double slackSeconds = 20;
    static constexpr double minContentWidth = 900;
    static constexpr double guideWidth = 1.5;
    // A clip sits 3 below its lane's top, 6 less high than the lane, at least 6 wide.
    static constexpr double clipInset = 3;
    static constexpr double minClipWidth = 6;
    static constexpr double clipRadius = 6;
    static constexpr double playheadWidth = 14;
    static constexpr double playheadLineWidth = 1.5;
    static constexpr double keyframeBox = 14;

    TimelineGeometry(const Timeline& timeline, double pixelsPerSecond);

    const Timeline& timeline() const { return timeline_; }
    double pixelsPerSecond() const { return pps_; }
    // False while the scale is not finite or not above 0: nothing is placed then.
    bool isPlaceable() const { return placeable_; }

    // max(pps × (duration + 20), 900), or 900 while nothing is placeable.
    double contentWidth() const;
    // 26 plus every row's height.
    double contentHeight() const { return contentHeight_; }
    // Top row first.
    const std::vector<TimelineRow>& rows() const { return rows_; }
    // The row of the track at `index` in the list.
    const TimelineRow* rowOfTrack(std::size_t index) const;
    // The row under y, none over the ruler or below the last lane.
    const TimelineRow* rowAt(double y) const;

    // x of a time; none when either is not finite.
    std::optional<double> xOf(double time) const;
    // The time at x: x ÷ pps; none when nothing is placeable or x is not finite.
    std::optional<double> timeAt(double x) const;

    // The clip's rectangle in its row, or none when its numbers are not finite.
    std::optional<QRectF> clipRect(const Clip& clip, const TimelineRow& row) const;
    // The clip on top at a point: among a lane's clips a selected one stands above the others
    // and, of equals, the later in the list above the earlier.
    struct ClipHit {
        std::size_t trackIndex = 0;
        std::size_t clipIndex = 0;
        QRectF rect;
    };
    std::optional<ClipHit> clipAt(double x, double y, const std::set<Uuid>& selected) const;

    // The snap guide's rectangle (its centre on the time), none when not placeable.
    std::optional<QRectF> guideRect(double time) const;
    // The playhead's 14-wide box, the line's centre on the playhead, as tall as the content.
    std::optional<QRectF> playheadBox(double playhead) const;

    static RulerScale rulerScale(double pps);
    // The ticks standing between x `from` and `to` (and left of `width`), in time order.
    static std::vector<RulerTick> rulerTicks(double pps, double width, double from, double to);

private:
    Timeline timeline_;
    double pps_;
    bool placeable_;
    std::vector<TimelineRow> rows_;
    double contentHeight_ = rulerHeight;
};

}  // namespace pelmora
