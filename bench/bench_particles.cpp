// The particle layer pictures of the four kinds for a portrait 1080 x 1920 layer, against the
// per-frame budget of 5 ms, beside clearing the same bitmap alone (the floor of any drawing
// into a fresh (W + 2M) x (H + 2M) picture).

#include <benchmark/benchmark.h>

#include <QImage>

#include "model/Layer.h"
#include "render/Particles.h"

namespace {

using namespace pelmora;

void particleLayer(benchmark::State& state, ShapeKind kind, double time) {
    Layer layer;
    layer.frame = Rect{{0, 0}, {1080, 1920}};
    const ShapeContent content(kind, Fill::color({0.95, 0.55, 0.2, 1}));
    for (auto _ : state) {
        auto picture = Particles::makeLayerImage(content, layer, time, 1, 0.5 / 30);
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK_CAPTURE(particleLayer, confetti, ShapeKind::confetti, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(particleLayer, sparks, ShapeKind::sparks, 0.3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(particleLayer, debris, ShapeKind::debris, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(particleLayer, embers, ShapeKind::embers, 7.0)->Unit(benchmark::kMillisecond);

void clearBitmapOnly(benchmark::State& state) {
    QImage bitmap(1080 + 960, 1920 + 960, QImage::Format_RGBA8888_Premultiplied);
    for (auto _ : state) {
        bitmap.fill(Qt::transparent);
        benchmark::DoNotOptimize(bitmap.bits());
    }
}
BENCHMARK(clearBitmapOnly)->Unit(benchmark::kMillisecond);

}  // namespace
