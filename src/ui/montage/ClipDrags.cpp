/*
 * Turns pointer travel during a clip drag into times and a target track, without changing the
 * project: each function takes the clip and geometry by const reference and answers new values. A
 * move divides the travel by the zoom and snaps the start; a trim bounds the travel first, snaps
 * or rounds it, then bounds it again. Snapping comes in as a callback, so nothing here knows what
 * a clip snaps to.
 */
#include "ui/montage/ClipDrags.h"

#include <algorithm>
#include <cmath>

#include "ui/montage/TimelineGeometry.h"

namespace pelmora {
namespace {

bool hasMedia(const Clip& clip) {
    return clip.layer.content.is<LayerContent::Video>() || clip.layer.content.is<LayerContent::Audio>();
}

// `value` within lower ... upper, the lower bound winning when they cross.
double limit(double value, double lower, double upper) {
    // std::clamp would be undefined with crossed bounds, which a clip already shorter than the
    // minimum length can produce.
    return std::max(std::min(value, upper), lower);
}

}  // namespace

double minClipLength(int fps) {
    if (fps < 1) return 1;
    const double f = fps;
    // At 4 fps, 0.1 s rounds to zero frames, so the one-frame floor wins and gives 0.25 s.
    return std::max(1.0 / f, std::round(0.1 * f) / f);
}

std::size_t targetTrackIndex(const TimelineGeometry& geometry, std::size_t ownTrack, double pointerY) {
    const std::vector<TimelineRow>& rows = geometry.rows();
    const auto& tracks = geometry.timeline().tracks;
    if (rows.empty() || ownTrack >= tracks.size()) return ownTrack;
    std::size_t target = ownTrack;
    if (const TimelineRow* row = geometry.rowAt(pointerY)) target = row->index;
    else if (pointerY < rows.front().top) target = rows.front().index;
    else target = rows.back().index;
    const bool ownIsAudio = tracks[ownTrack].kind == TrackKind::audio;
    const bool targetIsAudio = tracks[target].kind == TrackKind::audio;
    return ownIsAudio == targetIsAudio ? target : ownTrack;
}

ClipMoveStep moveStep(const Clip& clip, bool alongMainTrack, double dx, double dy, double pps,
                  const SnapMove& snap) {
    if (alongMainTrack) return {std::nullopt, std::nullopt, QSizeF(dx, dy)};
    const double proposed = std::max(clip.start + dx / pps, 0.0);
    const SnappedTime snapped = snap(proposed);
    // The horizontal offset comes from the snapped time, not from dx, so the drawn clip sits where
    // liveStart says.
    return {snapped.time, snapped.guide, QSizeF(pps * (snapped.time - clip.start), dy)};
}

TrimStep trimStep(const Clip& base, TrimEdge edge, double dx, const TrimContext& context) {
    const double shortest = minClipLength(context.fps);
    const double f = std::max(context.fps, 1);
    TrimStep step{base.start, base.duration, base.trimIn, std::nullopt};
    if (!std::isfinite(dx)) return step;
    const bool media = hasMedia(base);
    if (edge == TrimEdge::leading) {
        // A speed that is not a positive number reveals media as at speed 1.
        const double speed = std::isfinite(base.speed) && base.speed > 0 ? base.speed : 1;
        // With trimIn 2 and speed 2 the bound is -1: one second of timeline uncovers two seconds
        // of source. A clip starting at 10 then starts at 9 off the main track, is 1 s longer and
        // has trimIn 0.
        const double lower = media ? -base.trimIn / speed : -base.start;
        const double upper = base.duration - shortest;
        double d = limit(dx, lower, upper);
        if (context.onMainTrack) {
            // Rounding to a frame can step past a bound that is not on a whole frame, hence the
            // second limit.
            d = limit(std::round(d * f) / f, lower, upper);
        } else {
            const SnappedTime snapped = context.snap(base.start + d);
            step.guide = snapped.guide;
            d = limit(snapped.time - base.start, lower, upper);
        }
        // On the main track the start stays: the track is laid end to end by order of start,
        // and a start pulled below an earlier clip's would reorder it.
        if (!context.onMainTrack) step.start = base.start + d;
        step.duration = base.duration - d;
        if (media) step.trimIn = base.trimIn + d * speed;
        return step;
    }
    const SnappedTime snapped = context.snap(base.start + base.duration + dx);
    step.guide = snapped.guide;
    // The minimum is applied last, so it holds even where `longest` is smaller.
    step.duration = std::max(shortest, std::min(snapped.time - base.start, context.longest));
    return step;
}

}  // namespace pelmora
