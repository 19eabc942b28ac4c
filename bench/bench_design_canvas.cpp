// The design canvas's drag paths: snapping a moved box against a dense grid (an A4 page at
// 300 dpi with spacing 2: about 3,000 lines), one move step against the twenty layers of a page,
// a resize step, and opening a live gesture on a page of 500 layers beside a deep copy of it.

#include <benchmark/benchmark.h>

#include "model/Json.h"
#include "support/BenchApp.h"
#include "support/LargeProject.h"
#include "ui/design/CanvasGeometry.h"

namespace pelmora {
namespace {

Design a4Grid() {
    Design page;
    page.size = {2480, 3508};
    return page;
}

void BM_SnapAgainstDenseGrid(benchmark::State& state) {
    Design page = a4Grid();
    SnapLines lines = makeSnapLines(page, true, true, 2);
    std::vector<Rect> candidates;
    for (int i = 0; i < 20; ++i) candidates.push_back({{37.0 * i, 51.0 * i}, {300, 200}});
    double x = 0;
    for (auto _ : state) {
        x += 0.37;
        SnapResult s = snapMoving(candidates, {{101 + x, 203}, {400, 300}}, 2480, 3508, 12, lines);
        benchmark::DoNotOptimize(s);
    }
    state.counters["lines"] = double(lines.x.size() + lines.y.size());
}
BENCHMARK(BM_SnapAgainstDenseGrid);

void BM_MoveStepTwentyLayers(benchmark::State& state) {
    std::vector<Rect> candidates;
    for (int i = 0; i < 19; ++i) candidates.push_back({{53.0 * i, 97.0 * i}, {240, 180}});
    double t = 0;
    for (auto _ : state) {
        t += 0.5;
        MoveStep step = moveStep({{300, 400}, {200, 150}}, t, -t, false, false, candidates,
                                 {1080, 1920}, 0.35, {});
        benchmark::DoNotOptimize(step);
    }
}
BENCHMARK(BM_MoveStepTwentyLayers);

void BM_ResizeStep(benchmark::State& state) {
    Layer layer;
    layer.content = LayerContent::text(TextContent{"Headline", {}});
    layer.frame = {{100, 100}, {400, 120}};
    layer.rotation = 17;
    double t = 0;
    for (auto _ : state) {
        t += 0.25;
        Layer out = resizeLayer(layer, false, 1, 1, {520 + t, 260 + t});
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ResizeStep);

Project fiveHundredLayerProject() {
    Project p = bench::makeLargeProject();
    p.designs.erase(1, p.designs.size());
    Design& page = p.designs.mutableAt(0);
    page.layers.clear();
    for (int i = 0; i < 500; ++i) page.layers.push_back(bench::makeLayer(i));
    return p;
}

// Opening the gesture takes the undo snapshot: a copy of the project sharing its pages.
void BM_BeginGesture500Layers(benchmark::State& state) {
    bench::BenchApp app;
    ProjectEditor& editor = app.open(fiveHundredLayerProject());
    for (auto _ : state) {
        editor.beginGesture("Move");
        editor.endGesture();
    }
}
BENCHMARK(BM_BeginGesture500Layers);

// The peer: a deep copy of the same project (what a snapshot sharing nothing would cost).
void BM_DeepCopy500Layers(benchmark::State& state) {
    const Project project = fiveHundredLayerProject();
    const Json encoded = project;
    for (auto _ : state) {
        Project deep = encoded.get<Project>();
        benchmark::DoNotOptimize(deep);
    }
}
BENCHMARK(BM_DeepCopy500Layers);

}  // namespace
}  // namespace pelmora
