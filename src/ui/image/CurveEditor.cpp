/*
 * Draws a tone curve with its handles and turns mouse drags into new point lists for the host. A
 * press clears the drag state and dragTo() picks a point; later moves keep that index and send a
 * list with the point moved. points_ changes only through setPoints(), so the box shows a drag
 * step once the host passes it back. dragEnded_ blocks the rest of a press after a double click or
 * after the dragged point has gone.
 */
#include "ui/image/CurveEditor.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "platform/ui/Squircle.h"
#include "render/AdjustmentRender.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

CurveEditor::CurveEditor(Points points, std::function<void(Points)> onChange, QWidget* parent)
    : QWidget(parent), points_(std::move(points)), onChange_(std::move(onChange)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::CrossCursor);
    setAccessibleName("Curve");
}

const CurveEditor::Points& CurveEditor::resetPoints() {
    static const Points identity{{0, 0}, {0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}, {1, 1}};
    return identity;
}

std::optional<int> CurveEditor::choosePoint(const Points& points, double x) {
    if (points.empty()) return std::nullopt;
    int best = 0;
    double bestDistance = std::abs(points[0].x - x);
    for (int i = 1; i < static_cast<int>(points.size()); ++i) {
        const double distance = std::abs(points[static_cast<std::size_t>(i)].x - x);
        // The strict comparison keeps the earlier point on a tie: with points at 0.25 and 0.75, a
        // press at 0.5 takes the first.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Needs a valid index into a list that is not empty.
Point CurveEditor::movedPoint(const Points& points, int index, Point location) {
    const auto i = static_cast<std::size_t>(index);
    const std::size_t last = points.size() - 1;
    double x = points[i].x;
    // Between neighbours at 0.25 and 0.75, a location of 0.9 gives 0.73. The lower bound is
    // applied last, so it wins when the neighbours are less than 0.04 apart.
    if (i != 0 && i != last)
        x = std::max(points[i - 1].x + minimumGap, std::min(location.x, points[i + 1].x - minimumGap));
    return {x, location.y};
}

void CurveEditor::setPoints(Points points) {
    if (points == points_) return;
    // A drag goes on across this update while its index still fits, as the host's answer to a drag
    // step may arrive here in mid-drag.
    points_ = std::move(points);
    // An undo or another tool may shorten the list under a drag: the drag ends there.
    if (dragging_ && *dragging_ >= static_cast<int>(points_.size())) {
        dragging_.reset();
        dragEnded_ = true;
    }
    update();
}

// y is flipped because the widget's y runs downward: in a 240 by 170 box, (0.25, 0.25) lands at
// (60, 127.5).
QPointF CurveEditor::toView(Point p) const { return {p.x * width(), (1 - p.y) * height()}; }

QSize CurveEditor::sizeHint() const { return {240, 170}; }

void CurveEditor::dragTo(QPointF at) {
    const double w = width();
    const double h = height();
    if (!(w > 0) || !(h > 0) || dragEnded_) return;
    // The pointer can leave the widget while the button is held: x 300 in a box 240 wide counts as
    // 1.
    const Point location{std::max(0.0, std::min(at.x() / w, 1.0)),
                         std::max(0.0, std::min(1 - at.y() / h, 1.0))};
    // Chosen once per press, so passing another point's x in mid-drag does not switch points. An
    // empty list leaves it unset and nothing is sent.
    if (!dragging_) dragging_ = choosePoint(points_, location.x);
    if (!dragging_) return;
    if (*dragging_ >= static_cast<int>(points_.size())) {
        dragging_.reset();
        dragEnded_ = true;
        return;
    }
    Points next = points_;
    next[static_cast<std::size_t>(*dragging_)] = movedPoint(points_, *dragging_, location);
    if (onChange_) onChange_(std::move(next));
}

void CurveEditor::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragging_.reset();
    dragEnded_ = false;
    dragTo(event->position());
}

void CurveEditor::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    dragTo(event->position());
}

void CurveEditor::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    dragging_.reset();
    dragEnded_ = false;
}

// Qt delivers the first click as an ordinary press, so that click may already have sent a moved
// point before this list replaces it.
void CurveEditor::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    // The second press resets and moves nothing until it is released.
    dragging_.reset();
    dragEnded_ = true;
    if (width() <= 0 || height() <= 0) return;
    if (onChange_) onChange_(resetPoints());
}

void CurveEditor::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    const QRectF box(rect());
    p.fillPath(makeSquircle(box, 6), QColor(0, 0, 0, 77));

    QPainterPath grid;
    for (int k = 1; k <= 3; ++k) {
        grid.moveTo(w * k / 4, 0);
        grid.lineTo(w * k / 4, h);
        grid.moveTo(0, h * k / 4);
        grid.lineTo(w, h * k / 4);
    }
    QPen gridPen(whiteAt(0.08), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    gridPen.setMiterLimit(10);
    p.strokePath(grid, gridPen);

    QPainterPath curve;
    // Counting to samples inclusive gives 61 vertices, so both x = 0 and x = 1 are evaluated.
    for (int i = 0; i <= samples; ++i) {
        const double x = double(i) / samples;
        const QPointF at = toView({x, evaluateCurve(points_, x)});
        if (i == 0)
            curve.moveTo(at);
        else
            curve.lineTo(at);
    }
    p.strokePath(curve, QPen(Theme::cyan(), 2));

    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (const Point& point : points_) {
        const QPointF c = toView(point);
        p.drawEllipse(QRectF(c.x() - handleSide / 2, c.y() - handleSide / 2, handleSide, handleSide));
    }
}

}  // namespace pelmora
