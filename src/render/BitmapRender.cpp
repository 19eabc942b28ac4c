/*
 * Renders a lazy image to a bitmap once its rectangle has passed the size checks; a refused
 * rectangle and a failed render both come back as nullopt.
 */
#include "render/BitmapRender.h"

#include "platform/imaging/ImageRenderer.h"

namespace pelmora {
namespace {

// A render of 20000 pixels or more on a side is refused.
constexpr double kLargestRenderSide = 20000;

}  // namespace

std::optional<QImage> renderCGImage(const Image& image, const std::optional<ImageRect>& rect) {
    const ImageRect source = rect ? rect->normalized() : image.extent();
    if (!source.isFinite()) return std::nullopt;
    const ImageRect rounded = source.roundedOut();
    // Sides are tested after rounding outward: 19999.5 from an origin of 0 becomes 20000 and is
    // refused.
    if (!rounded.isFinite() || !(rounded.width > 0) || !(rounded.height > 0) ||
        !(rounded.width < kLargestRenderSide) || !(rounded.height < kLargestRenderSide)) {
        return std::nullopt;
    }
    const std::optional<PixelRect> pixels = coveringPixels(rounded);
    if (!pixels) return std::nullopt;
    QImage bitmap = renderImage(image, *pixels);
    if (bitmap.isNull()) return std::nullopt;
    return bitmap;
}

}  // namespace pelmora
