/*
 * Reads a model file with Assimp and copies its scene into plain nodes that outlive the importer.
 * The file is first parsed without post-processing, so that sizes and face indices are checked
 * before other steps run over them; then it is triangulated, given normals and counted again. The
 * node tree is walked from the root, each node's meshes merged into one and their materials read
 * on the way. One ModelReading goes through the whole walk and carries the running totals; passing
 * a cap there refuses the entire file. Pictures are only located or copied here, not decoded.
 */
#include "platform/models/ModelImport.h"

#include <cstring>
#include <string>
#include <utility>
#include <system_error>

#include <assimp/DefaultIOSystem.h>
#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>


namespace pelmora {

namespace {

// What the importer opens beside the model (its materials, buffers, pictures) is read from the
// model's folder of files instead: the model's own folder maps onto it, the model stays where
// it is, and nothing is written.
class CompanionIOSystem final : public Assimp::DefaultIOSystem {
public:
    // The model's path must come in absolute and normalised, since redirect compares paths by
    // their text alone.
    CompanionIOSystem(std::filesystem::path model, std::filesystem::path companions)
        : model_(std::move(model)), folder_(model_.parent_path()), companions_(std::move(companions)) {}

    using DefaultIOSystem::Exists;
    using DefaultIOSystem::Open;
    // Answers for the same redirected path that Open would use, so a file reported as present is
    // the one then opened.
    bool Exists(const char* file) const override {
        return DefaultIOSystem::Exists(redirect(file).c_str());
    }
    Assimp::IOStream* Open(const char* file, const char* mode) override {
        // Any mode that could write is refused: "rb" passes, "wb", "a" and "r+" give no stream.
        if (!mode || std::strpbrk(mode, "wa+")) return nullptr;
        return DefaultIOSystem::Open(redirect(file).c_str(), mode);
    }

private:
    // With the model at /lib/a/chair.obj and the companions in /lib/files,
    // "/lib/a/tex/../wood.mtl" is normalised to "/lib/a/wood.mtl", which is "wood.mtl" relative to
    // the model's folder, and becomes "/lib/files/wood.mtl".
    std::string redirect(const char* file) const {
        std::string name = file ? file : "";
        // Some models write Windows separators; elsewhere a backslash is an ordinary character of
        // a name, and the path would not split into folders.
        for (char& c : name)
            if (c == '\\') c = '/';
        const std::filesystem::path path = std::filesystem::path(name).lexically_normal();
        // The model itself is not among the companions, so its own path must stay as it is.
        if (path == model_) return name;
        const std::filesystem::path relative = path.lexically_relative(folder_);
        if (relative.empty() || *relative.begin() == "..") return name;
        return (companions_ / relative).string();
    }

    // The order matters: members are initialised as declared, and folder_ is computed from model_.
    std::filesystem::path model_, folder_, companions_;
};

// Shared by reference through the walk of the nodes. The totals run over the whole tree, so a mesh
// that several nodes use counts once for each use.
struct ModelReading {
    const aiScene* scene = nullptr;
    std::filesystem::path folder;  // canonical folder of the model file
    const ModelReadLimits* limits = nullptr;
    std::size_t verticesEmitted = 0;
    std::size_t indicesEmitted = 0;
    // Once set it stays set: the walk stops early and importModelFile drops what was gathered.
    bool overCap = false;
};

// Counts before anything runs over the data, so a huge file is refused before the steps that
// would multiply it.
bool withinCaps(const aiScene& scene, const ModelReadLimits& limits) {
    std::size_t vertices = 0, indices = 0;
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh* mesh = scene.mMeshes[m];
        // A null mesh refuses the file here, which lets the later functions dereference the
        // scene's meshes without a test.
        if (!mesh) return false;
        vertices += mesh->mNumVertices;
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) indices += mesh->mFaces[f].mNumIndices;
        // Tested after each mesh, so counting ends at the first one that passes a cap.
        if (vertices > limits.maxVertices || indices > limits.maxIndices) return false;
    }
    return true;
}

// Faces whose indices pass the mesh's vertices are removed before any step reads through them.
void dropBadFaces(aiScene& scene) {
    // Good faces move down over bad ones in place. With faces good, bad, good, the third is
    // swapped into slot 1, the bad one ends in slot 2 and is emptied, and the count becomes 2.
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        aiMesh& mesh = *scene.mMeshes[m];
        unsigned kept = 0;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            aiFace& face = mesh.mFaces[f];
            // A face with no indices and no array passes as good; a null array with a count above
            // zero does not.
            bool good = face.mIndices != nullptr || face.mNumIndices == 0;
            for (unsigned i = 0; good && i < face.mNumIndices; ++i)
                good = face.mIndices[i] < mesh.mNumVertices;
            if (!good) continue;
            if (kept != f) {
                // Count and pointer are swapped rather than the face assigned: assigning an aiFace
                // copies its index array, while a swap leaves each array with exactly one owner.
                std::swap(mesh.mFaces[kept].mNumIndices, face.mNumIndices);
                std::swap(mesh.mFaces[kept].mIndices, face.mIndices);
            }
            ++kept;
        }
        // The faces past `kept` are freed with the array.
        for (unsigned f = kept; f < mesh.mNumFaces; ++f) {
            delete[] mesh.mFaces[f].mIndices;
            // The face's destructor deletes this pointer again when the array goes, so it must be
            // null by then.
            mesh.mFaces[f].mIndices = nullptr;
            mesh.mFaces[f].mNumIndices = 0;
        }
        mesh.mNumFaces = kept;
    }
}

// A single mesh without faces is enough to refuse the whole file.
bool everyMeshHasFaces(const aiScene& scene) {
    for (unsigned m = 0; m < scene.mNumMeshes; ++m)
        if (scene.mMeshes[m]->mNumFaces == 0) return false;
    return true;
}

// Reads the raw property because its byte length tells how many components the file gave: 12 bytes
// are three floats and 16 are four, 24 and 32 the same in doubles. Other types or lengths give an
// empty vector, which the caller takes as no colour.
std::vector<float> readColorProperty(const aiMaterial& material, const char* key) {
    const aiMaterialProperty* property = nullptr;
    if (aiGetMaterialProperty(&material, key, 0, 0, &property) != AI_SUCCESS || !property)
        return {};
    std::vector<float> out;
    if (property->mType == aiPTI_Float &&
        (property->mDataLength == 12 || property->mDataLength == 16)) {
        out.resize(property->mDataLength / 4);
        // The property's data is a plain byte buffer, so it is copied out rather than read through
        // a float pointer, which would need alignment.
        std::memcpy(out.data(), property->mData, property->mDataLength);
    } else if (property->mType == aiPTI_Double &&
               (property->mDataLength == 24 || property->mDataLength == 32)) {
        std::vector<double> values(property->mDataLength / 8);
        std::memcpy(values.data(), property->mData, property->mDataLength);
        out.assign(values.begin(), values.end());
    }
    return out;
}

// Takes a property of exactly one float or double. A missing one gives no value, which stays
// distinct from a stored 0.
std::optional<float> readFloatProperty(const aiMaterial& material, const char* key) {
    const aiMaterialProperty* property = nullptr;
    if (aiGetMaterialProperty(&material, key, 0, 0, &property) != AI_SUCCESS || !property)
        return std::nullopt;
    if (property->mType == aiPTI_Float && property->mDataLength == 4) {
        float value;
        std::memcpy(&value, property->mData, 4);
        return value;
    }
    if (property->mType == aiPTI_Double && property->mDataLength == 8) {
        double value;
        std::memcpy(&value, property->mData, 8);
        return float(value);
    }
    return std::nullopt;
}

ModelTexture sourceOfEmbedded(const aiTexture& texture) {
    ModelTexture out;
    out.declared = true;
    if (!texture.pcData) return out;
    // Assimp marks a compressed picture (a whole PNG or JPEG, say) by a height of 0; the width is
    // then its size in bytes, not in texels.
    if (texture.mHeight == 0) {
        out.encoded.assign(reinterpret_cast<const char*>(texture.pcData), texture.mWidth);
        return out;
    }
    // Keeps a raw picture to 1 GiB at most (16384 × 16384 × 4 bytes). A larger one stays declared
    // but carries no data.
    if (texture.mWidth > 16384 || texture.mHeight > 16384) return out;
    // aiTexel is b, g, r, a in memory.
    out.width = int(texture.mWidth);
    // Setting width and height is what marks the bytes as raw for the decoder, which also expects
    // exactly width × height × 4 of them: 16 for a 2 × 2 picture.
    out.height = int(texture.mHeight);
    out.encoded.assign(reinterpret_cast<const char*>(texture.pcData),
                       std::size_t(texture.mWidth) * texture.mHeight * 4);
    return out;
}

// A texture file of the model's own folder (or below it); paths leaving it are not read.
ModelTexture sourceOfFile(const std::filesystem::path& folder, std::string name) {
    // Every early return leaves the texture declared without a source, so the material still
    // counts as having a picture.
    ModelTexture out;
    out.declared = true;
    for (char& c : name)
        if (c == '\\') c = '/';
    std::error_code error;
    std::filesystem::path candidate = std::filesystem::path(name);
    if (candidate.is_relative()) candidate = folder / candidate;
    // Resolves links and ".." before the test, so a link is judged by where it leads. The folder
    // must be canonical too, as the comparison below is by text.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(candidate, error);
    if (error) return out;
    const std::filesystem::path relative = resolved.lexically_relative(folder);
    // For the folder /m, "tex/wood.png" stays "tex/wood.png" and is taken, while "../x.png"
    // resolves to /x.png, comes out as "../x.png" and is refused. An empty result means that no
    // relative path exists.
    if (relative.empty() || *relative.begin() == "..") return out;
    if (!std::filesystem::is_regular_file(resolved, error)) return out;
    out.file = resolved;
    return out;
}

// The base-colour slot goes before the diffuse one, and the first that names a picture decides,
// even if that picture turns out unreadable.
ModelTexture readBaseColorTexture(const ModelReading& reading, const aiMaterial& material) {
    for (aiTextureType type : {aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE}) {
        if (material.GetTextureCount(type) == 0) continue;
        aiString path;
        if (material.GetTexture(type, 0, &path) != AI_SUCCESS || path.length == 0) continue;
        if (const aiTexture* embedded = reading.scene->GetEmbeddedTexture(path.C_Str()))
            return sourceOfEmbedded(*embedded);
        // A name such as "*3" refers to an embedded texture by index; when the scene has none to
        // match, it must not be looked up as a file.
        if (path.C_Str()[0] == '*') return ModelTexture{true, {}, 0, 0, {}};
        return sourceOfFile(reading.folder, path.C_Str());
    }
    return {};
}

ModelMaterial readMaterial(const ModelReading& reading, const aiMaterial& material) {
    ModelMaterial out;
    // A base colour given as a picture gives no colour, even when the picture cannot be read.
    out.texture = readBaseColorTexture(reading, material);
    // The colour is looked up only after the texture, whose declared flag decides whether it may
    // be given at all.
    if (!out.texture.declared) {
        out.baseColor = readColorProperty(material, "$clr.base");
        if (out.baseColor.empty()) out.baseColor = readColorProperty(material, "$clr.diffuse");
    }
    out.metallic = readFloatProperty(material, "$mat.metallicFactor");
    out.roughness = readFloatProperty(material, "$mat.roughnessFactor");
    return out;
}

// The meshes of one node become one mesh whose parts are the node's meshes, in order.
ModelMesh readNodeMesh(ModelReading& reading, const aiNode& node) {
    // Goes over the meshes twice: first to count vertices and see whether any mesh has normals or
    // texture coordinates, then to copy. Both loops must skip the same mesh indices.
    ModelMesh out;
    bool anyNormals = false, anyUVs = false;
    std::size_t total = 0;
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
        if (node.mMeshes[i] >= reading.scene->mNumMeshes) continue;
        const aiMesh& mesh = *reading.scene->mMeshes[node.mMeshes[i]];
        anyNormals |= mesh.HasNormals();
        anyUVs |= mesh.HasTextureCoords(0);
        total += mesh.mNumVertices;
    }
    // Comes before the reservations: a node may list one mesh many times, and 1.5 million vertices
    // listed twice already pass the default cap of 2 million.
    if (total > reading.limits->maxVertices) {
        reading.overCap = true;
        return {};
    }
    out.positions.reserve(total);
    if (anyNormals) out.normals.reserve(total);
    if (anyUVs) out.uvs.reserve(total);
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
        if (node.mMeshes[i] >= reading.scene->mNumMeshes) continue;
        const aiMesh& mesh = *reading.scene->mMeshes[node.mMeshes[i]];
        // Indices are shifted by the vertices already merged: after a first mesh of 4 vertices,
        // the second's triangle 0, 1, 2 becomes 4, 5, 6.
        const std::uint32_t base = std::uint32_t(out.positions.size());
        reading.verticesEmitted += mesh.mNumVertices;
        if (reading.verticesEmitted > reading.limits->maxVertices) {
            reading.overCap = true;
            return {};
        }
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
            const aiVector3D& p = mesh.mVertices[v];
            out.positions.push_back({p.x, p.y, p.z});
            if (anyNormals) {
                // Normals must be absent or one per position, so a mesh without them, merged with
                // one that has them, gets an upward filler. Texture coordinates are filled with
                // zeros likewise.
                const aiVector3D n = mesh.HasNormals() ? mesh.mNormals[v] : aiVector3D(0, 1, 0);
                out.normals.push_back({n.x, n.y, n.z});
            }
            if (anyUVs) {
                const aiVector3D uv = mesh.HasTextureCoords(0) ? mesh.mTextureCoords[0][v] : aiVector3D();
                out.uvs.push_back({uv.x, uv.y});
            }
        }
        ModelSubmesh part;
        part.indices.reserve(std::size_t(mesh.mNumFaces) * 3);
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            if (face.mNumIndices != 3) continue;
            const unsigned* index = face.mIndices;
            if (index[0] >= mesh.mNumVertices || index[1] >= mesh.mNumVertices ||
                index[2] >= mesh.mNumVertices)
                continue;
            part.indices.insert(part.indices.end(), {base + index[0], base + index[1], base + index[2]});
        }
        reading.indicesEmitted += part.indices.size();
        if (reading.indicesEmitted > reading.limits->maxIndices) {
            reading.overCap = true;
            return {};
        }
        // A material index out of range leaves the part without a material instead of dropping its
        // triangles.
        if (mesh.mMaterialIndex < reading.scene->mNumMaterials)
            part.material = readMaterial(reading, *reading.scene->mMaterials[mesh.mMaterialIndex]);
        // Added even when no triangle was kept, so the parts still follow the order of the node's
        // meshes.
        out.submeshes.push_back(std::move(part));
    }
    return out;
}

ModelNode readNode(ModelReading& reading, const aiNode& node, int depth) {
    ModelNode out;
    // The result is stored by columns, so the letters run fastest: a translation of 5 along x,
    // held in a4, lands in element 12.
    const aiMatrix4x4& m = node.mTransformation;
    // aiMatrix4x4 is stored by rows.
    out.matrix = {m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2,
                  m.a3, m.b3, m.c3, m.d3, m.a4, m.b4, m.c4, m.d4};
    if (node.mNumMeshes > 0) out.mesh = readNodeMesh(reading, node);
    // The root has depth 0, so the default of 64 reads depths 0 to 63. Deeper children are left
    // out without refusing the file, and the recursion stays bounded.
    if (depth + 1 >= reading.limits->maxDepth) return out;
    for (unsigned i = 0; i < node.mNumChildren && !reading.overCap; ++i)
        if (node.mChildren[i]) out.children.push_back(readNode(reading, *node.mChildren[i], depth + 1));
    return out;
}

}  // namespace

std::optional<std::vector<ModelNode>> importModelFile(const std::filesystem::path& file,
                                                      const ModelReadLimits& limits,
                                                      const std::filesystem::path& companions) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    std::filesystem::path folder = std::filesystem::weakly_canonical(file, error).parent_path();
    if (error) return std::nullopt;

    Assimp::Importer importer;
    std::filesystem::path opened = file;
    if (!companions.empty()) {
        // With companions given, their folder also becomes the one that texture files must lie in.
        folder = std::filesystem::weakly_canonical(companions, error);
        if (error) return std::nullopt;
        // The same spelling goes to the IO system and to ReadFile; otherwise redirect would not
        // recognise the model's own path.
        opened = std::filesystem::absolute(file, error).lexically_normal();
        if (error) return std::nullopt;
        importer.SetIOHandler(new CompanionIOSystem(opened, folder));  // the importer owns it
    }
    // Takes effect in the SortByPType step below, which removes points and lines so that triangles
    // remain.
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    importer.SetPropertyFloat(AI_CONFIG_PP_GSN_MAX_SMOOTHING_ANGLE, 60.0f);
    // No post-processing flags yet: the steps run only after the counts and faces have been
    // checked.
    const aiScene* scene = importer.ReadFile(opened.string(), 0);
    if (!scene || !scene->mRootNode || !withinCaps(*scene, limits)) return std::nullopt;
    // The importer owns the scene and hands it out read-only; the faces are mended in place.
    dropBadFaces(const_cast<aiScene&>(*scene));
    // A mesh left without faces is a malformed file: the later steps expect faces.
    if (!everyMeshHasFaces(*scene)) return std::nullopt;
    // The smooth-normals step leaves meshes that already have normals as they are.
    scene = importer.ApplyPostProcessing(aiProcess_Triangulate | aiProcess_SortByPType |
                                         aiProcess_GenSmoothNormals |
                                         aiProcess_ValidateDataStructure);
    // Counted again because triangulation adds indices: a quad has 4, its two triangles have 6.
    if (!scene || !scene->mRootNode || !withinCaps(*scene, limits)) return std::nullopt;

    ModelReading reading{scene, folder, &limits};
    std::vector<ModelNode> nodes;
    // The root node carries the file's own transform; the objects are below it (or on it, in
    // files of a single node).
    const aiNode& root = *scene->mRootNode;
    // The importer frees the scene when this function returns; the nodes hold copies of everything
    // they need from it.
    nodes.push_back(readNode(reading, root, 0));
    // The tree is incomplete at this point, so it is dropped whole rather than returned in part.
    if (reading.overCap) return std::nullopt;
    return nodes;
}

}  // namespace pelmora
