#pragma once
// Asset pictures and their cache: the loading of image files and movie frames, and the shared
// cache of decoded asset pictures by size bucket. Free functions, usable from any thread.
// Results that can fail are optional; nothing throws and nothing is logged.
//
// Pictures are 8-bit premultiplied sRGB QImages as decoded.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include <QImage>

#include "model/Uuid.h"
#include "platform/core/CostCache.h"

namespace pelmora {

// Decoded asset pictures by "<UUID in upper case>-<size bucket>", cost bytes per row x height,
// at most 192 MiB. Made on first use, which also fills the asset pictures' purge slot.
using AssetImageCache = CostCache<std::string, QImage>;
inline constexpr std::size_t kAssetImageCacheCost = 201326592;
AssetImageCache& assetImageCache();

// The first of 128, 256, 512, 1024, 1536, 2048, 3072, 4096, 6144, 8192 at or above the size;
// 12000 beyond 8192 and for a size that is not a number.
int imageSizeBucket(double pixelSize);

// The file decoded upright (EXIF orientation applied) at no more than max(16, maxPixelSize)
// pixels on its longer side, never enlarged. An extension of "svg" in any case is drawn as
// SVG instead (drawSVGImage). None when the file cannot be read.
std::optional<QImage> loadImageFile(const std::filesystem::path& file, double maxPixelSize);

// An SVG drawn at its natural size (512 x 512 when it states none) fitted into a maxPixelSize
// square, enlarged as well as reduced, sides truncated to whole pixels.
std::optional<QImage> drawSVGImage(const std::filesystem::path& file, double maxPixelSize);

// The asset's picture at the size bucket of maxPixelSize: from the cache, else decoded (a
// video asset's frame at 0 s) and cached. None when the asset or its file is missing or does
// not decode; failures are not cached, so the next request tries again.
std::optional<QImage> loadAssetImage(const Uuid& asset, double maxPixelSize);

// One frame of a movie near `seconds`, within a maxSize x maxSize square (never enlarged),
// upright; none past the end, on failure, or after 5 s.
std::optional<QImage> grabVideoFrame(const std::filesystem::path& file, double seconds,
                                     double maxSize);

}  // namespace pelmora
