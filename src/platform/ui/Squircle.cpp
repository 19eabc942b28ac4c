/*
 * Builds closed outlines for rounded rectangles, picking the corner by the room the sides leave.
 * One table of offsets, scaled by the radius and turned to each corner, traces the continuous
 * shape; circular arcs replace it where it can't fit. Rectangles are normalized first, so negative
 * sizes work.
 */
#include "platform/ui/Squircle.h"

#include <algorithm>
#include <cmath>

namespace pelmora {
namespace {

// How far along each side a continuous corner of radius 1 reaches.
constexpr double reach = 1.52866483;

struct Corner {
    QPointF at;  // the rectangle's corner
    QPointF u;   // along the side arriving at the corner
    QPointF v;   // along the side leaving it
};

}  // namespace

QPainterPath makeSquircle(const QRectF& rect, double radius) {
    QPainterPath path;
    const QRectF r = rect.normalized();
    // The negated test also sends a NaN radius here.
    if (!(radius > 0) || r.isEmpty()) {
        path.addRect(r);
        return path;
    }
    const double half = std::min(r.width(), r.height()) / 2;
    // Neighbouring corners share a side, half each: radius 20 on 100 by 50 reaches 30.6, past 25,
    // so the corners turn circular at 20.
    if (radius * reach > half) {
        const double round = std::min(radius, half);
        path.addRoundedRect(r, round, round);
        return path;
    }
    // Clockwise; each u must equal the previous v for the joining lines to follow the sides.
    const Corner corners[4] = {
        {r.topRight(), {1, 0}, {0, 1}},
        {r.bottomRight(), {0, 1}, {-1, 0}},
        {r.bottomLeft(), {-1, 0}, {0, -1}},
        {r.topLeft(), {0, -1}, {1, 0}},
    };
    for (int i = 0; i < 4; ++i) {
        const Corner& c = corners[i];
        const auto p = [&](double a, double b) { return c.at - a * radius * c.u + b * radius * c.v; };
        if (i == 0)
            path.moveTo(p(reach, 0));
        else
            path.lineTo(p(reach, 0));
        path.cubicTo(p(1.08849323, 0), p(0.86840689, 0), p(0.66993427, 0.06549600));
        path.lineTo(p(0.63149399, 0.07491100));
        path.cubicTo(p(0.37282392, 0.16905899), p(0.16906013, 0.37282401),
                     p(0.07491176, 0.63149399));
        path.cubicTo(p(0.06549569, 0.66993493), p(0, 0.86840701), p(0, reach));
    }
    // Closing draws the top side.
    path.closeSubpath();
    return path;
}

QPainterPath makeCapsule(const QRectF& rect) {
    QPainterPath path;
    const QRectF r = rect.normalized();
    const double round = std::min(r.width(), r.height()) / 2;
    path.addRoundedRect(r, round, round);
    return path;
}

}  // namespace pelmora
