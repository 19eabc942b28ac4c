// The adjustment editors during a live slider drag. One step of the Exposure row of an
// adjustment layer's editor, on an editor over the twenty-layer 1080 x 1920 page: the live
// edit, the host handing the stored layer back and the controls written in place; beside the
// same step with the editor rebuilt for every value (what a view rebuilt per project change
// would cost). The same for a layer's own adjustments editor (twenty-five rows and the colour
// controls). And the canvas after one Exposure step of an adjustment layer over the page: the
// visible part re-composed at fit zoom in a 1480 x 920 window (scale 2), the cached rasters of
// the layers under it kept, and what lies under the adjustment layer kept as well; beside the
// same step composed with nothing kept under the adjustment (every layer re-composed).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QThreadPool>

#include "editor/LayerEditing.h"
#include "render/LayerCompositor.h"
#include "platform/core/Scheduler.h"
#include "render/CanvasBitmaps.h"
#include "render/CanvasFrame.h"
#include "render/CanvasTextures.h"
#include "support/BenchApp.h"
#include "support/TwentyLayerPage.h"
#include "ui/image/AdjustmentLayerEditor.h"
#include "ui/image/AdjustmentsEditor.h"
#include "ui/kit/Controls.h"

namespace {

using namespace pelmora;
using pelmora::bench::bench;

Layer exposureLayer() {
    Layer layer;
    layer.name = "Exposure";
    layer.content = LayerContent::adjustment(AdjustmentLayerContent::makeDefault(AdjustmentKind::exposure));
    layer.frame = {{0, 0}, {1080, 1920}};
    return layer;
}

Project pageProject() {
    Project project;
    project.name = "Adjust";
    Design page = bench().page;
    page.layers.push_back(exposureLayer());
    project.designs = {page};
    return project;
}

SliderRow* rowLabelled(QWidget& view, const QString& label) {
    for (SliderRow* row : view.findChildren<SliderRow*>())
        if (row->label() == label) return row;
    return nullptr;
}

// The host of the panels: after each project change it hands the stored layer to the editor.
void follow(ProjectEditor& editor, AdjustmentLayerEditor& view, const Uuid& id) {
    QObject::connect(&editor, &ProjectEditor::changed, &view, [&editor, &view, id](EditorField f) {
        if (f != EditorField::project) return;
        if (const auto layer = editor.getCurrentDesign().findLayer(id))
            if (const auto* content = layer->content.get<LayerContent::Adjustment>())
                view.setLayer(*layer, *content);
    });
}

void BM_AdjustmentLayerSliderStep_InPlace(benchmark::State& state) {
    pelmora::bench::BenchApp app;
    ProjectEditor& editor = app.open(pageProject());
    const Layer layer = editor.getCurrentDesign().layers.back();
    AdjustmentLayerEditor view(editor, layer, *layer.content.get<LayerContent::Adjustment>());
    view.resize(304, 400);
    follow(editor, view, layer.id);
    SliderRow* row = rowLabelled(view, "Exposure");
    double v = 0;
    for (auto _ : state) {
        v = v > 2.5 ? -2.5 : v + 0.01;
        row->setUserValue(v);
    }
    state.counters["rebuilds"] = view.buildCount() - 1;
}

void BM_AdjustmentLayerSliderStep_RebuiltPerStep(benchmark::State& state) {
    pelmora::bench::BenchApp app;
    ProjectEditor& editor = app.open(pageProject());
    const Uuid id = editor.getCurrentDesign().layers.back().id;
    double v = 0;
    for (auto _ : state) {
        v = v > 2.5 ? -2.5 : v + 0.01;
        editor.adjustLayerLive(id, "Exposure", AdjustmentLayerChanges::setAdjustment(AdjustmentKey::exposure, v));
        const Layer layer = *editor.getCurrentDesign().findLayer(id);
        AdjustmentLayerEditor view(editor, layer, *layer.content.get<LayerContent::Adjustment>());
        view.resize(304, 400);
        benchmark::DoNotOptimize(view.buildCount());
    }
}

void BM_LayerAdjustmentsSliderStep_InPlace(benchmark::State& state) {
    pelmora::bench::BenchApp app;
    ProjectEditor& editor = app.open(pageProject());
    const Layer layer = editor.getCurrentDesign().layers.at(3);
    editor.setSelection({layer.id});
    AdjustmentsEditor view(layer, makeLayerEditing(editor));
    view.resize(304, 1500);
    QObject::connect(&editor, &ProjectEditor::changed, &view, [&editor, &view, id = layer.id](EditorField f) {
        if (f != EditorField::project) return;
        if (const auto now = editor.getCurrentDesign().findLayer(id)) view.setLayer(*now);
    });
    SliderRow* row = view.row(AdjustmentKey::brightness);
    double v = 0;
    for (auto _ : state) {
        v = v > 0.9 ? -0.9 : v + 0.01;
        row->setUserValue(v);
    }
}

void BM_LayerAdjustmentsSliderStep_RebuiltPerStep(benchmark::State& state) {
    pelmora::bench::BenchApp app;
    ProjectEditor& editor = app.open(pageProject());
    const Uuid id = editor.getCurrentDesign().layers.at(3).id;
    editor.setSelection({id});
    const LayerEditing editing = makeLayerEditing(editor);
    double v = 0;
    for (auto _ : state) {
        v = v > 0.9 ? -0.9 : v + 0.01;
        editing.live("Brightness", AdjustmentChanges::setValue(AdjustmentKey::brightness, v));
        AdjustmentsEditor view(*editor.getCurrentDesign().findLayer(id), editing);
        view.resize(304, 1500);
        benchmark::DoNotOptimize(view.channel());
    }
}

constexpr double kWindowWidth = 1480, kWindowHeight = 920, kScale = 2;

// The canvas frame as composed before anything was kept under adjustment layers: the same
// caches of layer and group pictures, every layer composed on every frame.
Image composeWithNothingKept(CanvasBitmaps& bitmaps, const Design& design, double zoom,
                             const Rect& visible, double scale, int pw, int ph) {
    const double s = zoom * scale;
    const double W = std::round(s * design.size.width), H = std::round(s * design.size.height);
    const Image background = bitmaps.backdrop(design.background, W, H);
    const ImageRect viewport = ImageRect::make(scale * visible.origin.x,
                                               s * design.size.height - scale * visible.maxY(), pw, ph);
    const ImageRect page = ImageRect::make(0, 0, W, H);
    const LayerSource source = [&](const Layer& layer) {
        return bitmaps.layerImage(layer, bench().scope, s);
    };
    const GroupCache groups = [&](const Layer& group, std::uint64_t signature,
                                  const std::function<Image()>& build) {
        return bitmaps.groupImage(group, signature, build, page, viewport);
    };
    return LayerCompositor::composite(design, background, {}, groups, source, s)
        .transformed(Affine::translation(-std::round(viewport.x), -std::round(viewport.y)))
        .cropped(ImageRect::make(0, 0, pw, ph));
}

// The page at fit zoom in the window, its caches warmed; `step` runs before each frame.
void runCanvasFrames(benchmark::State& state, bool withAdjustment, bool stepExposure,
                     bool keepUnder = true) {
    ManualScheduler clock;
    CanvasBitmaps bitmaps;
    bitmaps.setScheduler(&clock);
    Design page = bench().page;
    if (withAdjustment) page.layers.push_back(exposureLayer());
    const double zoom = std::min(kWindowWidth / page.size.width, kWindowHeight / page.size.height);
    const double vw = std::min(page.size.width * zoom, kWindowWidth);
    const double vh = std::min(page.size.height * zoom, kWindowHeight);
    const Rect visible{{0, 0}, {vw, vh}};
    const int pw = int(std::round(vw * kScale)), ph = int(std::round(vh * kScale));
    QImage buffer(pw, ph, QImage::Format_ARGB32_Premultiplied);
    const auto frame = [&] {
        const Image image =
            keepUnder ? composeCanvasFrame(bitmaps, page, bench().scope, {}, zoom, visible, kScale, pw, ph)
                      : composeWithNothingKept(bitmaps, page, zoom, visible, kScale, pw, ph);
        drawFrame(image, buffer);
        CanvasTextures::shared().endFrame();
    };
    for (int i = 0; i < 4; ++i) {
        frame();
        while (!bitmaps.pending().empty() || !bitmaps.pendingGroups().empty() ||
               !bitmaps.pendingUnders().empty()) {
            clock.advanceSeconds(CanvasBitmaps::kGroupDelay);
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }
    const std::size_t top = page.layers.size() - 1;
    double v = 0;
    for (auto _ : state) {
        if (stepExposure) {
            v = v > 2.5 ? -2.5 : v + 0.01;
            Layer& layer = page.layers.mutableAt(top);
            AdjustmentLayerContent content = *layer.content.get<LayerContent::Adjustment>();
            AdjustmentLayerChanges::setAdjustment(AdjustmentKey::exposure, v)(content);
            layer.content = LayerContent::adjustment(std::move(content));
        }
        frame();
    }
    state.counters["pixels"] = double(pw) * ph;
}

// One Exposure step of the adjustment layer over the page, then the visible canvas composed.
void BM_ExposureStepCanvasFrame(benchmark::State& state) { runCanvasFrames(state, true, true); }
void BM_ExposureStepCanvasFrame_NothingKept(benchmark::State& state) {
    runCanvasFrames(state, true, true, false);
}
// The same frame with nothing changed, and the page without the adjustment layer: what any
// frame of this page costs on this machine.
void BM_CanvasFrameUnchanged(benchmark::State& state) { runCanvasFrames(state, true, false); }
void BM_CanvasFrameWithoutAdjustmentLayer(benchmark::State& state) { runCanvasFrames(state, false, false); }

}  // namespace

BENCHMARK(BM_AdjustmentLayerSliderStep_InPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdjustmentLayerSliderStep_RebuiltPerStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerAdjustmentsSliderStep_InPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerAdjustmentsSliderStep_RebuiltPerStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExposureStepCanvasFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExposureStepCanvasFrame_NothingKept)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasFrameUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasFrameWithoutAdjustmentLayer)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
