/*
 * Copies the current seams, replaces the two block entries and installs the copy. Both entries
 * draw through renderImage, one as a still and one at a clip time.
 */
#include "blocks/BlockSeams.h"

#include "blocks/BlockRenderer.h"
#include "render/RenderSeams.h"

namespace pelmora::Blocks {

void installRenderers() {
    RenderSeams seams = *RenderSeams::current();
    // A page shows the block built, without padding, at the content's pixel size.
    seams.block = [](const BlockContent& block, const Layer& layer, const RenderScope& scope,
                     double s, int ow, int oh) {
        // Without a time renderScene adds no padding, so the picture's origin already matches the
        // page rectangle.
        const LayerPicture picture =
            renderImage(block, layer, std::nullopt, std::nullopt, scope, s);
        const ImageRect all = ImageRect::make(0, 0, ow, oh);
        const Image clear = Image::constant({0, 0, 0, 0}).cropped(all);
        // A page gets a transparent picture of full size for an empty block, where the clip seam
        // returns none.
        return picture.image.isEmpty() ? clear : picture.image.over(clear).cropped(all);
    };
    seams.blockClip = [](const BlockContent& block, const Layer& layer, double tau,
                         double duration, double scale,
                         const RenderScope& scope) -> std::optional<LayerPicture> {
        LayerPicture picture = renderImage(block, layer, tau, duration, scope, scale);
        if (picture.image.isEmpty()) return std::nullopt;
        return picture;
    };
    RenderSeams::install(std::move(seams));
}

}  // namespace pelmora::Blocks
