// The page canvas on the twenty-layer 1080 x 1920 page at fit zoom in a 1480 x 920 window
// (scale 2): a frame after moving one layer, its rasters cached and the drag under way (composed
// on the main thread over the pixels kept around the moving layer, drawn into the view's
// buffer), beside QPainter doing the same work (the pixels below and above the moving layer
// composed once, the layer drawn between them each frame) and beside QPainter composing every
// cached bitmap again, all by the process's processor time into a buffer of the same size; the
// cost at zoom 0.25, 1 and 8 in that window; the rasters a zoom within one quarter octave makes.
// And the live raster view: a 4096 x 4096 raster shown at 1024 x 1024 beside OpenCV's INTER_AREA
// resize and affine warp of the same buffer.

#include <benchmark/benchmark.h>

#include <algorithm>

#include <QGuiApplication>
#include <QPainter>
#include <QThreadPool>

#include <opencv2/imgproc.hpp>

#include "platform/core/Scheduler.h"
#include "render/CanvasBitmaps.h"
#include "render/CanvasFrame.h"
#include "render/CanvasTextures.h"
#include "render/LayerRasterizer.h"
#include "render/LayerCompositor.h"
#include "render/LiveRaster.h"
#include "render/LiveRasterFrame.h"
#include "support/TwentyLayerPage.h"
#include "ui/design/CanvasGeometry.h"

namespace {

using namespace pelmora;
using pelmora::bench::bench;

constexpr double kWindowWidth = 1480, kWindowHeight = 920, kScale = 2;

struct View {
    double zoom = 1;
    Rect visible;
    int pw = 0, ph = 0;
};

// The page at `zoom`, centred in the window, the view covering the page's part in it.
View viewAt(double zoom) {
    const Design& page = bench().page;
    const double w = page.size.width * zoom, h = page.size.height * zoom;
    const double vw = std::min(w, kWindowWidth), vh = std::min(h, kWindowHeight);
    View v;
    v.zoom = zoom;
    v.visible = {{(w - vw) / 2, (h - vh) / 2}, {vw, vh}};
    v.pw = int(std::round(vw * kScale));
    v.ph = int(std::round(vh * kScale));
    return v;
}

double fitZoom() {
    const Design& page = bench().page;
    return std::min(kWindowWidth / page.size.width, kWindowHeight / page.size.height);
}

// Runs the event loop until the caches have every raster, group bitmap and kept pixels they
// asked for.
void settle(CanvasBitmaps& bitmaps, ManualScheduler& clock) {
    while (!bitmaps.pending().empty() || !bitmaps.pendingGroups().empty() ||
           !bitmaps.pendingKept().empty()) {
        clock.advanceSeconds(CanvasBitmaps::kGroupDelay);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

struct Canvas {
    ManualScheduler clock;
    CanvasBitmaps bitmaps;
    QImage buffer;

    Canvas() { bitmaps.setScheduler(&clock); }
    void frame(const Design& page, const View& v) {
        if (buffer.width() != v.pw || buffer.height() != v.ph) {
            buffer = QImage(v.pw, v.ph, QImage::Format_ARGB32_Premultiplied);
        }
        const Image image = composeCanvasFrame(bitmaps, page, bench().scope, {}, v.zoom,
                                               v.visible, kScale, v.pw, v.ph);
        drawFrame(image, buffer);
        CanvasTextures::shared().endFrame();
    }
    void warm(const Design& page, const View& v) {
        for (int i = 0; i < 4; ++i) {
            frame(page, v);
            settle(bitmaps, clock);
        }
    }
    // The first two steps of a drag of one layer, then what they started lands: the steady
    // frames of the drag follow.
    void startMoving(Design& page, std::size_t layer, const View& v) {
        for (double dx : {1.0, -1.0}) {
            page.layers.mutableAt(layer).frame.origin.x += dx;
            frame(page, v);
        }
        settle(bitmaps, clock);
    }
};

void BM_CanvasMoveOneLayer_Ours(benchmark::State& state) {
    Canvas canvas;
    Design page = bench().page;
    const View v = viewAt(fitZoom());
    canvas.warm(page, v);
    canvas.startMoving(page, 6, v);
    const std::size_t before = LayerRasterizer::shared().renderCount();
    const std::size_t kept = canvas.bitmaps.keptFrameCount();
    double dx = 1;
    for (auto _ : state) {
        page.layers.mutableAt(6).frame.origin.x += dx;
        dx = -dx;
        canvas.frame(page, v);
    }
    state.counters["rasters"] = double(LayerRasterizer::shared().renderCount() - before);
    state.counters["pixels"] = double(v.pw) * v.ph;
    // The share of frames drawn over the pixels kept around the moving layer.
    state.counters["kept"] = double(canvas.bitmaps.keptFrameCount() - kept) /
                             double(std::max<std::int64_t>(1, state.iterations()));
}

// One step of a move drag on the page, as the canvas runs it: the snapping against the other
// layers (page edges, centre and 3 lines per layer), the live edit of the dragged layer's
// origin with the groups refitted, then the frame re-composed from the cached bitmaps. The
// peer is QPainter drawing the same bitmaps (below).
void BM_CanvasDragLoop_Ours(benchmark::State& state) {
    Canvas canvas;
    Design page = bench().page;
    const View v = viewAt(fitZoom());
    canvas.warm(page, v);
    const std::size_t dragged = 6;
    canvas.startMoving(page, dragged, v);
    const std::size_t kept = canvas.bitmaps.keptFrameCount();
    const Rect start = page.layers.at(dragged).frame;
    std::vector<Rect> candidates;
    for (std::size_t i = 0; i < page.layers.size(); ++i) {
        if (i != dragged) candidates.push_back(page.layers.at(i).frame);
    }
    double t = 0;
    for (auto _ : state) {
        t = t > 200 ? 0 : t + 3.7;
        const MoveStep step = moveStep(start, t, t / 2, false, false, candidates, page.size,
                                       v.zoom, {});
        page.layers.mutableAt(dragged).frame.origin = {start.minX() + step.dx,
                                                       start.minY() + step.dy};
        page.updateGroupFrames();
        canvas.frame(page, v);
    }
    state.counters["pixels"] = double(v.pw) * v.ph;
    state.counters["kept"] = double(canvas.bitmaps.keptFrameCount() - kept) /
                             double(std::max<std::int64_t>(1, state.iterations()));
}

// The same cached bitmaps, placed and scaled, with the blend modes QPainter has.
struct DrawnLayer {
    std::size_t index;
    QImage image;
    QRectF target;
    QPainter::CompositionMode mode;
    double opacity;
};

std::vector<DrawnLayer> drawnLayers(const Design& page, const View& v) {
    const double s = v.zoom * kScale;
    std::vector<DrawnLayer> drawn;
    for (std::size_t i = 0; i < page.layers.size(); ++i) {
        const Layer& layer = page.layers.at(i);
        if (layer.parentID) continue;
        const auto raster = LayerRasterizer::shared().lookupCached(
            layer, bench().scope, CanvasBitmaps::layerScale(layer, s));
        if (!raster) continue;
        const double p = raster->padding;
        const QRectF r((layer.frame.origin.x - p) * s - v.visible.origin.x * kScale,
                       (layer.frame.origin.y - p) * s - v.visible.origin.y * kScale,
                       (layer.frame.size.width + 2 * p) * s, (layer.frame.size.height + 2 * p) * s);
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
        if (layer.blend == BlendMode::multiply) mode = QPainter::CompositionMode_Multiply;
        if (layer.blend == BlendMode::screen) mode = QPainter::CompositionMode_Screen;
        if (layer.blend == BlendMode::overlay) mode = QPainter::CompositionMode_Overlay;
        drawn.push_back({i, raster->image, r, mode, layer.opacity});
    }
    return drawn;
}

void drawLayer(QPainter& painter, const DrawnLayer& d, double dx = 0) {
    painter.setCompositionMode(d.mode);
    painter.setOpacity(d.opacity);
    painter.drawImage(d.target.translated(dx, 0), d.image);
}

// The peer of a frame of the drag: the work ours does, with QPainter. The layers below the
// moving one and those above it are composed once beforehand (the pixels kept around it); each
// frame draws the pixels below, the moving layer at its new place and the pixels above into a
// buffer of the view's size. Timed by the process's processor time, as ours is.
void BM_CanvasMoveOneLayer_QPainter(benchmark::State& state) {
    Canvas canvas;
    const Design& page = bench().page;
    const View v = viewAt(fitZoom());
    canvas.warm(page, v);
    const std::vector<DrawnLayer> drawn = drawnLayers(page, v);
    const auto moving = std::find_if(drawn.begin(), drawn.end(),
                                     [](const DrawnLayer& d) { return d.index == 6; });
    if (moving == drawn.end()) return state.SkipWithError("the moving layer has no bitmap");
    QImage below(v.pw, v.ph, QImage::Format_ARGB32_Premultiplied);
    QImage above(v.pw, v.ph, QImage::Format_ARGB32_Premultiplied);
    below.fill(Qt::white);
    above.fill(Qt::transparent);
    {
        QPainter under(&below), over(&above);
        for (auto d = drawn.begin(); d != drawn.end(); ++d) {
            if (d == moving) continue;
            QPainter& painter = d < moving ? under : over;
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            drawLayer(painter, *d);
        }
    }
    QImage out(v.pw, v.ph, QImage::Format_ARGB32_Premultiplied);
    const double s = v.zoom * kScale;
    double dx = 1;
    for (auto _ : state) {
        QPainter painter(&out);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, below);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        drawLayer(painter, *moving, dx * s);
        painter.setOpacity(1);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(0, 0, above);
        painter.end();
        dx = -dx;
        benchmark::DoNotOptimize(out.bits());
    }
    state.counters["pixels"] = double(v.pw) * v.ph;
}

// QPainter drawing every cached layer bitmap, placed and scaled, into a buffer of the view's
// size: a whole page composed again (what a frame without kept pixels costs).
void BM_CanvasSameBitmaps_QPainter(benchmark::State& state) {
    Canvas canvas;
    const Design& page = bench().page;
    const View v = viewAt(fitZoom());
    canvas.warm(page, v);
    const std::vector<DrawnLayer> drawn = drawnLayers(page, v);
    QImage out(v.pw, v.ph, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        out.fill(Qt::white);
        QPainter painter(&out);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        for (const DrawnLayer& d : drawn) drawLayer(painter, d);
        painter.end();
        benchmark::DoNotOptimize(out.bits());
    }
    state.counters["layers"] = double(drawn.size());
}

// A frame at zoom 0.25, 1 and 8 (hundredths in the argument): the cost follows the view's
// pixels, not the page's area at that zoom.
void BM_CanvasZoom_Ours(benchmark::State& state) {
    Canvas canvas;
    Design page = bench().page;
    const View v = viewAt(double(state.range(0)) / 100);
    canvas.warm(page, v);
    const std::size_t before = LayerRasterizer::shared().renderCount();
    const std::size_t requests = canvas.bitmaps.requestCount();
    double dx = 1;
    for (auto _ : state) {
        page.layers.mutableAt(6).frame.origin.x += dx;
        dx = -dx;
        canvas.frame(page, v);
    }
    state.counters["rasters"] = double(LayerRasterizer::shared().renderCount() - before);
    state.counters["requests"] = double(canvas.bitmaps.requestCount() - requests);
    state.counters["view_pixels"] = double(v.pw) * v.ph;
    state.counters["page_pixels"] = page.size.width * page.size.height * v.zoom * v.zoom * 4;
}

// Zooming within one quarter octave of the warm zoom: frames made, rasters rendered (0).
void BM_CanvasZoomWithinQuarterOctave_Ours(benchmark::State& state) {
    Canvas canvas;
    const Design& page = bench().page;
    const double zoom = fitZoom();
    // The warm zoom's quarter octave: every zoom from just above the one below up to it.
    const double top = LayerRasterizer::quantizeScale(zoom * kScale) / kScale;
    canvas.warm(page, viewAt(top));
    const std::size_t before = LayerRasterizer::shared().renderCount();
    const std::size_t requests = canvas.bitmaps.requestCount();
    int step = 0;
    for (auto _ : state) {
        const double z = top / (1 + 0.18 * double(step++ % 10) / 10);  // within 2^(1/4)
        canvas.frame(page, viewAt(z));
    }
    state.counters["rasters"] = double(LayerRasterizer::shared().renderCount() - before);
    state.counters["requests"] = double(canvas.bitmaps.requestCount() - requests);
}

std::shared_ptr<LiveRaster> bigRaster() {
    static const std::shared_ptr<LiveRaster> raster = [] {
        std::shared_ptr<LiveRaster> made = LiveRaster::make(4096, 4096, false);
        std::optional<QImage> context = made->makeContext();
        QPainter painter(&*context);
        for (int i = 0; i < 64; ++i) {
            painter.fillRect(i * 64, 0, 64, 4096, QColor::fromHsv(i * 5 % 360, 200, 220));
            painter.fillRect(0, i * 64, 4096, 16, QColor(255, 255, 255, 120));
        }
        return made;
    }();
    return raster;
}

void BM_LiveRasterRefresh_Ours(benchmark::State& state) {
    const std::shared_ptr<LiveRaster> raster = bigRaster();
    LiveRasterPlacement placement;
    placement.size = {1024, 1024};
    QImage target(1024, 1024, QImage::Format_ARGB32_Premultiplied);
    LiveRasterScratch scratch;
    for (auto _ : state) {
        const std::lock_guard guard(raster->pixelsLock());
        drawLiveRaster(raster->makeImage(), placement, {}, 1, target, scratch);
        benchmark::DoNotOptimize(target.bits());
    }
}

void BM_LiveRasterResizeWarp_OpenCV(benchmark::State& state) {
    const QImage image = bigRaster()->makeImage();
    const cv::Mat source(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                         std::size_t(image.bytesPerLine()));
    cv::Mat reduced, out(1024, 1024, CV_8UC4);
    const cv::Matx23d identity(1, 0, 0, 0, 1, 0);
    for (auto _ : state) {
        cv::resize(source, reduced, cv::Size(1024, 1024), 0, 0, cv::INTER_AREA);
        cv::warpAffine(reduced, out, cv::Mat(identity), out.size(), cv::INTER_LINEAR,
                       cv::BORDER_CONSTANT, cv::Scalar::all(0));
        benchmark::DoNotOptimize(out.data);
    }
}

BENCHMARK(BM_CanvasMoveOneLayer_Ours)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_CanvasDragLoop_Ours)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_CanvasMoveOneLayer_QPainter)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_CanvasSameBitmaps_QPainter)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_CanvasZoom_Ours)->Arg(25)->Arg(100)->Arg(800)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_CanvasZoomWithinQuarterOctave_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LiveRasterRefresh_Ours)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_LiveRasterResizeWarp_OpenCV)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
