// The whole montage picture at one time: tracks in order, the main track with its backdrop
// and transitions, blends and behind-subject clips.

#include <algorithm>
#include <cmath>

#include "platform/imaging/Filter.h"
#include "platform/imaging/ImageOpacity.h"
#include "render/AdjustmentRender.h"
#include "render/BlendImage.h"
#include "render/SubjectMatte.h"
#include "video/RenderPlan.h"

namespace pelmora {
namespace {

const Color4 kBlack{0, 0, 0, 1};

Image solid(const Color4& color, const ImageRect& rect) {
    return Image::constant(color).cropped(rect);
}

bool isActive(const Clip& clip, double t) {
    return clip.start <= t && t < clip.start + clip.duration;
}

// Clips whose content changes the picture beneath later clips: after them the subject of the
// picture has to be found again.
bool changesThePicture(const LayerContent& content) {
    return content.is<LayerContent::Image>() || content.is<LayerContent::Video>() ||
           content.is<LayerContent::DesignRef>() || content.is<LayerContent::SceneRef>() ||
           content.is<LayerContent::Group>();
}

// Whether a video clip of the track shows at t: active, or in the transition beside it.
bool showsFootage(const Track& track, double t) {
    const auto& clips = track.clips;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const Clip& clip = clips[i];
        if (!clip.layer.content.is<LayerContent::Video>()) continue;
        double from = clip.start, to = clip.start + clip.duration;
        if (track.isMain) {
            if (clip.transition) from -= clip.transition->duration / 2;
            if (i + 1 < clips.size() && clips[i + 1].transition) to += clips[i + 1].transition->duration / 2;
        }
        if (from <= t && t < to) return true;
    }
    return false;
}

// The placed picture at opacity alpha through the alpha vector of a colour matrix.
Image withOpacity(const Image& image, double alpha) {
    if (alpha >= 0.999) return image;
    std::optional<Filter> filter = makeFilterWithParameters(
        "CIColorMatrix", {{std::string(kInputImageKey), image},
                          {"inputAVector", FilterVector{0, 0, 0, std::max(alpha, 0.0)}}});
    return filter ? filter->outputImage() : Image();
}

// The layer image blended onto the frame by the blend mode's filter; source-over for normal,
// or when the filter cannot be made or gives nothing.
Image blendOnto(const Image& layer, const Image& frame, BlendMode mode) {
    if (const std::optional<std::string_view> name = getCIFilterName(mode)) {
        if (std::optional<Filter> filter = makeFilter(*name)) {
            filter->setValue(kInputImageKey, layer);
            filter->setValue(kInputBackgroundImageKey, frame);
            const Image out = filter->outputImage();
            if (!out.isEmpty()) return out;
        }
    }
    return layer.over(frame);
}

}  // namespace

ImageRect RenderPlan::frameRect() const {
    return ImageRect::make(0, 0, renderSize.width, renderSize.height);
}

SubjectSegmenter::PictureKind RenderPlan::subjectKindBelow(double t, const Uuid& clipID) const {
    for (const Track& track : project.timeline.tracks) {
        if (track.isHidden || track.kind == TrackKind::audio || track.kind == TrackKind::camera) continue;
        const bool holds = std::any_of(track.clips.begin(), track.clips.end(),
                                       [&clipID](const Clip& c) { return c.id == clipID; });
        if (holds) {
            // Only the clips drawn before it on its own track.
            for (const Clip& clip : track.clips) {
                if (clip.id == clipID) break;
                if (isActive(clip, t) && clip.layer.content.is<LayerContent::Video>())
                    return SubjectSegmenter::PictureKind::frame;
            }
            return SubjectSegmenter::PictureKind::still;
        }
        if (showsFootage(track, t)) return SubjectSegmenter::PictureKind::frame;
    }
    return SubjectSegmenter::PictureKind::still;
}

Image RenderPlan::composeFrame(double t, const std::optional<Uuid>& stopClip,
                               const SourceFrameProvider& provider) const {
    const ImageRect R = frameRect();
    // Everything drawn for this frame sees its time: grain moves with the film.
    const GrainTimeScope grain(t);
    Image frame = solid(kBlack, R);

    // The subject of the picture composed so far, found at most once per change of it.
    bool matteValid = false;
    std::optional<Image> matte;

    for (const Track& track : project.timeline.tracks) {
        if (track.isHidden || track.kind == TrackKind::audio) continue;
        if (track.kind == TrackKind::camera) {
            for (const Clip& clip : track.clips) {
                if (!isActive(clip, t)) continue;
                // The camera moves everything below it; what it uncovers is black. Its opacity
                // is not used.
                const PlacedLayer placed = compositeLayer(frame.cropped(R), 0, clip, t);
                frame = placed.image.over(solid(kBlack, R)).cropped(R);
            }
            matteValid = false;
            continue;
        }
        if (track.isMain) {
            const Image main = composeMainTrack(track, t, provider);
            // An opaque main track over the whole frame hides the black exactly.
            frame = isOpaqueOver(main, R) ? main : main.over(frame);
            matteValid = false;
            continue;
        }
        for (const Clip& clip : track.clips) {
            if (!isActive(clip, t)) continue;
            if (stopClip && *stopClip == clip.id) return frame.cropped(R);
            const std::optional<ClipSource> source = clipSourceImage(clip, t, provider);
            if (!source) continue;
            const PlacedLayer placed = compositeLayer(source->image, source->padding, clip, t);
            const double alpha = placed.opacity;

            std::optional<Image> front;
            if (clip.behindSubject.value_or(false) && alpha > 0.001) {
                if (!matteValid) {
                    matte = SubjectMatte::makeMatte(frame, R, subjectKindBelow(t, clip.id));
                    matteValid = true;
                }
                if (matte) front = SubjectMatte::maskWithMatte(frame, *matte, R);
            }
            frame = blendOnto(withOpacity(placed.image, alpha), frame, clip.layer.blend);
            if (front) {
                // The same subject stands in front of later behind-subject clips.
                frame = front->over(frame);
            } else if (changesThePicture(clip.layer.content)) {
                matteValid = false;
            }
        }
    }
    return frame.cropped(R);
}

Image RenderPlan::composeFromImages(const std::optional<Uuid>& stopClip,
                                    const StillPictures& pictures, double t) const {
    const SourceFrameProvider provider = [&pictures](std::int32_t trackID) -> std::optional<Image> {
        const auto found = pictures.find(trackID);
        if (found == pictures.end()) return std::nullopt;
        return found->second;
    };
    return composeFrame(t, stopClip, provider);
}

Image RenderPlan::composeForChecks(const std::optional<Uuid>& stopClip,
                                   const StillPictures& pictures, double t) const {
    return composeFromImages(stopClip, pictures, t);
}

Image RenderPlan::composeMainTrack(const Track& track, double t,
                                   const SourceFrameProvider& provider) const {
    const ImageRect R = frameRect();
    const auto& clips = track.clips;
    std::size_t index = clips.size();
    for (std::size_t i = 0; i < clips.size(); ++i) {
        if (isActive(clips[i], t)) {
            index = i;
            break;
        }
    }
    if (index == clips.size()) return {};

    auto draw = [&](const Clip& c) -> Image {
        const std::optional<ClipSource> source = clipSourceImage(c, t, provider);
        if (!source) return solid(kBlack, R);
        const PlacedLayer placed = compositeLayer(source->image, source->padding, c, t);
        // An opaque clip at full opacity over the whole frame hides any backdrop exactly (s +
        // d (1 - 1) is s): the backdrop is not drawn.
        if (placed.opacity >= 0.999 && isOpaqueOver(placed.image, R)) return placed.image.cropped(R);
        const Image backdrop = mainTrackBackdrop(c, source->image, source->padding, R);
        // A main-track clip's own blend mode is not applied.
        return blendImage(placed.image, backdrop, BlendMode::normal, placed.opacity).cropped(R);
    };

    const Clip& clip = clips[index];
    const Clip* from = nullptr;
    const Clip* to = nullptr;
    double spanStart = 0, d = 0;
    TransitionKind kind = TransitionKind::fade;
    if (index > 0 && clip.transition && t < clip.start + clip.transition->duration / 2) {
        from = &clips[index - 1];
        to = &clip;
        d = clip.transition->duration;
        spanStart = clip.start - d / 2;
        kind = clip.transition->kind;
    } else if (index + 1 < clips.size() && clips[index + 1].transition &&
               clip.start + clip.duration - clips[index + 1].transition->duration / 2 <= t) {
        from = &clip;
        to = &clips[index + 1];
        d = to->transition->duration;
        spanStart = clip.start + clip.duration - d / 2;
        kind = to->transition->kind;
    }
    if (!from) return draw(clip);
    // Both clips are drawn at the same composition time, each at its own clip-local time.
    const double p = (t - spanStart) / d;
    return transitionImage(kind, draw(*from), draw(*to), p, R, d, shutter());
}

Image RenderPlan::mainTrackBackdrop(const Clip& clip, const Image& source, double padding,
                                    const ImageRect& R) const {
    const std::optional<CanvasFill>& canvas = project.timeline.canvas;
    if (!canvas || std::holds_alternative<CanvasFill::Black>(canvas->value))
        return solid(kBlack, R);
    if (const auto* color = std::get_if<CanvasFill::Color>(&canvas->value)) {
        const RGBA& c = color->payload;
        return solid({float(c.r), float(c.g), float(c.b), 1}, R);
    }
    // Blur: nothing shows behind an unmoving clip that covers the whole canvas.
    const Layer& layer = clip.layer;
    const Size canvasSize = project.format.size;
    const Rect& f = layer.frame;
    if (!clip.hasKeyframes() && layer.rotation == 0 && f.minX() <= 0.5 && f.minY() <= 0.5 &&
        f.maxX() >= canvasSize.width - 0.5 && f.maxY() >= canvasSize.height - 0.5)
        return solid(kBlack, R);
    const ImageRect e = source.extent();
    if (!e.isFinite()) return solid(kBlack, R);
    const ImageRect box = e.insetBy(-padding);
    if (!box.isFinite() || !(box.width > 0) || !(box.height > 0)) return solid(kBlack, R);
    const Image content = source.cropped(box);
    const double k = std::max(R.width / box.width, R.height / box.height) * 1.08;
    const Affine m = Affine::translation(-(box.x + box.width / 2), -(box.y + box.height / 2))
                         .then(Affine::scale(k, k))
                         .then(Affine::translation(R.x + R.width / 2, R.y + R.height / 2));
    // Clamped before it is blown up, so the resampled edge's soft rim is not repeated out to
    // infinity (it would darken the backdrop's borders).
    const Image blurred = content.clampedToExtent()
                              .transformed(m, Sampling::linear)
                              .gaussianBlurred(std::max(R.width * 0.06, 12.0));
    std::optional<Filter> controls =
        makeFilterWithParameters("CIColorControls", {{std::string(kInputImageKey), blurred},
                                                     {"inputBrightness", -0.04},
                                                     {"inputSaturation", 1.15}});
    const Image graded = controls ? controls->outputImage() : Image();
    return (graded.isEmpty() ? blurred : graded).cropped(R);
}

}  // namespace pelmora

namespace pelmora {

std::optional<RenderPlan::FrameSplit> RenderPlan::splitFrame(
    double t, const Uuid& clipID, const SourceFrameProvider& provider) const {
    const ImageRect R = frameRect();
    const GrainTimeScope grain(t);
    bool found = false;
    std::optional<Image> above;
    auto layAbove = [&above](const Image& picture) {
        above = above ? picture.over(*above) : picture;
    };
    // What follows the clip, in composeFrame's order: pictures laid over it alone can be kept.
    auto keepAbove = [&](const Clip& clip) {
        if (!isActive(clip, t)) return true;
        if (clip.behindSubject.value_or(false) || clip.layer.blend != BlendMode::normal) return false;
        const std::optional<ClipSource> source = clipSourceImage(clip, t, provider);
        if (!source) return true;
        const PlacedLayer placed = compositeLayer(source->image, source->padding, clip, t);
        layAbove(withOpacity(placed.image, placed.opacity));
        return true;
    };
    for (const Track& track : project.timeline.tracks) {
        if (track.isHidden || track.kind == TrackKind::audio) continue;
        if (track.kind == TrackKind::camera) {
            if (!found) continue;
            for (const Clip& clip : track.clips)
                if (isActive(clip, t)) return std::nullopt;  // it moves the clip too
            continue;
        }
        if (track.isMain) {
            if (!found) continue;
            const Image picture = composeMainTrack(track, t, provider);
            if (!picture.isEmpty()) layAbove(picture);
            continue;
        }
        for (const Clip& clip : track.clips) {
            if (!found) {
                if (clip.id != clipID) continue;
                if (!isActive(clip, t) || clip.behindSubject.value_or(false)) return std::nullopt;
                found = true;
                continue;
            }
            if (!keepAbove(clip)) return std::nullopt;
        }
    }
    if (!found) return std::nullopt;
    FrameSplit split{composeFrame(t, clipID, provider), std::nullopt};
    if (above) split.above = above->cropped(R);
    return split;
}

Image RenderPlan::drawClipOnto(const Clip& clip, double t, const SourceFrameProvider& provider,
                               const Image& below) const {
    const GrainTimeScope grain(t);
    const std::optional<ClipSource> source = clipSourceImage(clip, t, provider);
    if (!source) return below;
    const PlacedLayer placed = compositeLayer(source->image, source->padding, clip, t);
    return blendOnto(withOpacity(placed.image, placed.opacity), below, clip.layer.blend);
}

}  // namespace pelmora
