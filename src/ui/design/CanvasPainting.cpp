/*
 * Draws the canvas's overlays and the rulers with QPainter, from positions in page points that are
 * multiplied by the zoom here, while line widths and handle sizes stay fixed in screen points. The
 * selection painters share two helpers: one strokes a layer's turned frame, the other lays a
 * shadow under a handle before its white fill. Corner positions come from the canvas geometry
 * functions, so the distort handles follow the same mapping as the rest of the canvas. Painters
 * change pen, brush and transform only between a save and a restore, so the caller gets its
 * painter state back and can call them in any order; later calls cover earlier ones.
 */
#include "ui/design/CanvasPainting.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "ui/design/CanvasGeometry.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {
namespace {

const QColor& guideColour() {
    static const QColor c = QColor::fromRgbF(0.133f, 0.827f, 0.933f);
    return c;
}

// A frame of `width` stroked inside the layer's rectangle × zoom, turned about its centre.
void strokeTurned(QPainter& painter, const Layer& layer, double zoom, const QPen& pen) {
    painter.save();
    painter.translate(layer.frame.midX() * zoom, layer.frame.midY() * zoom);
    painter.rotate(layer.rotation);
    const double w = layer.frame.width() * zoom, h = layer.frame.height() * zoom;
    // A pen straddles its path, so the rectangle shrinks by half the pen's width to keep the
    // stroke inside the frame. A 100 × 50 layer at zoom 2 with a 1.5 pen gives w = 200, h = 100
    // and a rectangle of 198.5 × 98.5. The clamps to 0 stop a frame thinner than the pen from
    // getting a negative size.
    const double inset = pen.widthF() / 2;
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(-w / 2 + inset, -h / 2 + inset, std::max(w - 2 * inset, 0.0),
                            std::max(h - 2 * inset, 0.0)));
    painter.restore();
}

// Imitates a soft shadow without a blur: the shape one point lower at half of `alpha`, then its
// outline `radius` wide at a quarter, so 0.4 becomes 0.2 and 0.1. Call it before filling the
// shape, which must cover it. It leaves the painter without pen and brush, so the caller does the
// save and restore.
void handleShadow(QPainter& painter, const QPainterPath& shape, double alpha, double radius) {
    painter.fillPath(shape.translated(0, 1), QColor::fromRgbF(0, 0, 0, float(alpha / 2)));
    QPainterPath wider = shape;
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, float(alpha / 4)), radius));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(wider.translated(0, 1));
    painter.setPen(Qt::NoPen);
}

}  // namespace

void paintGrid(QPainter& painter, Size page, double zoom, double spacing) {
    // At least 2 points apart, so that a spacing of 0 or less can't keep the loops below from
    // advancing. A NaN spacing passes through std::max unchanged and is caught by the next line.
    const double s = std::max(spacing, 2.0);
    if (!std::isfinite(s) || !std::isfinite(zoom)) return;
    painter.save();
    // Difference with translucent white darkens a light page and lightens a dark one: a 0.35 line
    // turns white into 0.65 and black into 0.35.
    painter.setCompositionMode(QPainter::CompositionMode_Difference);
    // Every fifth line, counted from the page's edge, is stronger: with a spacing of 20 those at
    // 0, 100 and 200.
    auto pen = [](int k) {
        return QPen(QColor::fromRgbF(1, 1, 1, k % 5 == 0 ? 0.35f : 0.15f), 0.5);
    };
    if (page.width >= 0) {
        int k = 0;
        for (double x = 0; x <= page.width; x += s, ++k) {
            painter.setPen(pen(k));
            painter.drawLine(QPointF(zoom * x, 0), QPointF(zoom * x, zoom * page.height));
        }
    }
    if (page.height >= 0) {
        int k = 0;
        for (double y = 0; y <= page.height; y += s, ++k) {
            painter.setPen(pen(k));
            painter.drawLine(QPointF(0, zoom * y), QPointF(zoom * page.width, zoom * y));
        }
    }
    painter.restore();
}

void paintGuides(QPainter& painter, const Design& page, double zoom) {
    if (!page.guides) return;
    painter.save();
    // Without antialiasing a guide fills whole pixels instead of smearing over two when its
    // position falls between them.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor colour = withAlpha(guideColour(), 0.9);
    for (const PageGuide& guide : *page.guides) {
        const double at = guide.position * zoom;
        if (guide.axis == PageGuide::Axis::vertical) {
            painter.fillRect(QRectF(at - 0.5, 0, 1, page.size.height * zoom), colour);
        } else {
            painter.fillRect(QRectF(0, at - 0.5, page.size.width * zoom, 1), colour);
        }
    }
    painter.restore();
}

void paintSnapGuides(QPainter& painter, const std::vector<SnapGuide>& guides, Size page, double zoom) {
    if (guides.empty()) return;
    painter.save();
    QPen pen(Theme::pink(), 1);
    // Dash lengths count in pen widths; with a pen of 1 they are 4 points on and 3 off.
    pen.setDashPattern({4, 3});
    painter.setPen(pen);
    for (const SnapGuide& g : guides) {
        const double p = g.position * zoom;
        if (g.axis == SnapGuide::Axis::vertical) {
            painter.drawLine(QPointF(p, 0), QPointF(p, page.height * zoom));
        } else {
            painter.drawLine(QPointF(0, p), QPointF(page.width * zoom, p));
        }
    }
    painter.restore();
}

// Needs at least one layer, since the bounds start from the first. The solid box is the union of
// the unrotated frames, so the dashed frame of a turned layer can reach beyond it. Frames spanning
// 10 to 60 and 40 to 120 across give a box from 10 to 120.
void paintMultiSelection(QPainter& painter, const std::vector<Layer>& layers, double zoom) {
    double x0 = layers.front().frame.minX(), y0 = layers.front().frame.minY();
    double x1 = layers.front().frame.maxX(), y1 = layers.front().frame.maxY();
    for (const Layer& l : layers) {
        x0 = std::min(x0, l.frame.minX());
        y0 = std::min(y0, l.frame.minY());
        x1 = std::max(x1, l.frame.maxX());
        y1 = std::max(y1, l.frame.maxY());
    }
    // A temporary layer only carries the box into strokeTurned, which reads nothing but the frame
    // and the rotation.
    Layer box;
    box.frame = {{x0, y0}, {x1 - x0, y1 - y0}};
    strokeTurned(painter, box, zoom, QPen(Theme::accent(), 1.5));
    QPen dashed(withAlpha(Theme::accent(), 0.6), 1);
    dashed.setDashPattern({3, 3});
    for (const Layer& l : layers) strokeTurned(painter, l, zoom, dashed);
}

void paintSingleSelection(QPainter& painter, const Layer& layer, double zoom,
                          const std::vector<std::pair<QPointF, std::pair<double, double>>>& handles,
                          QPointF knob) {
    strokeTurned(painter, layer, zoom,
                 QPen(layer.isLocked ? Theme::textSecondary() : Theme::accent(), 1.5));
    // A locked layer shows just its grey frame, with no handles or knob to drag.
    if (layer.isLocked) return;
    painter.save();
    painter.setPen(Qt::NoPen);
    for (const auto& [at, h] : handles) {
        // Handle positions arrive in screen space, already turned with the layer; only the shape
        // is rotated here. The inner save and restore keep one handle's transform from adding to
        // the next.
        painter.save();
        painter.translate(at);
        painter.rotate(layer.rotation);
        // The pair tells which edges the handle moves: (1, 1) is a corner and gets a circle, (1,
        // 0) an upright capsule, (0, 1) a lying one.
        const bool corner = h.first != 0 && h.second != 0;
        QPainterPath shape;
        if (corner) {
            shape.addEllipse(QRectF(-6.5, -6.5, 13, 13));
        } else if (h.second == 0) {  // left and right edges: the capsule stands upright
            shape = makeCapsule(QRectF(-3.5, -9, 7, 18));
        } else {
            shape = makeCapsule(QRectF(-9, -3.5, 18, 7));
        }
        handleShadow(painter, shape, 0.4, 2);
        painter.fillPath(shape, Qt::white);
        painter.restore();
    }
    // The rotate knob.
    QPainterPath circle;
    // Drawn outside the handles' transform, so the knob's symbol stays upright however far the
    // layer is turned.
    circle.addEllipse(QRectF(knob.x() - 12, knob.y() - 12, 24, 24));
    handleShadow(painter, circle, 0.35, 3);
    painter.fillPath(circle, Qt::white);
    drawSymbol(painter, "arrow.triangle.2.circlepath", QRectF(knob.x() - 6.5, knob.y() - 6.5, 13, 13),
               Theme::backgroundDeep());
    painter.restore();
}

void paintDistortHandles(QPainter& painter, const Layer& layer, double zoom) {
    const CornerPins pins = layer.corners.value_or(CornerPins{});
    const auto base = baseCorners(layer.frame.size);
    QPointF q[4];
    for (int i = 0; i < 4; ++i) {
        // The pin's offset is added in the layer's own axes, before toScreen turns and scales it.
        // For a 100 × 50 layer the top-left corner is (-50, -25); a pin of (10, 5) moves it to
        // (-40, -20).
        const Point b = base[std::size_t(i)], pin = pins.getCorner(i);
        const Point s = toScreen(layer, zoom, {b.x + pin.x, b.y + pin.y});
        q[i] = {s.x, s.y};
    }
    painter.save();
    painter.setPen(QPen(Theme::accent(), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(q, 4);
    for (const QPointF& at : q) {
        const QPainterPath shape = makeSquircle(QRectF(at.x() - 5.5, at.y() - 5.5, 11, 11), 2);
        painter.fillPath(shape, Qt::white);
        painter.setPen(QPen(Theme::accent(), 1.5));
        // The outline's path lies 0.75 inside the 11-point square, half its 1.5 pen, so its outer
        // edge meets the fill's edge.
        painter.drawPath(makeSquircle(QRectF(at.x() - 4.75, at.y() - 4.75, 9.5, 9.5), 1.5));
    }
    painter.restore();
}

void paintReadoutPill(QPainter& painter, const std::string& text, QPointF centre) {
    static const QFont font = makeInterfaceFont(11, QFont::DemiBold);
    const QString label = QString::fromStdString(text);
    // 7 points of room on each side of the text: a label 40 wide centred at 100 gives a pill from
    // 73 to 127.
    const double w = QFontMetricsF(font).horizontalAdvance(label) + 14;
    const QRectF pill(centre.x() - w / 2, centre.y() - 10, w, 20);
    painter.save();
    const QPainterPath shape = makeCapsule(pill);
    painter.fillPath(shape, withAlpha(Theme::backgroundDeep(), 0.92));
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.12f), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(makeCapsule(pill.adjusted(0.5, 0.5, -0.5, -0.5)));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, label);
    painter.restore();
}

// Takes the smallest step whose ticks lie at least 60 screen points apart, which leaves room for
// the labels. At zoom 1 a step of 50 is too tight, so it is 100; at zoom 8 it is 10, at 0.05 it is
// 2000. The fallback serves zooms under 0.012.
double rulerTickStep(double zoom) {
    const double z = std::max(zoom, 0.01);
    for (double s : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000}) {
        if (s * z >= 60) return s;
    }
    return 10000;
}

void paintRuler(QPainter& painter, bool horizontal, double length, double origin, double zoom) {
    const double z = std::max(zoom, 0.01);
    const QColor background = QColor::fromRgbF(0.055f, 0.071f, 0.157f);
    const QColor ticks = QColor::fromRgbF(0.62f, 0.67f, 0.82f);
    painter.save();
    painter.fillRect(horizontal ? QRectF(0, 0, length, 18) : QRectF(0, 0, 18, length), background);
    if (!std::isfinite(origin) || !std::isfinite(z)) {
        painter.restore();
        return;
    }
    const double S = rulerTickStep(z), m = S / 5;
    static const QFont font = makeInterfaceFont(8.5);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // Starts at the last minor tick at or before the ruler's start, so a label that begins off the
    // edge can still show its tail. With origin 30 and zoom 1, S is 100 and m is 20: -30 / 20
    // floors to -2, so A is -40 and p is -10.
    double A = m * std::floor((-origin / z) / m);
    double p = origin + z * A;
    // The guard ends the loop even when A is so large that adding m no longer changes it.
    for (int guard = 0; p < length && guard < 100000; ++guard) {
        // fmod keeps the sign of A, so without fabs a tick at -40 would give -40 and pass as
        // major.
        const bool major = std::fabs(std::fmod(A, S)) < 0.001;
        painter.setPen(QPen(withAlpha(ticks, major ? 0.8 : 0.4), 1));
        const double outer = major ? 4.5 : 12.6;
        if (horizontal) {
            painter.drawLine(QPointF(p, 18), QPointF(p, outer));
        } else {
            painter.drawLine(QPointF(18, p), QPointF(outer, p));
        }
        if (major) {
            const QString label = QString::number(static_cast<long long>(A));
            painter.setPen(ticks);
            const double h = metrics.height();
            if (horizontal) {
                // drawText takes the baseline; this offset centres the label's height on 6.
                painter.drawText(QPointF(p + 3, 6 - h / 2 + metrics.ascent()), label);
            } else {
                painter.save();
                painter.translate(6, p + 3);
                painter.rotate(-90);
                const double w = metrics.horizontalAdvance(label);
                // Turned by -90° the text reads upward, so starting at -w makes it end 3 points
                // below the tick: a label 20 wide covers p + 3 to p + 23.
                painter.drawText(QPointF(-w, -h / 2 + metrics.ascent()), label);
                painter.restore();
            }
        }
        A += m;
        p = origin + z * A;
    }
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.12f), 1));
    if (horizontal) {
        painter.drawLine(QPointF(0, 18 - 0.5), QPointF(length, 18 - 0.5));
    } else {
        painter.drawLine(QPointF(18 - 0.5, 0), QPointF(18 - 0.5, length));
    }
    painter.restore();
}

}  // namespace pelmora
