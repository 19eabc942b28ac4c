#pragma once
// A 3D model file read into plain values: a tree of nodes with local matrices, meshes with
// their vertex data and, per part, the indices and material the file gives. Files are outside
// input: a file past the size caps, or one the reader cannot parse, reads as no nodes.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

namespace pelmora {

// Where a material's picture comes from, as the reader hands it over: encoded bytes of an image
// file, raw b, g, r, a texels, or a file of the model's own folder.
struct ModelTexture {
    bool declared = false;  // the material names a picture, readable or not
    std::string encoded;
    int width = 0;  // raw texels when width and height are set
    int height = 0;
    std::filesystem::path file;
};

struct ModelMaterial {
    // The base colour as the file stores it: three components (r, g, b) or four (r, g, b, a).
    // None when the base colour is a picture.
    std::vector<float> baseColor;
    ModelTexture texture;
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
    // A parse taking longer is taken for a hang: the file reads as none.
    std::chrono::milliseconds timeLimit{20000};
};

// The top-level nodes of the file; none when it cannot be read or passes a cap. Triangles whose
// indices pass their mesh's vertices are dropped; points and lines are dropped; normals are
// made (smooth, creases above 60°) only for meshes without any; textures are read only from
// the file itself or the model's own folder. The parser runs in a child process: a file that
// makes it hang, or crash, reads as none. `companions`, when given, is the folder that holds
// what the model names (its materials, buffers and pictures) in place of its own folder: a
// model of the media library keeps them in a folder of its own.
std::vector<ModelNode> readModelFile(const std::filesystem::path& file,
                                     const ModelReadLimits& limits = {},
                                     const std::filesystem::path& companions = {});

}  // namespace pelmora
