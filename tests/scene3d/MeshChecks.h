#pragma once
// Checks of a mesh as a whole: valid indices and unit normals, and, after welding coincident
// points, whether it is closed, its volume and whether its winding agrees with its normals.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "scene3d/MeshData.h"

namespace pelmora::testing {

inline void expectValidMesh(const MeshData& mesh, const std::string& name) {
    ASSERT_EQ(mesh.indices.size() % 3, 0u) << name;
    for (std::uint32_t index : mesh.indices) ASSERT_LT(index, mesh.vertices.size()) << name;
    for (const Vertex3D& v : mesh.vertices) {
        ASSERT_TRUE(isFinite(v.position)) << name;
        ASSERT_NEAR(length(v.normal), 1.0f, 1e-3f) << name;
    }
    int covered = 0;
    for (const MeshData::Part& part : mesh.parts) {
        EXPECT_EQ(part.start, covered) << name;
        EXPECT_EQ(part.count % 3, 0) << name;
        covered += part.count;
    }
    if (!mesh.parts.empty()) {
        EXPECT_EQ(covered, int(mesh.indices.size())) << name;
    }
}

// Triangles over welded points (within 2e-5), degenerate ones left out.
struct WeldedMesh {
    std::vector<Vector3> points;
    std::vector<std::array<int, 3>> triangles;
    std::vector<std::array<std::uint32_t, 3>> sourceTriangles;
};

inline WeldedMesh weldMesh(const MeshData& mesh) {
    constexpr float cell = 1e-4f, tolerance = 2e-5f;
    WeldedMesh out;
    std::map<std::tuple<long, long, long>, std::vector<int>> grid;
    std::vector<int> idOf(mesh.vertices.size());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vector3 p = mesh.vertices[i].position;
        const long cx = std::lround(p.x / cell), cy = std::lround(p.y / cell), cz = std::lround(p.z / cell);
        int found = -1;
        for (long dx = -1; dx <= 1 && found < 0; ++dx)
            for (long dy = -1; dy <= 1 && found < 0; ++dy)
                for (long dz = -1; dz <= 1 && found < 0; ++dz) {
                    auto it = grid.find({cx + dx, cy + dy, cz + dz});
                    if (it == grid.end()) continue;
                    for (int id : it->second)
                        if (length(out.points[std::size_t(id)] - p) <= tolerance) {
                            found = id;
                            break;
                        }
                }
        if (found < 0) {
            found = int(out.points.size());
            out.points.push_back(p);
            grid[{cx, cy, cz}].push_back(found);
        }
        idOf[i] = found;
    }
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const int a = idOf[mesh.indices[t]], b = idOf[mesh.indices[t + 1]], c = idOf[mesh.indices[t + 2]];
        if (a == b || b == c || a == c) continue;
        out.triangles.push_back({a, b, c});
        out.sourceTriangles.push_back({mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]});
    }
    return out;
}

// Every directed edge is met once, and once the other way round.
inline int countOpenEdges(const WeldedMesh& welded) {
    std::map<std::pair<int, int>, int> edges;
    for (const auto& t : welded.triangles)
        for (int k = 0; k < 3; ++k) ++edges[{t[std::size_t(k)], t[std::size_t((k + 1) % 3)]}];
    int open = 0;
    for (const auto& [edge, count] : edges) {
        auto back = edges.find({edge.second, edge.first});
        if (count != 1 || back == edges.end() || back->second != 1) ++open;
    }
    return open;
}

inline double enclosedVolume(const WeldedMesh& welded) {
    double volume = 0;
    for (const auto& t : welded.triangles) {
        const Vector3 a = welded.points[std::size_t(t[0])], b = welded.points[std::size_t(t[1])],
                      c = welded.points[std::size_t(t[2])];
        volume += double(dot(a, cross(b, c))) / 6;
    }
    return volume;
}

// Triangles of visible size whose face normal points against their vertices' normals, where
// those agree among themselves (a crease, such as the cone's rim folded under its base, is
// left out).
inline int countWindingDisagreements(const MeshData& mesh, const WeldedMesh& welded) {
    int wrong = 0;
    for (const auto& t : welded.sourceTriangles) {
        const Vertex3D &a = mesh.vertices[t[0]], &b = mesh.vertices[t[1]], &c = mesh.vertices[t[2]];
        const Vector3 face = cross(b.position - a.position, c.position - a.position);
        if (length(face) < 1e-9f) continue;
        if (dot(a.normal, b.normal) < 0.5f || dot(b.normal, c.normal) < 0.5f || dot(a.normal, c.normal) < 0.5f)
            continue;
        if (dot(face, a.normal + b.normal + c.normal) <= 0) ++wrong;
    }
    return wrong;
}

}  // namespace pelmora::testing
