/*
 * Holds the process-wide set of replaceable drawing functions and builds its defaults. The set
 * sits behind a shared pointer to const: a reader copies the pointer under a mutex and then calls
 * the functions without it, while an install builds a complete new set and swaps the pointer. A
 * set is therefore not changed once it is published.
 */
#include "render/RenderSeams.h"

#include <mutex>

#include "motion/MotionState.h"
#include "render/AdjustmentLayerRender.h"
#include "render/AdjustmentRender.h"
#include "render/CaptionRenderer.h"
#include "render/FilterLooks.h"
#include "render/ShapeRenderer.h"
#include "render/SubjectMatte.h"
#include "render/SmartFilterRender.h"
#include "render/TextRasterizer.h"

namespace pelmora {
namespace {

std::mutex& seamsMutex() {
    static std::mutex mutex;
    return mutex;
}

// Callers hold seamsMutex() while they use the returned reference, since it is the slot itself and
// install() assigns to it. The defaults are made on the first call.
std::shared_ptr<const RenderSeams>& installed() {
    static std::shared_ptr<const RenderSeams> seams =
        std::make_shared<const RenderSeams>(RenderSeams::makeDefault());
    return seams;
}

Image clearRect(int ow, int oh) {
    return Image::constant({0, 0, 0, 0}).cropped(ImageRect::make(0, 0, ow, oh));
}

// A null pointer stays absent and does not become an empty list, so the renderers can tell "no
// poses" from "poses for no glyphs".
std::optional<std::vector<GlyphPoseFunction>> poseFunctions(
    const std::vector<GlyphSampler>* poses) {
    if (!poses) return std::nullopt;
    return std::vector<GlyphPoseFunction>(poses->begin(), poses->end());
}

}  // namespace

RenderSeams RenderSeams::makeDefault() {
    RenderSeams seams;
    // A failed render becomes a clear image of the requested size, so the caller still gets a
    // picture with the expected extent.
    seams.text = [](const TextContent& text, const Layer& layer,
                    const std::vector<GlyphSampler>* poses, int ow, int oh, double s, int p) {
        const std::optional<QImage> bitmap =
            TextRasterizer::render(text, layer.frame.size.width, std::nullopt, {}, false,
                                   poseFunctions(poses), ow, oh, s, p);
        return bitmap ? Image::fromBitmap(*bitmap) : clearRect(ow, oh);
    };
    seams.shape = [](const ShapeContent& shape, int ow, int oh, double s) {
        const std::optional<QImage> bitmap = renderShape(shape, ow, oh, s);
        return bitmap ? Image::fromBitmap(*bitmap) : clearRect(ow, oh);
    };
    seams.caption = [](const CaptionContent& caption, const std::vector<GlyphSampler>* poses,
                       int ow, int oh, double s, double time, int p) {
        return CaptionRenderer::render(caption, poseFunctions(poses), ow, oh, s, time, p);
    };
    seams.adjustments = [](const Adjustments& adjustments, const Image& image, double s) {
        return apply(adjustments, image, s);
    };
    seams.look = [](const std::optional<FilterPreset>& preset, const Image& image) {
        return applyLook(preset, image);
    };
    seams.smartFilters = [](const std::vector<SmartFilter>& filters, const Image& image, double s) {
        return applyFilters(filters, image, s);
    };
    seams.adjustmentLayer = [](const AdjustmentLayerContent& content, const Image& backdrop,
                               double s) { return apply(content, backdrop, s); };
    // Blocks and 3D scenes install themselves; without them a block is clear and a scene the
    // placeholder.
    seams.block = [](const BlockContent&, const Layer&, const RenderScope&, double, int ow,
                     int oh) { return clearRect(ow, oh); };
    // None, unlike a clear image, is what tells the caller to draw its placeholder.
    seams.scene = [](const Scene3D&, double, int, int) -> std::optional<Image> {
        return std::nullopt;
    };
    seams.blockClip = [](const BlockContent&, const Layer&, double, double, double,
                         const RenderScope&) -> std::optional<LayerPicture> {
        return std::nullopt;
    };
    seams.subjectMatte = &SubjectMatte::makeCachedMatte;
    return seams;
}

// The returned pointer keeps its set alive through later installs. Take it once and use it for a
// whole render, because two calls can return different sets.
std::shared_ptr<const RenderSeams> RenderSeams::current() {
    std::lock_guard lock(seamsMutex());
    return installed();
}

// Empty members are filled from the defaults, not from the set installed before. Installing only a
// block function and later only a scene function thus loses the block function; to change one
// member, copy the current set, alter the copy and install that.
void RenderSeams::install(RenderSeams seams) {
    const RenderSeams fallback = makeDefault();
    if (!seams.text) seams.text = fallback.text;
    if (!seams.shape) seams.shape = fallback.shape;
    if (!seams.caption) seams.caption = fallback.caption;
    if (!seams.adjustments) seams.adjustments = fallback.adjustments;
    if (!seams.look) seams.look = fallback.look;
    if (!seams.smartFilters) seams.smartFilters = fallback.smartFilters;
    if (!seams.adjustmentLayer) seams.adjustmentLayer = fallback.adjustmentLayer;
    if (!seams.block) seams.block = fallback.block;
    if (!seams.scene) seams.scene = fallback.scene;
    if (!seams.blockClip) seams.blockClip = fallback.blockClip;
    if (!seams.subjectMatte) seams.subjectMatte = fallback.subjectMatte;
    // Made before the lock is taken, so that readers wait only for the pointer swap.
    auto made = std::make_shared<const RenderSeams>(std::move(seams));
    std::lock_guard lock(seamsMutex());
    installed() = std::move(made);
}

}  // namespace pelmora
