// One move of the paint measure's brush stroke on a 4032 x 3024 picture layer: shown through
// the live raster (the dab then a refresh of what changed) beside the whole-picture path (the
// dab then a still copy of the whole bitmap, as the preview without a live raster takes). And a
// whole move event as the canvas takes it, brush or liquify: the stroke step, then the live
// view's frame of 1512 x 1134 drawn into the two buffers it alternates, beside QPainter
// filling the same disc on a picture of the same size.

#include <benchmark/benchmark.h>

#include <QImage>

#include "automation/PerfSampling.h"
#include <QPainter>

#include "render/LiveRaster.h"
#include "render/LiveRasterFrame.h"
#include "render/RasterSession.h"

namespace {

using namespace pelmora;

constexpr int kWidth = 4032;
constexpr int kHeight = 3024;

QImage phonePicture() {
    QImage image(kWidth, kHeight, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            row[x] = 0xFF000000u | static_cast<std::uint32_t>((x * 5 + y) & 0xFF) << 8 |
                     static_cast<std::uint32_t>((x ^ y) & 0xFF);
    }
    return image;
}

Layer phoneLayer() {
    Layer layer;
    layer.content = LayerContent::image(ImageContent{Uuid::random(), {{0, 0}, {1, 1}}});
    layer.frame = {{-740, 0}, {2560, 1920}};
    return layer;
}

void runMoves(benchmark::State& state, bool live) {
    static const QImage picture = phonePicture();
    const Layer layer = phoneLayer();
    auto session = RasterSession::make(layer, RasterSession::Target::pixels, std::nullopt, live,
                                       std::nullopt, picture);
    if (!session || (live && !session->live())) {
        state.SkipWithError("no raster session");
        return;
    }
    const BrushSettings brush = Shots::perfBrush();
    int k = 0;
    for (auto _ : state) {
        session->strokeTo(brush, CanvasTool::brush, false, RetouchOptions{},
                          Shots::perfStrokePoint(layer.frame, k));
        if (live) {
            session->live()->refresh();
            benchmark::DoNotOptimize(session->live()->takeChanged());
        } else {
            std::optional<QImage> still = session->makeImage();
            benchmark::DoNotOptimize(still);
        }
        k = (k + 1) % 60;
    }
}

void BM_PaintMoveLiveRaster(benchmark::State& state) { runMoves(state, true); }
void BM_PaintMoveWholePicture(benchmark::State& state) { runMoves(state, false); }

BENCHMARK(BM_PaintMoveLiveRaster)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintMoveWholePicture)->Unit(benchmark::kMillisecond);

// Argument: 0 the brush, 1 liquify (forward).
void BM_MoveEventShown(benchmark::State& state) {
    static const QImage picture = phonePicture();
    const Layer layer = phoneLayer();
    auto session = RasterSession::make(layer, RasterSession::Target::pixels, std::nullopt, true,
                                       std::nullopt, picture);
    if (!session || !session->live()) return state.SkipWithError("no raster session");
    const CanvasTool tool = state.range(0) == 0 ? CanvasTool::brush : CanvasTool::liquify;
    const BrushSettings brush = Shots::perfBrush();
    LiveRasterPlacement placement;
    placement.size = {1008, 756};
    const double scale = 1.5;
    QImage buffers[2] = {QImage(1512, 1134, QImage::Format_ARGB32_Premultiplied),
                         QImage(1512, 1134, QImage::Format_ARGB32_Premultiplied)};
    LiveRasterScratch scratch;
    LiveRaster& live = *session->live();
    const auto frame = [&](QImage& target) {
        const std::lock_guard guard(live.pixelsLock());
        drawLiveRaster(live.makeImage(), placement, {}, scale, target, scratch, live.takeChanged());
    };
    // The stroke's first step (liquify copies the picture then) and first frames (each buffer
    // drawn whole once) come before timing.
    session->strokeTo(brush, tool, false, RetouchOptions{}, Shots::perfStrokePoint(layer.frame, 0));
    frame(buffers[0]);
    frame(buffers[1]);
    int k = 1;
    for (auto _ : state) {
        session->strokeTo(brush, tool, false, RetouchOptions{}, Shots::perfStrokePoint(layer.frame, k));
        frame(buffers[k % 2]);
        benchmark::DoNotOptimize(buffers[k % 2].constBits());
        if (++k == 60) {
            k = 0;
            session->endStroke();
        }
    }
    state.counters["tiles"] = scratch.frameTilesRedone;
}
BENCHMARK(BM_MoveEventShown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The first move of a liquify stroke on a fresh session: the field is made (the picture kept
// as the stroke found it) and the first step drawn.
void BM_FirstLiquifyMove(benchmark::State& state) {
    static const QImage picture = phonePicture();
    const Layer layer = phoneLayer();
    const BrushSettings brush = Shots::perfBrush();
    for (auto _ : state) {
        state.PauseTiming();
        auto session = RasterSession::make(layer, RasterSession::Target::pixels, std::nullopt, true,
                                           std::nullopt, picture);
        if (!session) return state.SkipWithError("no raster session");
        state.ResumeTiming();
        session->strokeTo(brush, CanvasTool::liquify, false, RetouchOptions{},
                          Shots::perfStrokePoint(layer.frame, 0));
        session->strokeTo(brush, CanvasTool::liquify, false, RetouchOptions{},
                          Shots::perfStrokePoint(layer.frame, 1));
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstLiquifyMove)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The peer: QPainter filling the brush's disc on a picture of the same size, per move.
void BM_PeerQPainterDiscMove(benchmark::State& state) {
    QImage canvas = phonePicture().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const Layer layer = phoneLayer();
    const double perPoint = double(kWidth) / layer.frame.width();
    const double radius = Shots::perfBrush().size * perPoint / 2;
    int k = 0;
    for (auto _ : state) {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(96, 165, 250));
        const Point p = Shots::perfStrokePoint(layer.frame, k);
        painter.drawEllipse(QPointF((p.x - layer.frame.minX()) * perPoint, (p.y - layer.frame.minY()) * perPoint),
                            radius, radius);
        painter.end();
        benchmark::DoNotOptimize(canvas.constBits());
        k = (k + 1) % 60;
    }
}
BENCHMARK(BM_PeerQPainterDiscMove)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
