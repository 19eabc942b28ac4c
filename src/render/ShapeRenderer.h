#pragma once
// Draws a shape layer into a bitmap: the fill clipped to the kind's outline, the outline's
// stroke (solid or dashed), or for the line kinds a straight stroke with optional arrowheads.
// Pure functions; callable from any thread.

#include <optional>

#include <QImage>
#include <QPainter>
#include <QRectF>

#include "model/ShapeContent.h"

namespace pelmora {

// The shape in a bitmap of ceil(pixelWidth) x ceil(pixelHeight) (each 1...15999, else none),
// Format_ARGB32_Premultiplied, sRGB, starting transparent. `scale` turns the stroke width's
// points into pixels; the outline sits in the bitmap inset by half the stroke. None when the
// bitmap cannot be made or a size or the scale is not finite.
std::optional<QImage> renderShape(const ShapeContent& shape, double pixelWidth, double pixelHeight,
                                  double scale);

// A line kind drawn into the painter across `rect` (y downward): stroke colour, else the fill's
// representative colour, else white; thickness from the stroke width (half the rectangle's
// height without one); dashes for `dashedLine` or `dashed`; arrowheads for the arrow kinds.
void drawShapeLine(const ShapeContent& shape, QPainter& painter, const QRectF& rect, double scale);

}  // namespace pelmora
