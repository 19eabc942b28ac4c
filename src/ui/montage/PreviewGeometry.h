#pragma once
// The arithmetic of the montage preview: how large the picture is on a stage, and where the
// handles that move and resize the selected clip sit and what their drags make of a frame.
// Pure functions of their arguments.

#include <optional>

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "model/Geometry.h"

namespace pelmora::PreviewGeometry {

// Room the preview keeps around its picture (20 left and right, 15 above and below), and the
// full preview's (20 left and right, 90 in all above and below for its bar).
inline constexpr QSizeF previewInset{40, 30};
inline constexpr QSizeF fullPreviewInset{40, 90};

// The picture for a canvas in an area, keeping the canvas's aspect ratio inside the area less
// the inset; the area less the inset for a canvas with a side of 0. Never negative; 0 × 0 for
// sizes that are not finite.
QSizeF fitPicture(QSizeF area, const Size& canvas, QSizeF inset);

// Preview points per canvas point for a picture of `pictureWidth` showing the canvas; 0 when
// the canvas has a side that is not above 0 (then no handles show).
double handleScale(double pictureWidth, const Size& canvas);

// The move frame: the layer's frame at `scale`, rotated by `rotation` degrees about its centre.
QPainterPath moveFrameShape(const Rect& frame, double rotation, double scale);
// The 26 × 26 square of the resize handle, centred on the unrotated frame's bottom-right corner.
QRectF resizeHandleSquare(const Rect& frame, double scale);
inline constexpr double resizeHandleSide = 26;
inline constexpr double resizeKnobDiameter = 12;

// The frame moved by a drag of `translation` preview points.
Rect movedFrame(const Rect& start, QPointF translation, double scale);
// The factor of a resize drag of `dx` preview points: at least 0.05; none when the start width
// is not above 0 or a number is not finite.
std::optional<double> resizeFactor(double startWidth, double dx, double scale);
inline constexpr double smallestResizeFactor = 0.05;
// The frame scaled by `factor` about its centre.
Rect resizedFrame(const Rect& start, double factor);

}  // namespace pelmora::PreviewGeometry
