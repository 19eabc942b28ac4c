/*
 * Decodes an image layer's asset at a bounded size and, as a separate step, makes the pixels its
 * enabled mask hides transparent in a copy. Loading takes its target from the asset's recorded
 * size, or from the cap when no size is known. Masking works at the size of the picture it is
 * given, so the mask is scaled to the picture and never the reverse.
 */
#include "editor/LayerPixels.h"

#include <algorithm>

#include "render/AssetImageCache.h"
#include "render/SelectionMasks.h"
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
    // With a recorded size the test is exact: 8192 is not reduced, 8193 is. Without one, a decoded
    // side that reaches the cap counts as reduced.
    pixels.reduced = longer > kLargestEditedSide || (longer <= 0 && side >= kLargestEditedSide);
    return pixels;
}

QImage hideMaskedPixels(const Layer& layer, const QImage& picture) {
    if (!layer.mask || !layer.mask->enabled || picture.isNull()) return picture;
    const std::optional<QImage> loaded =
        loadAssetImage(layer.mask->assetID, double(std::max(picture.width(), picture.height())));
    if (!loaded || loaded->isNull()) return picture;
    const std::optional<QImage> fitted =
        fitMaskToSize(loaded->convertToFormat(QImage::Format_Grayscale8), picture.size());
    if (!fitted) return picture;
    const QImage grey = fitted->convertToFormat(QImage::Format_Grayscale8);
    QImage shown = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const bool inverted = layer.mask->inverted;
    for (int y = 0; y < shown.height(); ++y) {
        const std::uint8_t* cover = grey.constScanLine(y);
        std::uint8_t* row = shown.scanLine(y);
        for (int x = 0; x < shown.width(); ++x) {
            // Inverted, a mask byte of 55 keeps 200 of 255, and a picture byte of 100 becomes (100
            // * 200 + 127) / 255 = 78, rounded to nearest.
            const int keep = inverted ? 255 - cover[x] : cover[x];
            if (keep == 255) continue;
            // Premultiplied: every byte scales with the coverage.
            for (int c = 0; c < 4; ++c) row[4 * x + c] = std::uint8_t((row[4 * x + c] * keep + 127) / 255);
        }
    }
    return shown.convertToFormat(picture.format());
}

}  // namespace pelmora
