#pragma once
// The tone-curve box of one channel: the points its host passes over a quarter grid, the curve
// the renderer applies through them, and a white handle per point. A press picks the point
// nearest in x (once per drag) and every step of the drag sends the whole list with that point
// moved; a double click sends the five-point identity. The box never sorts, adds or removes
// points and holds none between the host's updates.

#include <functional>
#include <optional>
#include <vector>

#include <QWidget>

#include "model/Geometry.h"

namespace pelmora {

class CurveEditor : public QWidget {
    Q_OBJECT

public:
    using Points = std::vector<Point>;
    static constexpr int samples = 60;
    static constexpr double handleSide = 10;
    static constexpr double minimumGap = 0.02;

    CurveEditor(Points points, std::function<void(Points)> onChange, QWidget* parent = nullptr);

    // The five-point identity a double click sends.
    static const Points& resetPoints();
    // The point a drag at input level `x` takes: none for no points, else the nearest by x, the
    // earlier on a tie.
    static std::optional<int> choosePoint(const Points& points, double x);
    // Point `index` moved toward `location` (already held to the unit square): the ends move
    // only vertically, an inner point stays `minimumGap` from both neighbours.
    static Point movedPoint(const Points& points, int index, Point location);

    void setPoints(Points points);
    const Points& points() const { return points_; }
    std::optional<int> dragging() const { return dragging_; }
    // Unit square ↔ the box's own coordinates.
    QPointF toView(Point p) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void dragTo(QPointF at);

    Points points_;
    std::function<void(Points)> onChange_;
    std::optional<int> dragging_;
    bool dragEnded_ = false;  // the rest of this press moves nothing
};

}  // namespace pelmora
