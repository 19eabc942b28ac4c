#pragma once
// A page-wide mask drawn again after a change of the canvas, at the density it had.

#include <optional>
#include <string>

#include <QImage>

#include "editor/CanvasTransform.h"
#include "model/Geometry.h"

namespace pelmora {

// The most pixels a redrawn mask may have (one byte each), and its longest side.
inline constexpr double kLargestMaskPixels = 268435456;  // 16384²
inline constexpr double kLargestMaskSide = 19999;

// The mask picture moved by `transform` from a page of `oldSize` onto one of `newSize`, as an
// opaque 8-bit grey PNG with as many pixels per point as the picture had on the old page. Area
// the old page does not cover is white when `fillWhite`, else black. None when the picture is
// null, the pixel size is not a whole number within 1...19999 per side and 16384² in all, or
// the drawing or encoding fails. Any thread.
std::optional<std::string> renderTransformedMask(const QImage& picture,
                                                 const CanvasTransform& transform, bool fillWhite,
                                                 Size oldSize, Size newSize);
// The same drawing as a Format_Grayscale8 bitmap, before encoding.
std::optional<QImage> drawTransformedMask(const QImage& picture, const CanvasTransform& transform,
                                          bool fillWhite, Size oldSize, Size newSize);

}  // namespace pelmora
