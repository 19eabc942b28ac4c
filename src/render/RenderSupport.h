#pragma once
// What every render shares: the render context (its working buffers), the cache of decoded
// asset pictures, the loading of image files and movie frames, the render of a lazy image to
// an 8-bit sRGB bitmap, and the PNG and JPEG encoders. Free functions, usable from any thread.
// Results that can fail are optional; nothing throws and nothing is logged.
//
// Bitmaps are QImage::Format_RGBA8888_Premultiplied (or ARGB32_Premultiplied as decoded), 8
// bits per component, sRGB.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include <QImage>

#include "model/Uuid.h"
#include "platform/core/CostCache.h"
#include "platform/imaging/Image.h"

namespace pelmora {

// The one render context of the process. Its caches are the render's pooled working buffers.
class RenderContext {
public:
    // Drops the idle working buffers (the memory watch does this on every pressure event).
    void clearCaches();
};
RenderContext& sharedCIContext();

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

// The image over the rectangle (its extent when none is given), rounded outward to whole
// pixels, as an 8-bit premultiplied sRGB bitmap (RGBA8888). None when the rectangle is
// infinite or not a number, a side is not above 0 or is 20000 pixels or more, or memory runs
// out. Large bitmaps are rendered band by band, never through a whole float frame.
std::optional<QImage> renderCGImage(const Image& image,
                                    const std::optional<ImageRect>& rect = std::nullopt);

// PNG (with alpha) and JPEG (quality 0...1, clamped; alpha dropped as over black) file bytes;
// none for a null picture or when the encoder refuses it.
std::optional<std::string> encodePNG(const QImage& image);
std::optional<std::string> encodeJPEG(const QImage& image, double quality);

}  // namespace pelmora
