#include "video/CompositionBuilder.h"

#include <algorithm>
#include <cmath>

#include "model/PlaybackRate.h"
#include "storage/AssetFiles.h"
#include "video/CompositionBuild.h"

namespace pelmora::CompositionBuilder {
namespace {

// Rounding of times made from seconds may leave a track ending a hair after the next clip's
// start; that much is taken as touching rather than as an overlap.
constexpr MediaTicks kTouching = kMediaTicksPerSecond / 1000;

// Speeds closer to 1 than this play unscaled.
constexpr double kUnscaledSpeed = 0.001;

// Usable source shorter than this (seconds) puts nothing into the composition.
constexpr double kShortestSource = 0.01;

std::optional<Uuid> videoAsset(const Clip& clip) {
    if (const auto* video = clip.layer.content.get<LayerContent::Video>()) return video->assetID;
    return std::nullopt;
}

// The length of the timeline as the composition's duration: at least half a second.
MediaTicks compositionDuration(const Timeline& timeline) {
    double length = timeline.computeDuration();
    if (!ticksFromSeconds(length)) {
        // A clip with a time that is not a number (or beyond the clock) is left out of the
        // composition; so it is of its length.
        length = 0;
        for (const Track& track : timeline.tracks) {
            for (const Clip& clip : track.clips) {
                const double end = clip.start + clip.duration;
                if (ticksFromSeconds(end)) length = std::max(length, end);
            }
        }
    }
    return *ticksFromSeconds(std::max(length, 0.5));
}

// Lead and tail of a main-track clip at position p among its neighbours: the half of its own
// transition before its start and the half of the next clip's after its end, each no more
// than the source beyond the clip's in and out points holds.
struct LeadTail {
    double lead = 0;
    double tail = 0;
};
LeadTail leadAndTail(const Track& track, const std::vector<Clip>& neighbours, const Clip& clip,
                     const ClipTiming& timing, double assetDuration) {
    LeadTail result;
    if (!track.isMain) return result;
    const auto found = std::find_if(neighbours.begin(), neighbours.end(),
                                    [&](const Clip& other) { return other.id == clip.id; });
    if (found == neighbours.end()) return result;
    const std::size_t p = static_cast<std::size_t>(found - neighbours.begin());
    const double s = timing.speed, t = timing.trimIn, u = timing.duration;
    if (p > 0 && clip.transition) {
        result.lead = std::min(clip.transition->duration * 0.5, t / s);
    }
    if (p + 1 < neighbours.size() && neighbours[p + 1].transition) {
        result.tail =
            std::min(neighbours[p + 1].transition->duration * 0.5, (assetDuration - t - u * s) / s);
    }
    // A negative or unknown length adds nothing.
    if (!(result.lead > 0)) result.lead = 0;
    if (!(result.tail > 0)) result.tail = 0;
    return result;
}

// The video of one timeline track: each video clip's source frames on one of the track's
// composition tracks (the main track alternates between two, so that a clip and the next can
// overlap during their transition).
void placeVideo(BuildState& state, const Track& track) {
    if (!isVisual(track.kind) || track.isHidden) return;
    const std::vector<Clip> neighbours = sortedByStart({track.clips.begin(), track.clips.end()});
    std::vector<const Clip*> videoClips;
    for (const Clip& clip : neighbours) {
        if (videoAsset(clip)) videoClips.push_back(&clip);
    }
    if (videoClips.empty()) return;

    Composition& composition = state.composition;
    std::vector<std::int32_t> lane;
    for (int k = 0; k < (track.isMain ? 2 : 1); ++k) {
        lane.push_back(composition.addTrack(CompositionMediaKind::video).trackID());
    }

    for (std::size_t i = 0; i < videoClips.size(); ++i) {
        const Clip& clip = *videoClips[i];
        const std::optional<std::filesystem::path> file =
            AssetFiles::shared().lookupURL(*videoAsset(clip));
        if (!file) continue;
        const std::shared_ptr<const MediaAsset> asset = AssetCache::shared().asset(*file, clip.layer.name);
        if (!asset->hasVideo) continue;
        const std::optional<ClipTiming> timing = usableTiming(clip);
        if (!timing) continue;
        const double assetDuration = asset->duration;
        const std::size_t preferred = track.isMain ? i % 2 : 0;

        std::int32_t trackID = 0;
        MediaTicks at = 0, length = 0;
        if (clip.speedRamp) {
            const std::optional<MediaTicks> wanted = ticksFromSeconds(timing->start);
            const std::vector<RampPiece>& pieces = state.piecesOf(clip, assetDuration);
            if (!wanted || pieces.empty()) continue;
            trackID = laneTrack(composition, lane, preferred, std::max<MediaTicks>(*wanted, 0),
                                CompositionMediaKind::video);
            CompositionTrack& target = *composition.track(trackID);
            at = reach(target, std::max<MediaTicks>(*wanted, 0));
            length = placePieces(target, *file, pieces, at);
        } else {
            const double s = timing->speed, t = timing->trimIn, u = timing->duration;
            const LeadTail lt = leadAndTail(track, neighbours, clip, *timing, assetDuration);
            const double sourceStart = t - lt.lead * s;
            const double sourceLength =
                std::min(assetDuration - sourceStart, s * (lt.lead + u + lt.tail));
            if (!(sourceLength > kShortestSource)) continue;
            const std::optional<MediaTicks> wanted = ticksFromSeconds(timing->start - lt.lead);
            const std::optional<MediaTicks> sourceTicks = ticksFromSeconds(sourceStart);
            const std::optional<MediaTicks> lengthTicks = ticksFromSeconds(sourceLength);
            const std::optional<MediaTicks> played = ticksFromSeconds(sourceLength / s);
            if (!wanted || !sourceTicks || !lengthTicks || !played || *played <= 0) continue;
            trackID = laneTrack(composition, lane, preferred, std::max<MediaTicks>(*wanted, 0),
                                CompositionMediaKind::video);
            CompositionTrack& target = *composition.track(trackID);
            at = reach(target, std::max<MediaTicks>(*wanted, 0));
            target.insertSource(*file, {*sourceTicks, *lengthTicks}, at);
            if (std::abs(s - 1) > kUnscaledSpeed) target.scale({at, *lengthTicks}, *played);
            length = *played;
        }
        if (length <= 0) continue;
        state.clipTracks[clip.id] = trackID;
        state.orientations[clip.id] = orientation(asset->preferredTransform);
        state.segments.push_back({{at, length}, trackID});
    }
}

}  // namespace

std::optional<ClipTiming> usableTiming(const Clip& clip) {
    ClipTiming timing{clip.start, clip.duration, clip.trimIn, getUsableSpeed(clip.speed)};
    if (!std::isfinite(timing.start) || !std::isfinite(timing.duration) ||
        !std::isfinite(timing.trimIn) || !std::isfinite(timing.speed)) {
        return std::nullopt;
    }
    // Only a damaged file holds an in point before the file's start: play from its start.
    timing.trimIn = std::max(timing.trimIn, 0.0);
    return timing;
}

std::vector<RampPiece> rampPieces(const Clip& clip, double assetDuration) {
    std::vector<RampPiece> pieces;
    const std::optional<ClipTiming> timing = usableTiming(clip);
    if (!timing || !std::isfinite(assetDuration)) return pieces;
    const double u = timing->duration, t = timing->trimIn, s = timing->speed;
    // 15 pieces a second; a length whose piece count is beyond any real clip places nothing.
    const double count = std::round(u * 15);
    if (!(count < 1e7)) return pieces;
    const auto n = std::max<long long>(4, static_cast<long long>(count));
    auto sourceAt = [&](double x) {
        if (u > 0 && clip.speedRamp) return t + u * clip.speedRamp->integrateSpeed(x / u);
        return t + x * s;
    };
    pieces.reserve(static_cast<std::size_t>(n));
    // Each piece starts where the previous one's source ended, so the ramp's integral is
    // taken once per piece.
    double next = sourceAt(0);
    for (long long k = 0; k < n; ++k) {
        const double x0 = u * static_cast<double>(k) / static_cast<double>(n);
        const double x1 = u * static_cast<double>(k + 1) / static_cast<double>(n);
        const double a = next;
        next = sourceAt(x1);
        const double b = std::min(next, assetDuration);
        const double len = b - a;
        // Where the source runs out, the clip ends early.
        if (!(len > 0.001 && a < assetDuration)) break;
        const std::optional<MediaTicks> start = ticksFromSeconds(a, 6000);
        const std::optional<MediaTicks> duration = ticksFromSeconds(len, 6000);
        const std::optional<MediaTicks> length = ticksFromSeconds(x1 - x0, 6000);
        if (!start || !duration || !length || *duration <= 0 || *length <= 0) break;
        pieces.push_back({{*start, *duration}, *length});
    }
    return pieces;
}

const std::vector<RampPiece>& BuildState::piecesOf(const Clip& clip, double assetDuration) {
    // Keyed by id, checked against what the pieces were made from: a damaged file may give
    // two clips one id.
    auto found = rampPieces_.find(clip.id);
    if (found == rampPieces_.end() || found->second.start != clip.start ||
        found->second.duration != clip.duration || found->second.trimIn != clip.trimIn ||
        found->second.speed != clip.speed || found->second.assetDuration != assetDuration ||
        found->second.ramp != clip.speedRamp) {
        Pieces made{clip.start,
                    clip.duration,
                    clip.trimIn,
                    clip.speed,
                    assetDuration,
                    clip.speedRamp.value_or(SpeedRamp{}),
                    rampPieces(clip, assetDuration)};
        found = rampPieces_.insert_or_assign(clip.id, std::move(made)).first;
    }
    return found->second.pieces;
}

MediaTicks insertRampedClip(CompositionTrack& track, const std::filesystem::path& file,
                            const Clip& clip, double assetDuration, MediaTicks at) {
    return placePieces(track, file, rampPieces(clip, assetDuration), at);
}

MediaTicks placePieces(CompositionTrack& track, const std::filesystem::path& file,
                       const std::vector<RampPiece>& pieces, MediaTicks at) {
    MediaTicks current = at;
    for (const RampPiece& piece : pieces) {
        track.insertSource(file, piece.source, current);
        track.scale({current, piece.source.duration}, piece.length);
        current += piece.length;
    }
    return current - at;
}

std::int32_t laneTrack(Composition& composition, std::vector<std::int32_t>& lane,
                       std::size_t preferred, MediaTicks at, CompositionMediaKind kind) {
    auto fits = [&](std::int32_t id) { return composition.track(id)->end() <= at + kTouching; };
    if (preferred < lane.size() && fits(lane[preferred])) return lane[preferred];
    for (const std::int32_t id : lane) {
        if (fits(id)) return id;
    }
    const std::int32_t made = composition.addTrack(kind).trackID();
    lane.push_back(made);
    return made;
}

MediaTicks reach(CompositionTrack& track, MediaTicks at) {
    const MediaTicks end = track.end();
    if (end >= at) return end;
    track.insertEmpty({end, at - end});
    return at;
}

std::vector<Clip> sortedByStart(const std::vector<Clip>& clips) {
    std::vector<Clip> sorted = clips;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Clip& a, const Clip& b) { return a.start < b.start; });
    return sorted;
}

MediaTicks trackEnd(const CompositionTrack& track) {
    return track.end();
}

ImageOrientation orientation(const Transform& transform) {
    const auto& [a, b, c, d, tx, ty] = transform;
    (void)tx, (void)ty;
    if (a == 0 && b == 1 && c == -1 && d == 0) return ImageOrientation::right;
    if (a == 0 && b == -1 && c == 1 && d == 0) return ImageOrientation::left;
    if (a == -1 && d == -1) return ImageOrientation::down;
    return ImageOrientation::up;
}

Output build(const Project& project, std::shared_ptr<FrameSink> sink, double scale) {
    BuildState state(project);
    // Every profile that ducking and voice clean-up need is known before any sound is placed.
    loadProfiles(state);
    for (const Track& track : project.timeline.tracks) {
        placeVideo(state, track);
        placeSound(state, track);
    }

    Output output;
    output.plan = RenderPlan::make(project, scale, std::move(state.clipTracks),
                                   std::move(state.orientations), std::move(sink));
    auto mix = std::make_shared<CompositionAudioMix>();
    mix->inputParameters = std::move(state.inputs);
    output.audioMix = std::move(mix);
    output.duration = compositionDuration(project.timeline);
    output.videoComposition = makeVideoComposition(output.plan, state.segments, output.duration);
    output.composition = std::make_shared<const Composition>(std::move(state.composition));
    output.segments = std::move(state.segments);
    return output;
}

}  // namespace pelmora::CompositionBuilder
