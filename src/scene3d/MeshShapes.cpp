/*
 * Builds the solid shapes from formulas, with normals and triangles facing outwards. Spheres and
 * tori are grids of rows and columns, while cylinders, cones and capsules are profiles that
 * lathe() turns about the y axis. The rounded box pushes the points of six face grids onto a
 * rounded surface, and the gem is assembled from flat triangles. Closed rings repeat their first
 * column at the end, because the same position needs u = 0 on one side of the seam and u = 1 on
 * the other.
 */
#include <algorithm>
#include <cmath>

#include "scene3d/MeshData.h"

namespace pelmora {

namespace {

Vertex3D shapeVertex(Vector3 position, Vector3 normal, Point2 uv) {
    Vertex3D v;
    v.position = position;
    v.normal = normal;
    v.uv = uv;
    return v;
}

// Rows i = 0...rows by columns j = 0...columns, vertex i·(columns + 1) + j: two triangles per cell.
void addGridTriangles(MeshData& mesh, int rows, int columns) {
    mesh.indices.reserve(mesh.indices.size() + std::size_t(rows) * columns * 6);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            const std::uint32_t f = std::uint32_t(i * (columns + 1) + j);
            const std::uint32_t e = f + std::uint32_t(columns) + 1;
            // Outward faces need the row direction crossed with the column direction to point
            // outwards. With 2 columns, the first cell has f = 0 and e = 3 and gives 0, 3, 1 and
            // 1, 3, 4.
            mesh.indices.insert(mesh.indices.end(), {f, e, f + 1, f + 1, e, e + 1});
        }
}

}  // namespace

float MeshData::gradedStep(int j, int n) {
    const float x = float(j) / float(n);
    // Steps are small near 0 and 1 and wide in the middle, mirrored about 0.5: n = 4 gives 0,
    // 0.16, 0.5, 0.84, 1. This gathers a box's grid lines at its edges, where the rounding needs
    // them. n must not be 0.
    if (x < 0.5f) return 0.5f * std::pow(2 * x, 1.6f);
    return 1 - 0.5f * std::pow(2 * (1 - x), 1.6f);
}

MeshData MeshData::makeRoundedBox(int segments, Vector3 size, float cornerRadius) {
    const int c = std::max(2 * segments + 2, 2);
    const Vector3 h = size / 2;
    // Limiting the radius to the smallest half side keeps q from going negative, which std::clamp
    // relies on for its range.
    const float r = std::min({cornerRadius, h.x, h.y, h.z});
    const Vector3 q = h - Vector3{r, r, r};
    // n is the outward normal, u the direction of growing k and w that of growing j. In each row
    // of the table u cross w equals n; a new or changed row has to keep this, or its triangles
    // would face inwards.
    struct Face {
        Vector3 n, u, w;
    };
    static const Face faces[6] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    MeshData mesh;
    mesh.vertices.reserve(std::size_t(6) * (c + 1) * (c + 1));
    for (const Face& face : faces) {
        const std::uint32_t base = std::uint32_t(mesh.vertices.size());
        for (int j = 0; j <= c; ++j)
            for (int k = 0; k <= c; ++k) {
                const float b = gradedStep(j, c), g = gradedStep(k, c);
                // A point on the flat face of the unrounded box, with g and b stretched from 0...1
                // to -1...1.
                const Vector3 p = componentProduct(h, face.n + face.u * (2 * g - 1) + face.w * (2 * b - 1));
                // l is the nearest point of the inner box, and the vertex is placed at distance r
                // from it. For the unit cube with r = 0.14, the corner (0.5, 0.5, 0.5) has l =
                // 0.36 on each axis and moves in to about 0.44, while a face's centre stays at
                // 0.5.
                const Vector3 l{std::clamp(p.x, -q.x, q.x), std::clamp(p.y, -q.y, q.y),
                                std::clamp(p.z, -q.z, q.z)};
                const float d = length(p - l);
                const Vector3 m = d > 0.000001f ? (p - l) / d : face.n;
                // With almost no radius there is no dependable direction from l to p, so the face
                // normal is used and the edges stay sharp.
                if (r > 0.00001f)
                    mesh.vertices.push_back(shapeVertex(l + m * r, m, {g, 1 - b}));
                else
                    mesh.vertices.push_back(shapeVertex(p, face.n, {g, 1 - b}));
            }
        for (int j = 0; j < c; ++j)
            for (int k = 0; k < c; ++k) {
                const std::uint32_t cc = base + std::uint32_t(j * (c + 1) + k);
                const std::uint32_t dd = cc + std::uint32_t(c) + 1;
                mesh.indices.insert(mesh.indices.end(), {cc, cc + 1, dd + 1, cc, dd + 1, dd});
            }
    }
    return mesh;
}

MeshData MeshData::makeSphere(int rings, int segments, float radius) {
    MeshData mesh;
    mesh.vertices.reserve(std::size_t(rings + 1) * (segments + 1));
    for (int i = 0; i <= rings; ++i) {
        // Runs from the top pole at 0 to the bottom pole at pi. A pole's row is a single position
        // repeated with different u, so half of the triangles in the rows next to the poles have
        // no area.
        const float theta = float(i) * kPi3D / float(rings);
        for (int j = 0; j <= segments; ++j) {
            const float phi = float(j) * kTwoPi3D / float(segments);
            const Vector3 n{std::sin(theta) * std::sin(phi), std::cos(theta),
                            std::sin(theta) * std::cos(phi)};
            mesh.vertices.push_back(
                shapeVertex(n * radius, n, {float(j) / float(segments), float(i) / float(rings)}));
        }
    }
    addGridTriangles(mesh, rings, segments);
    return mesh;
}

MeshData MeshData::makeTorus(int majorSegments, int minorSegments, float majorRadius,
                             float minorRadius) {
    MeshData mesh;
    mesh.vertices.reserve(std::size_t(majorSegments + 1) * (minorSegments + 1));
    for (int i = 0; i <= majorSegments; ++i) {
        const float alpha = float(i) * kTwoPi3D / float(majorSegments);
        for (int k = 0; k <= minorSegments; ++k) {
            const float beta = float(k) * kTwoPi3D / float(minorSegments);
            // Distance of the tube's point from the z axis; the ring itself lies in the xy plane.
            // Radii 0.36 and 0.14 give an outer radius of 0.5 and a hole of radius 0.22.
            const float ring = majorRadius + minorRadius * std::cos(beta);
            mesh.vertices.push_back(shapeVertex(
                {ring * std::cos(alpha), ring * std::sin(alpha), minorRadius * std::sin(beta)},
                {std::cos(alpha) * std::cos(beta), std::sin(alpha) * std::cos(beta), std::sin(beta)},
                {float(i) / float(majorSegments), float(k) / float(minorSegments)}));
        }
    }
    addGridTriangles(mesh, majorSegments, minorSegments);
    return mesh;
}

// The profile has to run from top to bottom along the outside, or the triangles face inwards. Two
// points at the same place with different normals make a hard edge.
MeshData MeshData::lathe(const std::vector<ProfilePoint>& profile, int segments) {
    MeshData mesh;
    const int n = int(profile.size());
    if (n == 0) return mesh;
    // A single point would otherwise divide by zero; it yields vertices but no triangles.
    const float d = n == 1 ? 1.0f : float(n - 1);
    mesh.vertices.reserve(std::size_t(segments + 1) * n);
    for (int i = 0; i <= segments; ++i) {
        const float phi = float(i) * kTwoPi3D / float(segments);
        const float s = std::sin(phi), c = std::cos(phi);
        for (int j = 0; j < n; ++j) {
            const ProfilePoint& p = profile[std::size_t(j)];
            mesh.vertices.push_back(shapeVertex({p.x * s, p.y, p.x * c},
                                                normalize({p.nx * s, p.ny, p.nx * c}),
                                                {float(i) / float(segments), float(j) / d}));
        }
    }
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < n - 1; ++j) {
            // Vertices are stored one whole profile after another, so the same point one segment
            // further on is n places later.
            const std::uint32_t t = std::uint32_t(i * n + j);
            const std::uint32_t u = t + std::uint32_t(n);
            mesh.indices.insert(mesh.indices.end(), {t, t + 1, u, t + 1, u + 1, u});
        }
    return mesh;
}

MeshData MeshData::makeCylinder(CylinderKind kind, float radius, float height, float bevel) {
    const float h = height / 2;
    // The limits keep some straight wall and at least half the radius of flat lid, whatever bevel
    // is asked for.
    const float b = std::min({bevel, 0.9f * h, 0.5f * radius});
    std::vector<ProfilePoint> profile;
    profile.push_back({0, h, 0, 1});
    profile.push_back({radius - b, h, 0, 1});
    // The upper arc turns the normal from up to outwards. The lower one continues from there to
    // downwards, and the straight wall is the gap between the last point of the first and the
    // first point of the second.
    for (int k = 0; k <= 4; ++k) {
        const float a = float(k) * kPi3D / 8;
        profile.push_back({radius - b + b * std::sin(a), h - b + b * std::cos(a), std::sin(a), std::cos(a)});
    }
    for (int k = 0; k <= 4; ++k) {
        const float a = float(k) * kPi3D / 8 + kHalfPi3D;
        profile.push_back(
            {radius - b + b * std::sin(a), -(h - b) + b * std::cos(a), std::sin(a), std::cos(a)});
    }
    profile.push_back({radius - b, -h, 0, -1});
    profile.push_back({0, -h, 0, -1});
    MeshData mesh = lathe(profile, 64);
    // The lathe leaves the lids facing along y; the quarter turn about x makes a coin's faces look
    // along z.
    if (kind == CylinderKind::coin) mesh.transform(makeQuarterTurnX());
    return mesh;
}

MeshData MeshData::makeCone(float radius, float height) {
    const float l = std::sqrt(height * height + radius * radius);
    // The normal at right angles to the slope: radius 0.5 and height 1 give about (0.89, 0.45).
    const float sx = height / l, sy = radius / l;
    // The side ends at 99.9% of the radius and the base starts at the full radius with its own
    // normal, so the change of shading is squeezed into a very thin strip and the rim looks sharp.
    return lathe({{0, height / 2, sx, sy},
                  {0.999f * radius, -height / 2, sx, sy},
                  {radius, -height / 2, 0, -1},
                  {0, -height / 2, 0, -1}},
                 64);
}

MeshData MeshData::makeCapsule(float radius, float height) {
    // Half the length of the straight part, as `height` includes both round ends: radius 0.25 and
    // height 1 give 0.25. A height below two radii gives 0, which leaves a sphere.
    const float s = std::max(height / 2 - radius, 0.0f);
    std::vector<ProfilePoint> profile;
    for (int i = 0; i <= 12; ++i) {
        const float a = float(i) / 12 * kHalfPi3D;
        profile.push_back({radius * std::sin(a), s + radius * std::cos(a), std::sin(a), std::cos(a)});
    }
    for (int i = 0; i <= 12; ++i) {
        const float a = float(i) / 12 * kHalfPi3D + kHalfPi3D;
        profile.push_back({radius * std::sin(a), radius * std::cos(a) - s, std::sin(a), std::cos(a)});
    }
    return lathe(profile, 64);
}

std::vector<Vector3> MeshData::ringPoints(int count, float radius, float height, float phase) {
    std::vector<Vector3> points;
    // A negative count would turn into a huge size; with the floor it gives an empty list.
    points.reserve(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        // The phase is counted in steps, so 0.5 turns the ring by half a step.
        const float a = (phase + float(i)) / float(count) * kTwoPi3D;
        points.push_back({radius * std::sin(a), height, radius * std::cos(a)});
    }
    return points;
}

MeshData MeshData::makeGem(int facets) {
    // The table is turned by half a step, which puts each of its corners between two corners of
    // the wider ring and lets the slanted facets interlock as triangles.
    const std::vector<Vector3> table = ringPoints(facets, 0.26f, 0.2f, 0.5f);
    const std::vector<Vector3> upper = ringPoints(facets, 0.5f, 0.06f, 0);
    const std::vector<Vector3> lower = ringPoints(facets, 0.5f, 0.02f, 0);
    const Vector3 centre{0, 0.2f, 0};
    const Vector3 culet{0, -0.42f, 0};
    MeshData mesh;
    for (int i = 0; i < facets; ++i) {
        // The last facet wraps round to corner 0 and closes the ring.
        const std::size_t a = std::size_t(i), b = std::size_t((i + 1) % facets);
        // From top to bottom: the table, two slanted facets, two triangles of the narrow upright
        // band and one facet down to the tip. Ten facets make 60 triangles, and as addTriangle()
        // shares no vertices, each is shaded flat.
        mesh.addTriangle(centre, table[a], table[b]);
        mesh.addTriangle(table[a], upper[b], table[b]);
        mesh.addTriangle(table[a], upper[a], upper[b]);
        mesh.addTriangle(upper[a], lower[a], lower[b]);
        mesh.addTriangle(upper[a], lower[b], upper[b]);
        mesh.addTriangle(lower[a], culet, lower[b]);
    }
    return mesh;
}

}  // namespace pelmora
