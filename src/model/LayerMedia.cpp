/*
 * Swaps a layer's media in place: the frame first, then content and name, leaving its other fields
 * alone.
 */
#include "model/LayerMedia.h"

#include <algorithm>

namespace pelmora {

void replaceMedia(Layer& layer, const Asset& asset) {
    if (asset.kind != AssetKind::image && asset.kind != AssetKind::video) return;
    if (asset.pixelWidth > 0 && asset.pixelHeight > 0) {
        const double aspect = double(asset.pixelWidth) / double(asset.pixelHeight);
        const double width = layer.frame.width();
        // A 1920 by 1080 asset at width 400 gets height 225; the 0.01 floor caps the height at 100
        // times the width.
        const double height = width / std::max(aspect, 0.01);
        layer.frame = Rect{{layer.frame.minX(), layer.frame.midY() - height / 2}, {width, height}};
    }
    if (asset.kind == AssetKind::image) {
        layer.content = LayerContent::image(ImageContent{asset.id});
    } else {
        layer.content = LayerContent::video(MediaContent{asset.id});
    }
    layer.name = asset.name;
}

}  // namespace pelmora
