#pragma once
// The one GPU renderer of 3D scenes: its own GL 3.3 core context (Mesa's llvmpipe where there is
// no GPU), the three programs of the shading, two depth states, one sampler and a cache of the
// meshes uploaded to the GPU. One mutex serialises every frame, mesh build and upload, whatever
// thread the caller is on; the context is current on the caller's thread only inside it.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QImage>

#include "model/Object3D.h"
#include "model/Scene3D.h"
#include "model/Uuid.h"
#include "platform/gpu/GpuTexture.h"
#include "platform/imaging/Image.h"
#include "scene3d/MeshData.h"

namespace pelmora {

class GpuContext;
class MultisampleTarget;

class Renderer3D {
public:
    // A mesh on the GPU, shared by the cache and the frame drawing it. Its GL objects are freed
    // when the last holder lets go, always with the renderer's context current.
    struct GPUMesh {
        struct Part {
            int start = 0;
            int count = 0;
            std::optional<MeshColor> color;
            std::optional<float> metallic;
            std::optional<float> roughness;
            std::optional<GpuTexture> texture;
        };
        unsigned vertexArray = 0;
        unsigned vertices = 0;  // 48 bytes a vertex
        unsigned indices = 0;   // 32-bit triangles
        std::vector<Part> parts;
        std::optional<GpuTexture> texture;  // the picture of the whole mesh
        float alphaCutoff = 0;
        bool doubleSided = false;
        MeshData::Bounds bounds;

        GPUMesh() = default;
        GPUMesh(const GPUMesh&) = delete;
        GPUMesh& operator=(const GPUMesh&) = delete;
        ~GPUMesh();
    };

    // The process's renderer, made by the first call (any thread).
    static Renderer3D& shared();
    // The shared renderer when it has been made, else none (purges make no renderer).
    static Renderer3D* sharedIfMade();

    // Builds the context, programs, depth states and sampler; what it cannot build stays absent
    // and failure() says why ("No GPU", or the compiler's or linker's log).
    Renderer3D();
    ~Renderer3D();
    Renderer3D(const Renderer3D&) = delete;
    Renderer3D& operator=(const Renderer3D&) = delete;

    std::optional<std::string> failure() const;

    // The picture of a scene at `time`: w × h pixels (width and height rounded, halves away
    // from zero, and held to 2...8192), premultiplied sRGB, top row first. `camera` replaces the
    // scene's; `selected` gets the selection outline. None when the renderer cannot draw, the
    // GPU work fails or a size is not a finite number.
    std::optional<QImage> renderBitmap(const Scene3D& scene, const std::optional<Camera3D>& camera,
                                       const std::optional<Uuid>& selected, double time,
                                       double width, double height);
    // The same picture as a lazy image with extent (0, 0, w, h).
    std::optional<Image> render(const Scene3D& scene, const std::optional<Camera3D>& camera,
                                const std::optional<Uuid>& selected, double time, double width,
                                double height);

    // The mesh's bounds, building and caching it when needed; none when no mesh can be made.
    std::optional<MeshData::Bounds> measureMeshBounds(const MeshSource& source);
    // Keeps the 6 most recently used meshes, or none.
    void trimMeshes(bool keepRecent);

    // The cache key of a source.
    static std::string makeMeshKey(const MeshSource& source);
    // The CPU mesh of a source, with its placeholders for missing pictures and models.
    static MeshData buildMeshData(const MeshSource& source);
    // The picture size of a requested size; none when either is not a finite number.
    struct PixelSize {
        int width = 0;
        int height = 0;
    };
    static std::optional<PixelSize> makeTargetSize(double width, double height);
    // Pictures above this many pixels draw with one sample instead of four.
    static constexpr long long kMultisampleLimit = 16LL * 1024 * 1024;
    static constexpr std::size_t kMeshCacheLimit = 48;
    // Textures are filtered with this much anisotropy on a GPU, with none on a software rasteriser.
    static constexpr float kTextureAnisotropy = 8;

    // The cache keys from least to most recently used.
    std::vector<std::string> cachedMeshKeys() const;

    // Work under the renderer's lock with its context current (tests and measurements): the
    // mesh of a source from the cache, or a picture uploaded as the renderer uploads textures.
    class Session {
    public:
        explicit Session(Renderer3D& renderer);
        ~Session();
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;
        explicit operator bool() const;
        std::shared_ptr<GPUMesh> loadMesh(const MeshSource& source);
        std::optional<GpuTexture> makeTexture(const QImage& picture);
        // The context's renderer name and the most anisotropy the renderer's sampler allows,
        // as GL reports them.
        std::string gpuName() const;
        float textureAnisotropy() const;

    private:
        Renderer3D& renderer_;
        std::unique_lock<std::mutex> lock_;
        struct Current;
        std::unique_ptr<Current> current_;
    };

private:
    struct Programs;
    struct FrameWork;

    std::shared_ptr<GPUMesh> loadMesh(const MeshSource& source);
    std::optional<GpuTexture> makeTexture(const QImage& picture);
    std::shared_ptr<GPUMesh> uploadMesh(const MeshData& data);
    std::optional<QImage> drawFrame(const Scene3D& scene, const Camera3D& camera,
                                    const std::optional<Uuid>& selected, double time,
                                    PixelSize size);

    mutable std::mutex lock_;
    std::unique_ptr<GpuContext> context_;
    std::unique_ptr<Programs> programs_;
    unsigned sampler_ = 0;
    unsigned shadowVertexArray_ = 0;
    unsigned uniformBuffers_[2] = {0, 0};  // frame, objects
    int uniformAlignment_ = 256;
    std::unordered_map<std::string, std::shared_ptr<GPUMesh>> meshes_;
    std::vector<std::string> meshOrder_;  // least to most recently used
    int samples_ = 4;
    std::optional<std::string> failure_;
    // Kept between frames so a warm frame of the same size allocates nothing on the GPU side.
    std::unique_ptr<MultisampleTarget> target_;
    std::vector<std::uint8_t> readScratch_;
    std::unique_ptr<FrameWork> work_;
};

}  // namespace pelmora
