// Typing into a text where it stands, and the context toolbar following the selection.
//
// One keystroke in the inline editor on the twenty-layer 1080 x 1920 page (with a headline added)
// at fit zoom in a 1480 x 920 window (scale 2): the live edit of the text through the editor
// (its height refitted to the measured text) and the frame of the visible region re-composed
// from the cached bitmaps with the edited text left out. The budget is a 16 ms frame; the peer
// is QPainter drawing the same cached bitmaps into a buffer of the same size.
//
// A rebuild of the context toolbar after a selection change (text, picture, shape, two items in
// turn), on the main thread; the budget is 2 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QThreadPool>

#include "platform/core/Scheduler.h"
#include "render/CanvasBitmaps.h"
#include "render/CanvasFrame.h"
#include "render/CanvasTextures.h"
#include "render/LayerRasterizer.h"
#include "support/BenchApp.h"
#include "support/TwentyLayerPage.h"
#include "ui/design/ContextToolbar.h"

namespace {

using namespace pelmora;
using pelmora::bench::bench;

constexpr double kWindowWidth = 1480, kWindowHeight = 920, kScale = 2;

struct View {
    double zoom = 1;
    Rect visible;
    int pw = 0, ph = 0;
};

View fitView(const Design& page) {
    const double zoom = std::min(kWindowWidth / page.size.width, kWindowHeight / page.size.height);
    View v;
    v.zoom = zoom;
    const double w = page.size.width * zoom, h = page.size.height * zoom;
    v.visible = {{0, 0}, {w, h}};
    v.pw = int(std::round(w * kScale));
    v.ph = int(std::round(h * kScale));
    return v;
}

Layer headline() {
    TextStyle style;
    style.size = 88;
    Layer text;
    text.name = "Headline";
    text.content = LayerContent::text(TextContent{"Summer", style});
    text.frame = {{90, 300}, {900, 120}};
    return text;
}

struct Canvas {
    ManualScheduler clock;
    CanvasBitmaps bitmaps;
    QImage buffer;

    Canvas() { bitmaps.setScheduler(&clock); }
    void frame(const Design& page, const std::set<Uuid>& exclude, const View& v) {
        if (buffer.width() != v.pw || buffer.height() != v.ph)
            buffer = QImage(v.pw, v.ph, QImage::Format_ARGB32_Premultiplied);
        const Image image = composeCanvasFrame(bitmaps, page, bench().scope, exclude, v.zoom,
                                               v.visible, kScale, v.pw, v.ph);
        drawFrame(image, buffer);
        CanvasTextures::shared().endFrame();
    }
    void warm(const Design& page, const std::set<Uuid>& exclude, const View& v) {
        for (int i = 0; i < 4; ++i) {
            frame(page, exclude, v);
            while (!bitmaps.pending().empty() || !bitmaps.pendingGroups().empty()) {
                clock.advanceSeconds(CanvasBitmaps::kGroupDelay);
                QThreadPool::globalInstance()->waitForDone();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            }
        }
    }
};

void BM_InlineKeystroke_Ours(benchmark::State& state) {
    const Design& shared = bench().page;
    bench::BenchApp app;
    Project project;
    project.name = "Bench";
    Design page = shared;
    const Layer text = headline();
    page.layers.push_back(text);
    project.designs.push_back(page);
    ProjectEditor& editor = app.open(project);
    editor.setCurrentDesignID(page.id);
    const std::set<Uuid> exclude{text.id};
    const View v = fitView(page);
    Canvas canvas;
    canvas.warm(editor.getCurrentDesign(), exclude, v);
    editor.beginGesture("Edit text");
    std::string typed = "Summer";
    for (auto _ : state) {
        typed.push_back(typed.size() > 40 ? '\n' : 'a');
        if (typed.size() > 80) typed = "Summer";
        editor.updateLayerDuringDrag(text.id, [&](Layer& layer) {
            if (TextContent* content = layer.content.getMutable<LayerContent::Text>()) content->text = typed;
        });
        canvas.frame(editor.getCurrentDesign(), exclude, v);
    }
    editor.endGesture();
    state.counters["pixels"] = double(v.pw) * v.ph;
}

// The peer: QPainter drawing the same cached layer bitmaps, placed and scaled, into a buffer of
// the view's size.
void BM_SameBitmaps_QPainter(benchmark::State& state) {
    Design page = bench().page;
    page.layers.push_back(headline());
    const View v = fitView(page);
    Canvas canvas;
    canvas.warm(page, {}, v);
    const double s = v.zoom * kScale;
    std::vector<std::pair<QImage, QRectF>> drawn;
    for (const Layer& layer : page.layers) {
        if (layer.parentID) continue;
        const auto raster = LayerRasterizer::shared().lookupCached(
            layer, bench().scope, CanvasBitmaps::layerScale(layer, s));
        if (!raster) continue;
        const double p = raster->padding;
        drawn.push_back({raster->image,
                         QRectF((layer.frame.origin.x - p) * s, (layer.frame.origin.y - p) * s,
                                (layer.frame.size.width + 2 * p) * s,
                                (layer.frame.size.height + 2 * p) * s)});
    }
    QImage out(v.pw, v.ph, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        out.fill(Qt::white);
        QPainter painter(&out);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        for (const auto& [image, target] : drawn) painter.drawImage(target, image);
        painter.end();
        benchmark::DoNotOptimize(out.bits());
    }
    state.counters["layers"] = double(drawn.size());
}

void BM_ToolbarRebuild_Ours(benchmark::State& state) {
    bench::BenchApp app;
    Project project;
    project.name = "Bench";
    Design page;
    page.size = {1080, 1920};
    Layer picture;
    picture.content = LayerContent::image(ImageContent{Uuid::random()});
    picture.frame = {{100, 800}, {400, 400}};
    Layer shape;
    shape.content = LayerContent::shape(ShapeContent(ShapeKind::rectangle));
    shape.frame = {{600, 800}, {300, 300}};
    page.layers.push_back(headline());
    page.layers.push_back(picture);
    page.layers.push_back(shape);
    project.designs.push_back(page);
    ProjectEditor& editor = app.open(project);
    editor.setCurrentDesignID(page.id);
    QWidget host;
    ContextToolbar toolbar(editor, &host);
    toolbar.setAnchor({0, 0, 1400, 100});
    const std::vector<std::set<Uuid>> selections = {{page.layers.at(0).id},
                                                    {page.layers.at(1).id},
                                                    {page.layers.at(2).id},
                                                    {page.layers.at(1).id, page.layers.at(2).id}};
    std::size_t turn = 0;
    for (auto _ : state) {
        editor.setSelection(selections[turn++ % selections.size()]);
        toolbar.rebuild();
        state.PauseTiming();
        // The old row goes from the event loop, outside the measured rebuild.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["builds"] = toolbar.buildCount();
}

}  // namespace

BENCHMARK(BM_InlineKeystroke_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SameBitmaps_QPainter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToolbarRebuild_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
