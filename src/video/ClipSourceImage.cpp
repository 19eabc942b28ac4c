// A clip's layer drawn by itself, unplaced, at a composition time: the dispatch by content.

#include <cmath>

#include "motion/MotionState.h"
#include "render/AdjustmentRender.h"
#include "render/Particles.h"
#include "render/RenderSeams.h"
#include "video/RenderPlan.h"

namespace pelmora {
namespace {

// Frames with a side of this many pixels or more are not pictures a decoder gives.
constexpr double kLargestFrameSide = 20000;

// A provider's frame that cannot be drawn (empty, unbounded, not finite, or absurdly large)
// counts as no frame.
std::optional<Image> usableFrame(std::optional<Image> frame) {
    if (!frame || frame->isEmpty()) return std::nullopt;
    const ImageRect e = frame->extent();
    if (!e.isFinite() || !std::isfinite(e.x) || !std::isfinite(e.y)) return std::nullopt;
    // The negated comparisons refuse a NaN side too. A side of exactly 1 passes and one of exactly
    // 20000 does not.
    if (!(e.width >= 1) || !(e.height >= 1)) return std::nullopt;
    if (!(e.width < kLargestFrameSide) || !(e.height < kLargestFrameSide)) return std::nullopt;
    return frame;
}

// A picture of the layer renderer, its padding turned from layer points into output pixels so
// that insets and the backdrop's inset are right at every scale.
std::optional<ClipSource> fromLayerPicture(const LayerPicture& picture, double scale) {
    if (picture.image.isEmpty()) return std::nullopt;
    // A padding of 8 points at scale 1.5 becomes 12 pixels; one that is not finite becomes 0 and
    // the picture is still used.
    const double padding = picture.padding * scale;
    return ClipSource{picture.image, std::isfinite(padding) ? padding : 0};
}

// How video content is drawn: by the layer renderer, by the caller's own function, or not at all.
// Other contents ignore it.
enum class VideoMode { provider, closure, none };

}  // namespace

namespace {

// Draws a layer whose look does not depend on the clip's time, through the shared rasterizer; no
// time is passed to it.
std::optional<ClipSource> defaultPath(const Layer& layer, const RenderScope& scope, double s) {
    const std::optional<LayerRaster> raster =
        LayerRasterizer::shared().rasterizeLayer(layer, scope, s);
    if (!raster || raster->image.isNull()) return std::nullopt;
    Image image = Image::fromBitmap(raster->image);
    // The raster is taken to be at the quantized scale, and the remainder is made up here: for s
    // 0.55 and a quantized 0.5 the picture is enlarged 1.1 times. The padding is then multiplied
    // by s, not q, because the picture now has scale s.
    const double q = LayerRasterizer::quantizeScale(s);
    if (std::abs(q - s) > 0.0001 && std::isfinite(s) && s > 0)
        image = image.transformed(Affine::scale(s / q, s / q), Sampling::highQuality);
    return fromLayerPicture({image, raster->padding}, s);
}

// Picks the renderer by content and gives none when there is nothing to draw. The provider is
// dereferenced only when the mode is not none, and videoLayer only in closure mode, so callers may
// pass null for whichever their mode leaves unused.
std::optional<ClipSource> drawSource(const RenderPlan& plan, const Clip& clip, double t,
                                     VideoMode mode, const SourceFrameProvider* provider,
                                     const VideoLayerRender* videoLayer) {
    const Layer& layer = clip.layer;
    const LayerContent& content = layer.content;
    const double tau = t - clip.start;
    const double s = plan.scale;
    const double shutter = plan.shutter();
    const RenderScope& scope = plan.scope;

    if (content.is<LayerContent::Text>()) {
        const std::optional<std::vector<GlyphSampler>> samples =
            MotionState::makeBlurSamples(clip, tau, shutter);
        // Text without glyph samples is drawn as a still layer.
        if (!samples) return defaultPath(layer, scope, s);
        return fromLayerPicture(
            LayerRasterizer::renderLayer(layer, scope, std::nullopt, 0, true, &*samples, s), s);
    }
    if (content.is<LayerContent::Caption>()) {
        const std::optional<std::vector<GlyphSampler>> samples =
            MotionState::makeBlurSamples(clip, tau, shutter);
        // Unlike text, a caption is drawn at tau even without glyph samples, in which case a null
        // pointer is passed for them.
        return fromLayerPicture(LayerRasterizer::renderLayer(layer, scope, std::nullopt, tau, false,
                                                             samples ? &*samples : nullptr, s),
                                s);
    }
    if (content.is<LayerContent::SceneRef>()) {
        return fromLayerPicture(
            LayerRasterizer::renderLayer(layer, scope, std::nullopt, tau, false, nullptr, s), s);
    }
    if (const auto* shape = content.get<LayerContent::Shape>()) {
        switch (shape->kind) {
            case ShapeKind::confetti:
            case ShapeKind::sparks:
            case ShapeKind::debris:
            case ShapeKind::embers: {
                // Particle margins are pixels already.
                const std::optional<Particles::LayerImage> particles =
                    Particles::makeLayerImage(*shape, layer, tau, s, shutter);
                if (!particles || particles->image.isEmpty()) return std::nullopt;
                // Built directly, since fromLayerPicture would scale the margin a second time: 20
                // pixels at scale 2 would become 40.
                return ClipSource{particles->image, double(particles->margin)};
            }
            default:
                return defaultPath(layer, scope, s);
        }
    }
    if (const auto* block = content.get<LayerContent::Block>()) {
        // A block also receives the clip's duration, and its padding comes back in layer points,
        // to be scaled like a layer picture's.
        const std::optional<LayerPicture> picture =
            RenderSeams::current()->blockClip(*block, layer, tau, clip.duration, s, scope);
        return picture ? fromLayerPicture(*picture, s) : std::nullopt;
    }
    if (content.is<LayerContent::Audio>()) return std::nullopt;
    if (content.is<LayerContent::Video>()) {
        // The track is looked up in every mode, though only the providers draw.
        const auto track = plan.clipTracks.find(clip.id);
        // This must return before the provider is called, as in mode none the pointer may be null
        // or the function empty.
        if (track == plan.clipTracks.end() || mode == VideoMode::none) return std::nullopt;
        // The provider gets only the track's number, so the caller must pass one that answers for
        // time t.
        std::optional<Image> frame = usableFrame((*provider)(track->second));
        if (!frame) return std::nullopt;
        // Turned before either renderer sees it. A clip with no recorded orientation keeps its
        // frame as delivered.
        if (const auto o = plan.orientations.find(clip.id);
            o != plan.orientations.end() && o->second != ImageOrientation::up)
            frame = orientedImage(*frame, o->second);
        // Looks that move with time (film grain) follow the frame, not the clip.
        const GrainTimeScope grain(t);
        // The named grain object lives until the function returns, so it covers both ways of
        // drawing; as an unnamed temporary it would end before either ran.
        if (mode == VideoMode::closure) return fromLayerPicture((*videoLayer)(layer, *frame), s);
        return fromLayerPicture(
            LayerRasterizer::renderLayer(layer, scope, *frame, 0, true, nullptr, s), s);
    }
    // Image, page, colour, group and adjustment contents.
    return defaultPath(layer, scope, s);
}

}  // namespace

std::optional<ClipSource> RenderPlan::clipSourceImage(const Clip& clip, double t,
                                                      const SourceFrameProvider& provider) const {
    // An empty provider selects mode none, so video clips give nothing while other contents are
    // drawn as usual.
    return drawSource(*this, clip, t, provider ? VideoMode::provider : VideoMode::none, &provider,
                      nullptr);
}

std::optional<ClipSource> RenderPlan::clipSourceImage(const Clip& clip, double t,
                                                      const SourceFrameProvider& provider,
                                                      const VideoLayerRender& videoLayer) const {
    // The caller's drawing function counts only together with a provider, since without a frame
    // there is nothing to hand it; with a provider alone the layer renderer draws the frame.
    VideoMode mode = VideoMode::none;
    if (provider) mode = videoLayer ? VideoMode::closure : VideoMode::provider;
    return drawSource(*this, clip, t, mode, &provider, &videoLayer);
}

std::optional<ClipSource> RenderPlan::clipSourceImageWithoutVideo(const Clip& clip,
                                                                  double t) const {
    // Null pointers are allowed here because mode none returns before either is used.
    return drawSource(*this, clip, t, VideoMode::none, nullptr, nullptr);
}

}  // namespace pelmora
