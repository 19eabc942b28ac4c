// The quick trims at the playhead (keys Q and W), the freeze frame, and where the playhead
// lies within a clip.

#include <algorithm>
#include <filesystem>

#include "editor/ProjectEditor.h"
#include "render/AssetImageCache.h"
#include "render/ImageEncoders.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"
#include "video/CompositionStills.h"
#include "video/MontagePlayer.h"

namespace pelmora {

namespace {

// A playhead exactly on a cut lies within both neighbouring clips.
constexpr double playheadTolerance = 0.001;
// The tolerance's edges count whatever the rounding of the subtraction (0.999 - 1 lies a hair
// below -0.001).
constexpr double playheadEdgeSlack = 1e-9;
// Longest side of a video's freeze frame.
constexpr double freezeVideoSide = 3840;
constexpr double freezeDuration = 3;
// The still goes in just after the cut, so it follows the left piece.
constexpr double freezeInsertOffset = 0.001;

bool liesUnder(const Clip& clip, double t) {
    return clip.start <= t && t < clip.start + clip.duration;
}

}  // namespace

std::optional<double> ProjectEditor::getPlayheadTimeInClip(const Clip& clip) const {
    const double d = playhead_ - clip.start;
    if (d >= -playheadTolerance - playheadEdgeSlack &&
        d <= clip.duration + playheadTolerance + playheadEdgeSlack)
        return d;
    return std::nullopt;
}

void ProjectEditor::trimToPlayhead(bool trimStart) {
    const double t = playhead_;
    std::set<Uuid> targets;
    for (const Track& track : project_.timeline.tracks) {
        for (const Clip& clip : track.clips) {
            if (!selectedClips_.empty() && !selectedClips_.contains(clip.id)) continue;
            if (liesUnder(clip, t)) targets.insert(clip.id);
        }
    }
    if (targets.empty()) {
        app_.showToast(std::string(trimHintMessage), Toast::Style::info);
        return;
    }

    // The split leaves the left pieces under the targets' ids and selects the right pieces;
    // when nothing could be split the selection stays on the targets.
    setSelectedClips(targets);
    splitClipsAtPlayhead();
    const std::set<Uuid> rightPieces = selectedClips_;

    if (!trimStart) {
        setSelectedClips(rightPieces);
        deleteSelectedClips();
        return;
    }

    setSelectedClips(targets);
    deleteSelectedClips();
    // The right pieces stay selected even when nothing was split and they went with the
    // targets (ids that name no clip are ignored by every reader of the selection). Packing
    // moved the kept pieces; the playhead follows the earliest of them.
    setSelectedClips(rightPieces);
    std::optional<double> earliest;
    for (const Track& track : project_.timeline.tracks) {
        for (const Clip& clip : track.clips) {
            if (!rightPieces.contains(clip.id)) continue;
            earliest = earliest ? std::min(*earliest, clip.start) : clip.start;
        }
    }
    if (earliest) getPlayer().seek(*earliest);
}

void ProjectEditor::freezeFrame(std::function<void(std::optional<std::string>)> done) {
    using Done = std::function<void(std::optional<std::string>)>;
    const auto finish = [](const Done& callback, std::optional<std::string_view> failure = {}) {
        if (callback) callback(failure ? std::optional<std::string>(*failure) : std::nullopt);
    };
    const double t = playhead_;
    const Timeline& timeline = project_.timeline;
    const std::size_t main = timeline.findMainTrackIndex();
    std::optional<Clip> source;
    if (main < timeline.tracks.size())
        for (const Clip& clip : timeline.tracks[main].clips)
            if (liesUnder(clip, t)) {
                source = clip;
                break;
            }
    if (!source) {
        app_.showToast(std::string(freezeHintMessage), Toast::Style::info);
        return finish(done, freezeHintMessage);
    }

    // The picture and its PNG bytes are made off the main thread from copies; a video shows
    // its own source frame, anything else the whole frame of every track.
    std::function<std::optional<std::string>()> capture;
    const bool video = source->layer.content.is<LayerContent::Video>();
    if (video) {
        const Uuid asset = source->layer.content.get<LayerContent::Video>()->assetID;
        const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(asset);
        if (!file) {
            app_.showToast(std::string(freezeFailedMessage), Toast::Style::error);
            return finish(done, freezeFailedMessage);
        }
        const double at = CompositionBuilder::sourceTimeAt(*source, t);
        capture = [file = *file, at]() -> std::optional<std::string> {
            const std::optional<QImage> frame = grabVideoFrame(file, at, freezeVideoSide);
            return frame ? encodePNG(*frame) : std::nullopt;
        };
    } else {
        const double side = std::max(project_.format.size.width, project_.format.size.height);
        capture = [project = project_, t, side]() -> std::optional<std::string> {
            const std::optional<QImage> frame = CompositionBuilder::renderStill(project, t, side);
            return frame ? encodePNG(*frame) : std::nullopt;
        };
    }

    runInBackground(std::move(capture), [this, t, video, source = *source, done = std::move(done),
                                         finish](std::optional<std::string> png) {
        if (!png) {
            app_.showToast(std::string(freezeFailedMessage), Toast::Style::error);
            return finish(done, freezeFailedMessage);
        }
        const std::optional<Asset> asset = app_.getLibrary().addData(
            *png, AssetKind::image, "Freeze frame", "png", AssetOrigin::edited("freeze"), {});
        if (!asset) {
            app_.showToast(std::string(freezeFailedMessage), Toast::Style::error);
            return finish(done, freezeFailedMessage);
        }
        // The clip may have gone while the picture was made: then nothing is inserted.
        if (!project_.timeline.findClip(source.id)) return finish(done, freezeFailedMessage);

        Clip still;
        still.layer = source.layer;
        still.layer.id = Uuid::random();
        still.layer.name = "Freeze frame";
        ImageContent picture;
        picture.assetID = asset->id;
        still.layer.content = LayerContent::image(picture);
        if (!video) still.layer.frame = Rect{{0, 0}, project_.format.size};
        still.start = 0;
        still.duration = freezeDuration;
        if (const std::optional<KeyframeSample> pose = source.sampleKeyframes(t - source.start))
            still.keyframes = std::vector<ClipKeyframe>{ClipKeyframe{
                Uuid::random(), 0, pose->center, pose->scale, pose->rotation, pose->opacity, {}}};

        // Cut where the frame was taken, even when the playhead has moved on since.
        setSelectedClips({source.id});
        splitClipsAt(t);
        addClipToVideo(std::move(still), t + freezeInsertOffset);
        app_.showToast(std::string(freezeAddedMessage), Toast::Style::success);
        finish(done);
    });
}

}  // namespace pelmora
