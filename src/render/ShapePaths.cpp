/*
 * Turns a shape kind and a rectangle into a QPainterPath outline. makeShapePath rejects non-finite
 * rectangles, wraps the rest in a Box and picks a case, which either writes its points directly or
 * calls one of the helpers. Most shapes are given as fractions of the box, so they stretch with
 * it. The helpers share no state and append to the caller's path, so one outline can hold many
 * subpaths. Several decorative kinds reach past the rectangle on purpose, and drawers have to clip
 * them. halftoneRows is public because the renderer also stamps dots straight from its rows, and
 * both routes must place them alike.
 */
#include "render/ShapePaths.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "motion/Noise.h"
#include "render/Particles.h"

namespace pelmora {
namespace {

// The target rectangle with its derived measures. Sizes that must not stretch, such as corner
// radii and bar thicknesses, come from m(), the shorter side. at() maps fractions to coordinates,
// (0, 0) being the top-left corner and (1, 1) the bottom-right, and does not clamp, so control
// points may lie outside.
struct Box {
    double x0, y0, w, h;
    double cx() const { return x0 + w / 2; }
    double cy() const { return y0 + h / 2; }
    double m() const { return std::min(w, h); }
    double M() const { return std::max(w, h); }
    QPointF at(double u, double v) const { return {x0 + u * w, y0 + v * h}; }
};

// Joins fractional corners in list order into one closed subpath. Their order also sets the
// winding direction, which matters wherever subpaths overlap under the winding rule.
void polygon(QPainterPath& path, const Box& r,
             std::initializer_list<std::pair<double, double>> uv) {
    bool first = true;
    for (const auto& [u, v] : uv) {
        if (first)
            path.moveTo(r.at(u, v));
        else
            path.lineTo(r.at(u, v));
        first = false;
    }
    path.closeSubpath();
}

// Spaces n corners evenly on the ellipse inscribed in the box, so the result is regular only in a
// square. Angles turn clockwise on screen because y points down: -90 puts the first corner at the
// top centre, 0 at the middle of the right side.
void regularPolygon(QPainterPath& path, const Box& r, int n, double firstDegrees) {
    for (int i = 0; i < n; ++i) {
        const double theta = firstDegrees * M_PI / 180 + i * 2 * M_PI / n;
        const QPointF p(r.cx() + r.w / 2 * std::cos(theta), r.cy() + r.h / 2 * std::sin(theta));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
}

// Like polygon, but takes finished coordinates instead of fractions. Each call adds a separate
// closed subpath, so callers can loop over it.
void points(QPainterPath& path, std::initializer_list<QPointF> list) {
    bool first = true;
    for (const QPointF& p : list) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    path.closeSubpath();
}

// An arc about a centre from one angle to another (radians, y downward), continuing the path.
void arc(QPainterPath& path, QPointF centre, double radius, double from, double to) {
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Qt counts degrees counter-clockwise on screen; the table's angles turn toward +y.
    const double start = -from * 180 / M_PI;
    // Both angles change sign to fit Qt. The moon's outer arc from 0.3π to 1.7π becomes start -54
    // and sweep -252, which runs clockwise on screen through the left side.
    const double sweep = -(to - from) * 180 / M_PI;
    const QPointF begin(centre.x() + radius * std::cos(from), centre.y() + radius * std::sin(from));
    // An empty path has its current position at (0, 0), so without the move arcTo would first draw
    // a stray line from there. Otherwise a straight line links the previous end to the arc.
    if (path.elementCount() == 0)
        path.moveTo(begin);
    else
        path.lineTo(begin);
    path.arcTo(box, start, sweep);
}

// Adds 96 thin triangles that point at the centre and leave the middle free. Their wide ends lie
// at 1.6 * r0, which is 1.2 diagonals before scaling, so they always end outside the box.
void speedLines(QPainterPath& path, const Box& r) {
    const double r0 = 0.75 * std::hypot(r.w, r.h);
    const double M = r.M();
    // Scales each axis by its share of the longer side, so the free middle follows the box's
    // proportions. In a 200 by 100 box x keeps its full radius and y gets half.
    const auto point = [&](double radius, double theta) {
        return QPointF(r.cx() + radius * std::cos(theta) * r.w / M,
                       r.cy() + radius * std::sin(theta) * r.h / M);
    };
    for (int i = 0; i < 96; ++i) {
        // The second hash argument keeps angle, width and length independent of each other. For
        // hashes from 0 to 1 the angle moves by at most 0.025 either way against a step of about
        // 0.065, so rays keep their order.
        const double a = 2 * M_PI * i / 96 + 0.05 * (hashToUnit(i, 3) - 0.5);
        const double spread = 0.004 + 0.012 * hashToUnit(i, 7);
        const double inner = r0 * (0.28 + 0.34 * hashToUnit(i, 5));
        points(path, {point(inner, a), point(1.6 * r0, a - spread), point(1.6 * r0, a + spread)});
    }
}

// Adds 12 wedges of 15 degrees with equal gaps: j = 1 covers 30 to 45 degrees. The reach is the
// whole diagonal, twice the distance from centre to corner, so the wedges' straight outer edges
// stay outside the box.
void burst(QPainterPath& path, const Box& r) {
    const double reach = std::hypot(r.w, r.h);
    const QPointF c(r.cx(), r.cy());
    for (int j = 0; j < 12; ++j) {
        const double a0 = 2 * j * M_PI / 12, a1 = (2 * j + 1) * M_PI / 12;
        points(path, {c, c + QPointF(reach * std::cos(a0), reach * std::sin(a0)),
                      c + QPointF(reach * std::cos(a1), reach * std::sin(a1))});
    }
}

// A single jagged outline of 28 corners starting at the top. For hashes from 0 to 1 even corners
// lie at 0.82 to 1 of the half size and odd ones at 0.52 to 0.64. These ranges never meet, so tips
// and notches always alternate; the corner count must stay even for that to hold across the
// closing edge.
void explosion(QPainterPath& path, const Box& r) {
    for (int i = 0; i < 28; ++i) {
        const double theta = -M_PI / 2 + i * M_PI / 14;
        const double k =
            i % 2 == 0 ? 0.82 + 0.18 * hashToUnit(i, 11) : 0.52 + 0.12 * hashToUnit(i, 13);
        const QPointF p(r.cx() + r.w / 2 * k * std::cos(theta),
                        r.cy() + r.h / 2 * k * std::sin(theta));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
}

// Takes the QRectF itself because halftoneRows builds its own Box. Keep the layout there, not
// here, or filled and stamped dots would drift apart.
void halftone(QPainterPath& path, const QRectF& rect) {
    for (const HalftoneRow& row : halftoneRows(rect))
        for (int j = 0; j < row.count; ++j)
            path.addEllipse(QPointF(row.first + j * row.spacing, row.y), row.radius, row.radius);
}

void sparkles(QPainterPath& path, const Box& r) {
    for (int i = 0; i < 42; ++i) {
        const double cx = r.x0 + r.w * hashToUnit(i, 51), cy = r.y0 + r.h * hashToUnit(i, 53);
        const double t = hashToUnit(i, 57);
        // Cubing t makes small stars common and large ones rare: t = 0.5 gives about 0.010 of the
        // shorter side, t = 1 gives 0.041.
        const double s = r.m() * (0.006 + 0.035 * t * t * t);
        path.moveTo(cx, cy - s);
        // The control points lie only 0.12 * s from the centre on each axis, which bends the sides
        // inward and leaves four sharp tips. Centres fall inside the box for hashes from 0 to 1,
        // but tips may cross its edge.
        path.quadTo(cx + 0.12 * s, cy - 0.12 * s, cx + s, cy);
        path.quadTo(cx + 0.12 * s, cy + 0.12 * s, cx, cy + s);
        path.quadTo(cx - 0.12 * s, cy + 0.12 * s, cx - s, cy);
        path.quadTo(cx - 0.12 * s, cy - 0.12 * s, cx, cy - s);
        path.closeSubpath();
    }
}

void spotlights(QPainterPath& path, const Box& r) {
    // All three are fractions: t places the top of the beam across the width, b is half its width
    // at the bottom, and d shifts the bottom sideways in half widths of the box.
    struct Beam {
        double t, b, d;
    };
    static constexpr Beam beams[] = {{0.2, 0.16962669681330192, 0.02348241409224394},
                                     {0.35, 0.17501546392864098, -0.4505292339984649},
                                     {0.5, 0.16375336519573336, -0.3904539037931839},
                                     {0.6499999999999999, 0.1847791692134319, -0.3531176716930041},
                                     {0.8, 0.15841091928505902, 0.10643783887602765}};
    for (const Beam& beam : beams) {
        // In a box 100 wide from x = 0, the second beam starts around 35, moves to about 12.5 and
        // spans roughly -5 to 30 at the bottom, so it crosses the left edge.
        const double xt = r.x0 + beam.t * r.w, xb = xt + beam.d * r.w / 2;
        points(path, {{xt - 0.015 * r.w, r.y0},
                      {xt + 0.015 * r.w, r.y0},
                      {xb + beam.b * r.w, r.y0 + r.h},
                      {xb - beam.b * r.w, r.y0 + r.h}});
    }
}

void viewfinder(QPainterPath& path, const Box& r) {
    // Arm length and thickness follow the shorter side, with 2 as the least thickness: a side of
    // 100 gives 22 and 3.5, while a side of 40 would give 1.4 and is raised to 2.
    const double a = 0.22 * r.m(), t = std::max(0.035 * r.m(), 2.0);
    const double x1 = r.x0 + r.w, y1 = r.y0 + r.h;
    // Top-left, then mirrored to top-right, bottom-left and bottom-right.
    for (const auto& [sx, sy] : {std::pair{1, 1}, {-1, 1}, {1, -1}, {-1, -1}}) {
        // The signs point from the corner into the box, so one list of six points serves all four
        // brackets. Two of them wind the other way, which does no harm while brackets do not
        // overlap.
        const double x = sx > 0 ? r.x0 : x1, y = sy > 0 ? r.y0 : y1;
        points(path, {{x, y},
                      {x + sx * a, y},
                      {x + sx * a, y + sy * t},
                      {x + sx * t, y + sy * t},
                      {x + sx * t, y + sy * a},
                      {x, y + sy * a}});
    }
}

// Draws a floor in perspective: 25 lines that fan out downwards and 10 level bars. Quads and
// rectangles both run clockwise, so their crossings stay filled under the winding rule.
void gridFloor(QPainterPath& path, const Box& r) {
    const double tb = std::max(0.006 * r.h, 1.5), tt = 0.3 * tb;
    for (int k = -12; k <= 12; ++k) {
        // Lines stand 0.14 of the width apart at the bottom and 0.375 of that at the top. The line
        // k = 4 starts 0.21 widths from the centre and ends at 0.56, already past the side.
        const double xb = r.cx() + 0.14 * k * r.w;
        const double xt = r.cx() + 0.37499999999999994 * (xb - r.cx());
        points(path,
               {{xt - tt, r.y0}, {xt + tt, r.y0}, {xb + tb, r.y0 + r.h}, {xb - tb, r.y0 + r.h}});
    }
    for (int j = 0; j <= 9; ++j) {
        // The power crowds the bars near the top: j = 1 lies at about 0.02 of the height, j = 5 at
        // about 0.35. Thickness grows along with it, from 0.5 to 1.5 times tb.
        const double p = std::pow(j / 9.0, 1.8);
        path.addRect(QRectF(r.x0, r.y0 + p * r.h, r.w, tb * (0.5 + p)));
    }
}

// The circles of the kind's particle burst (0.5 s; 2.0 s for embers): every particle above
// 0.2 alpha as a circle of diameter max(size, 1).
void particleSnapshotPath(QPainterPath& path, ShapeKind kind, const Box& r) {
    const double time = kind == ShapeKind::embers ? 2.0 : 0.5;
    for (const Particles::Particle& p : Particles::renderBurst(kind, r.w, r.h, time)) {
        // The alpha test is negated so that a NaN alpha is dropped too; a plain `p.alpha <= 0.2`
        // would let it through.
        if (!(p.alpha > 0.2) || !std::isfinite(p.center.x) || !std::isfinite(p.center.y)) continue;
        const double radius = std::max(p.size, 1.0) / 2;
        path.addEllipse(QPointF(r.x0 + p.center.x, r.y0 + p.center.y), radius, radius);
    }
}

}  // namespace

std::vector<HalftoneRow> halftoneRows(const QRectF& rect) {
    std::vector<HalftoneRow> rows;
    const Box r{rect.x(), rect.y(), rect.width(), rect.height()};
    // An infinite height would keep the row loop below from ending, so such rectangles give no
    // rows.
    if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.w) || !std::isfinite(r.h))
        return rows;
    // The pitch is one value for the whole pattern. The renderer's `apart` reads it from the first
    // row only, so it must not vary between rows.
    const double s = std::max(r.m() / 34, 4.0);
    int row = 0;
    // Computes y from the row number instead of adding up steps, so rounding errors do not build
    // up. With zero height the condition fails at once, and the division by r.h below is never
    // reached.
    for (double y = r.y0 + s / 2; y < r.y0 + r.h; y = r.y0 + s / 2 + (++row) * 0.87 * s) {
        // The radius grows from 0.08 of the pitch at the top to just under 0.42 at the bottom.
        // Staying below half keeps neighbours in a row from touching.
        const double radius = s * (0.08 + 0.34 * (y - r.y0) / r.h);
        // Odd rows shift by half a pitch. In a 340 by 340 box at the origin the pitch is 10: row 0
        // starts at x = 5 with 34 dots, row 1 at 10 with 33.
        const double first = row % 2 == 0 ? r.x0 + s / 2 : r.x0 + s;
        int count = 0;
        while (first + count * s < r.x0 + r.w) ++count;
        // A very narrow box can yield rows with a count of 0, so readers must not assume a first
        // dot.
        rows.push_back({y, radius, first, s, count});
    }
    return rows;
}

QPainterPath makeShapePath(ShapeKind kind, const QRectF& rect) {
    QPainterPath path;
    const Box r{rect.x(), rect.y(), rect.width(), rect.height()};
    // Non-finite input gives an empty path, which callers get without any other sign of failure.
    if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.w) || !std::isfinite(r.h))
        return path;
    // There is no default case: a kind added without its own case would silently return an empty
    // path.
    switch (kind) {
        case ShapeKind::rectangle:
            path.addRect(rect);
            break;
        case ShapeKind::roundedRectangle:
            path.addRoundedRect(rect, 0.18 * r.m(), 0.18 * r.m());
            break;
        case ShapeKind::ellipse:
            path.addEllipse(rect);
            break;
        case ShapeKind::triangle:
            polygon(path, r, {{0.5, 0}, {1, 1}, {0, 1}});
            break;
        case ShapeKind::diamond:
            polygon(path, r, {{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}});
            break;
        case ShapeKind::pentagon:
            regularPolygon(path, r, 5, -90);
            break;
        case ShapeKind::hexagon:
            regularPolygon(path, r, 6, 0);
            break;
        case ShapeKind::octagon:
            // Starting at 22.5 degrees lays flat edges along all four sides. They stop at about
            // 0.92 of the half size, short of the box.
            regularPolygon(path, r, 8, 22.5);
            break;
        case ShapeKind::star:
            for (int i = 0; i < 10; ++i) {
                const double theta = (-90 + i * 36) * M_PI / 180;
                // Even corners are tips on the inscribed ellipse, odd ones are notches at 0.45 of
                // it.
                const double k = i % 2 == 0 ? 1 : 0.45;
                const QPointF p(r.cx() + k * r.w / 2 * std::cos(theta),
                                r.cy() + k * r.h / 2 * std::sin(theta));
                if (i == 0)
                    path.moveTo(p);
                else
                    path.lineTo(p);
            }
            path.closeSubpath();
            break;
        case ShapeKind::star4:
            path.moveTo(r.at(0.5, 0));
            path.quadTo(r.at(0.58, 0.42), r.at(1, 0.5));
            path.quadTo(r.at(0.58, 0.58), r.at(0.5, 1));
            path.quadTo(r.at(0.42, 0.58), r.at(0, 0.5));
            path.quadTo(r.at(0.42, 0.42), r.at(0.5, 0));
            path.closeSubpath();
            break;
        case ShapeKind::heart:
            path.moveTo(r.at(0.5, 0.95));
            path.cubicTo(r.at(0.18, 0.75), r.at(0, 0.55), r.at(0, 0.32));
            // The control point above the box only pulls the lobe upwards; the curve itself stays
            // inside.
            path.cubicTo(r.at(0, 0.05), r.at(0.38, -0.02), r.at(0.5, 0.18));
            path.cubicTo(r.at(0.62, -0.02), r.at(1, 0.05), r.at(1, 0.32));
            path.cubicTo(r.at(1, 0.55), r.at(0.82, 0.75), r.at(0.5, 0.95));
            path.closeSubpath();
            break;
        case ShapeKind::arrowRight:
            polygon(
                path, r,
                {{0, 0.3}, {0.6, 0.3}, {0.6, 0.05}, {1, 0.5}, {0.6, 0.95}, {0.6, 0.7}, {0, 0.7}});
            break;
        case ShapeKind::arrowLeft:
            // The mirror image of arrowRight, with each u replaced by 1 - u; change the two
            // together.
            polygon(
                path, r,
                {{1, 0.3}, {0.4, 0.3}, {0.4, 0.05}, {0, 0.5}, {0.4, 0.95}, {0.4, 0.7}, {1, 0.7}});
            break;
        case ShapeKind::chevron:
            polygon(path, r, {{0, 0}, {0.6, 0}, {1, 0.5}, {0.6, 1}, {0, 1}, {0.4, 0.5}});
            break;
        case ShapeKind::plus:
            polygon(path, r,
                    {{0.35, 0},
                     {0.65, 0},
                     {0.65, 0.35},
                     {1, 0.35},
                     {1, 0.65},
                     {0.65, 0.65},
                     {0.65, 1},
                     {0.35, 1},
                     {0.35, 0.65},
                     {0, 0.65},
                     {0, 0.35},
                     {0.35, 0.35}});
            break;
        case ShapeKind::cross:
            polygon(path, r,
                    {{0.14, 0},
                     {0.5, 0.36},
                     {0.86, 0},
                     {1, 0.14},
                     {0.64, 0.5},
                     {1, 0.86},
                     {0.86, 1},
                     {0.5, 0.64},
                     {0.14, 1},
                     {0, 0.86},
                     {0.36, 0.5},
                     {0, 0.14}});
            break;
        case ShapeKind::speech:
            path.addRoundedRect(QRectF(r.x0, r.y0, r.w, 0.78 * r.h), 0.18 * r.m(), 0.18 * r.m());
            polygon(path, r, {{0.22, 0.76}, {0.16, 1}, {0.42, 0.76}});
            break;
        case ShapeKind::cloud:
            // The four parts overlap and all run clockwise, so the winding rule merges them,
            // whereas even-odd would cut holes. The rectangle and the two outer ellipses all end
            // at 0.85, giving a flat base.
            path.addEllipse(QRectF(r.at(0.05, 0.35), QSizeF(0.40 * r.w, 0.50 * r.h)));
            path.addEllipse(QRectF(r.at(0.25, 0.10), QSizeF(0.45 * r.w, 0.60 * r.h)));
            path.addEllipse(QRectF(r.at(0.50, 0.30), QSizeF(0.45 * r.w, 0.55 * r.h)));
            path.addRect(QRectF(r.at(0.25, 0.55), QSizeF(0.50 * r.w, 0.30 * r.h)));
            break;
        case ShapeKind::blob:
            path.moveTo(r.at(0.5, 0.02));
            path.cubicTo(r.at(0.78, 0), r.at(1, 0.2), r.at(0.97, 0.45));
            path.cubicTo(r.at(0.95, 0.72), r.at(0.8, 1), r.at(0.55, 0.98));
            path.cubicTo(r.at(0.28, 0.96), r.at(0.02, 0.85), r.at(0.04, 0.6));
            path.cubicTo(r.at(0.06, 0.3), r.at(0.25, 0.04), r.at(0.5, 0.02));
            path.closeSubpath();
            break;
        case ShapeKind::moon:
            arc(path, QPointF(r.cx(), r.cy()), 0.5 * r.m(), 0.3 * M_PI, 1.7 * M_PI);
            // Runs backwards along a smaller circle moved to the right, which hollows out the
            // crescent. In a 100 by 100 box the outer arc ends near (79, 10) and this one starts
            // near (87, 13); `arc` bridges them with a short line.
            arc(path, QPointF(r.cx() + 0.22 * r.w, r.cy()), 0.4 * r.m(), 1.62 * M_PI, 0.38 * M_PI);
            path.closeSubpath();
            break;
        case ShapeKind::bolt:
            polygon(path, r,
                    {{0.6, 0},
                     {0.15, 0.58},
                     {0.46, 0.58},
                     {0.35, 1},
                     {0.85, 0.38},
                     {0.54, 0.38},
                     {0.68, 0}});
            break;
        case ShapeKind::ring: {
            path.addEllipse(rect);
            // The hole runs the other way round, so it stays open under either fill rule.
            QPainterPath hole;
            hole.addEllipse(rect.adjusted(0.18 * r.w, 0.18 * r.h, -0.18 * r.w, -0.18 * r.h));
            path.addPath(hole.toReversed());
            break;
        }
        case ShapeKind::halfCircle:
            path.moveTo(r.at(0, 1));
            // The circle is centred on the bottom edge and its radius is half the width, whatever
            // the height. In a 100 by 100 box the top lies at y = 50; a box lower than half its
            // width is overshot upwards.
            path.arcTo(QRectF(r.x0, r.y0 + r.h - r.w / 2, r.w, r.w), 180, -180);
            path.closeSubpath();
            break;
        case ShapeKind::parallelogram:
            polygon(path, r, {{0.25, 0}, {1, 0}, {0.75, 1}, {0, 1}});
            break;
        case ShapeKind::speedLines:
            speedLines(path, r);
            break;
        case ShapeKind::burst:
            burst(path, r);
            break;
        case ShapeKind::explosion:
            explosion(path, r);
            break;
        case ShapeKind::halftone:
            halftone(path, rect);
            break;
        case ShapeKind::sparkles:
            sparkles(path, r);
            break;
        case ShapeKind::spotlights:
            spotlights(path, r);
            break;
        case ShapeKind::viewfinder:
            viewfinder(path, r);
            break;
        case ShapeKind::gridFloor:
            gridFloor(path, r);
            break;
        case ShapeKind::confetti:
        case ShapeKind::sparks:
        case ShapeKind::debris:
        case ShapeKind::embers:
            particleSnapshotPath(path, kind, r);
            break;
        case ShapeKind::line:
        case ShapeKind::dashedLine:
        case ShapeKind::arrowLine:
        case ShapeKind::doubleArrowLine:
            // Only a centre line without area. renderShape sends these kinds to drawShapeLine,
            // which adds thickness, dashes and arrowheads itself.
            path.moveTo(r.at(0, 0.5));
            path.lineTo(r.at(1, 0.5));
            break;
    }
    return path;
}

}  // namespace pelmora
