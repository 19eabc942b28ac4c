// The 3D viewport during an orbit drag: five objects in a 340 x 600 picture; each step of the
// drag edits the camera and waits for the draft picture it starts off the main thread (change
// to picture), then the full render after release. The peer in the same run: the shared
// renderer's own frame of the same scene and size, called directly. Then playback of the three
// quick starts under an orbiting camera at the picture size of the workspace in a window of the
// default size: every frame of a whole turn, with the slowest, the 99th percentile and the median.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QMouseEvent>

#include "editor/ProjectEditorScenes3D.h"
#include "render/Renderer3D.h"
#include "support/BenchApp.h"
#include "ui/kit/Theme.h"
#include "ui/scene3d/Viewport3D.h"
#include "ui/scene3d/Workspace3D.h"
#include "ui/shell/MainWindow.h"

namespace {

using namespace pelmora;

int viewportArgc = 1;
char viewportName[] = "bench_viewport3d";
char* viewportArgv[] = {viewportName, nullptr};

QApplication& viewportApplication() {
    static QApplication* made = [] {
        if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        auto* app = new QApplication(viewportArgc, viewportArgv);
        Theme::applyTo(*app);
        return app;
    }();
    return *made;
}

ProjectEditor& openFiveObjects(bench::BenchApp& app) {
    CanvasFormat format{"story", "Story", {1080, 1920}, "rectangle.portrait", true};
    Project project = Project::create(format, "Five");
    ProjectEditor& editor = app.open(project);
    editor.addObject3D(MeshSource::primitive(Primitive3D::crown), std::nullopt, std::nullopt,
                       {Motion3D::spin});
    editor.addObject3D(MeshSource::text("HELLO", "Avenir Next Heavy", 0.35f));
    editor.addObject3D(MeshSource::primitive(Primitive3D::roundedCube));
    editor.addObject3D(MeshSource::primitive(Primitive3D::torus));
    editor.addObject3D(MeshSource::primitive(Primitive3D::gem));
    editor.setSelected3D(std::nullopt);
    return editor;
}

void sendMouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Runs the loop until the viewport shows a picture other than `before`.
void waitForNewPicture(Viewport3D& view, qint64 before) {
    while (view.image().isNull() || view.image().cacheKey() == before)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BM_OrbitDragDraftRender(benchmark::State& state) {
    viewportApplication();
    bench::BenchApp app;
    ProjectEditor& editor = openFiveObjects(app);
    Viewport3D view(editor);
    view.resize(360, 620);  // a 337.5 x 600 picture
    view.show();
    waitForNewPicture(view, 0);
    const QPointF start = view.pictureRect().topLeft() + QPointF(8, 8);
    sendMouse(&view, QEvent::MouseButtonPress, start, Qt::LeftButton);
    double dx = 0;
    for (auto _ : state) {
        dx += 3;
        const qint64 before = view.image().cacheKey();
        sendMouse(&view, QEvent::MouseMove, start + QPointF(dx, 0), Qt::LeftButton);
        waitForNewPicture(view, before);
    }
    sendMouse(&view, QEvent::MouseButtonRelease, start + QPointF(dx, 0), Qt::NoButton);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OrbitDragDraftRender)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullRenderAfterRelease(benchmark::State& state) {
    viewportApplication();
    bench::BenchApp app;
    ProjectEditor& editor = openFiveObjects(app);
    Viewport3D view(editor);
    view.resize(360, 620);
    view.show();
    waitForNewPicture(view, 0);
    const QPointF start = view.pictureRect().topLeft() + QPointF(8, 8);
    for (auto _ : state) {
        state.PauseTiming();
        sendMouse(&view, QEvent::MouseButtonPress, start, Qt::LeftButton);
        qint64 before = view.image().cacheKey();
        sendMouse(&view, QEvent::MouseMove, start + QPointF(6, 0), Qt::LeftButton);
        waitForNewPicture(view, before);
        before = view.image().cacheKey();
        state.ResumeTiming();
        sendMouse(&view, QEvent::MouseButtonRelease, start + QPointF(6, 0), Qt::NoButton);
        waitForNewPicture(view, before);
    }
}
BENCHMARK(BM_FullRenderAfterRelease)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: the renderer's own frame of the same scene at the same size.
void BM_RendererFrame340x600(benchmark::State& state) {
    viewportApplication();
    bench::BenchApp app;
    ProjectEditor& editor = openFiveObjects(app);
    const Scene3D scene = *editor.getCurrentScene();
    for (auto _ : state) {
        auto picture = Renderer3D::shared().renderBitmap(scene, std::nullopt, std::nullopt, 0.5,
                                                         338, 600);
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(BM_RendererFrame340x600)->Unit(benchmark::kMillisecond)->UseRealTime();

// The three quick starts as the empty workspace adds them.
ProjectEditor& openQuickStarts(bench::BenchApp& app) {
    CanvasFormat format{"story", "Story", {1080, 1920}, "rectangle.portrait", true};
    Project project = Project::create(format, "Quick starts");
    ProjectEditor& editor = app.open(project);
    editor.addObject3D(MeshSource::primitive(Primitive3D::crown), std::nullopt, std::nullopt,
                       {Motion3D::spin});
    editor.addObject3D(MeshSource::text("HELLO", "Avenir Next Heavy", 0.35f), std::nullopt,
                       std::nullopt, {Motion3D::float_});
    editor.addObject3D(MeshSource::primitive(Primitive3D::roundedCube), std::nullopt, std::nullopt,
                       {Motion3D::tumble});
    editor.setSelected3D(std::nullopt);
    return editor;
}

// Playback at 30 frames a second over the scene's length, the camera's yaw from 0 and from 180
// degrees: a whole turn. Each frame is the viewport's own render at the workspace's picture size.
// llvmpipe's anisotropic filter made a face seen nearly edge on cost seconds a frame.
void BM_OrbitPlaybackFrames(benchmark::State& state) {
    viewportApplication();
    bench::BenchApp app;
    ProjectEditor& editor = openQuickStarts(app);
    Workspace3D workspace(editor);
    workspace.resize(MainWindow::defaultSize);
    workspace.show();
    QCoreApplication::processEvents();
    const QRectF picture = workspace.viewport()->pictureRect();
    const int w = int(std::lround(picture.width())), h = int(std::lround(picture.height()));
    Scene3D scene = *editor.getCurrentScene();
    scene.camera.move = CameraMove3D::orbit;
    const int frames = int(std::lround(scene.duration * 30));
    std::vector<double> times;
    // The first frame builds the meshes and the rasteriser's shader code: timed on its own.
    const auto first = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(Renderer3D::shared().renderBitmap(scene, std::nullopt, std::nullopt,
                                                                0, w, h));
    state.counters["first_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first).count();
    for (auto _ : state) {
        times.clear();
        for (float yaw : {0.0f, 180.0f}) {
            scene.camera.yaw = yaw;
            for (int i = 0; i < frames; ++i) {
                const auto start = std::chrono::steady_clock::now();
                auto frame = Renderer3D::shared().renderBitmap(scene, std::nullopt, std::nullopt,
                                                               i / 30.0, w, h);
                times.push_back(std::chrono::duration<double, std::milli>(
                                    std::chrono::steady_clock::now() - start)
                                    .count());
                benchmark::DoNotOptimize(frame);
            }
        }
    }
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) { return times[std::size_t(q * double(times.size() - 1))]; };
    state.counters["width"] = w;
    state.counters["height"] = h;
    state.counters["max_ms"] = times.back();
    state.counters["p99_ms"] = at(0.99);
    state.counters["median_ms"] = at(0.5);
}
BENCHMARK(BM_OrbitPlaybackFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
