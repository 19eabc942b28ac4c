/*
 * Flattens a tree of model nodes into one mesh. The walk multiplies each node's matrix onto its
 * parent's, converts the node's mesh with the result and appends it before going on to the
 * children. Each part records a range of the index list, so parts are cut from the indices that
 * survive the range check. The fit to size runs once, after the last node, which keeps the nodes'
 * placement relative to one another.
 */
#include "scene3d/ModelMesh.h"

namespace pelmora {

namespace {

MeshData::Part makeModelPart(int start, const ModelSubmesh& submesh) {
    MeshData::Part part;
    part.start = start;
    part.count = int(submesh.indices.size());
    // Without a material the part keeps its default look.
    if (!submesh.material) return part;
    const ModelMaterial& material = *submesh.material;
    // A texture wins over the base colour, which is then not copied. Three components get an alpha
    // of 1.
    if (material.baseColorTexture) {
        part.texture = material.baseColorTexture;
    } else if (material.baseColor.size() == 3) {
        part.color = MeshColor{material.baseColor[0], material.baseColor[1], material.baseColor[2], 1};
    } else if (material.baseColor.size() == 4) {
        part.color = MeshColor{material.baseColor[0], material.baseColor[1], material.baseColor[2],
                            material.baseColor[3]};
    }
    part.metallic = material.metallic;
    part.roughness = material.roughness;
    return part;
}

}  // namespace

MeshData extractModelMesh(const ModelMesh& source, const Matrix4& world) {
    MeshData mesh;
    const std::size_t count = source.positions.size();
    if (count == 0) return mesh;
    // Normals and texture coordinates count only when there is exactly one per vertex; otherwise
    // every vertex gets the fallback.
    const bool hasNormals = source.normals.size() == count;
    const bool hasUVs = source.uvs.size() == count;
    mesh.vertices.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        Vertex3D& v = mesh.vertices[i];
        const auto& p = source.positions[i];
        v.position = {p[0], p[1], p[2]};
        v.normal = hasNormals ? Vector3{source.normals[i][0], source.normals[i][1], source.normals[i][2]}
                              : Vector3{0, 1, 0};
        // The vertical coordinate is flipped: 0.25 becomes 0.75.
        v.uv = hasUVs ? Point2{source.uvs[i][0], 1 - source.uvs[i][1]} : Point2{};
    }
    for (const ModelSubmesh& submesh : source.submeshes) {
        const int start = int(mesh.indices.size());
        // No index past this mesh's vertices reaches the GPU.
        for (std::size_t t = 0; t + 2 < submesh.indices.size(); t += 3) {
            const std::uint32_t a = submesh.indices[t], b = submesh.indices[t + 1],
                                c = submesh.indices[t + 2];
            // One bad index drops the whole triangle, so the list stays a multiple of three.
            if (a < count && b < count && c < count) mesh.indices.insert(mesh.indices.end(), {a, b, c});
        }
        MeshData::Part part = makeModelPart(start, submesh);
        // Replaces the count taken from the source: 12 indices with one dropped triangle leave 9.
        part.count = int(mesh.indices.size()) - start;
        mesh.parts.push_back(std::move(part));
    }
    // With no submeshes the vertices themselves are read in order as triangles: 0, 1, 2, then 3,
    // 4, 5.
    if (mesh.parts.empty()) {
        mesh.indices.resize(count);
        for (std::size_t i = 0; i < count; ++i) mesh.indices[i] = std::uint32_t(i);
    }
    mesh.transform(world);
    return mesh;
}

void visitModelObject(const ModelNode& node, MeshData& mesh, const Matrix4& parent) {
    Matrix4 local;
    local.m = node.matrix;
    const Matrix4 world = parent * local;
    if (node.mesh) mesh.append(extractModelMesh(*node.mesh, world));
    for (const ModelNode& child : node.children) visitModelObject(child, mesh, world);
}

MeshData loadModelWithCompanions(const std::filesystem::path& file,
                                 const std::filesystem::path& companions) {
    MeshData mesh;
    for (const ModelNode& node : readModelFile(file, {}, companions))
        visitModelObject(node, mesh, Matrix4::identity());
    mesh.fit(1);
    return mesh;
}

MeshData MeshData::loadModel(const std::filesystem::path& file) {
    return loadModelWithCompanions(file, {});
}

}  // namespace pelmora
