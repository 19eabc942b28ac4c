#pragma once
// Baking a layer's raster mask into its picture: the mask stretched over the picture, softened
// by its feather, inverted when asked, and the picture's pixels kept only where the mask shows
// them (black hides, white shows, grey in between). The mask's on/off switch plays no part.
// Any thread.

#include <optional>
#include <string>

#include <QImage>

#include "model/LayerMask.h"

namespace pelmora {

// Pictures this long on a side or longer, or empty ones, are not baked.
inline constexpr int kLargestBakeSide = 20000;

// The grey mask (any format, taken by its grey level) prepared for a picture of w x h pixels:
// stretched to it, blurred with sigma feather x scale (edges repeated) when the feather is
// positive, then inverted when the mask is. Grayscale8; none when a side is not positive.
std::optional<QImage> prepareBakeMask(const QImage& mask, int w, int h, double feather,
                                      double scale, bool inverted);
// The picture with its pixels multiplied by the prepared mask, premultiplied RGBA 8-bit; none
// for an empty picture or mask or a side of 20000 pixels or more.
std::optional<QImage> bakeMaskImage(const QImage& picture, const QImage& mask,
                                    const LayerMask& settings, double scale);
// The same, encoded as PNG.
std::optional<std::string> bakeMask(const QImage& picture, const QImage& mask,
                                    const LayerMask& settings, double scale);

}  // namespace pelmora
