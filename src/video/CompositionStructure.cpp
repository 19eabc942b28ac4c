/*
 * Copies a project's canvas size, frame rate and clip values into plain lanes: one lane per track
 * and one piece per clip, both in the project's order, with hidden and muted tracks included.
 */
#include "video/CompositionBuilder.h"

namespace pelmora {
namespace {

// The asset of an image, a video or a sound; none for every other content.
std::optional<Uuid> mediaAsset(const LayerContent& content) {
    if (const auto* image = content.get<LayerContent::Image>()) return image->assetID;
    if (const auto* video = content.get<LayerContent::Video>()) return video->assetID;
    if (const auto* audio = content.get<LayerContent::Audio>()) return audio->assetID;
    return std::nullopt;
}

}  // namespace

CompositionStructure::CompositionStructure(const Project& project)
    : canvas(project.format.size), fps(project.timeline.fps) {
    lanes.reserve(project.timeline.tracks.size());
    for (const Track& track : project.timeline.tracks) {
        Lane lane{track.kind, track.isMain, track.isHidden, track.isMuted, {}};
        lane.pieces.reserve(track.clips.size());
        for (const Clip& clip : track.clips) {
            // Filled by position, so this order must match the piece's fields. Of a transition
            // just the duration is kept, so changing its kind alone leaves the piece as it was.
            lane.pieces.push_back(
                {clip.id, mediaAsset(clip.layer.content), clip.start, clip.duration, clip.trimIn,
                 clip.speed, clip.volume, clip.fadeIn, clip.fadeOut,
                 clip.transition ? std::optional(clip.transition->duration) : std::nullopt});
        }
        lanes.push_back(std::move(lane));
    }
}

}  // namespace pelmora
