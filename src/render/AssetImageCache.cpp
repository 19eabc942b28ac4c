/*
 * Decodes asset pictures from image files, SVGs and videos, and keeps them in one shared cache.
 * loadAssetImage rounds the wanted size up to a bucket, looks under the asset and bucket, and on a
 * miss picks the decoder by the asset's kind. The decoders signal failure with a null QImage,
 * which present turns into nullopt.
 */
#include "render/AssetImageCache.h"

#include <array>
#include <cmath>

#include "platform/core/CachePurges.h"
#include "platform/core/FileNames.h"
#include "platform/imaging/ImageFiles.h"
#include "platform/media/VideoFrame.h"
#include "storage/AssetFiles.h"

namespace pelmora {
namespace {

std::optional<QImage> present(QImage image) {
    if (image.isNull()) return std::nullopt;
    return image;
}

}  // namespace

AssetImageCache& assetImageCache() {
    // The initialiser runs once even when several threads arrive together. The cache is not
    // deleted, so the pointer held by the purge callback stays valid.
    static AssetImageCache* cache = [] {
        auto* made = new AssetImageCache({.totalCost = kAssetImageCacheCost});
        CachePurges::shared().fill(CacheSlot::assetImages,
                                   [made](PurgeLevel) { made->removeAll(); });
        followLimitShare(*made);
        return made;
    }();
    return *cache;
}

int imageSizeBucket(double pixelSize) {
    static constexpr std::array<int, 10> buckets = {128,  256,  512,  1024, 1536,
                                                    2048, 3072, 4096, 6144, 8192};
    if (std::isnan(pixelSize)) return 12000;
    // A size of 300 gives 512; zero and negative sizes give 128.
    for (const int bucket : buckets) {
        if (double(bucket) >= pixelSize) return bucket;
    }
    return 12000;
}

std::optional<QImage> loadImageFile(const std::filesystem::path& file, double maxPixelSize) {
    if (lowercaseExtension(file) == "svg") return drawSVGImage(file, maxPixelSize);
    return present(readImageScaled(file, maxPixelSize));
}

std::optional<QImage> drawSVGImage(const std::filesystem::path& file, double maxPixelSize) {
    return present(drawSvgImage(file, maxPixelSize));
}

std::optional<QImage> grabVideoFrame(const std::filesystem::path& file, double seconds,
                                     double maxSize) {
    return present(decodeVideoFrame(file, seconds, maxSize, 5.0));
}

std::optional<QImage> loadAssetImage(const Uuid& asset, double maxPixelSize) {
    const int bucket = imageSizeBucket(maxPixelSize);
    const std::string key = asset.toString() + "-" + std::to_string(bucket);
    AssetImageCache& cache = assetImageCache();
    if (std::optional<QImage> cached = cache.get(key)) return cached;

    const AssetFiles& files = AssetFiles::shared();
    const std::optional<std::filesystem::path> url = files.lookupURL(asset);
    if (!url) return std::nullopt;
    const std::optional<Asset> record = files.lookupAsset(asset);
    // Decoded at the bucket's size, not the requested one, because the entry serves all requests
    // that share the key. An asset without a record is tried as an image file.
    const std::optional<QImage> picture = record && record->kind == AssetKind::video
                                              ? grabVideoFrame(*url, 0, bucket)
                                              : loadImageFile(*url, bucket);
    if (!picture) return std::nullopt;
    cache.put(key, *picture,
              static_cast<std::size_t>(picture->bytesPerLine()) *
                  static_cast<std::size_t>(picture->height()));
    return picture;
}

}  // namespace pelmora
