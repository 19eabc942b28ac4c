#pragma once
// The render of a lazy image to an 8-bit sRGB bitmap, usable from any thread. Nothing throws
// and nothing is logged.

#include <optional>

#include <QImage>

#include "platform/imaging/Image.h"

namespace pelmora {

// The image over the rectangle (its extent when none is given), rounded outward to whole
// pixels, as an 8-bit premultiplied sRGB bitmap (RGBA8888). None when the rectangle is
// infinite or not a number, a side is not above 0 or is 20000 pixels or more, or memory runs
// out. Large bitmaps are rendered band by band, never through a whole float frame.
std::optional<QImage> renderCGImage(const Image& image,
                                    const std::optional<ImageRect>& rect = std::nullopt);

}  // namespace pelmora
