// The sample sheets beside their renders alone: a carousel look sheet (21 pages) against
// rendering the same pages without the sheet, and the 3D primitives sheet against its 27
// renders alone. The sheet's own share (layout, fills, labels, copies) should stay small: each
// sheet within 1.15 times its renders. A filmed turntable view with its mask beside the
// renderer's frame alone: the mask should add at most a fifth.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "automation/CarouselShapes.h"
#include "automation/DemoFilms.h"
#include "automation/Sheets3D.h"
#include "automation/TurntableCapture.h"
#include "render/Renderer3D.h"
#include "model/Design.h"
#include "render/RenderScope.h"
#include "templates/Carousel.h"

namespace pelmora {
namespace {

void BM_CarouselLookSheet(benchmark::State& state) {
    const CarouselScript& script = Seed::fiveMistakesScript();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Shots::drawCarouselShapes(script.slides, CarouselLook::bold, {}, {}));
}
BENCHMARK(BM_CarouselLookSheet)->Unit(benchmark::kMillisecond);

void BM_CarouselPagesAlone(benchmark::State& state) {
    const CarouselScript& script = Seed::fiveMistakesScript();
    for (auto _ : state)
        for (CarouselShape shape :
             {CarouselShape::portrait, CarouselShape::tall, CarouselShape::square}) {
            const std::vector<Design> pages =
                Carousel::makeProject(script.slides, CarouselLook::bold, shape, {}, {});
            const RenderScope scope = RenderScope::init(pages, {});
            for (const Design& page : pages)
                benchmark::DoNotOptimize(
                    RenderScope::renderDesignAtScale(page, scope, 330 / page.size.height));
        }
}
BENCHMARK(BM_CarouselPagesAlone)->Unit(benchmark::kMillisecond);

void BM_PrimitivesSheet(benchmark::State& state) {
    // The renderer's context and programs are made on first use: not part of a sheet's time.
    benchmark::DoNotOptimize(Shots::drawPrimitivesSheet());
    for (auto _ : state) benchmark::DoNotOptimize(Shots::drawPrimitivesSheet());
}
BENCHMARK(BM_PrimitivesSheet)->Unit(benchmark::kMillisecond);

void BM_PrimitivesRendersAlone(benchmark::State& state) {
    const std::vector<Shots::SheetRender3D> renders = Shots::makePrimitivesRenders();
    benchmark::DoNotOptimize(Shots::render3D(renders.front().scene, renders.front().time, 300, 300));
    for (auto _ : state)
        for (const Shots::SheetRender3D& render : renders)
            benchmark::DoNotOptimize(Shots::render3D(render.scene, render.time, 300, 300));
}
BENCHMARK(BM_PrimitivesRendersAlone)->Unit(benchmark::kMillisecond);

Scene3D filmedTurntable() {
    Scene3D scene = Shots::makeTurntableScene();
    Shots::readyTurntableForFilming(scene);
    return scene;
}

void BM_TurntableViewWithMask(benchmark::State& state) {
    const Scene3D scene = filmedTurntable();
    Renderer3D& renderer = Renderer3D::shared();
    benchmark::DoNotOptimize(renderer.renderBitmap(scene, Shots::turntableCamera(scene, 0), std::nullopt, 0,
                                                   Shots::kTurntableSide, Shots::kTurntableSide));
    int i = 0;
    for (auto _ : state) {
        const std::optional<QImage> view =
            renderer.renderBitmap(scene, Shots::turntableCamera(scene, i++ % Shots::kTurntableViews),
                                  std::nullopt, 0, Shots::kTurntableSide, Shots::kTurntableSide);
        if (!view) return state.SkipWithError("no view");
        const QImage picture = view->convertToFormat(QImage::Format_RGBA8888);
        benchmark::DoNotOptimize(Shots::maskFromAlpha(picture));
    }
}
BENCHMARK(BM_TurntableViewWithMask)->Unit(benchmark::kMillisecond);

void BM_TurntableRendererFrameAlone(benchmark::State& state) {
    const Scene3D scene = filmedTurntable();
    Renderer3D& renderer = Renderer3D::shared();
    benchmark::DoNotOptimize(renderer.renderBitmap(scene, Shots::turntableCamera(scene, 0), std::nullopt, 0,
                                                   Shots::kTurntableSide, Shots::kTurntableSide));
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            renderer.renderBitmap(scene, Shots::turntableCamera(scene, i++ % Shots::kTurntableViews),
                                  std::nullopt, 0, Shots::kTurntableSide, Shots::kTurntableSide));
}
BENCHMARK(BM_TurntableRendererFrameAlone)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmora

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    (void)application;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
