// Where dragged times land on the timeline, and how long a clip may become.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "editor/KeyboardModifiers.h"
#include "editor/ProjectEditor.h"
#include "model/PlaybackRate.h"
#include "state/MediaLibrary.h"

namespace pelmora {

namespace {

// How close, in points on screen, a dragged time must come to a target to be pulled to it.
constexpr double pullDistance = 8;
// Titles, pictures and shapes have no source to run out of.
constexpr double stillClipLimit = 3600;
constexpr double shortestClip = 0.1;

}  // namespace

SnappedTime ProjectEditor::snapTime(const std::set<Uuid>& excludedClipIDs, bool includePlayhead,
                                    double time) const {
    const double fps = std::max(project_.timeline.fps, 1);
    const SnappedTime onGrid{std::round(std::max(time, 0.0) * fps) / fps, std::nullopt};
    // Ctrl (Command where the keyboard has one) turns snapping off for as long as it is held.
    if (!snapping_ || queryKeyboardModifiers().testFlag(Qt::ControlModifier)) return onGrid;

    std::vector<double> candidates{0};
    for (const Marker& marker : project_.timeline.markers) candidates.push_back(marker.time);
    if (includePlayhead) candidates.push_back(playhead_);
    for (const Track& track : project_.timeline.tracks) {
        for (const Clip& clip : track.clips) {
            if (excludedClipIDs.contains(clip.id)) continue;
            candidates.push_back(clip.start);
            candidates.push_back(clip.start + clip.duration);
        }
    }

    // The first of equally near targets wins.
    double best = candidates.front();
    for (const double candidate : candidates)
        if (std::abs(candidate - time) < std::abs(best - time)) best = candidate;
    if (std::abs(best - time) < pullDistance / pixelsPerSecond_) return {best, best};
    return onGrid;
}

SnappedTime ProjectEditor::snapClipMove(const std::set<Uuid>& excludedClipIDs, double start,
                                        double duration) const {
    const SnappedTime head = snapTime(excludedClipIDs, true, start);
    const SnappedTime tail = snapTime(excludedClipIDs, true, start + duration);
    if (!tail.guide) return head;
    // The end wins only when it is strictly nearer to its target than the start.
    if (!head.guide || std::abs(*tail.guide - (start + duration)) < std::abs(*head.guide - start))
        return {std::max(*tail.guide - duration, 0.0), tail.guide};
    return head;
}

double ProjectEditor::maxClipDuration(const Clip& clip) const {
    const MediaContent* media = clip.layer.content.get<LayerContent::Video>();
    if (!media) media = clip.layer.content.get<LayerContent::Audio>();
    if (!media) return stillClipLimit;

    const std::optional<Asset> asset = app_.getLibrary().findAsset(media->assetID);
    // A file gone from the library limits the clip to what it plays now.
    const double length = asset ? asset->duration : withUsableSpeed(clip).computeSourceDuration();
    return std::max((length - clip.trimIn) / getMeanRate(clip), shortestClip);
}

}  // namespace pelmora
