/*
 * Paints numbered outlines and strokes onto a copy of a picture. Boxes are drawn first and marks
 * after them, so marks lie on top where they cross. Each line is painted twice, a wide halo and
 * then a narrower coloured line, which leaves a rim of the halo on both sides. Positions arrive as
 * fractions and are multiplied by the canvas size, while widths and badges scale with its longer
 * side.
 */
#include "agent/ContextAnnotations.h"

#include <algorithm>
#include <string>

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "model/TextStyle.h"
#include "render/TextRasterizer.h"

namespace pelmora {

namespace {

const QColor haloBlack = QColor::fromRgbF(0, 0, 0, 0.55f);
const QColor boxBlue = QColor::fromRgbF(0.37f, 0.82f, 1.0f);
const QColor badgeBlue = QColor::fromRgbF(0.1f, 0.42f, 0.85f);
const QColor haloWhite = QColor::fromRgbF(1, 1, 1, 0.9f);
const QColor markRed = QColor::fromRgbF(1.0f, 0.23f, 0.19f);

// A badge's centre on one axis: kept a radius inside the picture, or in its middle when the
// picture is thinner than the badge (the range would be empty).
double badgeAxis(double at, double r, double side) {
    // With r 5.5 and side 400, 0 moves to 5.5 and 399 to 394.5; a side of 8 gives 4. std::clamp is
    // undefined when its lower bound exceeds the upper one, so the thin case must leave first.
    if (side < 2 * r) return side / 2;
    return std::clamp(at, r, side - r);
}

// The number on a badge: bold white text centred in a box 2.6r wide and 2r high.
void drawLabel(QPainter& painter, std::size_t number, QPointF centre, double r) {
    TextContent label;
    label.text = std::to_string(number);
    TextStyle& style = label.style;
    style.size = 1.35 * r;
    const double width = 2.6 * r, height = 2 * r;
    const std::optional<QImage> text =
        TextRasterizer::render(label, width, std::nullopt, {}, false, std::nullopt, width, height,
                               1, 0);
    // Without a rendered label the disc stays, just unnumbered.
    if (!text) return;
    // 1.3r is half the label's width; 0.98r instead of r sets the text slightly below the exact
    // middle.
    painter.drawImage(QRectF(centre.x() - 1.3 * r, centre.y() - 0.98 * r, width, height), *text);
}

void drawBadge(QPainter& painter, QPointF at, double r, const QColor& colour, std::size_t number,
               double W, double H) {
    const QPointF centre(badgeAxis(at.x(), r, W), badgeAxis(at.y(), r, H));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(centre, r, r);
    // The painter's state carries over: with the brush left on, the next box's drawRect would be
    // filled with the badge colour. The pen stays off, so callers set one before each outline.
    painter.setBrush(Qt::NoBrush);
    drawLabel(painter, number, centre, r);
}

}  // namespace

std::optional<QImage> drawContextAnnotations(const QImage& picture, const std::vector<Rect>& boxes,
                                             const std::vector<NumberedMark>& marks) {
    if (picture.isNull()) return std::nullopt;
    QImage canvas = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) return std::nullopt;
    // A converted picture may share the source's pixels: drawing must not reach the caller's.
    canvas.detach();
    const double W = canvas.width(), H = canvas.height();
    // A 1600 x 900 picture has u = 4, which gives badges a radius of 22 pixels.
    const double u = std::max(W, H) / 400;
    const double r = 5.5 * u;

    QPainter painter(&canvas);
    if (!painter.isActive()) return std::nullopt;
    painter.setRenderHint(QPainter::Antialiasing);

    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Rect& box = boxes[i];
        // Moves each edge out by 1.5u, so the size grows by 3u; at u = 4 that is 6 pixels a side.
        const QRectF grown(box.origin.x * W - 1.5 * u, box.origin.y * H - 1.5 * u,
                           box.size.width * W + 3 * u, box.size.height * H + 3 * u);
        QPen halo(haloBlack, 2.2 * u, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        painter.setPen(halo);
        painter.drawRect(grown);
        QPen dashes(boxBlue, 1.1 * u, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Qt counts dashes in pen widths.
        const double width = 1.1 * u;
        // Dividing by the pen width gives about 3.64 and 2.27 pen widths, which come out as dashes
        // of 4u and gaps of 2.5u.
        if (width > 0) dashes.setDashPattern({4 * u / width, 2.5 * u / width});
        dashes.setDashOffset(0);
        painter.setPen(dashes);
        painter.drawRect(grown);
        // A lone box gets no number; otherwise numbers follow the order of the list, from 1.
        if (boxes.size() >= 2) drawBadge(painter, grown.topLeft(), r, badgeBlue, i + 1, W, H);
    }

    for (const NumberedMark& mark : marks) {
        // front() below needs at least one point.
        if (mark.points.empty()) continue;
        QPainterPath stroke;
        stroke.moveTo(mark.points.front().x * W, mark.points.front().y * H);
        double minX = mark.points.front().x, minY = mark.points.front().y;
        for (std::size_t i = 1; i < mark.points.size(); ++i) {
            stroke.lineTo(mark.points[i].x * W, mark.points[i].y * H);
            minX = std::min(minX, mark.points[i].x);
            minY = std::min(minY, mark.points[i].y);
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(haloWhite, 3.6 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(stroke);
        painter.setPen(QPen(markRed, 2.2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(stroke);
        // The badge sits at the top left corner of the stroke's bounds, which need not be on the
        // stroke: points (0.2, 0.6) and (0.5, 0.3) put it at (0.2, 0.3). The number comes with the
        // mark, so it holds even when the caller passes only some marks.
        drawBadge(painter, QPointF(minX * W, minY * H), r, markRed, mark.number, W, H);
    }
    // Painting ends before the canvas is moved into the result; the painter's destructor would run
    // only after that.
    painter.end();
    return canvas;
}

}  // namespace pelmora
