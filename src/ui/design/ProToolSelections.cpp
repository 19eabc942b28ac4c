// The selection tools of the raster tool overlay: the marquee, the freehand and polygonal lasso
// and the magic wand, their rubber bands, and the masks they hand to the editor.

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QPainter>
#include <QPolygonF>

#include "editor/EditorHost.h"
#include "editor/LayerPixels.h"
#include "editor/ProjectEditor.h"
#include "render/SelectionMasks.h"
#include "ui/design/ProToolOverlay.h"

namespace pelmora {

namespace {

// Rubber bands: white, one point, 4 on and 3 off, the same at every zoom.
QPen rubberBandPen() {
    QPen pen(Qt::white, 1);
    pen.setCosmetic(true);
    pen.setDashPattern({4, 3});
    // Flat caps keep the gaps at 3: a square cap would add half the pen's width to both ends of a
    // dash, making 5 on and 2 off.
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// Takes the corners in either order, so a drag up or left still has a positive size: (10, 8) and
// (4, 20) give x 4, y 8, width 6, height 12.
QRectF spannedRect(QPointF a, QPointF b) {
    return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()),
                  std::abs(a.y() - b.y()));
}

double distanceBetween(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// No points give a null rectangle; a single point gives one of zero size at that point, which the
// caller's margin turns into a real area.
QRectF boundsOfPoints(const std::vector<QPointF>& points) {
    if (points.empty()) return {};
    double x0 = points.front().x(), x1 = x0, y0 = points.front().y(), y1 = y0;
    for (const QPointF& p : points) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace

// Must cover all that paintRubberBands draws, since only this area is repainted. With no band open
// it is a null rectangle.
QRectF ProToolOverlay::rubberBandBounds() const {
    QRectF area;
    const auto add = [&area](const QRectF& r, double margin) {
        // The margin goes on before the union, because uniting skips a null rectangle and a lone
        // polygon corner would otherwise be lost.
        area |= r.adjusted(-margin, -margin, margin, margin);
    };
    if (marquee_) add(*marquee_, 2);
    if (lasso_.size() >= 2) add(boundsOfPoints(lasso_), 2);
    if (!polygon_.empty()) {
        std::vector<QPointF> corners = polygon_;
        // The line to the pointer is drawn as well, so the hover point counts as a corner here.
        if (hover_) corners.push_back(*hover_);
        add(boundsOfPoints(corners), 7);
    }
    if (gradientLine_) {
        // A line drawn up or left makes a rectangle of negative size, which the margin would
        // shrink instead of grow; normalizing it first prevents that. The margin of 8 holds the
        // end circles, which reach 5 from their centres.
        add(QRectF(gradientLine_->first, gradientLine_->second).normalized(), 8);
    }
    return area;
}

// Call it after the change, with the bounds measured before it: the union erases the old band and
// draws the new one. Both are rounded outwards to whole points, so no edge is left behind.
void ProToolOverlay::rubberBandsChanged(const QRectF& before) {
    const QRect dirty = before.toAlignedRect() | rubberBandBounds().toAlignedRect();
    if (!dirty.isEmpty()) marks_->update(dirty);
}

void ProToolOverlay::paintRubberBands(QPainter& painter) const {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(rubberBandPen());
    if (marquee_) {
        // Inside the shape's edge.
        const QRectF inner = marquee_->adjusted(0.5, 0.5, -0.5, -0.5);
        if (editor_.getMarqueeEllipse()) {
            painter.drawEllipse(inner);
        } else {
            painter.drawRect(inner);
        }
    }
    if (lasso_.size() >= 2) painter.drawPolyline(lasso_.data(), int(lasso_.size()));
    if (gradientLine_) {
        const auto [start, end] = *gradientLine_;
        // The translucent dark line is wider than the white one over it and shows 1 point on
        // either side, which keeps the line visible on light pictures.
        painter.setPen(QPen(QColor(0, 0, 0, int(0.33 * 255)), 3.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(start, end);
        QPen line(Qt::white, 1.5);
        painter.setPen(line);
        painter.drawLine(start, end);
        const RGBA c = editor_.getBrush().color;
        painter.setBrush(QColor::fromRgbF(float(std::clamp(c.r, 0.0, 1.0)),
                                          float(std::clamp(c.g, 0.0, 1.0)),
                                          float(std::clamp(c.b, 0.0, 1.0))));
        // The start is filled with the brush colour, the end is left hollow, so the direction can
        // be seen.
        painter.drawEllipse(start, 4.25, 4.25);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(end, 4.25, 4.25);
        painter.setPen(rubberBandPen());
    }
    if (!polygon_.empty()) {
        std::vector<QPointF> line = polygon_;
        if (hover_) line.push_back(*hover_);
        if (line.size() >= 2) painter.drawPolyline(line.data(), int(line.size()));
        // The target for closing: a ring 10 across at the first corner.
        painter.setPen(QPen(Qt::white, 1.5));
        // The radius 4.25 plus half of the 1.5 pen gives the outer radius of 5.
        painter.drawEllipse(polygon_.front(), 5 - 0.75, 5 - 0.75);
    }
    painter.restore();
}

void ProToolOverlay::selectionDragChanged(const Layer&, QPointF at, Qt::KeyboardModifiers modifiers) {
    const CanvasTool tool = editor_.getTool();
    // The wand has no band and works on release alone.
    if (tool == CanvasTool::wand) return;
    if (tool == CanvasTool::lasso && editor_.getPolygonLasso()) return;  // corners come on release
    const QRectF before = rubberBandBounds();
    // The keys held when the gesture starts fix how it combines.
    if (!mode_) mode_ = fromModifiers(modifiers, editor_.getSelectionMode());
    if (tool == CanvasTool::marquee) {
        marquee_ = spannedRect(dragStart_.value_or(at), at);
    } else {
        lasso_.push_back(at);
    }
    rubberBandsChanged(before);
}

void ProToolOverlay::selectionDragEnded(const Layer& layer, QPointF at,
                                        Qt::KeyboardModifiers modifiers) {
    const CanvasTool tool = editor_.getTool();
    const QRectF before = rubberBandBounds();
    if (tool == CanvasTool::wand) {
        // No drag fixed a mode for the wand, so the keys held at release decide.
        magicWand(layer, toPage(at), fromModifiers(modifiers, editor_.getSelectionMode()));
        return;
    }
    if (tool == CanvasTool::marquee) {
        const SelectionMode m = mode_.value_or(editor_.getSelectionMode());
        bool installed = false;
        // Both sides must pass the minimum: a band 50 wide and 3 tall still counts as a click.
        if (marquee_ && marquee_->width() > marqueeMinimum && marquee_->height() > marqueeMinimum) {
            const QRectF r = *marquee_;
            std::vector<QPointF> points;
            if (editor_.getMarqueeEllipse()) {
                points.reserve(ellipsePoints);
                for (int i = 0; i < ellipsePoints; ++i) {
                    // With 96 points the step is 3.75 degrees: i = 0 is the right edge, i = 24 the
                    // bottom, as y grows downwards. The last point stops one step short of the
                    // first, so none is repeated.
                    const double theta = double(i) / ellipsePoints * 2 * std::numbers::pi;
                    points.emplace_back(r.center().x() + std::cos(theta) * r.width() * 0.5,
                                        r.center().y() + std::sin(theta) * r.height() * 0.5);
                }
            } else {
                points = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
            }
            installed = installShape(layer, points, m);
        }
        // A click deselects in replace mode; the other modes keep the selection.
        if (!installed && m == SelectionMode::replace) editor_.setPixelSelection(std::nullopt);
        marquee_.reset();
        mode_.reset();
        return rubberBandsChanged(before);
    }
    if (!editor_.getPolygonLasso()) {
        const SelectionMode m = mode_.value_or(editor_.getSelectionMode());
        // Fewer than four points is a slip, not a shape.
        if (lasso_.size() >= 4) installShape(layer, lasso_, m);
        lasso_.clear();
        mode_.reset();
        return rubberBandsChanged(before);
    }
    // The polygon: each release is a corner; near the first one, with three, it closes.
    if (polygon_.empty()) mode_ = fromModifiers(modifiers, editor_.getSelectionMode());
    // The closing click is not added as a corner. With one or two corners, a click near the first
    // simply adds another.
    if (polygon_.size() >= 3 && distanceBetween(at, polygon_.front()) < polygonCloseDistance) {
        finishPolygon(layer);
    } else {
        polygon_.push_back(at);
    }
    rubberBandsChanged(before);
}

// Clears the polygon and its mode whether or not it had enough corners. It does not repaint; the
// caller measures the bounds before and repaints after.
void ProToolOverlay::finishPolygon(const Layer& layer) {
    const SelectionMode m = mode_.value_or(editor_.getSelectionMode());
    if (polygon_.size() >= 3) installShape(layer, polygon_, m);
    polygon_.clear();
    mode_.reset();
}

// Returns false only when the layer's picture cannot be loaded; true means the result went to the
// editor, even if it selects nothing.
bool ProToolOverlay::installShape(const Layer& layer, const std::vector<QPointF>& points,
                                  SelectionMode mode) {
    const std::optional<LayerPixels> pixels = loadLayerPicture(layer);
    if (!pixels) return false;
    const int w = pixels->picture.width(), h = pixels->picture.height();
    std::vector<QPointF> mapped;
    mapped.reserve(points.size());
    for (const QPointF& point : points) {
        const QPointF page = toPage(point);
        // Each point is mapped on its own and not clamped, so a shape may reach past the picture's
        // edges.
        mapped.push_back(RasterSession::mapToPixels(layer, w, h, {page.x(), page.y()}));
    }
    const std::optional<QImage> mask = makePolygonMask(mapped, w, h);
    // A shape that misses the layer's picture selects nothing: say why, where a new selection
    // was asked for (taking away nothing, or keeping only nothing, is what was asked).
    if (mask && !findMaskBounds(*mask) &&
        (mode == SelectionMode::replace || mode == SelectionMode::add) &&
        !QPolygonF(QVector<QPointF>(mapped.begin(), mapped.end()))
             .boundingRect()
             .intersects(QRectF(0, 0, w, h)))
        editor_.getApp().showToast(std::string(outsideLayerToast), Toast::Style::info);
    editor_.setSelectionMask(mask, layer.id, mode);
    return true;
}

// The point is in page coordinates, already converted by the caller. If the picture cannot be
// loaded, the selection stays unchanged.
void ProToolOverlay::magicWand(const Layer& layer, QPointF page, SelectionMode mode) {
    const std::optional<LayerPixels> pixels = loadLayerPicture(layer);
    if (!pixels) return;
    const QImage& picture = pixels->picture;
    const QPointF seed =
        RasterSession::mapToPixels(layer, picture.width(), picture.height(), {page.x(), page.y()});
    // The wand looks at what the layer shows: pixels a cut-out hides stop it.
    const std::optional<QImage> mask =
        makeMagicWandMask(hideMaskedPixels(layer, picture), int(editor_.getWandTolerance()),
                          editor_.getWandContiguous(), seed.x(), seed.y());
    editor_.setSelectionMask(mask, layer.id, mode);
}

}  // namespace pelmora
