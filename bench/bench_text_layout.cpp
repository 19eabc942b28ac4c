// Text measurement as the editor and the caption renderer call it: one text, and a page refit.
#include "model/Design.h"
#include "render/TextLayout.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

namespace pelmora {
namespace {

// Fonts need a QGuiApplication; benchmark_main does not make one.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "bench_text_layout";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

TextContent sample(const char* fontName) {
    TextStyle style;
    style.fontName = fontName;
    style.size = 72;
    return TextContent{"The quick brown fox jumps over the lazy dog again and again", style};
}

void BM_MeasureHeight(benchmark::State& state) {
    ensureApplication();
    const TextContent text = sample(state.range(0) ? "Helvetica Neue" : "Inter");
    for (auto _ : state) benchmark::DoNotOptimize(measureHeight(text, 600));
}
BENCHMARK(BM_MeasureHeight)->Arg(0)->Arg(1);

void BM_FitTwentyTextFrames(benchmark::State& state) {
    ensureApplication();
    Design page;
    for (int i = 0; i < 20; ++i) {
        Layer layer;
        layer.content = LayerContent::text(sample(i % 2 ? "Avenir Next" : "Helvetica Neue"));
        layer.frame = {{0, double(i) * 100}, {400 + 10.0 * i, 100}};
        page.layers.push_back(layer);
    }
    QtTextMeasurer measurer;
    for (auto _ : state) benchmark::DoNotOptimize(page.fitTextFrames(measurer));
}
BENCHMARK(BM_FitTwentyTextFrames);

}  // namespace
}  // namespace pelmora
