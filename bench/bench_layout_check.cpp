// The layout check on a 1080 × 1920 montage of 20 text clips, through the checked call (budget
// 200 ms a call), with the shared layer rasterizer's cache emptied before each call and kept
// warm; then the per-clip cost of the ink box beside the layer rasterizer alone on the same
// layers in the same run (both from an empty cache). The main thread runs the event loop the
// tool resumes on, as in the application.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <optional>
#include <string>
#include <vector>

#include "agent/AgentTools.h"
#include "agent/ToolTable.h"
#include "agent/families/LayoutCheck.h"
#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "render/LayerRasterizer.h"
#include "support/BenchApp.h"

namespace pelmora {
namespace {

constexpr int kTexts = 20;

bench::BenchApp* app = nullptr;

// Twenty titles of one to three words, spread over the frame and over 10 s, half with an
// entrance, some crossing each other and the frame's edges.
Project makeMontage() {
    CanvasFormat format{"story", "Story", {1080, 1920}, "rectangle.portrait", true};
    Project project = Project::create(format, "Layout");
    const std::vector<std::string> words{"GO", "Big news", "Watch this", "Three two one", "WOW",
                                         "Follow for more", "Part 2", "No way", "Level up", "Sale"};
    Track texts;
    texts.kind = TrackKind::text;
    for (int i = 0; i < kTexts; ++i) {
        Clip clip;
        TextStyle style;
        style.size = 60 + 12 * (i % 6);
        style.strokeColor = RGBA{0, 0, 0, 1};
        style.strokeWidth = 0.08;
        clip.layer.name = words[i % words.size()];
        clip.layer.content = LayerContent::text(TextContent{words[i % words.size()], style});
        const double width = 300 + 40 * (i % 8);
        clip.layer.frame = {{40.0 + 37 * i, 120.0 + 83 * i}, {width, style.size * 1.4}};
        clip.start = 0.5 * i;
        clip.duration = 2.5;
        if (i % 2 == 0) clip.motionIn = MotionPreset::pop;
        texts.clips.push_back(std::move(clip));
    }
    project.timeline.tracks.push_back(std::move(texts));
    return project;
}

// Runs a tool on the main thread (this one) and turns the event loop until it has answered.
bool runTool(const AgentTool& tool, const Json& arguments) {
    std::optional<bool> ok;
    startTask(AgentTools::callTool(tool, arguments),
              std::function<void(TaskResult<ToolOutput>)>(
                  [&](TaskResult<ToolOutput> r) { ok = !r.failed(); }));
    while (!ok) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return *ok;
}

void checkLayout(benchmark::State& state, bool cold) {
    app->open(makeMontage());
    AgentTools::bindAppModel(&app->app());
    const AgentTool& tool = *AgentTools::findTool("check_layout");
    if (!runTool(tool, Json::object())) return state.SkipWithError("check_layout failed");
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            LayerRasterizer::shared().cache().removeAll();
            state.ResumeTiming();
        }
        if (!runTool(tool, Json::object())) state.SkipWithError("check_layout failed");
    }
    AgentTools::bindAppModel(nullptr);
}

void BM_CheckLayoutEmptyCache(benchmark::State& state) {
    checkLayout(state, true);
}
BENCHMARK(BM_CheckLayoutEmptyCache)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CheckLayoutWarmCache(benchmark::State& state) {
    checkLayout(state, false);
}
BENCHMARK(BM_CheckLayoutWarmCache)->Unit(benchmark::kMillisecond)->UseRealTime();

// Per clip: the ink box (raster and alpha scan) against the rasterizer alone.
template <typename Measure>
void perClip(benchmark::State& state, Measure measure) {
    const Project project = makeMontage();
    const RenderScope scope = ProjectEditor::makeRenderScope(project);
    const Track& texts = project.timeline.tracks[1];
    for (auto _ : state) {
        state.PauseTiming();
        LayerRasterizer::shared().cache().removeAll();
        state.ResumeTiming();
        for (const Clip& clip : texts.clips) measure(clip.layer, scope);
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
}

void BM_InkBoxPerClip(benchmark::State& state) {
    perClip(state, [](const Layer& layer, const RenderScope& scope) {
        benchmark::DoNotOptimize(StudyTools::measureInkBox(layer, scope));
    });
}
BENCHMARK(BM_InkBoxPerClip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RasterizeLayerPerClip(benchmark::State& state) {
    perClip(state, [](const Layer& layer, const RenderScope& scope) {
        benchmark::DoNotOptimize(
            LayerRasterizer::shared().rasterizeLayer(layer, scope, StudyTools::inkScale));
    });
}
BENCHMARK(BM_RasterizeLayerPerClip)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pelmora

int main(int argc, char** argv) {
    // Texts are laid out with the fonts of a GUI application.
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    pelmora::bench::BenchApp bench;
    pelmora::app = &bench;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
