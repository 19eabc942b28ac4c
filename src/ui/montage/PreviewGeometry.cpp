/*
 * Converts between the project's canvas and the preview on screen without keeping any state. A
 * scale is view points per canvas point: drawing multiplies by it, pointer movement is divided by
 * it. Unusable sizes give an empty picture or a scale of 0, which resizeFactor() turns away and
 * movedFrame() does not test.
 */
#include "ui/montage/PreviewGeometry.h"

#include <algorithm>
#include <cmath>

#include <QTransform>

namespace pelmora::PreviewGeometry {

// An area of 1000 by 600 with an inset of 40 by 40 leaves 960 by 560; a canvas of 1920 by 1080
// then takes the smaller ratio 0.5 and becomes 960 by 540.
QSizeF fitPicture(QSizeF area, const Size& canvas, QSizeF inset) {
    const double roomW = area.width() - inset.width();
    const double roomH = area.height() - inset.height();
    if (!std::isfinite(roomW) || !std::isfinite(roomH) || !std::isfinite(canvas.width) ||
        !std::isfinite(canvas.height)) {
        return {0, 0};
    }
    if (canvas.width > 0 && canvas.height > 0) {
        const double s = std::max(std::min(roomW / canvas.width, roomH / canvas.height), 0.0);
        return {canvas.width * s, canvas.height * s};
    }
    // A canvas without a positive size has no shape to keep, so the picture fills the room.
    return {std::max(roomW, 0.0), std::max(roomH, 0.0)};
}

double handleScale(double pictureWidth, const Size& canvas) {
    // Written as negations so that NaN, which fails every comparison, is caught as well.
    if (!(canvas.width > 0) || !(canvas.height > 0) || !std::isfinite(canvas.width) ||
        !std::isfinite(canvas.height) || !std::isfinite(pictureWidth) || pictureWidth <= 0) {
        return 0;
    }
    return pictureWidth / canvas.width;
}

QPainterPath moveFrameShape(const Rect& frame, double rotation, double scale) {
    const QRectF box(frame.minX() * scale, frame.minY() * scale, frame.width() * scale,
                     frame.height() * scale);
    QPainterPath path;
    path.addRect(box);
    const QPointF centre = box.center();
    QTransform turn;
    // QTransform applies the last call first: the centre goes to the origin, the box turns, then
    // it goes back.
    turn.translate(centre.x(), centre.y());
    turn.rotate(std::isfinite(rotation) ? rotation : 0);
    turn.translate(-centre.x(), -centre.y());
    return turn.map(path);
}

QRectF resizeHandleSquare(const Rect& frame, double scale) {
    const QPointF corner(frame.maxX() * scale, frame.maxY() * scale);
    const double half = resizeHandleSide / 2;
    // The side is not scaled, so the handle stays equally easy to grab at any preview size.
    return {corner.x() - half, corner.y() - half, resizeHandleSide, resizeHandleSide};
}

// The scale must not be 0. At 0.5, a drag of 30 points moves the frame by 60 on the canvas.
Rect movedFrame(const Rect& start, QPointF translation, double scale) {
    Rect moved = start;
    moved.origin = {start.minX() + translation.x() / scale, start.minY() + translation.y() / scale};
    return moved;
}

std::optional<double> resizeFactor(double startWidth, double dx, double scale) {
    if (!(startWidth > 0) || !(scale > 0) || !std::isfinite(startWidth) || !std::isfinite(dx) ||
        !std::isfinite(scale)) {
        return std::nullopt;
    }
    // A width of 200 dragged by 50 at scale 0.5 gives (200 + 100) / 200 = 1.5. A drag far to the
    // left turns negative and is raised to the smallest factor.
    const double factor = (startWidth + dx / scale) / startWidth;
    if (!std::isfinite(factor)) return std::nullopt;
    return std::max(factor, smallestResizeFactor);
}

// One factor for both sides keeps the proportions, and the centre stays where it was.
Rect resizedFrame(const Rect& start, double factor) {
    const double w = start.width() * factor;
    const double h = start.height() * factor;
    return {{start.midX() - w / 2, start.midY() - h / 2}, {w, h}};
}

}  // namespace pelmora::PreviewGeometry
