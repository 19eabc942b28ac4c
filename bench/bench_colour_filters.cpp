// Colour and filters on a portrait video frame (1080 x 1920 float pixels): each smart filter
// and heavy adjustment beside the nearest OpenCV operation on the same buffer (Gaussian sigma
// 30, unsharp mask, median x 12, motion and lens blur vs filter2D, find edges vs Sobel, reduce
// noise vs bilateralFilter, mosaic vs resize, twirl vs remap); the colour cube build (35937
// evaluations) and apply; and the whole adjustment chain with every slider set, against a
// 33 ms frame.

#include <benchmark/benchmark.h>

#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/Image.h"
#include "platform/imaging/ImageRenderer.h"
#include "render/AdjustmentRender.h"
#include "render/ColorCubes.h"
#include "render/SmartFilterRender.h"
#include "support/PortraitFrame.h"

namespace {

using namespace pelmora;

using bench::portraitFrame;
using bench::portraitImage;
using bench::renderLoop;

// The filter is applied once, while the argument is evaluated, so renderLoop receives a ready
// Image. The meaning of amount and radius depends on the kind; the OpenCV peers below show the
// matching sizes.
void smartFilter(benchmark::State& state, SmartFilterKind kind, double amount, double radius) {
    SmartFilter f = SmartFilter::make(kind);
    f.amount = amount;
    f.radius = radius;
    renderLoop(state, applyFilters({f}, portraitImage(), 1));
}

// --- Ours --------------------------------------------------------------------------------------

void BM_Ours_Gaussian30(benchmark::State& state) {
    Adjustments a;
    a.blur = 1;  // sigma 30
    renderLoop(state, apply(a, portraitImage(), 1));
}
void BM_Ours_UnsharpMask(benchmark::State& state) {
    // Amount 1 and radius 3 correspond to the peer's weights 2 and -1 and its sigma 3.
    smartFilter(state, SmartFilterKind::unsharpMask, 1, 3);
}
void BM_Ours_Median12(benchmark::State& state) {
    smartFilter(state, SmartFilterKind::median, 12, 0);
}
void BM_Ours_MotionBlur(benchmark::State& state) {
    // A reach of 30 to either side matches the peer's kernel of 2 x 30 + 1 = 61 taps.
    smartFilter(state, SmartFilterKind::motionBlur, 30, 0);
}
void BM_Ours_LensBlur(benchmark::State& state) {
    // Radius 12 matches the peer's disc, 2 x 12 + 1 = 25 pixels across.
    smartFilter(state, SmartFilterKind::lensBlur, 12, 0);
}
void BM_Ours_FindEdges(benchmark::State& state) {
    smartFilter(state, SmartFilterKind::findEdges, 3, 0);
}
void BM_Ours_ReduceNoise(benchmark::State& state) {
    smartFilter(state, SmartFilterKind::reduceNoise, 0.03, 0.4);
}
void BM_Ours_Mosaic(benchmark::State& state) {
    smartFilter(state, SmartFilterKind::mosaic, 16, 0);
}
void BM_Ours_Twirl(benchmark::State& state) {
    // 3 is the turn at the centre in radians and 0.45 the radius as a share of the frame's width,
    // as in the remap peer.
    smartFilter(state, SmartFilterKind::twirl, 3, 0.45);
}

void BM_Ours_CubeBuild(benchmark::State& state) {
    ColorGrading g;
    g.shadows.saturation = 0.4;
    g.highlights.luminance = 0.2;
    for (auto _ : state) {
        // Here the build itself sits inside the timed loop, with colorAt evaluated for each of the
        // 33 x 33 x 33 = 35937 cube entries.
        benchmark::DoNotOptimize(makeColorCube([&](const RGB& c) { return colorAt(g, c); }));
    }
}
void BM_Ours_CubeApply(benchmark::State& state) {
    ColorGrading g;
    g.shadows.saturation = 0.4;
    renderLoop(state, applyGrading(portraitImage(), gradingKey(g), g));
}

// Every slider gets a value other than zero, so that none is left neutral. The single-step
// benchmarks copy their settings from here, so a new slider needs both a value here and a place in
// kChainSteps.
Adjustments everySlider() {
    Adjustments a;
    a.exposure = 0.2;
    a.brightness = 0.1;
    a.contrast = 0.2;
    a.highlights = -0.3;
    a.shadows = 0.3;
    a.whites = 0.2;
    a.blacks = -0.1;
    a.saturation = 0.2;
    a.vibrance = 0.3;
    a.temperature = 0.2;
    a.tint = 0.1;
    a.hue = 10;
    a.sharpen = 0.4;
    a.clarity = 0.3;
    a.vignette = 0.3;
    a.grain = 0.2;
    a.blur = 0.05;
    a.fade = 0.1;
    // The mixer and the grading are reached through ->, so each is given a value before one of its
    // members is set.
    a.mixer = ColorMixer{};
    a.mixer->bands[0] = {0.2, 0.1, 0};
    a.grading = ColorGrading{};
    a.grading->midtones.saturation = 0.2;
    return a;
}

void BM_Ours_AdjustmentChainEverySlider(benchmark::State& state) {
    renderLoop(state, apply(everySlider(), portraitImage(), 1));
}

// Each step of the chain alone, with the chain's own setting.
struct ChainStep {
    const char* name;
    void (*set)(Adjustments& step, const Adjustments& all);
};
// The position in this table is the benchmark's argument: 0 is exposure, 5 is hue, 13 is grading.
// Inserting a row in the middle renumbers those after it, so compare runs by label rather than by
// number. Sliders set in one row are timed together.
const ChainStep kChainSteps[] = {
    {"exposure", [](Adjustments& s, const Adjustments& a) { s.exposure = a.exposure; }},
    {"brightness_contrast_saturation",
     [](Adjustments& s, const Adjustments& a) {
         s.brightness = a.brightness, s.contrast = a.contrast, s.saturation = a.saturation;
     }},
    {"highlights_shadows",
     [](Adjustments& s, const Adjustments& a) {
         s.highlights = a.highlights, s.shadows = a.shadows;
     }},
    {"vibrance", [](Adjustments& s, const Adjustments& a) { s.vibrance = a.vibrance; }},
    {"temperature_tint",
     [](Adjustments& s, const Adjustments& a) { s.temperature = a.temperature, s.tint = a.tint; }},
    {"hue", [](Adjustments& s, const Adjustments& a) { s.hue = a.hue; }},
    {"whites_blacks_fade",
     [](Adjustments& s, const Adjustments& a) {
         s.whites = a.whites, s.blacks = a.blacks, s.fade = a.fade;
     }},
    {"clarity", [](Adjustments& s, const Adjustments& a) { s.clarity = a.clarity; }},
    {"sharpen", [](Adjustments& s, const Adjustments& a) { s.sharpen = a.sharpen; }},
    {"blur", [](Adjustments& s, const Adjustments& a) { s.blur = a.blur; }},
    {"vignette", [](Adjustments& s, const Adjustments& a) { s.vignette = a.vignette; }},
    {"grain", [](Adjustments& s, const Adjustments& a) { s.grain = a.grain; }},
    {"mixer", [](Adjustments& s, const Adjustments& a) { s.mixer = a.mixer; }},
    {"grading", [](Adjustments& s, const Adjustments& a) { s.grading = a.grading; }},
};

void BM_Ours_AdjustmentStep(benchmark::State& state) {
    // The index is trusted to lie inside the table; the DenseRange at the registration keeps it
    // there.
    const ChainStep& step = kChainSteps[state.range(0)];
    state.SetLabel(step.name);
    Adjustments a;
    step.set(a, everySlider());
    renderLoop(state, apply(a, portraitImage(), 1));
}

// --- OpenCV on the same buffer -------------------------------------------------------------------

void BM_OpenCV_Gaussian30(benchmark::State& state) {
    cv::Mat out;
    for (auto _ : state) {
        // The kernel spans three sigmas to each side: 2 x 3 x 30 + 1 = 181. OpenCV requires an odd
        // size.
        cv::GaussianBlur(portraitFrame(), out, cv::Size(181, 181), 30, 30, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    }
}
void BM_OpenCV_UnsharpMask(benchmark::State& state) {
    cv::Mat blur, out;
    for (auto _ : state) {
        // Three sigmas to each side again: 2 x 3 x 3 + 1 = 19.
        cv::GaussianBlur(portraitFrame(), blur, cv::Size(19, 19), 3, 3, cv::BORDER_REPLICATE);
        // 2 x source - blur equals source + (source - blur): a pixel of 0.6 whose surroundings
        // blur to 0.5 becomes 0.7. Float results are not clamped, so they may leave 0 to 1.
        cv::addWeighted(portraitFrame(), 2, blur, -1, 0, out);
        benchmark::DoNotOptimize(out.data);
    }
}
void BM_OpenCV_Median12(benchmark::State& state) {
    cv::Mat a, b;
    for (auto _ : state) {
        // The passes overwrite `a`, so each frame starts from a fresh copy; otherwise the
        // filtering would build up from one iteration to the next.
        portraitFrame().copyTo(a);
        for (int k = 0; k < 12; ++k) {
            // For float pixels medianBlur accepts only apertures 3 and 5, so the strength comes
            // from repeated passes. Each swap puts the newest result in `a`, which is why `a` is
            // the output.
            cv::medianBlur(a, b, 3);
            std::swap(a, b);
        }
        benchmark::DoNotOptimize(a.data);
    }
}
void BM_OpenCV_MotionFilter2D(benchmark::State& state) {
    // One row of 61 equal weights that add up to 1, so the blur runs horizontally and keeps the
    // brightness.
    cv::Mat kernel = cv::Mat::zeros(1, 61, CV_32F) + 1.0 / 61;
    cv::Mat out;
    for (auto _ : state) {
        cv::filter2D(portraitFrame(), out, CV_32F, kernel, cv::Point(-1, -1), 0,
                     cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    }
}
void BM_OpenCV_LensFilter2D(benchmark::State& state) {
    cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(25, 25));
    // The mask holds ones inside the ellipse, so its sum is the number of covered pixels. Dividing
    // by it makes the weights add up to 1. The sum is taken before the conversion overwrites the
    // mask.
    kernel.convertTo(kernel, CV_32F, 1.0 / cv::sum(kernel)[0]);
    cv::Mat out;
    for (auto _ : state) {
        cv::filter2D(portraitFrame(), out, CV_32F, kernel, cv::Point(-1, -1), 0,
                     cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    }
}
void BM_OpenCV_Sobel(benchmark::State& state) {
    cv::Mat gx, gy, mag;
    for (auto _ : state) {
        cv::Sobel(portraitFrame(), gx, CV_32F, 1, 0, 3);
        cv::Sobel(portraitFrame(), gy, CV_32F, 0, 1, 3);
        // reshape(1) views the four channels as one row of 4 x 1080 = 4320 floats without copying,
        // so each channel, alpha included, gets its own magnitude.
        cv::magnitude(gx.reshape(1), gy.reshape(1), mag);
        benchmark::DoNotOptimize(mag.data);
    }
}
void BM_OpenCV_Bilateral(benchmark::State& state) {
    cv::Mat rgb, out;
    for (auto _ : state) {
        // bilateralFilter takes one or three channels only, so alpha is dropped first, and that
        // conversion counts towards the time.
        cv::cvtColor(portraitFrame(), rgb, cv::COLOR_BGRA2BGR);
        // The window is 5 pixels wide. With a colour sigma of 0.18, a neighbour whose colour
        // differs by 0.18 keeps about 61 % of its spatial weight.
        cv::bilateralFilter(rgb, out, 5, 0.18, 2);
        benchmark::DoNotOptimize(out.data);
    }
}
void BM_OpenCV_MosaicResize(benchmark::State& state) {
    cv::Mat small, out;
    for (auto _ : state) {
        // 1080 / 16 leaves half a cell over, so one column is added: 68 x 120 cells, each about
        // 15.9 x 16 pixels. The area filter averages each cell.
        cv::resize(portraitFrame(), small,
                   cv::Size(bench::kPortraitWidth / 16 + 1, bench::kPortraitHeight / 16), 0, 0,
                   cv::INTER_AREA);
        // Nearest-neighbour enlargement repeats each average as a flat block; a linear one would
        // smear the cells into each other.
        cv::resize(small, out, portraitFrame().size(), 0, 0, cv::INTER_NEAREST);
        benchmark::DoNotOptimize(out.data);
    }
}
void BM_OpenCV_TwirlRemap(benchmark::State& state) {
    cv::Mat mx(bench::kPortraitHeight, bench::kPortraitWidth, CV_32FC1),
        my(bench::kPortraitHeight, bench::kPortraitWidth, CV_32FC1), out;
    // 0.45 x 1080 = 486 pixels, less than the 540 from the centre to the side, so the whole disc
    // fits in the frame.
    const double R = 0.45 * bench::kPortraitWidth;
    for (auto _ : state) {
        // The maps are built every frame, as ours are.
        for (int y = 0; y < bench::kPortraitHeight; ++y) {
            float* px = mx.ptr<float>(y);
            float* py = my.ptr<float>(y);
            for (int x = 0; x < bench::kPortraitWidth; ++x) {
                const double dx = x - bench::kPortraitWidth / 2.0,
                             dy = y - bench::kPortraitHeight / 2.0;
                const double d = std::sqrt(dx * dx + dy * dy);
                // Outside the disc the offset stays as it is, so those pixels map to themselves.
                double ox = dx, oy = dy;
                if (d < R) {
                    // The angle falls from 3 radians at the centre to 0 at the rim, so no seam
                    // shows there. Halfway out, at 243 pixels, it is 3 x 0.5 x 0.5 = 0.75.
                    const double a = 3 * (1 - d / R) * (1 - d / R);
                    ox = std::cos(a) * dx - std::sin(a) * dy;
                    oy = std::sin(a) * dx + std::cos(a) * dy;
                }
                // remap reads the source at the stored position, so the maps hold where each
                // output pixel comes from, not where it goes.
                px[x] = float(bench::kPortraitWidth / 2.0 + ox);
                py[x] = float(bench::kPortraitHeight / 2.0 + oy);
            }
        }
        cv::remap(portraitFrame(), out, mx, my, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    }
}

}  // namespace

// Each filter is registered next to its peer so that the two results print together. Real time is
// used because work done on other threads would not show in the main thread's CPU time.
BENCHMARK(BM_Ours_Gaussian30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCV_Gaussian30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours_UnsharpMask)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCV_UnsharpMask)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours_Median12)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCV_Median12)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours_MotionBlur)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCV_MotionFilter2D)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours_LensBlur)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCV_LensFilter2D)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours_FindEdges)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCV_Sobel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours_ReduceNoise)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCV_Bilateral)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours_Mosaic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCV_MosaicResize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours_Twirl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCV_TwirlRemap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours_CubeBuild)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours_CubeApply)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours_AdjustmentChainEverySlider)->Unit(benchmark::kMillisecond)->UseRealTime();
// DenseRange includes both ends, hence the - 1: 14 rows give the arguments 0 to 13. Taking the
// size from the table keeps the two in step when a row is added.
BENCHMARK(BM_Ours_AdjustmentStep)
    ->DenseRange(0, int(std::size(kChainSteps)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
