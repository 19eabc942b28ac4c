#include "render/ShapeRenderer.h"

#include <algorithm>
#include <cmath>

#include <QPainterPath>

#include "render/FillPainter.h"
#include "render/ShapePaths.h"

namespace pelmora {

void drawShapeLine(const ShapeContent& shape, QPainter& painter, const QRectF& rect, double scale) {
    RGBA rgba{1, 1, 1, 1};
    if (shape.strokeColor)
        rgba = *shape.strokeColor;
    else if (shape.fill)
        rgba = shape.fill->getSolidColor();
    const QColor color = toQColor(rgba);

    const double s = shape.strokeWidth > 0 ? scale * shape.strokeWidth : rect.height() / 2;
    const double t = std::max(std::min(s, rect.height()), 1.0);
    if (!std::isfinite(t)) return;
    const double head = 3.2 * t;
    const double mid = rect.center().y();

    QPen pen(color, t, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    if (shape.kind == ShapeKind::dashedLine || shape.dashed) {
        // Qt counts dash lengths in pen widths.
        pen.setDashPattern({2.5, 2.0});
        pen.setDashOffset(0);
    }
    double x0 = rect.left() + t / 2, x1 = rect.right() - t / 2;
    if (shape.kind == ShapeKind::doubleArrowLine) x0 += 0.8 * head;
    if (shape.kind == ShapeKind::arrowLine || shape.kind == ShapeKind::doubleArrowLine)
        x1 -= 0.8 * head;
    QPainterPath segment;
    segment.moveTo(x0, mid);
    segment.lineTo(x1, mid);
    painter.strokePath(segment, pen);

    const auto arrowhead = [&](double tip, double direction) {
        QPainterPath triangle;
        triangle.moveTo(tip, mid);
        triangle.lineTo(tip - direction * head, mid - 0.6 * head);
        triangle.lineTo(tip - direction * head, mid + 0.6 * head);
        triangle.closeSubpath();
        painter.fillPath(triangle, color);
    };
    if (shape.kind == ShapeKind::arrowLine || shape.kind == ShapeKind::doubleArrowLine)
        arrowhead(rect.right(), 1);
    if (shape.kind == ShapeKind::doubleArrowLine) arrowhead(rect.left(), -1);
}

std::optional<QImage> renderShape(const ShapeContent& shape, double pixelWidth, double pixelHeight,
                                  double scale) {
    const std::optional<int> w = bitmapSide(pixelWidth), h = bitmapSide(pixelHeight);
    if (!w || !h || !std::isfinite(scale) || !std::isfinite(shape.strokeWidth)) return std::nullopt;
    std::optional<QImage> bitmap = makeBlankBitmap(*w, *h);
    if (!bitmap) return std::nullopt;
    QPainter painter(&*bitmap);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF whole(0, 0, *w, *h);
    if (isLine(shape.kind)) {
        drawShapeLine(shape, painter, whole, scale);
        painter.end();
        return bitmap;
    }

    const double sw = scale * shape.strokeWidth;
    const QRectF r = whole.adjusted(sw / 2, sw / 2, -sw / 2, -sw / 2);
    QPainterPath outline = makeShapePath(shape.kind, r);
    outline.setFillRule(shape.kind == ShapeKind::ring ? Qt::OddEvenFill : Qt::WindingFill);

    if (shape.fill) {
        // The outline filled within R: the same as R's fill clipped to the outline.
        if (const std::optional<QBrush> brush = makeFillBrush(*shape.fill, r)) {
            painter.save();
            painter.setClipRect(r);
            painter.fillPath(outline, *brush);
            painter.restore();
        }
    }
    if (shape.strokeWidth > 0 && shape.strokeColor) {
        QPen pen(toQColor(*shape.strokeColor), sw, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        if (shape.dashed) {
            pen.setDashPattern({3.0, 2.0});
            pen.setDashOffset(0);
        }
        painter.strokePath(outline, pen);
    }
    painter.end();
    return bitmap;
}

}  // namespace pelmora
