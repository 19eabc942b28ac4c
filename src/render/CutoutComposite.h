#pragma once
// How a cut-out being refined is shown: its picture where the mask shows it, and a faint ghost
// (the picture at 22 % of its opacity) where the mask hides it, so the user sees what a
// restoring stroke brings back. Drawn with composition modes at display size, into buffers
// kept by the caller, so a warm frame of a stroke allocates no pixels. Any thread.

#include <optional>

#include <QImage>
#include <QRect>

#include "model/Geometry.h"

namespace pelmora {

inline constexpr double kCutoutGhostOpacity = 0.22;

// The picture (premultiplied ARGB32) and a grey mask of its size (Grayscale8, white shows)
// composed into `out` (premultiplied ARGB32 of the picture's size, reallocated only when its
// size differs): the picture through the mask over its ghost. A mask of another size is not
// used: `out` is then the picture.
void composeCutout(const QImage& picture, const QImage& mask, QImage& out);

// The part of a grey mask that `crop` (fractions of the whole, origin top-left) covers,
// stretched to `size` into `out` (Grayscale8, reallocated only when its size differs). False
// when nothing could be drawn.
bool scaleMaskCrop(const QImage& mask, const Rect& crop, QSize size, QImage& out);

// The crop (fractions) of a picture of w x h pixels as whole pixels, rounded outward; none
// when it is empty or 20000 pixels or more on a side.
std::optional<QRect> cropPixels(const Rect& crop, int w, int h);

// The preview of a refined cut-out: the picture composed with the mask (stretched to it; none
// shows the picture as it is), cropped to the layer's visible part. Null when the crop gives
// nothing.
QImage makeCutoutPreview(const QImage& picture, const std::optional<QImage>& mask, const Rect& crop);

}  // namespace pelmora
