#include "render/ShapeRenderer.h"

#include <algorithm>
#include <cmath>

#include <QPainterPath>
#include <QPainterPathStroker>

#include "render/CoverageRaster.h"
#include "render/DashStroker.h"
#include "render/DotStamps.h"
#include "render/FillPainter.h"
#include "render/ShapePaths.h"

namespace pelmora {
namespace {

// Whether every dot, grown by `grow`, leaves more than a pixel to its nearest neighbours (the
// next on its row at one spacing, those on the rows beside it a little further).
bool apart(const std::vector<HalftoneRow>& rows, double grow) {
    if (rows.empty()) return false;
    double largest = 0;
    for (const HalftoneRow& row : rows) largest = std::max(largest, row.radius);
    // The circles' curves bulge past their radius by far less than this hundredth.
    return 2 * (largest + grow + 0.01) + 1 < rows.front().spacing;
}

// The halftone dots, row by row, each drawn by `draw(raster, dot)` (one circle) and stamped
// through `paint`; no part of a drawing further than `grow` outside its circle.
template <class Draw, class Paint>
void stampDots(const std::vector<HalftoneRow>& rows, double grow, const Draw& draw,
               const QRect& clip, Paint& paint) {
    DotStamps stamps;
    for (const HalftoneRow& row : rows) {
        const double radius = row.radius;
        stamps.startRow(
            [&draw, radius](CoverageRaster& raster, const QPointF& centre) {
                QPainterPath dot;
                dot.addEllipse(centre, radius, radius);
                draw(raster, dot);
            },
            radius + grow + 0.01, row.y);
        stamps.stampRow(row.first, row.spacing, row.count, clip, paint);
    }
}

}  // namespace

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
    const bool stroked = shape.strokeWidth > 0 && shape.strokeColor;
    // Halftone dots that stand more than a pixel apart are stamped (the fill, and the dashed
    // stroke whose dashes are the same on every dot of a row).
    const std::vector<HalftoneRow> dots =
        shape.kind == ShapeKind::halftone ? halftoneRows(r) : std::vector<HalftoneRow>();
    const bool stampFill = shape.fill && apart(dots, 0);
    const bool stampStroke = stroked && shape.dashed && apart(dots, sw / 2);
    QPainterPath outline;
    if ((shape.fill && !stampFill) || (stroked && !stampStroke))
        outline = makeShapePath(shape.kind, r);
    outline.setFillRule(shape.kind == ShapeKind::ring ? Qt::OddEvenFill : Qt::WindingFill);

    // Many-edged outlines (rays, dots, grids) are rasterized here in one pass, never span
    // batch by span batch.
    painter.end();
    QImage& target = *bitmap;
    const QRect rClip = QRectF(r).toAlignedRect().intersected(target.rect());
    if (shape.fill && rClip.isValid()) {
        const FillRows rows(*shape.fill, r);
        if (stampFill) {
            CoverageRaster::RowsPaint<FillRows> paint(target, rows);
            stampDots(
                dots, 0,
                [](CoverageRaster& raster, const QPainterPath& dot) {
                    raster.addPath(dot, QTransform());
                },
                rClip, paint);
        } else {
            // The outline filled within R: the same as R's fill clipped to the outline.
            CoverageRaster raster(rClip);
            raster.addPath(outline, QTransform());
            raster.fillRows(target, rows);
        }
    }
    if (stroked) {
        const QColor c = toQColor(*shape.strokeColor);
        const float rgba[4] = {float(c.redF() * c.alphaF()), float(c.greenF() * c.alphaF()),
                               float(c.blueF() * c.alphaF()), float(c.alphaF())};
        if (stampStroke) {
            CoverageRaster::SolidPaint paint(target, rgba, 1, CoverageRaster::Blend::over);
            DashStroker dashes({3.0 * sw, 2.0 * sw}, 0);
            stampDots(
                dots, sw / 2,
                [&dashes, sw](CoverageRaster& raster, const QPainterPath& dot) {
                    dashes.split(dot);
                    dashes.addStroke(raster, sw, dot.boundingRect());
                },
                target.rect(), paint);
            return bitmap;
        }
        CoverageRaster raster(target.rect());
        if (shape.dashed) {
            // Three stroke widths on, two off, from each subpath's start.
            DashStroker dashes({3.0 * sw, 2.0 * sw}, 0);
            dashes.split(outline);
            dashes.addStroke(raster, sw, QRectF(target.rect()));
        } else {
            QPainterPathStroker stroker;
            stroker.setWidth(sw);
            stroker.setJoinStyle(Qt::RoundJoin);
            stroker.setCapStyle(Qt::FlatCap);
            raster.addPath(stroker.createStroke(outline), QTransform());
        }
        raster.fillSolid(target, rgba, 1, CoverageRaster::Blend::over);
    }
    return bitmap;
}

}  // namespace pelmora
