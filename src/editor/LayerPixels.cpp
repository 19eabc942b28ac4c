#include "editor/LayerPixels.h"

#include <algorithm>

#include "render/AssetImageCache.h"
#include "storage/AssetFiles.h"

namespace pelmora {

std::optional<LayerPixels> loadLayerPicture(const Layer& layer) {
    const ImageContent* image = layer.content.get<LayerContent::Image>();
    if (!image) return std::nullopt;
    // Its own size when the asset's record knows it, so a picture below the cap is never scaled.
    std::int64_t longer = 0;
    if (const std::optional<Asset> asset = AssetFiles::shared().lookupAsset(image->assetID))
        longer = std::max(asset->pixelWidth, asset->pixelHeight);
    const double wanted = longer > 0 ? double(std::min<std::int64_t>(longer, kLargestEditedSide))
                                     : double(kLargestEditedSide);
    std::optional<QImage> picture = loadAssetImage(image->assetID, wanted);
    if (!picture || picture->isNull()) return std::nullopt;
    LayerPixels pixels;
    pixels.picture = std::move(*picture);
    const int side = std::max(pixels.picture.width(), pixels.picture.height());
    pixels.reduced = longer > kLargestEditedSide || (longer <= 0 && side >= kLargestEditedSide);
    return pixels;
}

}  // namespace pelmora
