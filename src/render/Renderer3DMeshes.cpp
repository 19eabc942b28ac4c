/*
 * Turns mesh sources into GPU meshes and keeps them in a least-recently-used cache. A lookup makes
 * a text key from the source, returns the cached mesh on a hit, and otherwise builds the mesh in
 * memory, uploads it and records it. The map and the order list hold the same keys and have to
 * change together. The loading and uploading methods of the renderer itself take no lock and make
 * no context current; they rely on the caller having done both, as a Session does on construction.
 */
#include <algorithm>
#include <charconv>
#include <set>

#include "platform/gpu/GpuContext.h"
#include "render/AssetImageCache.h"
#include "render/Renderer3D.h"
#include "scene3d/ModelMesh.h"
#include "storage/AssetFiles.h"
#include "storage/ModelCompanions.h"

namespace pelmora {
namespace {

// The shortest text that reads back to the same Float, with at least one digit after the point.
std::string meshKeyNumber(float value) {
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    std::string written(text, error == std::errc() ? end : text);
    // Whole numbers come out without a point, so 2 is written "2" and becomes "2.0", while 1e+20
    // keeps its exponent form.
    if (written.find_first_of(".eEn") == std::string::npos) written += ".0";  // n: inf, nan
    return written;
}

// A thin double-sided card standing in for a picture that cannot be loaded.
MeshData makePictureCard() {
    MeshData card = MeshData::makeRoundedBox(1, {1, 1, 0.002f}, 0.0005f);
    card.doubleSided = true;
    return card;
}

std::optional<QImage> loadAssetPicture(const Uuid& asset) {
    const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(asset);
    if (!file) return std::nullopt;
    return loadImageFile(*file, 1024);
}

}  // namespace

// The first letter keeps the kinds apart, so an inflated and an extruded picture of one asset and
// depth get different keys. Assets enter by identifier, not by file contents.
std::string Renderer3D::makeMeshKey(const MeshSource& source) {
    if (const auto* p = std::get_if<MeshSource::Primitive>(&source.value))
        return "p:" + std::string(getRawValue(p->primitive));
    if (const auto* t = std::get_if<MeshSource::Text>(&source.value)) {
        // A font name holding ":" is written after its length ("t::" cannot start a plain
        // name), so that no two different texts share a key.
        const std::string font = t->font.find(':') == std::string::npos
                                     ? t->font
                                     : ":" + std::to_string(t->font.size()) + ":" + t->font;
        // The text goes last because it may itself hold ":". Font "A:B", depth 0.5 and text "Hi"
        // give "t::3:A:B:0.5:Hi".
        return "t:" + font + ":" + meshKeyNumber(t->depth) + ":" + t->text;
    }
    if (const auto* i = std::get_if<MeshSource::Inflate>(&source.value))
        return "i:" + i->assetID.toString() + ":" + meshKeyNumber(i->depth);
    if (const auto* e = std::get_if<MeshSource::Extrude>(&source.value))
        return "e:" + e->assetID.toString() + ":" + meshKeyNumber(e->depth);
    // Model is the one kind left here. std::get throws on another alternative, so a new kind of
    // source needs its own branch above, here and in buildMeshData.
    const auto& m = std::get<MeshSource::Model>(source.value);
    return "m:" + m.assetID.toString();
}

MeshData Renderer3D::buildMeshData(const MeshSource& source) {
    if (const auto* p = std::get_if<MeshSource::Primitive>(&source.value))
        return MeshData::makePrimitive(p->primitive);
    if (const auto* t = std::get_if<MeshSource::Text>(&source.value))
        return MeshData::makeText(t->text.empty() ? std::string(" ") : t->text, t->font, t->depth);
    if (const auto* i = std::get_if<MeshSource::Inflate>(&source.value)) {
        const std::optional<QImage> picture = loadAssetPicture(i->assetID);
        if (!picture) return makePictureCard();
        return MeshData::makeInflatedPicture(*picture, 180, i->depth);
    }
    if (const auto* e = std::get_if<MeshSource::Extrude>(&source.value)) {
        const std::optional<QImage> picture = loadAssetPicture(e->assetID);
        if (!picture) return makePictureCard();
        return MeshData::makeExtrudedPicture(*picture, e->depth);
    }
    const auto& m = std::get<MeshSource::Model>(source.value);
    const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(m.assetID);
    if (!file) return MeshData::makeRoundedBox(2, {1, 1, 1}, 0.015f);
    // An imported model's materials and pictures are in its folder of files, when it has one.
    std::error_code noFolder;
    const std::filesystem::path companions = makeModelCompanionFolder(*file);
    // The error_code overload does not throw: a folder that is missing or cannot be queried just
    // passes an empty path.
    return loadModelWithCompanions(
        *file, std::filesystem::is_directory(companions, noFolder) ? companions : std::filesystem::path());
}

std::optional<GpuTexture> Renderer3D::makeTexture(const QImage& picture) {
    if (!context_) return std::nullopt;
    return uploadSrgbTexture(picture, 2048);
}

std::shared_ptr<Renderer3D::GPUMesh> Renderer3D::uploadMesh(const MeshData& data) {
    if (data.vertices.empty() || data.indices.empty()) return nullptr;
    // Errors left by earlier GL calls are drained first, so that the check after the buffer setup
    // reports this upload alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    // The GL names belong to the GPUMesh from the start, so an early return frees them through its
    // destructor.
    auto mesh = std::make_shared<GPUMesh>();
    glGenVertexArrays(1, &mesh->vertexArray);
    glGenBuffers(1, &mesh->vertices);
    glGenBuffers(1, &mesh->indices);
    glBindVertexArray(mesh->vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, mesh->vertices);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(Vertex3D)),
                 data.vertices.data(), GL_STATIC_DRAW);
    // The vertex array records this binding, so it must be bound before this line and unbound
    // before the index buffer is. The vertex buffer can be unbound freely afterwards, since each
    // attribute pointer has already captured it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(std::uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    // The 48-byte vertex: position at 0, normal at 16, uv at 32.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex3D), reinterpret_cast<const void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex3D), reinterpret_cast<const void*>(16));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex3D), reinterpret_cast<const void*>(32));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (glGetError() != GL_NO_ERROR) return nullptr;

    // A mesh without parts becomes one part over all its indices with nothing overridden: 36
    // indices give start 0, count 36.
    if (data.parts.empty()) {
        mesh->parts.push_back({0, int(data.indices.size()), std::nullopt, std::nullopt, std::nullopt,
                               std::nullopt});
    } else {
        for (const MeshData::Part& part : data.parts) {
            GPUMesh::Part record{part.start, part.count, part.color, part.metallic, part.roughness,
                                 std::nullopt};
            // Textures are made after the error check, so a picture that gives no texture leaves
            // the mesh usable without it.
            if (part.texture) record.texture = makeTexture(*part.texture);
            mesh->parts.push_back(record);
        }
    }
    if (data.texture) mesh->texture = makeTexture(*data.texture);
    mesh->alphaCutoff = data.alphaCutoff;
    mesh->doubleSided = data.doubleSided;
    // Bounds are stored now because the vertices in memory are not kept with the GPU mesh.
    mesh->bounds = data.bounds();
    return mesh;
}

std::shared_ptr<Renderer3D::GPUMesh> Renderer3D::loadMesh(const MeshSource& source) {
    const std::string key = makeMeshKey(source);
    if (const auto found = meshes_.find(key); found != meshes_.end()) {
        // A hit means the order list is not empty, so back() is valid. A key already at the end
        // skips the linear search.
        if (meshOrder_.back() != key) {
            meshOrder_.erase(std::find(meshOrder_.begin(), meshOrder_.end(), key));
            meshOrder_.push_back(key);
        }
        return found->second;
    }
    if (!context_) return nullptr;
    std::shared_ptr<GPUMesh> mesh = uploadMesh(buildMeshData(source));
    // A failed upload is not cached, so the next request for the same source tries again.
    if (!mesh) return nullptr;
    const bool full = meshOrder_.size() >= kMeshCacheLimit;
    meshes_[key] = mesh;
    meshOrder_.push_back(key);
    // At 48 entries the new mesh briefly makes 49, then the oldest goes. A frame still holding the
    // evicted mesh keeps it alive; otherwise its GL objects are freed right here, which needs the
    // current context.
    if (full) {
        meshes_.erase(meshOrder_.front());
        meshOrder_.erase(meshOrder_.begin());
    }
    return mesh;
}

std::optional<MeshData::Bounds> Renderer3D::measureMeshBounds(const MeshSource& source) {
    // The session holds a non-recursive mutex, so a thread already inside a Session must not call
    // this. The mesh is declared after the session and so is released before the context and lock
    // are.
    Session session(*this);
    if (!session) return std::nullopt;
    const std::shared_ptr<GPUMesh> mesh = session.loadMesh(source);
    if (!mesh) return std::nullopt;
    return mesh->bounds;
}

void Renderer3D::trimMeshes(bool keepRecent) {
    std::lock_guard lock(lock_);
    if (meshOrder_.empty()) return;
    // With 10 keys and keepRecent, the first 4 are dropped and the last 6 stay; with 4 keys
    // nothing is dropped.
    const std::size_t kept = keepRecent ? std::min<std::size_t>(meshOrder_.size(), 6) : 0;
    const std::vector<std::string> dropped(meshOrder_.begin(),
                                           meshOrder_.end() - std::ptrdiff_t(kept));
    meshOrder_.erase(meshOrder_.begin(), meshOrder_.end() - std::ptrdiff_t(kept));
    // The pointers are moved out of the map so that erasing entries destroys no mesh before the
    // context is current.
    std::vector<std::shared_ptr<GPUMesh>> released;
    for (const std::string& key : dropped) {
        const auto found = meshes_.find(key);
        if (found == meshes_.end()) continue;
        released.push_back(std::move(found->second));
        meshes_.erase(found);
    }
    // The GL objects go with the context current.
    if (!context_) return;
    GpuContext::CurrentScope current(*context_);
    // Cleared explicitly because this vector was declared before the scope and would otherwise
    // outlive it.
    released.clear();
}

std::vector<std::string> Renderer3D::cachedMeshKeys() const {
    std::lock_guard lock(lock_);
    return meshOrder_;
}

struct Renderer3D::Session::Current {
    explicit Current(GpuContext& context) : scope(context) {}
    GpuContext::CurrentScope scope;
};

// The lock is taken before the context is made current, following the order of the members.
// Without a context the session still holds the lock but tests false.
Renderer3D::Session::Session(Renderer3D& renderer) : renderer_(renderer), lock_(renderer.lock_) {
    if (renderer_.context_) current_ = std::make_unique<Current>(*renderer_.context_);
}

Renderer3D::Session::~Session() {
    // Lets go of the context while the lock is still held, so no other thread can enter the
    // renderer in between.
    current_.reset();
}

Renderer3D::Session::operator bool() const {
    return current_ && bool(current_->scope);
}

std::shared_ptr<Renderer3D::GPUMesh> Renderer3D::Session::loadMesh(const MeshSource& source) {
    if (!*this) return nullptr;
    return renderer_.loadMesh(source);
}

std::optional<GpuTexture> Renderer3D::Session::makeTexture(const QImage& picture) {
    if (!*this) return std::nullopt;
    return renderer_.makeTexture(picture);
}

std::string Renderer3D::Session::gpuName() const {
    if (!*this) return {};
    const auto* name = glGetString(GL_RENDERER);
    return name ? reinterpret_cast<const char*>(name) : std::string();
}

float Renderer3D::Session::textureAnisotropy() const {
    if (!*this || !renderer_.sampler_) return 0;
    // Without either extension the parameter is not a valid query, so 1, meaning no anisotropy, is
    // answered directly.
    if (!GpuContext::hasExtension("GL_EXT_texture_filter_anisotropic") &&
        !GpuContext::hasExtension("GL_ARB_texture_filter_anisotropic"))
        return 1;
    GLfloat anisotropy = 0;
    glGetSamplerParameterfv(renderer_.sampler_, GL_TEXTURE_MAX_ANISOTROPY, &anisotropy);
    return anisotropy;
}

}  // namespace pelmora
