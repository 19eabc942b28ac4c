#include "render/DashStroker.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pelmora {
namespace {

// How far Qt's dasher lets a flattened curve stray (its flatness measure, not pixels).
constexpr double kDashFlatness = 0.5;

// Appends the cubic's points after its start, halving it until each piece passes the flatness
// test of Qt's dasher (at most nine halvings deep).
void flattenCubic(const QPointF& p1, const QPointF& p2, const QPointF& p3, const QPointF& p4,
                  std::vector<QPointF>& out) {
    struct Piece {
        double x1, y1, x2, y2, x3, y3, x4, y4;
        int depth;
    };
    Piece stack[11];
    int top = 0;
    stack[0] = {p1.x(), p1.y(), p2.x(), p2.y(), p3.x(), p3.y(), p4.x(), p4.y(), 9};
    while (top >= 0) {
        Piece& b = stack[top];
        const double dx = b.x4 - b.x1, dy = b.y4 - b.y1;
        double l = std::abs(dx) + std::abs(dy), d;
        if (l > 1) {
            d = std::abs(dx * (b.y1 - b.y2) - dy * (b.x1 - b.x2)) +
                std::abs(dx * (b.y1 - b.y3) - dy * (b.x1 - b.x3));
        } else {
            d = std::abs(b.x1 - b.x2) + std::abs(b.y1 - b.y2) + std::abs(b.x1 - b.x3) +
                std::abs(b.y1 - b.y3);
            l = 1;
        }
        if (d < kDashFlatness * l || b.depth == 0) {
            out.emplace_back(b.x4, b.y4);
            --top;
            continue;
        }
        // The second half stays below, the first goes on top.
        Piece& first = stack[top + 1];
        const double cx = (b.x2 + b.x3) / 2, cy = (b.y2 + b.y3) / 2;
        first.x1 = b.x1;
        first.y1 = b.y1;
        first.x2 = (b.x1 + b.x2) / 2;
        first.y2 = (b.y1 + b.y2) / 2;
        b.x3 = (b.x3 + b.x4) / 2;
        b.y3 = (b.y3 + b.y4) / 2;
        first.x3 = (first.x2 + cx) / 2;
        first.y3 = (first.y2 + cy) / 2;
        b.x2 = (cx + b.x3) / 2;
        b.y2 = (cy + b.y3) / 2;
        first.x4 = b.x1 = (first.x3 + b.x2) / 2;
        first.y4 = b.y1 = (first.y3 + b.y2) / 2;
        first.depth = b.depth = b.depth - 1;
        ++top;
    }
}

bool samePoint(const QPointF& a, const QPointF& b) {
    return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9;
}

// Adds a polygon of up to 40 points, turned to run the positive way, so pieces that share an
// edge pass it in opposite directions and their areas meet without overlap.
void addPiece(CoverageRaster& raster, QPointF* piece, std::size_t count) {
    double area = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const QPointF& a = piece[i];
        const QPointF& b = piece[(i + 1) % count];
        area += a.x() * b.y() - b.x() * a.y();
    }
    if (area < 0) std::reverse(piece, piece + count);
    raster.addPolygon(piece, count);
}

}  // namespace

DashStroker::DashStroker(std::vector<double> pattern, double offset)
    : pattern_(std::move(pattern)), offset_(offset) {
    for (double& length : pattern_) length = std::max(length, 0.0);
    pattern_.resize(pattern_.size() & ~std::size_t(1));
}

void DashStroker::flatten(const QPainterPath& path, int& i, std::vector<QPointF>& out) const {
    out.clear();
    const int count = path.elementCount();
    out.push_back(path.elementAt(i));
    for (++i; i < count; ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        if (e.isMoveTo()) break;
        if (e.isLineTo()) {
            out.push_back(e);
        } else if (e.isCurveTo() && i + 2 < count) {
            flattenCubic(out.back(), e, path.elementAt(i + 1), path.elementAt(i + 2), out);
            i += 2;
        }
    }
}

void DashStroker::split(const QPainterPath& path) {
    points_.clear();
    ends_.clear();
    double sum = 0;
    for (const double length : pattern_) sum += length;
    if (!(sum > 1e-12) || !std::isfinite(sum) || !std::isfinite(offset_)) return;
    thread_local std::vector<QPointF> line;
    const int count = path.elementCount();
    for (int i = 0; i < count;) {
        if (!path.elementAt(i).isMoveTo()) {
            ++i;
            continue;
        }
        flatten(path, i, line);
        if (line.size() > 1) dashPolyline(line);
    }
}

void DashStroker::dashPolyline(const std::vector<QPointF>& line) {
    double sum = 0;
    for (const double length : pattern_) sum += length;
    const std::size_t n = pattern_.size();
    // Where the subpath starts in the pattern.
    double into = offset_ - std::floor(offset_ / sum) * sum;
    std::size_t k = 0;
    while (into >= pattern_[k]) {
        into -= pattern_[k];
        k = (k + 1) % n;
    }
    double left = pattern_[k] - into;  // of the current dash or gap
    bool open = false;                 // a dash is being drawn
    QPointF from = line[0];            // where the current dash or gap began
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const QPointF a = line[i], b = line[i + 1];
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        if (!(length > 0)) continue;
        double at = 0;
        while (true) {
            if (at + left > length) {
                // The dash or gap goes on past this segment.
                left -= length - at;
                if (k % 2 == 0) {
                    if (!open) points_.push_back(from);
                    open = true;
                    points_.push_back(b);
                } else {
                    from = b;
                }
                break;
            }
            at += left;
            const QPointF p = a + (b - a) * (at / length);
            if (k % 2 == 0) {
                if (!open) points_.push_back(from);
                points_.push_back(p);
                ends_.push_back(points_.size());
                open = false;
            }
            from = p;
            k = (k + 1) % n;
            left = pattern_[k];
            if (at >= length) break;
        }
    }
    if (open) ends_.push_back(points_.size());
}

void DashStroker::addStroke(CoverageRaster& raster, double width, const QRectF& visible) const {
    const QRectF reach = visible.adjusted(-width, -width, width, width);
    std::size_t start = 0;
    for (const std::size_t end : ends_) {
        double x0 = points_[start].x(), x1 = x0, y0 = points_[start].y(), y1 = y0;
        for (std::size_t i = start + 1; i < end; ++i) {
            x0 = std::min(x0, points_[i].x()), x1 = std::max(x1, points_[i].x());
            y0 = std::min(y0, points_[i].y()), y1 = std::max(y1, points_[i].y());
        }
        if (x1 >= reach.left() && x0 <= reach.right() && y1 >= reach.top() && y0 <= reach.bottom())
            addRoundJoinedStroke(raster, points_.data() + start, end - start, width);
        start = end;
    }
}

void addRoundJoinedStroke(CoverageRaster& raster, const QPointF* input, std::size_t count,
                          double width) {
    const double h = width / 2;
    if (!(h > 0) || !std::isfinite(h)) return;
    thread_local std::vector<QPointF> p;
    p.clear();
    for (std::size_t i = 0; i < count; ++i)
        if (p.empty() || !samePoint(p.back(), input[i])) p.push_back(input[i]);
    bool closed = p.size() > 3 && samePoint(p.front(), p.back());
    if (closed) p.pop_back();
    const std::size_t n = p.size();
    if (n < 2) return;
    const std::size_t segments = closed ? n : n - 1;

    struct Segment {
        QPointF d, normal;  // unit direction, unit normal
        double length;
    };
    // At each joint: the outer points of the segments before and after it (at their normals),
    // the inner point where the two edges on the inner side cross, and the cut that inner
    // point makes into each segment.
    struct Joint {
        bool turns = false;
        QPointF outerBefore, outerAfter, inner;
        double cut = 0;
        double cosine = 1;
        int side = 1;  // the outer side, along the normals
    };
    thread_local std::vector<Segment> segs;
    thread_local std::vector<Joint> joints;
    segs.resize(segments);
    joints.assign(n, Joint{});
    for (std::size_t i = 0; i < segments; ++i) {
        const QPointF v = p[(i + 1) % n] - p[i];
        const double length = std::hypot(v.x(), v.y());
        segs[i] = {v / length, QPointF(-v.y() / length, v.x() / length), length};
    }
    bool meets = true;  // every joint's inner point lies within both its segments
    for (std::size_t j = closed ? 0 : 1; j < (closed ? n : n - 1); ++j) {
        const Segment& before = segs[(j + segments - 1) % segments];
        const Segment& after = segs[j];
        Joint& joint = joints[j];
        joint.turns = true;
        const double dot = before.d.x() * after.d.x() + before.d.y() * after.d.y();
        const double cross = before.d.x() * after.d.y() - before.d.y() * after.d.x();
        joint.cosine = dot;
        joint.side = (after.d.x() * before.normal.x() + after.d.y() * before.normal.y()) > 0 ? -1 : 1;
        joint.outerBefore = p[j] + before.normal * (joint.side * h);
        joint.outerAfter = p[j] + after.normal * (joint.side * h);
        if (1 + dot > 1e-6) {
            joint.cut = h * std::abs(cross) / (1 + dot);
            joint.inner = p[j] - (before.normal + after.normal) * (joint.side * h / (1 + dot));
        } else {
            meets = false;
        }
    }
    for (std::size_t i = 0; i < segments && meets; ++i)
        meets = joints[i].cut + joints[(i + 1) % n].cut <= segs[i].length;

    QPointF piece[40];
    for (std::size_t i = 0; i < segments; ++i) {
        const Segment& s = segs[i];
        const std::size_t a = i, b = (i + 1) % n;
        const Joint& ja = joints[a];
        const Joint& jb = joints[b];
        const QPointF offset = s.normal * h;
        std::size_t m = 0;
        // The start from the right side to the left, then the end from the left to the right.
        if (!ja.turns || !meets) {
            piece[m++] = p[a] - offset;
            piece[m++] = p[a] + offset;
        } else if (ja.side > 0) {
            piece[m++] = ja.inner;
            piece[m++] = p[a];
            piece[m++] = ja.outerAfter;
        } else {
            piece[m++] = ja.outerAfter;
            piece[m++] = p[a];
            piece[m++] = ja.inner;
        }
        if (!jb.turns || !meets) {
            piece[m++] = p[b] + offset;
            piece[m++] = p[b] - offset;
        } else if (jb.side > 0) {
            piece[m++] = jb.outerBefore;
            piece[m++] = p[b];
            piece[m++] = jb.inner;
        } else {
            piece[m++] = jb.inner;
            piece[m++] = p[b];
            piece[m++] = jb.outerBefore;
        }
        addPiece(raster, piece, m);
    }

    // The round part of each joint: a fan from the joint's point over the outer arc, in steps
    // whose chords stray at most 0.05 pixels from the circle.
    const double step = 2 * std::acos(std::max(1 - 0.05 / h, -1.0));
    const double stepCosine = std::cos(step);
    for (std::size_t j = 0; j < n; ++j) {
        const Joint& joint = joints[j];
        if (!joint.turns) continue;
        std::size_t m = 0;
        piece[m++] = p[j];
        piece[m++] = joint.outerBefore;
        if (joint.cosine < stepCosine) {
            const double angle = std::acos(std::clamp(joint.cosine, -1.0, 1.0));
            const int steps = std::min(int(std::ceil(angle / step)), 36);
            const QPointF u = joint.outerBefore - p[j], v = joint.outerAfter - p[j];
            const double turn = (u.x() * v.y() - u.y() * v.x()) < 0 ? -1 : 1;
            const double c = std::cos(angle / steps), sn = turn * std::sin(angle / steps);
            QPointF r = u;
            for (int k = 1; k < steps; ++k) {
                r = QPointF(r.x() * c - r.y() * sn, r.x() * sn + r.y() * c);
                piece[m++] = p[j] + r;
            }
        }
        piece[m++] = joint.outerAfter;
        addPiece(raster, piece, m);
    }
}

}  // namespace pelmora
