/*
 * Turns curved paths and closed outlines into triangles. Paths are flattened into contours and
 * cleaned, and nesting sorts contours into outer outlines with their holes. Triangulation winds
 * the outer contour counter-clockwise and its holes clockwise, splices each hole into the outline
 * through a seam walked both ways, and cuts ears from the single contour that results. The
 * functions share no state between calls; the grid that speeds up ear cutting lives for one call.
 */
#include "scene3d/Polygon2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QPainterPath>

namespace pelmora {

namespace {

// Twice the signed area of the triangle: positive when c lies to the left of the line from a to b,
// zero when the three are in line. For (0,0), (2,0), (0,3) it is 6. The sum runs in double because
// callers decide on its sign.
double crossOfCorner(Point2 a, Point2 b, Point2 c) {
    return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

// Inside or on the triangle: the three edge signs are not of mixed sign.
bool insideOrOnTriangle(Point2 p, Point2 a, Point2 b, Point2 c) {
    const double d1 = crossOfCorner(a, b, p);
    const double d2 = crossOfCorner(b, c, p);
    const double d3 = crossOfCorner(c, a, p);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

// An empty contour gives 0, which affects only its place in the bridging order, as bridgeHole
// ignores an empty hole.
float largestX(const Contour& contour) {
    if (contour.empty()) return 0;
    float best = contour.front().x;
    for (Point2 p : contour) best = std::max(best, p.x);
    return best;
}

Contour reversedContour(const Contour& contour) { return Contour(contour.rbegin(), contour.rend()); }

}  // namespace

// Drops points that repeat the one before, then points in line with their neighbours. The second
// pass stops at three points, so it cannot reduce a triangle further.
Contour Polygon2D::clean(const Contour& contour) {
    constexpr float near = 0.00001f;
    Contour out;
    out.reserve(contour.size());
    for (Point2 p : contour)
        if (out.empty() || length(p - out.back()) > near) out.push_back(p);
    // A contour closes by itself, so a last point on top of the first would make an edge of no
    // length.
    if (out.size() > 1 && length(out.back() - out.front()) <= near) out.pop_back();
    std::size_t i = 0;
    while (out.size() > 3 && i < out.size()) {
        const std::size_t n = out.size();
        const Point2 prev = out[(i + n - 1) % n];
        const Point2 next = out[(i + 1) % n];
        const Point2 span = next - prev;
        const double d = double(span.x) * span.x + double(span.y) * span.y;
        const double x = std::fabs(crossOfCorner(prev, out[i], next));
        // Both x and d grow with the square of the size, so for spans of 1 or longer the test is
        // relative: a span of 10 has d = 100 and a limit of 0.0000001. Shorter spans use a fixed
        // limit, which does not shrink towards zero with them.
        const bool collinear = d >= 1 ? x < d * 0.000000001 : x < 0.000000001;
        // After an erase i stays where it is, because the next point has moved into its slot.
        if (collinear)
            out.erase(out.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
    return out;
}

float Polygon2D::signedArea(const Contour& contour) {
    double sum = 0;
    const std::size_t n = contour.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point2 a = contour[i];
        const Point2 b = contour[(i + 1) % n];
        // The unit square (0,0), (1,0), (1,1), (0,1) sums to 0 + 1 + 1 + 0 = 2, halved to an area
        // of 1; walked the other way it gives -1.
        sum += double(a.x) * b.y - double(a.y) * b.x;
    }
    return float(sum / 2);
}

bool Polygon2D::containsEvenOdd(const Contour& contour, Point2 q) {
    bool inside = false;
    const std::size_t n = contour.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point2 a = contour[i];
        const Point2 b = contour[(i + 1) % n];
        // Each edge crossed by the ray to the right of q flips the answer. The first test holds
        // only when the ends lie on different sides of q's height, so a corner on the ray is not
        // counted twice and the division never meets a zero height.
        if ((q.y < a.y) != (q.y < b.y) && q.x < a.x + (q.y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    return inside;
}

// Depth is the number of larger contours that hold a contour's first point; even depths start a
// group, odd ones are holes. An outline has depth 0, its hole 1, and an island within that hole 2,
// which starts a group of its own. Since one point stands for the whole contour, contours must not
// cross one another.
std::vector<ContourGroup> Polygon2D::nest(const std::vector<Contour>& contours) {
    const std::size_t m = contours.size();
    std::vector<float> area(m);
    for (std::size_t i = 0; i < m; ++i) area[i] = std::fabs(signedArea(contours[i]));
    std::vector<int> depth(m, 0);
    for (std::size_t i = 0; i < m; ++i) {
        if (contours[i].empty()) continue;
        for (std::size_t j = 0; j < m; ++j)
            if (j != i && area[i] < area[j] && containsEvenOdd(contours[j], contours[i].front()))
                ++depth[i];
    }
    std::vector<ContourGroup> groups;
    std::vector<int> groupOf(m, -1);
    for (std::size_t i = 0; i < m; ++i)
        if (depth[i] % 2 == 0) {
            groupOf[i] = int(groups.size());
            groups.push_back({contours[i], {}});
        }
    for (std::size_t j = 0; j < m; ++j) {
        if (depth[j] % 2 == 0 || contours[j].empty()) continue;
        int parent = -1;
        for (std::size_t k = 0; k < m; ++k) {
            // Only an outline exactly one level up can own the hole; if several hold its first
            // point, the smallest wins.
            if (depth[k] % 2 != 0 || depth[k] != depth[j] - 1) continue;
            if (!containsEvenOdd(contours[k], contours[j].front())) continue;
            if (parent < 0 || area[k] < area[std::size_t(parent)]) parent = int(k);
        }
        // The parent has an even depth, so groupOf holds a valid group for it.
        if (parent >= 0) groups[std::size_t(groupOf[std::size_t(parent)])].holes.push_back(contours[j]);
    }
    return groups;
}

// Moves a corner to the left of the walking direction, which is inward on a counter-clockwise
// contour, along the bisector of its two edges. The step is lengthened by 1/t so that both edges
// shift by w: at the corner (0,0) of a square t is 0.707, the factor 1.414, and w = 1 lands on
// (1,1).
Point2 Polygon2D::offsetVertex(const Contour& p, std::size_t i, float w) {
    const std::size_t n = p.size();
    const Point2 b = p[i];
    const Point2 dOut = normalize(p[(i + 1) % n] - b);
    const Point2 dIn = normalize(b - p[(i + n - 1) % n]);
    const Point2 s = dIn + dOut;
    Point2 m{-s.y, s.x};
    const float r = length(m);
    const Point2 inward{-dIn.y, dIn.x};
    if (r > 0.0001f) {
        m = m * (1 / r);
        const float t = dot(m, inward);
        // Sharp corners would shoot far out as t nears zero, so the lengthening stops at 1.8.
        const float f = t >= 0.3f ? std::min(1 / t, 1.8f) : 1.8f;
        return b + m * (w * f);
    }
    // The two edges double back on each other and have no usable bisector, so the incoming edge's
    // normal serves.
    return b + inward * w;
}

// The result has as many points as p, in the same order. A collapsed edge leaves two equal points
// instead of a shorter contour.
Contour Polygon2D::inset(const Contour& p, float distance) {
    const std::size_t n = p.size();
    Contour q(n);
    for (std::size_t i = 0; i < n; ++i) q[i] = offsetVertex(p, i, distance);
    for (int pass = 0; pass < 6; ++pass) {
        bool changed = false;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t k1 = (k + 1) % n;
            // A negative product means the offset turned the edge round. An edge from 0 to 1 whose
            // ends each move in by 0.6 would run from 0.6 to 0.4, so both ends go to 0.5. That can
            // turn a neighbouring edge, hence the repeated passes, six at most.
            if (dot(q[k1] - q[k], p[k1] - p[k]) < 0) {
                const Point2 mid = (q[k] + q[k1]) * 0.5f;
                q[k] = mid;
                q[k1] = mid;
                changed = true;
            }
        }
        if (!changed) break;
    }
    return q;
}

// Joins the hole's rightmost point to a corner of the outline, so that one contour covers both.
// The hole must wind opposite to the outline, and holes further right must be joined first, as
// triangulate arranges, because the search runs to the right and has to meet them.
Contour Polygon2D::bridgeHole(const Contour& outer, const Contour& hole) {
    if (hole.empty() || outer.empty()) return outer;
    const std::size_t n = outer.size();
    std::size_t f = 0;
    for (std::size_t i = 1; i < hole.size(); ++i)
        if (hole[i].x > hole[f].x) f = i;
    const Point2 m = hole[f];

    double nearest = std::numeric_limits<double>::infinity();
    std::ptrdiff_t c = -1;
    for (std::size_t j = 0; j < n; ++j) {
        const Point2 a = outer[j];
        const Point2 b = outer[(j + 1) % n];
        // A level edge has no single crossing and would divide by zero; the edges next to it cover
        // its ends.
        if (a.y == b.y) continue;
        const double xHit = a.x + (double(m.y) - a.y) / (double(b.y) - a.y) * (double(b.x) - a.x);
        // A product of zero or less means the edge reaches or crosses the ray's height. Of the
        // hits at or to the right of m the nearest is kept.
        const bool hit = (double(a.y) - m.y) * (double(b.y) - m.y) <= 0 && m.x <= xHit &&
                         xHit < nearest;
        if (!hit) continue;
        nearest = xHit;
        // The edge's right-hand end becomes the candidate to join.
        c = std::ptrdiff_t(a.x > b.x ? j : (j + 1) % n);
    }
    // No edge was met to the right of the hole, so the nearest corner of the outline has to do.
    if (c < 0) {
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j < n; ++j) {
            const double d = length(outer[j] - m);
            if (d < best) {
                best = d;
                c = std::ptrdiff_t(j);
            }
        }
    } else {
        const Point2 hitPoint{float(nearest), m.y};
        const Point2 candidate = outer[std::size_t(c)];
        // The outline can cut between m and the candidate only if it has a corner in the triangle
        // of m, the hit and the candidate. Among such corners, the one at the smallest angle to
        // the ray replaces the candidate.
        double bestAngle = std::numeric_limits<double>::infinity();
        std::ptrdiff_t rival = -1;
        // A candidate on the ray itself is where the ray meets the outline: nothing can hide it,
        // and the flat triangle would take every point along the ray for a rival.
        const bool onRay = candidate.y == m.y;
        for (std::size_t j = 0; j < n && !onRay; ++j) {
            if (std::ptrdiff_t(j) == c) continue;
            const Point2 v = outer[j];
            if (v.x < m.x || v.x > std::max(candidate.x, hitPoint.x)) continue;
            if (!insideOrOnTriangle(v, m, hitPoint, candidate)) continue;
            const double angle = std::fabs(std::atan2(double(v.y) - m.y, double(v.x) - m.x));
            if (angle < bestAngle) {
                bestAngle = angle;
                rival = std::ptrdiff_t(j);
            }
        }
        if (rival >= 0) c = rival;
    }
    std::size_t cut = std::size_t(c);
    // A point met twice (the seam of a hole bridged before) is joined at the copy whose corner
    // opens towards the hole; the other copy would make the seams cross.
    auto opensTowardsHole = [&](std::size_t v) {
        const Point2 prev = outer[(v + n - 1) % n], at = outer[v], next = outer[(v + 1) % n];
        const double in = crossOfCorner(prev, at, m);
        const double out = crossOfCorner(at, next, m);
        const bool convex = crossOfCorner(prev, at, next) >= 0;
        // At a convex corner the hole's point must lie to the left of both edges, at a reflex
        // corner to the left of either.
        return convex ? in >= 0 && out >= 0 : in >= 0 || out >= 0;
    };
    if (!opensTowardsHole(cut))
        for (std::size_t j = 0; j < n; ++j)
            if (outer[j] == outer[cut] && opensTowardsHole(j)) {
                cut = j;
                break;
            }
    // With outline A B C D cut at B and hole h0 h1 h2 whose rightmost point is h1, the result is A
    // B h1 h2 h0 h1 B C D. The repeated h1 and B are the way back along the seam and account for
    // the two extra points reserved.
    Contour out;
    out.reserve(n + hole.size() + 2);
    out.insert(out.end(), outer.begin(), outer.begin() + std::ptrdiff_t(cut) + 1);
    for (std::size_t i = 0; i < hole.size(); ++i) out.push_back(hole[(f + i) % hole.size()]);
    out.push_back(hole[f]);
    out.push_back(outer[cut]);
    out.insert(out.end(), outer.begin() + std::ptrdiff_t(cut) + 1, outer.end());
    return out;
}

namespace {

// The points still in the working list, bucketed by a uniform grid over the contour's bounds, so
// that an ear's test looks only at points near its triangle: a contour with many bridged holes
// would otherwise take cubic time under the renderer's lock. The answer is the same as testing
// every point.
class EarPointGrid {
public:
    explicit EarPointGrid(const Contour& p) : points(p), alive(p.size(), 1) {
        lo = hi = p.empty() ? Point2{} : p.front();
        for (Point2 q : p) {
            lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
            hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
        }
        // About one point per cell if they are spread evenly: 100 points give a grid of 10 by 10.
        side = std::max(1, int(std::sqrt(double(p.size()))));
        // The lower bound avoids dividing by zero when all points share one x or one y.
        cellWidth = std::max((double(hi.x) - lo.x) / side, 1e-30);
        cellHeight = std::max((double(hi.y) - lo.y) / side, 1e-30);
        cells.resize(std::size_t(side) * side);
        for (std::size_t i = 0; i < p.size(); ++i)
            cells[std::size_t(row(p[i].y)) * side + column(p[i].x)].push_back(std::uint32_t(i));
    }

    // The entry stays in its cell and is skipped by its flag, so cell contents never change after
    // construction.
    void remove(std::uint32_t entry) { alive[entry] = 0; }

    static constexpr std::uint32_t kNone = 0xffffffffu;

    // A working entry, other than the corner's own three, inside or on its triangle (points
    // equal to a corner never block); kNone when the corner is an ear.
    std::uint32_t findBlocker(std::uint32_t prev, std::uint32_t cur, std::uint32_t next) const {
        const Point2 a = points[prev], b = points[cur], c = points[next];
        // A point within the triangle is also within its bounds, so these cells hold every
        // possible blocker.
        const int x0 = column(std::min({a.x, b.x, c.x})), x1 = column(std::max({a.x, b.x, c.x}));
        const int y0 = row(std::min({a.y, b.y, c.y})), y1 = row(std::max({a.y, b.y, c.y}));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                for (std::uint32_t e : cells[std::size_t(y) * side + x]) {
                    if (!alive[e] || e == prev || e == cur || e == next) continue;
                    const Point2 q = points[e];
                    // Bridging puts the same position into the contour more than once; without
                    // this test the copies would block the ears beside each seam.
                    if (q == a || q == b || q == c) continue;
                    if (insideOrOnTriangle(q, a, b, c)) return e;
                }
        return kNone;
    }

    bool isAlive(std::uint32_t entry) const { return alive[entry] != 0; }

private:
    int column(float x) const {
        // A point on the upper bound computes to column `side`, one past the end, and is brought
        // back to the last one.
        return std::clamp(int(std::floor((double(x) - lo.x) / cellWidth)), 0, side - 1);
    }
    int row(float y) const {
        return std::clamp(int(std::floor((double(y) - lo.y) / cellHeight)), 0, side - 1);
    }

    // Held by reference: the contour must outlive the grid, and its points must not move once
    // sorted into cells.
    const Contour& points;
    std::vector<std::uint8_t> alive;
    std::vector<std::vector<std::uint32_t>> cells;
    Point2 lo, hi;
    int side = 1;
    double cellWidth = 1, cellHeight = 1;
};

}  // namespace

// Expects a counter-clockwise contour and returns indices into p. Each ear yields one triangle and
// takes its middle point out of the working list, so n points give at most n - 2 triangles; fewer
// than three give none.
std::vector<std::uint32_t> Polygon2D::earClip(const Contour& p) {
    const std::size_t n = p.size();
    std::vector<std::uint32_t> work(n);
    for (std::size_t i = 0; i < n; ++i) work[i] = std::uint32_t(i);
    std::vector<std::uint32_t> triangles;
    if (n < 3) return triangles;
    triangles.reserve((n - 2) * 3);
    EarPointGrid grid(p);
    struct CornerVerdict {
        std::uint32_t prev = EarPointGrid::kNone;
        std::uint32_t next = EarPointGrid::kNone;
        std::uint32_t blocker = EarPointGrid::kNone;
    };
    // Marks a corner that turns the wrong way or is flat. It is no index into p, so it has to be
    // compared before isAlive is asked.
    constexpr std::uint32_t kConcave = EarPointGrid::kNone - 1;
    // Indexed by the point's place in p, not in the working list, so verdicts survive the
    // erasures. A new entry's neighbours match no index, which forces a first test.
    std::vector<CornerVerdict> verdicts(n);
    const std::size_t guard = n * n + 10;
    std::size_t removals = 0;
    while (work.size() >= 4) {
        const std::size_t m = work.size();
        bool clipped = false;
        for (std::size_t j = 0; j < m; ++j) {
            const std::uint32_t prev = work[(j + m - 1) % m];
            const std::uint32_t cur = work[j];
            const std::uint32_t next = work[(j + 1) % m];
            // A corner found not to be an ear stays one while its neighbours and the point
            // that blocked it stay: only removals happen in between.
            CornerVerdict& verdict = verdicts[cur];
            if (verdict.prev == prev && verdict.next == next &&
                (verdict.blocker == kConcave || grid.isAlive(verdict.blocker)))
                continue;
            verdict.prev = prev;
            verdict.next = next;
            // The negated form also turns away a corner whose cross product is not a number.
            if (!(crossOfCorner(p[prev], p[cur], p[next]) > 0.000000000001)) {
                verdict.blocker = kConcave;
                continue;
            }
            verdict.blocker = grid.findBlocker(prev, cur, next);
            if (verdict.blocker != EarPointGrid::kNone) continue;
            triangles.insert(triangles.end(), {prev, cur, next});
            grid.remove(cur);
            work.erase(work.begin() + std::ptrdiff_t(j));
            clipped = true;
            // Indices in the working list have shifted, so the scan starts again from the front;
            // the stored verdicts make the repeat cheap.
            break;
        }
        if (!clipped) {
            // A full scan found no ear, as can happen where an outline touches or crosses itself.
            // The corner with the smallest area is dropped without a triangle, so the list still
            // shrinks.
            std::size_t flattest = 0;
            double smallest = std::numeric_limits<double>::infinity();
            for (std::size_t j = 0; j < m; ++j) {
                const double x = std::fabs(
                    crossOfCorner(p[work[(j + m - 1) % m]], p[work[j]], p[work[(j + 1) % m]]));
                if (x < smallest) {
                    smallest = x;
                    flattest = j;
                }
            }
            grid.remove(work[flattest]);
            work.erase(work.begin() + std::ptrdiff_t(flattest));
        }
        if (++removals > guard) return triangles;
    }
    // The last three points count only if they still turn counter-clockwise, so a flat remainder
    // adds no triangle.
    if (work.size() == 3 && crossOfCorner(p[work[0]], p[work[1]], p[work[2]]) > 0)
        triangles.insert(triangles.end(), {work[0], work[1], work[2]});
    return triangles;
}

// The returned indices refer to the merged contour in the result, not to the input: its order may
// be reversed, and each hole that is not empty adds its own points plus two.
Triangulation Polygon2D::triangulate(const Contour& outer, const std::vector<Contour>& holes) {
    Contour merged = signedArea(outer) < 0 ? reversedContour(outer) : outer;
    std::vector<Contour> oriented;
    oriented.reserve(holes.size());
    for (const Contour& hole : holes)
        oriented.push_back(signedArea(hole) > 0 ? reversedContour(hole) : hole);
    // Holes go in from right to left, so a later hole's search can meet those already joined. The
    // stable sort keeps the input order on ties.
    std::stable_sort(oriented.begin(), oriented.end(), [](const Contour& a, const Contour& b) {
        return largestX(a) > largestX(b);
    });
    for (const Contour& hole : oriented) merged = bridgeHole(merged, hole);
    Triangulation out;
    out.triangles = earClip(merged);
    out.points = std::move(merged);
    return out;
}

// The step count grows with the square root of length over tolerance, within 2 to 24: length 64 at
// tolerance 1 gives 8 * 1.5 = 12, and from length 256 on it stays at 24.
int Polygon2D::curveSteps(float controlLength, float tolerance) {
    const double steps = std::trunc(std::sqrt(controlLength / std::max(tolerance, 0.01f)) * 1.5);
    return int(std::min(std::max(steps, 2.0), 24.0));
}

std::vector<Contour> Polygon2D::flattenPath(const QPainterPath& path, float tolerance) {
    std::vector<Contour> kept;
    Contour current;
    auto finish = [&] {
        if (current.size() >= 3) kept.push_back(std::move(current));
        // Clearing gives the moved-from contour a known empty state before the next subpath.
        current.clear();
    };
    QPointF point;
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        if (element.isMoveTo()) {
            finish();
            point = QPointF(element.x, element.y);
            current.push_back({float(point.x()), float(point.y())});
        } else if (element.isLineTo()) {
            point = QPointF(element.x, element.y);
            current.push_back({float(point.x()), float(point.y())});
        } else if (element.isCurveTo() && i + 2 < count) {
            const QPointF k1(element.x, element.y);
            const QPointF k2(path.elementAt(i + 1).x, path.elementAt(i + 1).y);
            const QPointF e(path.elementAt(i + 2).x, path.elementAt(i + 2).y);
            // A cubic curve takes up three elements, and the two read ahead here must not be
            // visited again.
            i += 2;
            auto distance = [](QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); };
            // The control polygon is never shorter than the curve, so it serves as a cheap upper
            // estimate of the length.
            const double controls = distance(point, k1) + distance(k1, k2) + distance(k2, e);
            const int steps = curveSteps(float(controls), tolerance);
            // Starts at 1 because the curve's first point is already in the contour; the last step
            // has t = 1 and lands on e.
            for (int s = 1; s <= steps; ++s) {
                const double t = double(s) / steps;
                const double u = 1 - t;
                const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
                current.push_back(
                    {float(b0 * point.x() + b1 * k1.x() + b2 * k2.x() + b3 * e.x()),
                     float(b0 * point.y() + b1 * k1.y() + b2 * k2.y() + b3 * e.y())});
            }
            point = e;
        }
    }
    // No move follows the last subpath, so it is closed off here.
    finish();
    std::vector<Contour> out;
    for (const Contour& contour : kept) {
        Contour cleaned = clean(contour);
        // A subpath that returns to its start loses the repeated point in cleaning and may fall
        // below three points.
        if (cleaned.size() >= 3) out.push_back(std::move(cleaned));
    }
    return out;
}

}  // namespace pelmora
