/*
 * Draws a block on its own: the cached scene is given a temporary layer of exactly its own size,
 * rendered at a shrink-only scale with no clip end, and turned into pixels once the crop has
 * passed its size checks.
 */
#include "blocks/BlockPreview.h"

#include <algorithm>
#include <string>

#include "blocks/BlockRenderer.h"
#include "blocks/BlockSceneCache.h"
#include "platform/imaging/ImageRenderer.h"

namespace pelmora::Blocks {

double previewScale(double width, double height) {
    return std::min({1.0, kPreviewMaxWidth / width, kPreviewMaxHeight / height});
}

std::optional<QImage> renderPreview(const BlockContent& block) {
    const std::shared_ptr<const Scene> scene = Kept::fetchScene(block);
    // Written as negated comparisons so that a NaN side is turned away too, before previewScale
    // divides by it.
    if (!scene || !(scene->size.width > 0) || !(scene->size.height > 0)) return std::nullopt;
    const double scale = previewScale(scene->size.width, scene->size.height);
    Layer layer;
    layer.name = std::string(getTitle(block.kind));
    layer.content = LayerContent::block(block);
    layer.frame = Rect{{0, 0}, {scene->size.width, scene->size.height}};
    // Passing a time is what makes renderScene pad for the scene's reach. A scene built at 1.0 s
    // is drawn at 1.4 s.
    const LayerPicture picture = renderScene(*scene, layer, scene->built + kPreviewHold,
                                             std::nullopt, RenderScope{}, scale);
    const double pad = picture.padding;
    const double keep = std::min(block.unit * kPreviewMarginUnits, pad);
    const ImageRect kept = picture.image.extent().insetBy(-scale * (pad - keep)).roundedOut();
    if (!kept.isFinite() || kept.width <= 0 || kept.height <= 0 || kept.width >= 20000 ||
        kept.height >= 20000)
        return std::nullopt;
    const std::optional<PixelRect> pixels = coveringPixels(kept);
    if (!pixels) return std::nullopt;
    QImage image = renderImage(picture.image, *pixels);
    if (image.isNull()) return std::nullopt;
    return image;
}

}  // namespace pelmora::Blocks
