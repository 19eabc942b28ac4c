#include "render/DashStroker.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pelmora {
namespace {

// How far Qt's dasher lets a flattened curve stray (its flatness measure, not pixels).
constexpr double kDashFlatness = 0.5;
// A subpath longer than this many repeats of its pattern is drawn whole: a stroke width near
// zero would otherwise make millions of dashes (and steps too small to move along a long path).
constexpr double kRepetitionLimit = 10000;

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

double signedArea(const QPointF* points, std::size_t count) {
    double area = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const QPointF& a = points[i];
        const QPointF& b = points[(i + 1) % count];
        area += a.x() * b.y() - b.x() * a.y();
    }
    return area;
}

// Adds a polygon turned the way every stroke outline here turns (negative area, y downward),
// so where strokes overlap their coverage adds up instead of cancelling.
void addPiece(CoverageRaster& raster, QPointF* piece, std::size_t count) {
    if (signedArea(piece, count) > 0) std::reverse(piece, piece + count);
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
    double total = 0;
    for (std::size_t i = 0; i + 1 < line.size(); ++i)
        total += std::hypot(line[i + 1].x() - line[i].x(), line[i + 1].y() - line[i].y());
    if (!(total <= sum * kRepetitionLimit)) {
        points_.insert(points_.end(), line.begin(), line.end());
        ends_.push_back(points_.size());
        return;
    }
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
    if (!joins_ || joins_->width != width) joins_.emplace(width);
    const RoundJoins& joins = *joins_;
    std::size_t start = 0;
    for (const std::size_t end : ends_) {
        double x0 = points_[start].x(), x1 = x0, y0 = points_[start].y(), y1 = y0;
        for (std::size_t i = start + 1; i < end; ++i) {
            x0 = std::min(x0, points_[i].x()), x1 = std::max(x1, points_[i].x());
            y0 = std::min(y0, points_[i].y()), y1 = std::max(y1, points_[i].y());
        }
        if (x1 >= reach.left() && x0 <= reach.right() && y1 >= reach.top() && y0 <= reach.bottom())
            addRoundJoinedStroke(raster, points_.data() + start, end - start, joins);
        start = end;
    }
}

RoundJoins::RoundJoins(double width) : width(width) {
    const double h = width / 2;
    const double step = h > 0.05 ? 2 * std::acos(1 - 0.05 / h) : M_PI;
    for (std::size_t k = 0; k < stepCosines.size(); ++k)
        stepCosines[k] = std::cos(std::min(double(k) * step, M_PI));
}

void addRoundJoinedStroke(CoverageRaster& raster, const QPointF* input, std::size_t count,
                          const RoundJoins& joins) {
    const double h = joins.width / 2;
    if (!(h > 0) || !std::isfinite(h)) return;
    const auto& stepCosines = joins.stepCosines;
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
        joint.side =
            (after.d.x() * before.normal.x() + after.d.y() * before.normal.y()) > 0 ? -1 : 1;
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

    // The round part of a joint: the points strictly between its two outer points, in steps
    // whose chords stray at most 0.05 pixels from the circle.
    QPointF arc[36];
    const auto arcOf = [&](const Joint& joint, std::size_t j) {
        int steps = 1;
        while (steps < 36 && joint.cosine < stepCosines[std::size_t(steps)]) ++steps;
        const QPointF u = joint.outerBefore - p[j], v = joint.outerAfter - p[j];
        if (joint.cosine >= 0) {
            // Up to a quarter turn, points between the chord's ends pushed out to the circle
            // are close enough to even steps.
            for (int k = 1; k < steps; ++k) {
                const double t = double(k) / steps;
                const QPointF r = u * (1 - t) + v * t;
                arc[k - 1] = p[j] + r * (h / std::hypot(r.x(), r.y()));
            }
        } else {
            const double angle = std::acos(std::max(joint.cosine, -1.0)) / steps;
            const double turn = u.x() * v.y() - u.y() * v.x() < 0 ? -1 : 1;
            const double c = std::cos(angle), sn = turn * std::sin(angle);
            QPointF r = u;
            for (int k = 1; k < steps; ++k) {
                r = QPointF(r.x() * c - r.y() * sn, r.x() * sn + r.y() * c);
                arc[k - 1] = p[j] + r;
            }
        }
        return std::size_t(steps - 1);
    };

    if (meets) {
        // One outline: along the left side, across the end, back along the right side.
        thread_local std::vector<QPointF> outline;
        outline.clear();
        const std::size_t first = closed ? 0 : 1, last = closed ? n : n - 1;
        if (!closed) outline.push_back(p[0] + segs[0].normal * h);
        for (std::size_t j = first; j < last; ++j) {
            const Joint& joint = joints[j];
            if (joint.side > 0) {
                outline.push_back(joint.outerBefore);
                const std::size_t m = arcOf(joint, j);
                outline.insert(outline.end(), arc, arc + m);
                outline.push_back(joint.outerAfter);
            } else {
                outline.push_back(joint.inner);
            }
        }
        std::size_t rightFrom = 0;
        if (closed) {
            rightFrom = outline.size();
        } else {
            const QPointF end = segs[segments - 1].normal * h;
            outline.push_back(p[n - 1] + end);
            outline.push_back(p[n - 1] - end);
        }
        for (std::size_t j = last; j-- > first;) {
            const Joint& joint = joints[j];
            if (joint.side < 0) {
                outline.push_back(joint.outerAfter);
                const std::size_t m = arcOf(joint, j);
                for (std::size_t k = m; k-- > 0;) outline.push_back(arc[k]);
                outline.push_back(joint.outerBefore);
            } else {
                outline.push_back(joint.inner);
            }
        }
        if (!closed) {
            outline.push_back(p[0] - segs[0].normal * h);
            raster.addPolygon(outline.data(), outline.size());
            return;
        }
        // Two loops running opposite ways: the ring between them, turned like every other
        // outline (its outer loop negative).
        QPointF* left = outline.data();
        QPointF* right = left + rightFrom;
        const std::size_t leftCount = rightFrom, rightCount = outline.size() - rightFrom;
        const double a = signedArea(left, leftCount), b = signedArea(right, rightCount);
        if ((std::abs(a) >= std::abs(b) ? a : b) > 0) {
            std::reverse(left, left + leftCount);
            std::reverse(right, right + rightCount);
        }
        raster.addPolygon(left, leftCount);
        raster.addPolygon(right, rightCount);
        return;
    }

    // Joints too tight for their segments: each segment's rectangle and each joint's round
    // part as pieces turning the same way, so their overlaps count once.
    QPointF piece[40];
    for (std::size_t i = 0; i < segments; ++i) {
        const QPointF offset = segs[i].normal * h;
        const QPointF a = p[i], b = p[(i + 1) % n];
        piece[0] = a - offset;
        piece[1] = a + offset;
        piece[2] = b + offset;
        piece[3] = b - offset;
        addPiece(raster, piece, 4);
    }
    for (std::size_t j = 0; j < n; ++j) {
        const Joint& joint = joints[j];
        if (!joint.turns) continue;
        std::size_t m = 0;
        piece[m++] = p[j];
        piece[m++] = joint.outerBefore;
        const std::size_t between = arcOf(joint, j);
        for (std::size_t k = 0; k < between; ++k) piece[m++] = arc[k];
        piece[m++] = joint.outerAfter;
        addPiece(raster, piece, m);
    }
}

}  // namespace pelmora
