#pragma once
// The colour of one pixel of a picture, as the eyedropper takes it: straight (un-premultiplied)
// sRGB and always opaque.

#include <optional>

#include <QImage>
#include <QPointF>

#include "model/RGBA.h"

namespace pelmora {

// The pixel at the position (both coordinates cut toward zero). None outside the picture, for
// a coordinate that is not a number, or for a fully transparent pixel.
std::optional<RGBA> sampleColor(const QImage& picture, QPointF position);

}  // namespace pelmora
