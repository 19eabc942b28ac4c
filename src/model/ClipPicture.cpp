/*
 * Swaps the picture of an image clip in place, deriving the new layer frame from the old one.
 */
#include "model/ClipPicture.h"

#include "model/AspectFit.h"

namespace pelmora {

void replaceClipPicture(Clip& clip, const Asset& asset) {
    Layer& layer = clip.layer;
    if (!layer.content.is<LayerContent::Image>()) return;
    const Rect old = layer.frame;
    // Fitted inside, so a decal element never leaves its box.
    const Size size = asset.pixelWidth >= 1 ? aspectFitSize(asset.pixelSize(), old.size) : old.size;
    layer.content = LayerContent::image(
        ImageContent{asset.id, Rect{{0, 0}, {1, 1}}, std::nullopt, std::nullopt});
    // A 200 by 100 picture in a 100 by 100 frame at the origin gets 100 by 50 at (0, 25).
    layer.frame = Rect{{old.midX() - size.width / 2, old.midY() - size.height / 2}, size};
    layer.name = asset.name;
}

}  // namespace pelmora
