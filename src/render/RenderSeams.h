#pragma once
// The drawings that layer rendering takes from elsewhere, each in one place: text, shape and
// caption contents; a layer's adjustments, look and smart filters; adjustment layers; ready-made
// blocks and 3D scenes; the subject matte of a picture. Each is a replaceable function. The
// defaults (RenderSeams.cpp) are the text, shape, caption and colour renderers and the cached
// subject matte; blocks draw clear (a block clip of the montage draws nothing) and scenes the
// placeholder until their renderers install themselves at start-up.
//
// Installing swaps the whole set at once; renders in flight keep the set they started with.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "model/AdjustmentLayerContent.h"
#include "model/Adjustments.h"
#include "model/FilterPreset.h"
#include "model/Layer.h"
#include "model/Scene3D.h"
#include "model/SmartFilter.h"
#include "platform/imaging/Image.h"
#include "platform/vision/PictureKind.h"
#include "render/LayerRasterizer.h"
#include "render/RenderScope.h"

namespace pelmora {

class GlyphSampler;

struct RenderSeams {
    // Text laid out in the frame's width at (ow, oh) pixels with padding p; empty: clear.
    std::function<Image(const TextContent&, const Layer&, const std::vector<GlyphSampler>* poses,
                        int ow, int oh, double s, int p)>
        text;
    std::function<Image(const ShapeContent&, int ow, int oh, double s)> shape;
    std::function<Image(const CaptionContent&, const std::vector<GlyphSampler>* poses, int ow,
                        int oh, double s, double time, int p)>
        caption;
    // A layer's adjustments (only called when they differ from the neutral ones).
    std::function<Image(const Adjustments&, const Image&, double s)> adjustments;
    // A layer's filter preset; absent: the image as it is.
    std::function<Image(const std::optional<FilterPreset>&, const Image&)> look;
    std::function<Image(const std::vector<SmartFilter>&, const Image&, double s)> smartFilters;
    // An adjustment layer's change of what lies below it.
    std::function<Image(const AdjustmentLayerContent&, const Image&, double s)> adjustmentLayer;
    // A block on a page: its built state, without padding, at (ow, oh); empty image: clear.
    std::function<Image(const BlockContent&, const Layer&, const RenderScope&, double s, int ow,
                        int oh)>
        block;
    // A 3D scene at a time; none: the placeholder.
    std::function<std::optional<Image>(const Scene3D&, double time, int ow, int oh)> scene;
    // A block clip of the montage at clip-local time tau of a clip lasting `duration`, drawn
    // unplaced at `scale` with its padding in layer points; none: the clip draws nothing.
    std::function<std::optional<LayerPicture>(const BlockContent&, const Layer&, double tau,
                                              double duration, double scale, const RenderScope&)>
        blockClip;
    // The subject matte of a picture within a rectangle: a grey picture covering the
    // rectangle, white on the subject; none: no subject found. Never a made-up matte; an
    // analysis that could not run throws SubjectMatte::Failed. `kind` tells a still from a
    // frame of footage (cut by the cheaper frame path).
    std::function<std::optional<Image>(const Image& picture, const ImageRect& rect,
                                       SubjectSegmenter::PictureKind kind)>
        subjectMatte;

    // The stand-ins described above.
    static RenderSeams makeDefault();
    // The installed set (the defaults until something is installed). Any thread.
    static std::shared_ptr<const RenderSeams> current();
    // Installs a set; an empty member falls back to its default.
    static void install(RenderSeams seams);
};

}  // namespace pelmora
