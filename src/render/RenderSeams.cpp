#include "render/RenderSeams.h"

#include <mutex>

namespace pelmora {
namespace {

std::mutex& seamsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const RenderSeams>& installed() {
    static std::shared_ptr<const RenderSeams> seams =
        std::make_shared<const RenderSeams>(RenderSeams::makeDefault());
    return seams;
}

Image clearRect(int ow, int oh) {
    return Image::constant({0, 0, 0, 0}).cropped(ImageRect::make(0, 0, ow, oh));
}

}  // namespace

RenderSeams RenderSeams::makeDefault() {
    RenderSeams seams;
    // Text, shapes and captions are drawn by the text and shape renderers; clear until wired.
    seams.text = [](const TextContent&, const Layer&, const std::vector<GlyphSampler>*, int ow,
                    int oh, double, int) { return clearRect(ow, oh); };
    seams.shape = [](const ShapeContent&, int ow, int oh, double) { return clearRect(ow, oh); };
    seams.caption = [](const CaptionContent&, const std::vector<GlyphSampler>*, int ow, int oh,
                       double, double, int) { return clearRect(ow, oh); };
    // Adjustments, looks, smart filters and adjustment layers come from the colour renderers;
    // they pass their input through until wired.
    seams.adjustments = [](const Adjustments&, const Image& image, double) { return image; };
    seams.look = [](const std::optional<FilterPreset>&, const Image& image) { return image; };
    seams.smartFilters = [](const std::vector<SmartFilter>&, const Image& image, double) {
        return image;
    };
    seams.adjustmentLayer = [](const AdjustmentLayerContent&, const Image& image, double) {
        return image;
    };
    // Blocks and 3D scenes install themselves; without them a block is clear and a scene the
    // placeholder.
    seams.block = [](const BlockContent&, const Layer&, const RenderScope&, double, int ow,
                     int oh) { return clearRect(ow, oh); };
    seams.scene = [](const Scene3D&, double, int, int) -> std::optional<Image> {
        return std::nullopt;
    };
    return seams;
}

std::shared_ptr<const RenderSeams> RenderSeams::current() {
    std::lock_guard lock(seamsMutex());
    return installed();
}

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
    auto made = std::make_shared<const RenderSeams>(std::move(seams));
    std::lock_guard lock(seamsMutex());
    installed() = std::move(made);
}

}  // namespace pelmora
