/*
 * Computes and paints the motion wedges and the speed curve laid over a clip. The wedge samples an
 * easing curve, which means solving its x polynomial for the parameter before taking y. The speed
 * graph maps speeds to heights on a logarithmic scale that depends on the ramp's fastest point.
 * Both painters save and restore the painter's state around their changes.
 */
#include "ui/montage/ClipMarks.h"

#include <algorithm>
#include <cmath>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "platform/ui/Squircle.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

// The Bézier polynomials multiplied out for nested evaluation: x has coefficients 3·0.16 = 0.48,
// 3·0.3 - 6·0.16 = -0.06 and 1 + 3·0.16 - 3·0.3 = 0.58. With both control heights at 1, y is 1 -
// (1 - t)³.
double curveX(double t) { return ((0.58 * t - 0.06) * t + 0.48) * t; }
double curveSlope(double t) { return (1.74 * t - 0.12) * t + 0.48; }
double curveY(double t) { return ((t - 3) * t + 3) * t; }

constexpr double tolerance = 1e-7;

double solveCurveX(double p) {
    double t = p;
    for (int i = 0; i < 8; ++i) {
        const double error = curveX(t) - p;
        if (std::abs(error) < tolerance) return t;
        const double slope = curveSlope(t);
        if (std::abs(slope) < 1e-6) break;
        t -= error / slope;
    }
    // Bisection relies on curveX rising all the way from 0 to 1, which it does because its slope
    // has no real root. It starts over from p, not from where Newton stopped.
    double low = 0, high = 1;
    t = p;
    for (int i = 0; i < 40; ++i) {
        const double x = curveX(t);
        if (std::abs(x - p) < tolerance) return t;
        if (p > x) low = t;
        else high = t;
        t = (low + high) / 2;
    }
    return t;
}

}  // namespace

double easeMotionRamp(double p) {
    // Written as a negation so that NaN gives 0 as well.
    if (!(p > 0)) return 0;
    if (p >= 1) return 1;
    return curveY(solveCurveX(p));
}

std::vector<QPointF> MotionRamp::curve(double w, double h) const {
    std::vector<QPointF> points;
    points.reserve(steps + 1);
    for (int i = 0; i <= steps; ++i) {
        const double p = double(i) / steps;
        const double e = easeMotionRamp(p);
        // In a frame 40 high, y runs from 37 at p = 0 to 5 at p = 1. The exit wedge takes the same
        // heights from the right edge leftwards, so its points come in falling x.
        points.emplace_back(leading ? w * p : w - w * p, h - 3 - (h - 8) * e);
    }
    return points;
}

void MotionRamp::draw(QPainter& painter, const QRectF& rect) const {
    if (rect.isEmpty()) return;
    const std::vector<QPointF> points = curve(rect.width(), rect.height());
    QPainterPath line;
    line.moveTo(points.front() + rect.topLeft());
    for (std::size_t i = 1; i < points.size(); ++i) line.lineTo(points[i] + rect.topLeft());
    QPainterPath area = line;
    // Goes down from the last point and back along the bottom to the first point's x, which closes
    // the area for either direction of travel.
    area.lineTo(rect.left() + points.back().x(), rect.bottom());
    area.lineTo(rect.left() + points.front().x(), rect.bottom());
    area.closeSubpath();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(makeSquircle(rect, 6), Qt::IntersectClip);
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    fill.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.22f));
    fill.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.04f));
    painter.fillPath(area, fill);
    QPen pen(QColor::fromRgbF(1, 1, 1, 0.75f), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(line, pen);
    painter.restore();
}

double SpeedGraph::top() const {
    if (ramp.points.empty()) return 2;
    double fastest = ramp.points.front().speed;
    for (const SpeedRamp::Point& point : ramp.points) fastest = std::max(fastest, point.speed);
    // The floor of 3 gives ramps up to ×3 the same scale, log2(4) = 2; a fastest point of 7 raises
    // it to 3.
    return std::log2(std::max(fastest, 3.0) + 1);
}

double SpeedGraph::yOf(double speed, double h) const {
    const double base = h - 4;
    const double span = h - 10;
    // With h = 50 and a top of 2, speed 0 lies at 46, speed 1 at 26 and speed 3 at 6.
    return base - span * std::log2(speed + 1) / top();
}

std::vector<QPointF> SpeedGraph::curve(double w, double h) const {
    // The cap keeps the conversion to int in range for huge widths. A width of 300 gives 100
    // segments.
    const int n = std::max(int(std::min(std::floor(w / 3), 1e7)), 12);
    std::vector<QPointF> points;
    points.reserve(std::size_t(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double at = double(i) / n;
        points.emplace_back(w * at, yOf(ramp.evaluateSpeed(at), h));
    }
    return points;
}

void SpeedGraph::draw(QPainter& painter, const QRectF& rect, double from, double to) const {
    const double w = rect.width(), h = rect.height();
    if (!(w > 0) || !(h > 0)) return;
    from = std::clamp(from, 0.0, w);
    // `from` is clamped first, so it cannot exceed w and the bounds here are in order, as
    // std::clamp requires.
    to = std::clamp(to, from, w);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double one = rect.top() + yOf(1, h);
    QPen dashed(QColor::fromRgbF(1, 1, 1, 0.3f), 1);
    dashed.setDashPattern({3, 3});
    // The dash keeps its phase from the frame's leading edge.
    dashed.setDashOffset(std::fmod(from, 6));
    painter.setPen(dashed);
    painter.drawLine(QPointF(rect.left() + from, one), QPointF(rect.left() + to, one));

    // Only the segments over the stretch asked for: a long clip has many.
    const int n = std::max(int(std::min(std::floor(w / 3), 1e7)), 12);
    // Rounding outwards covers the stretch with whole segments: with w = 300, 100 to 200 draws
    // points 33 to 67. They are the points of the full curve, so neighbouring partial repaints
    // line up.
    const int first = std::max(int(std::floor(from / w * n)), 0);
    const int last = std::min(int(std::ceil(to / w * n)), n);
    QPainterPath path;
    for (int i = first; i <= last; ++i) {
        const double at = double(i) / n;
        const QPointF point(rect.left() + w * at, rect.top() + yOf(ramp.evaluateSpeed(at), h));
        if (i == first) path.moveTo(point);
        else path.lineTo(point);
    }
    painter.strokePath(path, QPen(Theme::amber(), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.restore();
}

}  // namespace pelmora
