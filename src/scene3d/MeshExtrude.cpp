/*
 * Turns flat outlines into solids centred on z = 0, with a front cap, a back cap and walls that
 * may be rounded towards the caps. extrudePath() cleans the contours, sorts them into outer
 * outlines with holes, and fixes their direction so that one edge normal formula points away from
 * the material for both. The caps are cut from the contours inset by the bevel, and the walls run
 * from that inset out to the original outline and back. The same wall profile, computed once, is
 * swept along each edge.
 */
#include <algorithm>
#include <cmath>

#include "scene3d/MeshData.h"

namespace pelmora {

namespace {

// One step of the wall's cross-section, listed from the front cap to the back.
struct WallStep {
    float t;     // 0 on the inner contour, 1 on the outline
    float z;
    float nz;
    float nOut;  // weight of the outward wall normal
};

std::vector<WallStep> makeWallProfile(float h, float b) {
    // Without a bevel, two steps on the outline make one straight wall; the negated test sends NaN
    // here too.
    if (!(b > 0)) return {{1, h, 0, 1}, {1, -h, 0, 1}};
    std::vector<WallStep> steps;
    // A quarter circle of radius b in five steps, from the cap's rim (t = 0, z = h, facing
    // forwards) to the outline (t = 1, z = h - b, facing outwards). With h = 0.14 and b = 0.05, z
    // falls from 0.14 to 0.09.
    for (int k = 0; k <= 4; ++k) {
        const float a = float(k) * kPi3D / 8;
        steps.push_back({std::sin(a), (h - b) + b * std::cos(a), std::cos(a), std::sin(a)});
    }
    // The back half mirrors the front in reverse order, so the ten steps run on without a jump and
    // the straight wall lies between the fifth and the sixth.
    for (int k = 4; k >= 0; --k) {
        WallStep back = steps[std::size_t(k)];
        back.z = -back.z;
        back.nz = -back.nz;
        steps.push_back(back);
    }
    return steps;
}

Point2 edgeNormal(Point2 from, Point2 to) {
    const Point2 d = to - from;
    // The normal lies to the right of the direction of travel: an edge along +x gives (0, -1).
    // That is outward on a counter-clockwise outline and into the opening on a clockwise hole.
    return normalize(Point2{d.y, -d.x});
}

Contour orientedContour(const Contour& contour, bool counterClockwise) {
    const float area = Polygon2D::signedArea(contour);
    if (counterClockwise ? area < 0 : area > 0) return Contour(contour.rbegin(), contour.rend());
    return contour;
}

}  // namespace

Point2 MeshData::planarUV(Point2 p, Point2 min, Point2 max) {
    // The floors guard against a box without width or height. In a box from (0, 0) to (4, 2), the
    // point (1, 2) maps to (0.25, 0), on the top edge.
    return {(p.x - min.x) / std::max(max.x - min.x, 0.000001f),
            1 - (p.y - min.y) / std::max(max.y - min.y, 0.000001f)};
}

MeshData MeshData::extrudePath(const std::vector<Contour>& contours, std::optional<Rect> rect,
                               float depth, float bevel) {
    MeshData mesh;
    std::vector<Contour> kept;
    for (const Contour& contour : contours) {
        Contour cleaned = Polygon2D::clean(contour);
        if (cleaned.size() >= 3) kept.push_back(std::move(cleaned));
    }
    if (kept.empty()) return mesh;

    Point2 lo = kept.front().front(), hi = lo;
    // A given rect stretches the uv range over a whole picture frame; otherwise the range is the
    // bounding box of the kept contours.
    if (rect) {
        lo = {float(rect->x), float(rect->y)};
        hi = {float(rect->x + rect->width), float(rect->y + rect->height)};
    } else {
        for (const Contour& contour : kept)
            for (Point2 p : contour) {
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
            }
    }
    auto uvOf = [&](Point2 p) { return planarUV(p, lo, hi); };
    const float h = depth / 2;
    // The cap at 0.9 h keeps a straight piece of wall between the two bevels.
    const float b = std::min(0.9f * h, bevel);
    const std::vector<WallStep> profile = makeWallProfile(h, b);

    for (const ContourGroup& group : Polygon2D::nest(kept)) {
        std::vector<Contour> outlines{orientedContour(group.outer, true)};
        for (const Contour& hole : group.holes) outlines.push_back(orientedContour(hole, false));
        std::vector<Contour> inner;
        // The wall loop pairs point k of the inset with point k of the outline, so both need the
        // same number of points in the same order.
        for (const Contour& c : outlines) inner.push_back(b > 0 ? Polygon2D::inset(c, b) : c);

        const Triangulation cap = Polygon2D::triangulate(
            inner.front(), std::vector<Contour>(inner.begin() + 1, inner.end()));
        for (float sign : {1.0f, -1.0f}) {
            const std::uint32_t base = std::uint32_t(mesh.vertices.size());
            for (Point2 p : cap.points) {
                Vertex3D v;
                v.position = {p.x, p.y, sign * h};
                v.normal = {0, 0, sign};
                v.uv = uvOf(p);
                mesh.vertices.push_back(v);
            }
            for (std::size_t t = 0; t + 2 < cap.triangles.size(); t += 3) {
                const std::uint32_t i = base + cap.triangles[t], j = base + cap.triangles[t + 1],
                                    k = base + cap.triangles[t + 2];
                // Both caps share one triangulation; swapping two corners makes the back one face
                // the other way.
                if (sign > 0)
                    mesh.indices.insert(mesh.indices.end(), {i, j, k});
                else
                    mesh.indices.insert(mesh.indices.end(), {i, k, j});
            }
        }

        for (std::size_t j = 0; j < outlines.size(); ++j) {
            const Contour& c = outlines[j];
            const Contour& e = inner[j];
            const std::size_t n = c.size();
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t k1 = (k + 1) % n;
                const Point2 g = edgeNormal(c[k], c[k1]);
                const Point2 gp = edgeNormal(c[(k + n - 1) % n], c[k]);
                const Point2 gn = edgeNormal(c[k1], c[(k1 + 1) % n]);
                // Neighbouring edges share an averaged normal when they turn by less than about 41
                // degrees (cosine 0.75), which shades curves smoothly. At a square corner the dot
                // product is 0, so each edge keeps its own normal and the corner stays sharp. This
                // works because each edge has vertices of its own.
                const Point2 gs = dot(g, gp) > 0.75f ? normalize(g + gp) : g;
                const Point2 ge = dot(g, gn) > 0.75f ? normalize(g + gn) : g;
                const std::uint32_t base = std::uint32_t(mesh.vertices.size());
                for (const WallStep& step : profile) {
                    Vertex3D start, end;
                    const Point2 ps = e[k] + (c[k] - e[k]) * step.t;
                    const Point2 pe = e[k1] + (c[k1] - e[k1]) * step.t;
                    start.position = {ps.x, ps.y, step.z};
                    start.normal = normalize(Vector3{gs.x * step.nOut, gs.y * step.nOut, step.nz});
                    // The whole strip takes the uv of the outline point, so the picture's colour
                    // at the rim runs straight across the wall.
                    start.uv = uvOf(c[k]);
                    end.position = {pe.x, pe.y, step.z};
                    end.normal = normalize(Vector3{ge.x * step.nOut, ge.y * step.nOut, step.nz});
                    end.uv = uvOf(c[k1]);
                    mesh.vertices.push_back(start);
                    mesh.vertices.push_back(end);
                }
                // Each step added two vertices, start then end, so step m begins at base + 2m and
                // a quad joins it to step m + 1. Ten steps give 20 vertices and 9 quads per edge.
                for (std::size_t m = 0; m + 1 < profile.size(); ++m) {
                    const std::uint32_t q = base + std::uint32_t(2 * m);
                    mesh.indices.insert(mesh.indices.end(), {q, q + 3, q + 1, q, q + 2, q + 3});
                }
            }
        }
    }
    return mesh;
}

}  // namespace pelmora
