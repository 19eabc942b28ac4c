/*
 * Traces the set cells of a mask into closed contours, thins contours out, and measures how deep
 * each set cell lies inside the mask. Tracing records every cell side that faces an unset cell or
 * the border, directed so that the set cell is on its left, then chains the sides corner to
 * corner; outer outlines therefore run counter-clockwise and holes clockwise. The result is a
 * staircase of unit steps, which is what simplification with a tolerance can smooth.
 */
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "scene3d/Polygon2D.h"

namespace pelmora {

namespace {

std::uint64_t cornerKey(int x, int y) {
    // Going through 32 unsigned bits keeps a negative y from spreading its sign over the half that
    // holds x.
    return (std::uint64_t(std::uint32_t(x)) << 32) | std::uint32_t(y);
}

Point2 cornerPoint(std::uint64_t key) {
    return {float(std::int32_t(key >> 32)), float(std::int32_t(key & 0xffffffffu))};
}

}  // namespace

std::vector<Contour> Polygon2D::traceMask(const AlphaMask& mask) {
    const int w = mask.width, h = mask.height;
    std::unordered_map<std::uint64_t, std::uint64_t> edges;
    std::vector<std::uint64_t> starts;  // in the order recorded, for a stable result
    auto record = [&](int x0, int y0, int x1, int y1) {
        const std::uint64_t from = cornerKey(x0, y0);
        auto [it, inserted] = edges.insert_or_assign(from, cornerKey(x1, y1));
        if (inserted) starts.push_back(from);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!mask.isSet(x, y)) continue;
            // A side shared by two set cells is not recorded. A lone cell at (0,0) records its
            // four sides and yields (0,0), (1,0), (1,1), (0,1).
            if (y == 0 || !mask.isSet(x, y - 1)) record(x, y, x + 1, y);
            if (x + 1 == w || !mask.isSet(x + 1, y)) record(x + 1, y, x + 1, y + 1);
            if (y + 1 == h || !mask.isSet(x, y + 1)) record(x + 1, y + 1, x, y + 1);
            if (x == 0 || !mask.isSet(x - 1, y)) record(x, y + 1, x, y);
        }
    std::unordered_set<std::uint64_t> visited;
    visited.reserve(edges.size());
    std::vector<Contour> contours;
    const std::size_t limit = edges.size() + 2;
    for (std::uint64_t start : starts) {
        if (visited.count(start)) continue;
        Contour contour;
        std::uint64_t corner = start;
        for (std::size_t step = 0; step <= limit; ++step) {
            contour.push_back(cornerPoint(corner));
            visited.insert(corner);
            auto next = edges.find(corner);
            // Stopping at a visited corner means the start is not repeated at the end of the
            // contour.
            if (next == edges.end() || visited.count(next->second)) break;
            corner = next->second;
        }
        if (contour.size() >= 4) contours.push_back(std::move(contour));
    }
    return contours;
}

// Keeps both ends and splits at the point farthest from the line between them until no point is
// off by more than the tolerance.
Contour Polygon2D::simplifyRun(const Contour& q, float tolerance) {
    const std::size_t m = q.size();
    if (m <= 2) return q;
    const Point2 a = q.front(), z = q.back();
    const Point2 span = z - a;
    // The lower bound avoids dividing by zero when both ends coincide.
    const float spanLength = std::max(length(span), 0.000001f);
    float farthest = -1;
    std::size_t at = 0;
    for (std::size_t i = 1; i + 1 < m; ++i) {
        const float d = std::fabs(cross(span, q[i] - a)) / spanLength;
        if (d > farthest) {
            farthest = d;
            at = i;
        }
    }
    if (farthest <= tolerance) return {a, z};
    Contour left = simplifyRun(Contour(q.begin(), q.begin() + std::ptrdiff_t(at) + 1), tolerance);
    Contour right = simplifyRun(Contour(q.begin() + std::ptrdiff_t(at), q.end()), tolerance);
    // The split point ends the left run and begins the right one, so one copy goes.
    left.pop_back();
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

Contour Polygon2D::simplify(const Contour& p, float tolerance) {
    const std::size_t n = p.size();
    if (n < 9) return p;
    // A closed loop has no two ends to draw a line between, so it is split at its first point and
    // the point farthest from that, and each half is thinned as an open run.
    std::size_t k = 0;
    float farthest = -1;
    for (std::size_t i = 0; i < n; ++i) {
        const float d = length(p[i] - p[0]);
        if (d > farthest) {
            farthest = d;
            k = i;
        }
    }
    Contour a = simplifyRun(Contour(p.begin(), p.begin() + std::ptrdiff_t(k) + 1), tolerance);
    Contour tail(p.begin() + std::ptrdiff_t(k), p.end());
    tail.push_back(p[0]);
    Contour b = simplifyRun(tail, tolerance);
    // Each run ends on the point where the other begins, so both last points are dropped.
    a.pop_back();
    b.pop_back();
    a.insert(a.end(), b.begin(), b.end());
    // The two split points survive thinning even in the middle of a straight side; cleaning takes
    // them out.
    return clean(a);
}

// Approximates the distance to the nearest unset cell in two sweeps, counting 1 for a straight
// step and 1.4142 for a diagonal one. In a fully set 3 by 3 mask the border cells get 1 and the
// centre 2.
std::vector<float> Polygon2D::distanceField(const AlphaMask& mask) {
    const int w = mask.width, h = mask.height;
    std::vector<float> dist(std::size_t(w) * h, 0.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask.isSet(x, y)) dist[std::size_t(y) * w + x] = 1000000000.0f;
    // Outside the grid counts as 0.
    auto at = [&](int x, int y) {
        return x < 0 || y < 0 || x >= w || y >= h ? 0.0f : dist[std::size_t(y) * w + x];
    };
    constexpr float diagonal = 1.4142f;
    // This sweep reads only neighbours it has already passed, below and to the left; the second
    // runs the opposite way and brings in distances from above and the right.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!mask.isSet(x, y)) continue;
            float& d = dist[std::size_t(y) * w + x];
            d = std::min({d, at(x - 1, y) + 1, at(x, y - 1) + 1, at(x - 1, y - 1) + diagonal,
                          at(x + 1, y - 1) + diagonal});
        }
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            if (!mask.isSet(x, y)) continue;
            float& d = dist[std::size_t(y) * w + x];
            d = std::min({d, at(x + 1, y) + 1, at(x, y + 1) + 1, at(x + 1, y + 1) + diagonal,
                          at(x - 1, y + 1) + diagonal});
        }
    return dist;
}

}  // namespace pelmora
