#include "editor/LayerChanges.h"

#include <algorithm>
#include <cmath>

#include "model/AspectFit.h"
#include "model/RGBA.h"
#include "render/TextLayout.h"

namespace pelmora {

namespace {

// A layer's height only follows its text when the two differ by more than this.
constexpr double refitTolerance = 0.5;

}  // namespace

Fill makeDefaultShapeFill() {
    return Fill::color(RGBA{59.0 / 255, 130.0 / 255, 246.0 / 255, 1});
}

void refitTextHeight(Layer& layer) {
    const TextContent* text = layer.content.get<LayerContent::Text>();
    if (!text) return;
    const double height = measureHeight(*text, layer.frame.size.width).height;
    // A text that cannot be measured keeps its box rather than take a height no file holds.
    if (!std::isfinite(height)) return;
    if (std::abs(height - layer.frame.size.height) > refitTolerance)
        layer.frame.size.height = height;
}

void replacePicture(Layer& layer, const Asset& asset) {
    const Size fitted = asset.pixelWidth > 0 ? aspectFitSize(asset.pixelSize(), layer.frame.size)
                                             : layer.frame.size;
    const double ratio = fitted.height == 0 ? 1.0 : std::max(fitted.width / fitted.height, 0.01);
    const double midX = layer.frame.midX(), midY = layer.frame.midY();
    const double width = layer.frame.size.width;
    const double height = width / ratio;
    layer.frame = Rect{{midX - width / 2, midY - height / 2}, {width, height}};
    if (asset.kind == AssetKind::video) {
        layer.content = LayerContent::video(MediaContent{asset.id, Rect{{0, 0}, {1, 1}}});
    } else {
        layer.content = LayerContent::image(
            ImageContent{asset.id, Rect{{0, 0}, {1, 1}}, std::nullopt, std::nullopt});
    }
    layer.name = asset.name;
}

void useEditedPicture(Layer& layer, const Uuid& assetID) {
    ImageContent* image = layer.content.getMutable<LayerContent::Image>();
    if (!image) return;
    // The first original stays across later edits.
    if (!image->originalAssetID) image->originalAssetID = image->assetID;
    image->assetID = assetID;
}

void restoreOriginalPicture(Layer& layer) {
    ImageContent* image = layer.content.getMutable<LayerContent::Image>();
    if (!image || !image->originalAssetID) return;
    image->assetID = *image->originalAssetID;
    image->originalAssetID.reset();
}

}  // namespace pelmora
