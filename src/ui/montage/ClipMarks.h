#pragma once
// The marks drawn over a timeline clip: a diamond at each keyframe, a wedge over the entry and
// the exit motion, and the curve of the speed ramp. The shapes are worked out here, apart from
// the painting, so that they can be checked point by point.

#include <vector>

#include <QPointF>
#include <QRectF>

#include "model/SpeedRamp.h"

class QPainter;

namespace pelmora {

// The ease of the wedges: the cubic Bézier easing curve through (0.16, 1) and (0.3, 1),
// solved for x by Newton's method, then by bisection where Newton stalls.
double easeMotionRamp(double p);

struct MotionRamp {
    static constexpr int steps = 24;
    bool leading = true;  // the entry wedge at the clip's start, else the exit wedge at its end

    // The 25 points of the curve over a W × H frame.
    std::vector<QPointF> curve(double w, double h) const;
    // Fills the area under the curve and strokes it, in the frame `rect`.
    void draw(QPainter& painter, const QRectF& rect) const;
};

struct SpeedGraph {
    SpeedRamp ramp;

    // log2(max(fastest, 3) + 1); 2 without points.
    double top() const;
    // The y of speed s over a frame H high.
    double yOf(double speed, double h) const;
    // max(⌊W / 3⌋, 12) segments of the evaluated ramp.
    std::vector<QPointF> curve(double w, double h) const;
    // The ×1 line and the curve in the frame `rect`; `from`…`to` limits the segments drawn to
    // that stretch of x within the frame.
    void draw(QPainter& painter, const QRectF& rect, double from, double to) const;
};

}  // namespace pelmora
