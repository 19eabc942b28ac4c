/*
 * Makes one still picture of a project at a given time. makeStillPlan grabs a frame from the video
 * clips showing then and numbers them, so that the render plan and the picture table meet on the
 * same track numbers; renderStill composes that plan and draws it as a bitmap. A clip whose file
 * or frame cannot be had gets no picture, without failing the still.
 */
#include "video/CompositionStills.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/AssetImageCache.h"
#include "render/BitmapRender.h"
#include "storage/AssetFiles.h"

namespace pelmora::CompositionBuilder {

namespace {

// Sides a still may have.
constexpr double kLargestSide = 20000;

bool isUsableSize(const Size& size) {
    return size.width > 0 && size.height > 0 && size.width < kLargestSide &&
           size.height < kLargestSide;
}

}  // namespace

double stillScale(const Size& format, double maxSide) {
    const double longer = std::max(format.width, format.height);
    // A still is shrunk but not enlarged: 3840 x 2160 with maxSide 1280 gives 1/3, 640 x 360 gives
    // 1. A result of 0 means that no still can be made.
    if (!(longer > 0)) return 0;
    const double scale = std::min(maxSide / longer, 1.0);
    return std::isfinite(scale) && scale > 0 ? scale : 0;
}

double sourceTimeAt(const Clip& clip, double time) {
    const double local = time - clip.start;
    // A ramp is integrated over the clip's progress from 0 to 1, then scaled by its duration. At
    // constant speed, a clip with start 2, trimIn 5 and speed 2 shows source time 5 + 1 * 2 = 7 at
    // time 3.
    if (clip.speedRamp && clip.duration > 0)
        return clip.trimIn + clip.duration * clip.speedRamp->integrateSpeed(local / clip.duration);
    return clip.trimIn + local * clip.speed;
}

StillPlan makeStillPlan(const Project& project, double time, double maxSide) {
    // Clip ids in the order first met, each with its latest picture.
    std::vector<std::pair<Uuid, Image>> found;
    const auto entry = [&found](const Uuid& id) {
        return std::find_if(found.begin(), found.end(),
                            [&](const auto& e) { return e.first == id; });
    };
    const AssetFiles& files = AssetFiles::shared();
    for (const Track& track : project.timeline.tracks) {
        for (const Clip& clip : track.clips) {
            // Half-open: a clip shows from its start up to, not at, its end.
            if (!(clip.start <= time && time < clip.start + clip.duration)) continue;
            const MediaContent* video = clip.layer.content.get<LayerContent::Video>();
            if (!video) continue;
            const std::optional<std::filesystem::path> file = files.lookupURL(video->assetID);
            if (!file) continue;
            const std::optional<QImage> frame =
                grabVideoFrame(*file, sourceTimeAt(clip, time), kStillSourceSide);
            if (!frame) continue;
            Image picture = Image::fromBitmap(*frame);
            const auto at = entry(clip.id);
            // When an id is met again, its newer picture takes the old one's place and an empty
            // one removes it, so the numbers given below have no gaps.
            if (picture.isEmpty()) {
                if (at != found.end()) found.erase(at);
            } else if (at != found.end()) {
                at->second = std::move(picture);
            } else {
                found.emplace_back(clip.id, std::move(picture));
            }
        }
    }

    RenderPlan::ClipTracks clipTracks;
    StillPictures sources;
    std::int32_t number = 0;
    for (auto& [id, picture] : found) {
        ++number;
        clipTracks.emplace(id, number);
        sources.emplace(number, std::move(picture));
    }
    const double scale = stillScale(project.format.size, maxSide);
    return {RenderPlan::make(project, scale, std::move(clipTracks), {}, nullptr),
            std::move(sources)};
}

std::optional<QImage> renderStill(const Project& project, double time, double maxSide) {
    // Checked first, so that no frame is grabbed for a still that cannot be drawn.
    if (stillScale(project.format.size, maxSide) <= 0) return std::nullopt;
    const StillPlan still = makeStillPlan(project, time, maxSide);
    const Size size = still.plan->renderSize;
    if (!isUsableSize(size)) return std::nullopt;
    const Image frame = still.plan->composeFromImages(std::nullopt, still.sources, time);
    return renderCGImage(frame, ImageRect{0, 0, size.width, size.height});
}

}  // namespace pelmora::CompositionBuilder
