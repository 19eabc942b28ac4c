// Each vector kernel family on a portrait video frame (1080 x 1920 float pixels), through the
// filter that uses it: the colour cube, the linear-light gain tables, colour controls,
// vibrance, curves, the detail filters, the vertical box and the zoom blur, the coarse
// Gaussian, the bilinear warp (turned, scaled, moved), the smooth reduction and the radial
// gradient. Run the same program built from another revision to set the two side by side.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/ColorFilters.h"
#include "platform/imaging/DetailFilters.h"
#include "platform/imaging/DirectionalBlur.h"
#include "platform/imaging/Image.h"
#include "platform/imaging/ImageRenderer.h"
#include "platform/imaging/ZoomBlur.h"
#include "support/PortraitFrame.h"

namespace {

using namespace pelmora;

using bench::portraitFrame;
using bench::portraitImage;
using bench::renderLoop;

// The generator starts from the same seed on every call, so a given size and range gives identical
// values in each run and in each build being compared. Callers build the table while evaluating
// the argument to renderLoop, so it is filled once, before that function starts, and not per
// iteration.
std::shared_ptr<const std::vector<float>> randomTable(std::size_t size, float lo, float hi) {
    auto t = std::make_shared<std::vector<float>>(size);
    cv::RNG rng(3);
    for (float& v : *t) v = rng.uniform(lo, hi);
    return t;
}

void BM_CubeLookup(benchmark::State& state) {
    // The table holds four floats for each point of a 33-step grid along three axes: 35,937
    // points, 143,748 floats. The side passed last must match the table's size. Random entries
    // leave neighbouring points unrelated, so the lookup can't settle on a smooth or constant
    // cube.
    renderLoop(state, portraitImage().colorCube(randomTable(33 * 33 * 33 * 4, 0, 1), 33));
}
void BM_GainTables(benchmark::State& state) {
    renderLoop(state, exposureAdjusted(portraitImage(), 0.6));
}
void BM_ColourControls(benchmark::State& state) {
    renderLoop(state, colorControls(portraitImage(), 0.1, 1.2, 0.8));
}
void BM_Vibrance(benchmark::State& state) {
    renderLoop(state, vibranceAdjusted(portraitImage(), 0.6));
}
void BM_Curves(benchmark::State& state) {
    // Three floats for each of 256 steps, 768 in all; the count passed last has to agree with that
    // size.
    renderLoop(state, colorCurves(portraitImage(), randomTable(256 * 3, 0, 1), 256));
}
void BM_UnsharpMask(benchmark::State& state) {
    renderLoop(state, unsharpMasked(portraitImage(), 2.5, 0.7));
}
void BM_LumaSharpen(benchmark::State& state) {
    renderLoop(state, sharpenedLuminance(portraitImage(), 0.6, 1.5));
}
void BM_HighlightsShadows(benchmark::State& state) {
    renderLoop(state, highlightShadowAdjusted(portraitImage(), 0.6, 0.4, 3));
}
void BM_Vignette(benchmark::State& state) {
    // The centre is the middle of the 1080 x 1920 frame, as in the zoom blur and the radial
    // gradient.
    renderLoop(state, vignetted(portraitImage(), ImagePoint{540, 960}, 900, 0.8, 0.5));
}
void BM_VerticalBox(benchmark::State& state) {
    // The angle is in radians; a quarter turn points the blur along the columns.
    renderLoop(state, directionalBlurred(portraitImage(), 20, M_PI / 2));
}
void BM_ZoomBlur(benchmark::State& state) {
    renderLoop(state, zoomBlurred(portraitImage().clampedToExtent(), ImagePoint{540, 960}, 24));
}
void BM_CoarseGaussian(benchmark::State& state) {
    renderLoop(state, portraitImage().gaussianBlurred(30));
}
void BM_WarpTurned(benchmark::State& state) {
    // Since c and s come from one angle (0.3 radians, about 17 degrees), the matrix turns the
    // picture without resizing it.
    const double c = std::cos(0.3), s = std::sin(0.3);
    renderLoop(state, portraitImage().transformed(Affine{c, s, -s, c, 40.5, -20.25}));
}
void BM_WarpScaled(benchmark::State& state) {
    renderLoop(state, portraitImage().transformed(Affine{1.3, 0, 0, 1.3, -50.25, -80.5}));
}
void BM_WarpMoved(benchmark::State& state) {
    // The fractions matter: a shift by whole pixels would need no blending, while 10.25 and -7.5
    // put each sample between pixels on both axes.
    renderLoop(state, portraitImage().transformed(Affine::translation(10.25, -7.5)));
}
void BM_SmoothReduction(benchmark::State& state) {
    // At 0.45 the frame shrinks to 486 x 864, so one result pixel spans about 2.2 source pixels
    // each way. This is the only warp here that names its sampling mode; the others take the
    // default.
    renderLoop(state, portraitImage().transformed(Affine{0.45, 0, 0, 0.45, 100, 200},
                                                  Sampling::highQuality));
}
void BM_RadialGradient(benchmark::State& state) {
    // No picture is read here. The two colours differ in all four components, alpha included, so
    // none stays constant across the gradient.
    renderLoop(state, Image::radialGradient(ImagePoint{540, 960}, 100, 1000,
                                            Color4{1, 0.5f, 0.2f, 1}, Color4{0, 0.3f, 0.9f, 0.4f}));
}

}  // namespace

// Wall-clock time decides the iteration count for these benchmarks, so work a filter hands to
// other threads still counts.
BENCHMARK(BM_CubeLookup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GainTables)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColourControls)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Vibrance)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Curves)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnsharpMask)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LumaSharpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HighlightsShadows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Vignette)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VerticalBox)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZoomBlur)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CoarseGaussian)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WarpTurned)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WarpScaled)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WarpMoved)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmoothReduction)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RadialGradient)->Unit(benchmark::kMillisecond)->UseRealTime();
