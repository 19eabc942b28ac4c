#pragma once
// A 3D model file read into plain values: a tree of nodes with local matrices, meshes with
// their vertex data and, per part, the indices and material the file gives. Files are outside
// input: a file past the size caps, or one the reader cannot parse, reads as no nodes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include <QImage>

namespace pelmora {

struct ModelMaterial {
    // The base colour as the file stores it: three components (r, g, b) or four (r, g, b, a).
    std::vector<float> baseColor;
    // The base-colour (or diffuse) picture, embedded or beside the file.
    std::optional<QImage> baseColorTexture;
    std::optional<float> metallic;
    std::optional<float> roughness;
};

// One range of a mesh: a triangle list into the mesh's own vertices.
struct ModelSubmesh {
    std::vector<std::uint32_t> indices;
    std::optional<ModelMaterial> material;
};

struct ModelMesh {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> normals;  // empty, or one per position
    std::vector<std::array<float, 2>> uvs;      // the file's (u, v); empty, or one per position
    std::vector<ModelSubmesh> submeshes;
};

struct ModelNode {
    // The local transform, stored by columns, acting on column vectors.
    std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::optional<ModelMesh> mesh;
    std::vector<ModelNode> children;
};

struct ModelReadLimits {
    std::size_t maxVertices = 2'000'000;
    std::size_t maxIndices = 6'000'000;
    int maxDepth = 64;  // deeper nodes are left out
};

// The top-level nodes of the file; none when it cannot be read or passes a cap. Triangles whose
// indices pass their mesh's vertices are dropped; points and lines are dropped; normals are
// made (smooth, creases above 60°) only for meshes without any; textures are read only from
// the file itself or the model's own folder.
std::vector<ModelNode> readModelFile(const std::filesystem::path& file,
                                     const ModelReadLimits& limits = {});

}  // namespace pelmora
