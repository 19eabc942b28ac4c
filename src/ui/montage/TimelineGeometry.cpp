/*
 * Maps between timeline time and tracks on one side and pixels on the other, for drawing and for
 * hit tests. The constructor lays out the rows once, below the ruler, and the lookups build on
 * them, so a geometry must be made anew when tracks change. Times or scales that give no finite
 * position yield an empty result instead of a broken rectangle.
 */
#include "ui/montage/TimelineGeometry.h"

#include <algorithm>
#include <cmath>

#include "ui/kit/Theme.h"

namespace pelmora {

double getLaneHeight(const Track& track) {
    // Tested before the kind, so a main track gets its own height whatever it holds.
    if (track.isMain) return TimelineGeometry::mainLaneHeight;
    if (track.kind == TrackKind::audio) return TimelineGeometry::audioLaneHeight;
    return TimelineGeometry::otherLaneHeight;
}

QColor getTrackColor(TrackKind kind) {
    // Without a default case, compilers can warn when a new kind is missing here; the return after
    // the switch covers values outside the enum.
    switch (kind) {
        case TrackKind::video: return Theme::blue();
        case TrackKind::overlay: return Theme::cyan();
        case TrackKind::text: return Theme::violet();
        case TrackKind::audio: return Theme::green();
        case TrackKind::caption: return Theme::amber();
        case TrackKind::camera: return Theme::pink();
    }
    return Theme::blue();
}

TimelineGeometry::TimelineGeometry(const Timeline& timeline, double pixelsPerSecond)
    : timeline_(timeline),
      pps_(pixelsPerSecond),
      placeable_(std::isfinite(pixelsPerSecond) && pixelsPerSecond > 0) {
    const std::size_t count = timeline_.tracks.size();
    rows_.reserve(count);
    double top = rulerHeight;
    // Tracks are walked backwards so the last one is on top: three tracks give rows for 2, 1, 0.
    // Testing before decrementing lets the unsigned index stop at 0 without wrapping.
    for (std::size_t i = count; i-- > 0;) {
        const double height = getLaneHeight(timeline_.tracks[i]);
        rows_.push_back({i, top, height});
        top += height;
    }
    contentHeight_ = top;
}

double TimelineGeometry::contentWidth() const {
    if (!placeable_) return minContentWidth;
    // The latest end of the clips that can be placed at all.
    double duration = 0;
    for (const Track& track : timeline_.tracks) {
        for (const Clip& clip : track.clips) {
            const double end = clip.start + clip.duration;
            if (std::isfinite(end)) duration = std::max(duration, end);
        }
    }
    // The slack leaves room after the last clip. A product too large for a double falls back to
    // the minimum width.
    const double width = pps_ * (duration + slackSeconds);
    return std::isfinite(width) ? std::max(width, minContentWidth) : minContentWidth;
}

const TimelineRow* TimelineGeometry::rowOfTrack(std::size_t index) const {
    // Rows are stored in reverse track order, so the track index can't be used as a position in
    // rows_.
    for (const TimelineRow& row : rows_)
        if (row.index == index) return &row;
    return nullptr;
}

const TimelineRow* TimelineGeometry::rowAt(double y) const {
    for (const TimelineRow& row : rows_)
        if (y >= row.top && y < row.top + row.height) return &row;
    return nullptr;
}

std::optional<double> TimelineGeometry::xOf(double time) const {
    if (!placeable_) return std::nullopt;
    const double x = time * pps_;
    if (!std::isfinite(x)) return std::nullopt;
    return x;
}

std::optional<double> TimelineGeometry::timeAt(double x) const {
    if (!placeable_ || !std::isfinite(x)) return std::nullopt;
    return x / pps_;
}

std::optional<QRectF> TimelineGeometry::clipRect(const Clip& clip, const TimelineRow& row) const {
    if (!placeable_) return std::nullopt;
    const double x = clip.start * pps_;
    // Very short clips are widened so they can still be seen and hit. The order of arguments
    // matters: std::max returns its first one when that is NaN, so a bad duration reaches the test
    // below instead of turning into the minimum width.
    const double w = std::max(clip.duration * pps_, minClipWidth);
    if (!std::isfinite(x) || !std::isfinite(w)) return std::nullopt;
    return QRectF(x, row.top + clipInset, w, row.height - 2 * clipInset);
}

std::optional<TimelineGeometry::ClipHit> TimelineGeometry::clipAt(
    double x, double y, const std::set<Uuid>& selected) const {
    const TimelineRow* row = rowAt(y);
    if (!row || !placeable_) return std::nullopt;
    const Track& track = timeline_.tracks[row->index];
    std::optional<ClipHit> best;
    bool bestSelected = false;
    for (std::size_t i = 0; i < track.clips.size(); ++i) {
        const Clip& clip = track.clips[i];
        const std::optional<QRectF> rect = clipRect(clip, *row);
        if (!rect || x < rect->left() || x >= rect->right() || y < rect->top() ||
            y >= rect->bottom())
            continue;
        const bool isSelected = selected.contains(clip.id);
        // Later clips stand above earlier ones of the same order.
        if (!best || isSelected || !bestSelected) {
            best = ClipHit{row->index, i, *rect};
            bestSelected = isSelected;
        }
    }
    return best;
}

std::optional<QRectF> TimelineGeometry::guideRect(double time) const {
    const std::optional<double> x = xOf(time);
    if (!x) return std::nullopt;
    // Centred on the time and running from the top of the ruler to the last lane.
    return QRectF(*x - guideWidth / 2, 0, guideWidth, contentHeight_);
}

std::optional<QRectF> TimelineGeometry::playheadBox(double playhead) const {
    const std::optional<double> x = xOf(playhead);
    if (!x) return std::nullopt;
    return QRectF(*x - playheadWidth / 2, 0, playheadWidth, contentHeight_);
}

RulerScale TimelineGeometry::rulerScale(double pps) {
    // The limits are strict: exactly 150 falls to the next case. At 100 pixels per second ticks
    // are 1 s apart and every fifth has a label, so labels are 500 pixels apart.
    if (pps > 150) return {0.5, 2};
    if (pps > 60) return {1, 5};
    if (pps > 25) return {2, 5};
    if (pps > 12) return {5, 5};
    return {10, 5};
}

std::vector<RulerTick> TimelineGeometry::rulerTicks(double pps, double width, double from,
                                                   double to) {
    std::vector<RulerTick> ticks;
    // The negated comparisons also turn away NaN, for which a plain "width <= 0" would be false.
    if (!(width > 0) || !std::isfinite(pps) || !(pps > 0) || !std::isfinite(from) ||
        !std::isfinite(to))
        return ticks;
    const RulerScale scale = rulerScale(pps);
    const double spacing = scale.step * pps;
    // Tick k stands at k × step: the same times as adding the step up from 0, since every
    // step is a whole or half second.
    double k = std::max(std::floor(from / spacing), 0.0);
    const double end = std::min(width, to);
    for (;; k += 1) {
        const double t = k * scale.step;
        const double x = t * pps;
        // The full width is excluded but the visible edge is included: with width 500 and to =
        // 300, the tick at 300 is still added.
        if (!(x < width) || x > end) break;
        const double index = std::round(t / scale.step);
        ticks.push_back({t, x, std::fmod(index, double(scale.labelEvery)) == 0});
    }
    return ticks;
}

}  // namespace pelmora
