// The smart filter and effects editors during a live slider drag, on an editor over the
// twenty-layer 1080 x 1920 page. One step of the effects column's "Blur" (a drop shadow's) and
// of a filter card's main slider: the live edit, the host handing the stored layer back and
// the controls written in place (no widget made); beside the same step with the editor made
// again for every value (what a view rebuilt per project change would cost). And the canvas
// after one radius step of a blur filter on a picture of the page: the visible part re-composed
// at fit zoom in a 1480 x 920 window (scale 2), the other layers' rasters kept, for the Lens
// Blur (its "Radius" is the amount) and for the High Pass filter (a Gaussian blur of that
// radius).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QThreadPool>

#include "editor/EffectChanges.h"
#include "editor/LayerEditing.h"
#include "editor/SmartFilterStack.h"
#include "platform/core/Scheduler.h"
#include "render/CanvasBitmaps.h"
#include "render/CanvasFrame.h"
#include "render/CanvasTextures.h"
#include "support/BenchApp.h"
#include "support/TwentyLayerPage.h"
#include "ui/image/EffectsEditor.h"
#include "ui/image/FilterCard.h"
#include "ui/image/FiltersEditor.h"
#include "ui/kit/Controls.h"

namespace {

using namespace pelmora;
using pelmora::bench::bench;

constexpr std::size_t kPictureIndex = 3;  // "Picture 2", visible at fit zoom

Project effectsProject() {
    Project project;
    project.name = "Effects";
    Design page = bench().page;
    page.layers.edit(kPictureIndex, [](Layer& layer) {
        layer.effects.shadow = ShadowEffect{{0, 0, 0, 0.55}, 24, 0, 12};
        layer.effects.glow = GlowEffect{{1, 1, 1, 1}, 30, 0.9};
        layer.filters = std::vector<SmartFilter>{SmartFilter::make(SmartFilterKind::motionBlur),
                                                 SmartFilter::make(SmartFilterKind::lensBlur),
                                                 SmartFilter::make(SmartFilterKind::twirl)};
    });
    project.designs = {page};
    return project;
}

// The host of the panels: after each project change it hands the stored layer to the view.
template <class View>
void followLayer(ProjectEditor& editor, View& view, const Uuid& id) {
    QObject::connect(&editor, &ProjectEditor::changed, &view, [&editor, &view, id](EditorField f) {
        if (f != EditorField::project) return;
        if (const auto layer = editor.getCurrentDesign().findLayer(id)) view.setLayer(*layer);
    });
}

double nextBlur(double v) { return v > 110 ? 5 : v + 0.37; }

void BM_EffectsSliderStep_InPlace(benchmark::State& state) {
    pelmora::bench::BenchApp app;
    ProjectEditor& editor = app.open(effectsProject());
    const Layer layer = editor.getCurrentDesign().layers.at(kPictureIndex);
    editor.setSelection({layer.id});
    EffectsEditor view(layer, makeLayerEditing(editor));
    view.resize(276, 1600);
    followLayer(editor, view, layer.id);
    SliderRow* blur = view.row(EffectValue::shadowBlur);
    const int widgets = view.findChildren<QWidget*>().size();
    double v = 24;
    for (auto _ : state) {
        v = nextBlur(v);
        blur->setUserValue(v);
    }
    state.counters["widgetsMade"] = double(view.findChildren<QWidget*>().size() - widgets);
}

void BM_EffectsSliderStep_RebuiltPerStep(benchmark::State& state) {
    pelmora::bench::BenchApp app;
    ProjectEditor& editor = app.open(effectsProject());
    const Uuid id = editor.getCurrentDesign().layers.at(kPictureIndex).id;
    editor.setSelection({id});
    const LayerEditing editing = makeLayerEditing(editor);
    double v = 24;
    for (auto _ : state) {
        v = nextBlur(v);
        editing.live("Shadow", EffectChanges::setValue(EffectValue::shadowBlur, v));
        EffectsEditor view(*editor.getCurrentDesign().findLayer(id), editing);
        view.resize(276, 1600);
        benchmark::DoNotOptimize(view.cornerRow());
    }
}

void BM_FilterSliderStep_InPlace(benchmark::State& state) {
    pelmora::bench::BenchApp app;
    ProjectEditor& editor = app.open(effectsProject());
    const Layer layer = editor.getCurrentDesign().layers.at(kPictureIndex);
    editor.setSelection({layer.id});
    FiltersEditor view(editor, layer);
    view.resize(276, 1400);
    followLayer(editor, view, layer.id);
    SliderRow* distance = view.cards().front()->row(SmartFilterValue::amount);
    double v = 30;
    for (auto _ : state) {
        v = v > 190 ? 5 : v + 0.37;
        distance->setUserValue(v);
    }
    state.counters["cardsMade"] = double(view.cardsMade() - 3);
}

void BM_FilterSliderStep_RebuiltPerStep(benchmark::State& state) {
    pelmora::bench::BenchApp app;
    ProjectEditor& editor = app.open(effectsProject());
    const Layer layer = editor.getCurrentDesign().layers.at(kPictureIndex);
    editor.setSelection({layer.id});
    const Uuid filterID = layer.filters->front().id;
    double v = 30;
    for (auto _ : state) {
        v = v > 190 ? 5 : v + 0.37;
        editor.updateSmartFilterLive(layer.id, filterID, "Distance",
                                     SmartFilterChanges::setValue(SmartFilterValue::amount, v));
        FiltersEditor view(editor, *editor.getCurrentDesign().findLayer(layer.id));
        view.resize(276, 1400);
        benchmark::DoNotOptimize(view.cardsMade());
    }
}

constexpr double kWindowWidth = 1480, kWindowHeight = 920, kScale = 2;

// The page at fit zoom in the window, its caches warmed, with one filter of `kind` on the
// picture; each step moves its amount (the blur's radius) before the frame is composed.
void runFilterFrames(benchmark::State& state, SmartFilterKind kind, double from, double to, bool step) {
    ManualScheduler clock;
    CanvasBitmaps bitmaps;
    bitmaps.setScheduler(&clock);
    Design page = bench().page;
    SmartFilter filter = SmartFilter::make(kind);
    filter.amount = from;
    page.layers.edit(kPictureIndex, [&](Layer& layer) { layer.filters = std::vector<SmartFilter>{filter}; });
    const double zoom = std::min(kWindowWidth / page.size.width, kWindowHeight / page.size.height);
    const double vw = std::min(page.size.width * zoom, kWindowWidth);
    const double vh = std::min(page.size.height * zoom, kWindowHeight);
    const Rect visible{{0, 0}, {vw, vh}};
    const int pw = int(std::round(vw * kScale)), ph = int(std::round(vh * kScale));
    QImage buffer(pw, ph, QImage::Format_ARGB32_Premultiplied);
    const auto frame = [&] {
        const Image image = composeCanvasFrame(bitmaps, page, bench().scope, {}, zoom, visible, kScale, pw, ph);
        drawFrame(image, buffer);
        CanvasTextures::shared().endFrame();
    };
    for (int i = 0; i < 4; ++i) {
        frame();
        while (!bitmaps.pending().empty() || !bitmaps.pendingGroups().empty()) {
            clock.advanceSeconds(CanvasBitmaps::kGroupDelay);
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }
    double v = from;
    for (auto _ : state) {
        if (step) {
            v = v + 0.5 > to ? from : v + 0.5;
            page.layers.edit(kPictureIndex, [&](Layer& layer) { layer.filters->front().amount = v; });
        }
        frame();
    }
    state.counters["pixels"] = double(pw) * ph;
}

void BM_LensBlurRadiusStepCanvasFrame(benchmark::State& state) {
    runFilterFrames(state, SmartFilterKind::lensBlur, 8, 40, true);
}
void BM_HighPassRadiusStepCanvasFrame(benchmark::State& state) {
    runFilterFrames(state, SmartFilterKind::highPass, 4, 40, true);
}
// The same frame with nothing changed: what any frame of this page costs on this machine.
void BM_FilteredCanvasFrameUnchanged(benchmark::State& state) {
    runFilterFrames(state, SmartFilterKind::lensBlur, 12, 12, false);
}

}  // namespace

BENCHMARK(BM_EffectsSliderStep_InPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectsSliderStep_RebuiltPerStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterSliderStep_InPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterSliderStep_RebuiltPerStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LensBlurRadiusStepCanvasFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HighPassRadiusStepCanvasFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilteredCanvasFrameUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
