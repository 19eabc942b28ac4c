// One 3D frame with its readback at 1080 x 1920 and 340 x 600: one cube, and a crown, a 3D text,
// an inflated picture and a glass sphere with contact shadows and outlines at 4x MSAA. Peers in
// the same run and the same context: the same meshes drawn by a minimal GL pass (flat colour,
// one sample) and glReadPixels alone.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>

#include <QGuiApplication>
#include <QPainter>

#include "model/Asset.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuTargets.h"
#include "render/Renderer3D.h"
#include "scene3d/SceneAnimation.h"
#include "storage/AssetFiles.h"

namespace {

using namespace pelmora;

QGuiApplication& guiApp() {
    // QGuiApplication keeps references to argc and argv for as long as it lives, so they are
    // static like the application itself. Later calls return the same object, as Qt allows only
    // one.
    static int argc = 1;
    static char name[] = "bench_renderer3d";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
    return application;
}

// A picture asset in a data folder of the bench's own: a disc with a hole.
Uuid pictureAsset() {
    static const Uuid id = [] {
        const std::filesystem::path home = std::filesystem::temp_directory_path() / "bench_renderer3d_home";
        std::filesystem::create_directories(home / "Media");
        // Set before AssetFiles is used below, so that the picture is looked up in the folder it
        // is saved to.
        setenv("PELMORA_HOME", home.c_str(), 1);
        QImage picture(512, 512, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(250, 120, 30));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(40, 40, 432, 432));
        // Clear mode erases whatever the shape covers, whatever the brush. Both circles are
        // centred on (256, 256), with radii 216 and 56, which leaves a ring 160 pixels wide on a
        // transparent ground.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.drawEllipse(QRectF(200, 200, 112, 112));
        painter.end();
        Asset asset;
        asset.id = Uuid::random();
        asset.kind = AssetKind::image;
        asset.fileName = asset.id.toString() + ".png";
        picture.save(QString::fromStdString((home / "Media" / asset.fileName).string()));
        // The file is written first, so the asset is on disk by the time anything can look it up
        // by its id.
        AssetFiles::shared().replace({asset});
        return asset.id;
    }();
    return id;
}

Object3D benchObject(MeshSource mesh, MaterialLook look, Vector3 position) {
    Object3D object;
    object.id = Uuid::random();
    object.name = "Object";
    object.mesh = std::move(mesh);
    object.material = Material3D::makePreset(look);
    object.position = position;
    return object;
}

Scene3D oneCube() {
    Scene3D scene;
    scene.id = Uuid::random();
    scene.objects = {benchObject(MeshSource::primitive(Primitive3D::cube), MaterialLook::plastic, {})};
    scene.groundShadow = false;
    return scene;
}

Scene3D busyScene() {
    Scene3D scene;
    scene.id = Uuid::random();
    scene.groundShadow = true;
    scene.objects = {benchObject(MeshSource::primitive(Primitive3D::crown), MaterialLook::gold, {-0.8f, 0.6f, 0}),
                     benchObject(MeshSource::text("Hello", "Inter", 0.3f), MaterialLook::candy, {0, -0.6f, 0.3f}),
                     benchObject(MeshSource::inflate(pictureAsset(), 0.3f), MaterialLook::plastic, {0.8f, 0.6f, 0}),
                     benchObject(MeshSource::primitive(Primitive3D::sphere), MaterialLook::glass, {0, 0.2f, 1})};
    // Outlines are set on all four objects at once, whatever their material, so that the frame
    // includes the outline work for each of them.
    for (Object3D& object : scene.objects) object.outline = true;
    return scene;
}

void renderFrame(benchmark::State& state, const Scene3D& scene) {
    guiApp();
    Renderer3D& renderer = Renderer3D::shared();
    const double w = double(state.range(0)), h = double(state.range(1));
    // An untimed first frame. It shows whether rendering works at all, and keeps work done only
    // once, on first use, out of the measured frames.
    if (!renderer.renderBitmap(scene, std::nullopt, std::nullopt, 0, w, h)) {
        state.SkipWithError("no picture");
        return;
    }
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderer.renderBitmap(scene, std::nullopt, std::nullopt, t, w, h));
        // Each pass asks for a frame 1/30 s later, as playback would, so no two timed calls have
        // the same arguments.
        t += 1.0 / 30;
    }
}

void BM_Renderer3D_OneCube(benchmark::State& state) {
    renderFrame(state, oneCube());
}
void BM_Renderer3D_BusyScene(benchmark::State& state) {
    renderFrame(state, busyScene());
}

// Reads only attribute 0, which must be the position in the vertex arrays that loadMesh returns.
constexpr const char* kFlatVertex = R"GLSL(#version 330 core
layout(location = 0) in vec3 p;
uniform mat4 mvp;
void main() { gl_Position = mvp * vec4(p, 1.0); }
)GLSL";
constexpr const char* kFlatFragment = R"GLSL(#version 330 core
out vec4 outColor;
void main() { outColor = vec4(0.8, 0.3, 0.2, 1.0); }
)GLSL";

// The same meshes, one sample, flat colour, then the readback: what GL costs without the shading.
void BM_MinimalGLPass_BusyScene(benchmark::State& state) {
    guiApp();
    Renderer3D& renderer = Renderer3D::shared();
    const Scene3D scene = busyScene();
    const int w = int(state.range(0)), h = int(state.range(1));
    // Must come before every GL call here and outlive the target and meshes, which need its
    // context both when made and when freed.
    Renderer3D::Session session(renderer);
    if (!session) {
        state.SkipWithError("no GPU");
        return;
    }
    std::string log;
    const std::optional<GLuint> program = GpuContext::buildProgram(kFlatVertex, kFlatFragment, log);
    std::optional<MultisampleTarget> target = MultisampleTarget::make(QSize(w, h), 1);
    if (!program || !target) {
        state.SkipWithError("no program or target");
        return;
    }
    std::vector<std::shared_ptr<Renderer3D::GPUMesh>> meshes;
    std::vector<Matrix4> mvps;
    const CameraPose pose = evaluatePose(scene.camera, 0, scene.duration);
    // The field of view is in degrees and vertical; dividing by 360 converts to radians and halves
    // the angle in one step. For 60 degrees the tangent is that of 0.5236, about 0.577, and f is
    // about 1.732.
    const float f = 1 / std::tan(pose.fov * 3.1415925f / 360);
    Matrix4 projection;
    // Column by column, as OpenGL expects. The first entry scales f by h / w so that shapes keep
    // their proportions in a tall frame. The two depth terms correspond to a near plane at about
    // 0.05 and a far plane at about 200.
    projection.m = {f * h / w, 0, 0, 0, 0, f, 0, 0, 0, 0, -1.0005f, -1, 0, 0, -0.10002f, 0};
    const Matrix4 viewProj = projection * makeLookAt(pose.eye, pose.target, {0, 1, 0});
    for (const Object3D& object : scene.objects) {
        meshes.push_back(session.loadMesh(object.mesh));
        // Applied from right to left: model, then view, then projection. Objects and camera are
        // taken at time 0 and stay there, so the timed passes repeat one frame and contain no
        // animation or mesh loading.
        mvps.push_back(viewProj * makeModelMatrix(evaluate(object, 0)));
    }
    const GLint mvp = glGetUniformLocation(*program, "mvp");
    QImage picture;
    std::vector<std::uint8_t> scratch;
    for (auto _ : state) {
        target->bindForDrawing();
        glClearColor(0, 0, 0, 0);
        // Depth is cleared along with colour: under GL's default less-than test, the equal depths
        // left by the previous pass would reject the same meshes drawn again.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glUseProgram(*program);
        for (std::size_t i = 0; i < meshes.size(); ++i) {
            // A mesh that could not be loaded is a null entry. It keeps its place in the list so
            // that meshes and mvps stay matched by index.
            if (!meshes[i]) continue;
            glUniformMatrix4fv(mvp, 1, GL_FALSE, mvps[i].m.data());
            glBindVertexArray(meshes[i]->vertexArray);
            // part.start counts indices, while GL wants a byte offset into the bound index buffer.
            // With 4-byte indices, a part starting at 300 begins at byte 1200.
            for (const auto& part : meshes[i]->parts)
                glDrawElements(GL_TRIANGLES, part.count, GL_UNSIGNED_INT,
                               reinterpret_cast<const void*>(std::uintptr_t(part.start) * 4));
        }
        glBindVertexArray(0);
        // The readback has to wait for the drawing to finish, so the measured time includes the
        // GPU's work and not just the queuing of commands. picture and scratch live outside the
        // loop so that passes can reuse them.
        benchmark::DoNotOptimize(target->resolveAndRead(picture, scratch));
    }
    // GL objects are released here, while the session still holds the context.
    glDeleteProgram(*program);
    target.reset();
    meshes.clear();
}

// glReadPixels of a cleared one-sample target, nothing drawn.
void BM_ReadPixelsAlone(benchmark::State& state) {
    guiApp();
    Renderer3D::Session session(Renderer3D::shared());
    const int w = int(state.range(0)), h = int(state.range(1));
    // No target is attempted without a session, so the single check below covers both failures.
    std::optional<MultisampleTarget> target = session ? MultisampleTarget::make(QSize(w, h), 1) : std::nullopt;
    if (!target) {
        state.SkipWithError("no target");
        return;
    }
    target->bindForDrawing();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Four bytes per pixel, 8,294,400 for 1080 x 1920. Rows are then multiples of 4 bytes, so GL's
    // default pack alignment adds no padding and the buffer fits exactly.
    std::vector<std::uint8_t> pixels(std::size_t(w) * std::size_t(h) * 4);
    for (auto _ : state) {
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    target.reset();
}

// The first argument is the width and the second the height, read as range(0) and range(1). There
// is no semicolon in the macro because it continues the BENCHMARK expression it follows. Sharing
// it keeps the renderer and its peers at the same sizes.
#define PELMORA_RENDERER3D_SIZES ->Args({1080, 1920})->Args({340, 600})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Renderer3D_OneCube) PELMORA_RENDERER3D_SIZES;
BENCHMARK(BM_Renderer3D_BusyScene) PELMORA_RENDERER3D_SIZES;
BENCHMARK(BM_MinimalGLPass_BusyScene) PELMORA_RENDERER3D_SIZES;
BENCHMARK(BM_ReadPixelsAlone) PELMORA_RENDERER3D_SIZES;

}  // namespace
