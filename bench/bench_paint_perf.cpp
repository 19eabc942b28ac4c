// One move of the paint measure's brush stroke on a 4032 x 3024 picture layer: shown through
// the live raster (the dab then a refresh of what changed) beside the whole-picture path (the
// dab then a still copy of the whole bitmap, as the preview without a live raster takes).

#include <benchmark/benchmark.h>

#include <QImage>

#include "automation/PerfSampling.h"
#include "render/LiveRaster.h"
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

}  // namespace
