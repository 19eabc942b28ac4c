/*
 * Measures, joins, resizes and moves triangle meshes in place. bounds() walks the vertices, and
 * fit() builds on it to centre and scale. append() and addTriangle() grow vertices and indices
 * together, running the count check before the first insertion so that the 32-bit indices cannot
 * wrap. fit() and transform() leave indices, parts and uv as they were.
 */
#include "scene3d/MeshData.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace pelmora {

namespace {

// Indices are 32-bit: a mesh reaching 2^32 vertices is a programming error, never drawn.
void checkVertexCount(std::size_t count) {
    if (count >= std::size_t(std::numeric_limits<std::uint32_t>::max())) std::abort();
}

}  // namespace

MeshData::Bounds MeshData::bounds() const {
    // front() below needs at least one vertex.
    if (vertices.empty()) return {};
    Bounds b{vertices.front().position, vertices.front().position};
    for (const Vertex3D& v : vertices) {
        b.min = {std::min(b.min.x, v.position.x), std::min(b.min.y, v.position.y),
                 std::min(b.min.z, v.position.z)};
        b.max = {std::max(b.max.x, v.position.x), std::max(b.max.y, v.position.y),
                 std::max(b.max.z, v.position.z)};
    }
    return b;
}

void MeshData::append(const MeshData& other, std::optional<MeshColor> color,
                      std::optional<float> metallic, std::optional<float> roughness) {
    // Both offsets are read before anything is added: on a mesh of 4 vertices and 6 indices, an
    // appended index 2 becomes 6 and a part starting at 0 starts at 6. The mesh-wide texture,
    // alphaCutoff and doubleSided of `other` are not taken over.
    const std::size_t base = vertices.size();
    const int start = int(indices.size());
    checkVertexCount(base + other.vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    indices.reserve(indices.size() + other.indices.size());
    for (std::uint32_t index : other.indices) indices.push_back(index + std::uint32_t(base));
    if (other.parts.empty()) {
        parts.push_back({start, int(other.indices.size()), color, metallic, roughness, {}});
        return;
    }
    for (const Part& part : other.parts) {
        Part moved = part;
        moved.start += start;
        if (color) moved.color = color;
        if (metallic) moved.metallic = metallic;
        if (roughness) moved.roughness = roughness;
        parts.push_back(std::move(moved));
    }
}

void MeshData::fit(float size) {
    if (vertices.empty()) return;
    const Bounds b = bounds();
    const Vector3 extent = b.max - b.min;
    const float largest = std::max({extent.x, extent.y, extent.z});
    // Extents 4, 2, 1 at size 1 give 0.25. The floor prevents a division by zero when all vertices
    // coincide.
    const float k = size / std::max(largest, 0.0001f);
    const Vector3 centre = (b.min + b.max) / 2;
    for (Vertex3D& v : vertices) v.position = (v.position - centre) * k;
}

void MeshData::addTriangle(Vector3 a, Vector3 b, Vector3 c) {
    const std::size_t n = vertices.size();
    checkVertexCount(n + 3);
    // Points to the side from which a, b, c run counter-clockwise.
    const Vector3 normal = normalize(cross(b - a, c - a));
    for (Vector3 p : {a, b, c}) {
        Vertex3D v;
        v.position = p;
        v.normal = normal;
        vertices.push_back(v);
    }
    indices.insert(indices.end(), {std::uint32_t(n), std::uint32_t(n + 1), std::uint32_t(n + 2)});
}

void MeshData::transform(const Matrix4& matrix) {
    // Under uneven scaling the plain matrix would tilt normals off their surface.
    const Matrix4 normalMatrix = makeNormalMatrix(matrix);
    for (Vertex3D& v : vertices) {
        v.position = transformPoint(matrix, v.position);
        v.normal = transformNormal(normalMatrix, v.normal);
    }
}

}  // namespace pelmora
