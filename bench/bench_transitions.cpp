// The transitions between main-track clips at p = 0.5, each rendered to an 8-bit BGRA frame
// at 540 x 960 (the preview) and 1080 x 1920 (export); the dissolve beside cv::addWeighted of
// the same two 8-bit frames, and the slide's directional blur at radius 160 beside cv::blur
// with a box of the same length (321 px) on the same float pixels.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/DirectionalBlur.h"
#include "platform/imaging/Image.h"
#include "platform/imaging/ImageRenderer.h"
#include "video/RenderPlan.h"

namespace {

using namespace pelmora;

// Makes an opaque frame of blurred noise. cv::Mat takes rows before columns, hence h before w.
cv::Mat byteFrame(int w, int h, int seed) {
    cv::Mat m(h, w, CV_8UC4);
    cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(255));
    // With an empty kernel size OpenCV derives the kernel from the sigma of 3.
    cv::GaussianBlur(m, m, cv::Size(0, 0), 3);
    // An alpha of 255 makes the colours valid as premultiplied values just as they are. The seed
    // changes only the first channel, blue: with 0x55 a value of 0x0F becomes 0x5A, and with 0 it
    // stays.
    m.forEach<cv::Vec4b>([seed](cv::Vec4b& p, const int*) { p[3] = 255, p[0] ^= seed; });
    return m;
}

// The QImages in the constructor wrap the pixels of a and b without copying them, so the two
// matrices must be declared, and so built, before ia and ib.
struct Frames {
    cv::Mat a, b;
    Image ia, ib;
    std::vector<std::uint8_t> out;
    Frames(int w, int h)
        : a(byteFrame(w, h, 0)),
          b(byteFrame(w, h, 0x55)),
          ia(Image::fromBitmap(
              QImage(a.data, w, h, int(a.step), QImage::Format_ARGB32_Premultiplied))),
          ib(Image::fromBitmap(
              QImage(b.data, w, h, int(b.step), QImage::Format_ARGB32_Premultiplied))),
          out(std::size_t(w) * h * 4) {}
};

// Both sizes are made on the first call and shared by the benchmarks, including the output buffer,
// which each render overwrites. Any width other than 540 gets the large pair.
Frames& frames(int w) {
    static Frames small(540, 960), large(1080, 1920);
    return w == 540 ? small : large;
}

void BM_Transition(benchmark::State& state) {
    const auto kind = TransitionKind(state.range(0));
    // Multiplies before dividing, so the integer result is exact: 540 * 16 / 9 is 960, while 16 /
    // 9 on its own would give 1.
    const int w = int(state.range(1)), h = w * 16 / 9;
    Frames& f = frames(w);
    const ImageRect r = ImageRect::make(0, 0, w, h);
    for (auto _ : state) {
        const Image picture = RenderPlan::transitionImage(kind, f.ia, f.ib, 0.5, r, 0.5, 0.5 / 30);
        if (!renderBytes(picture, {0, 0, w, h}, f.out.data(), std::size_t(w) * 4,
                         ByteOrder::bgra)) {
            state.SkipWithError("render failed");
        }
        benchmark::DoNotOptimize(f.out.data());
    }
    state.SetLabel(std::string(getRawValue(kind)));
}

// Registers each transition at both widths; the kind arrives as range(0) and the width as
// range(1). The loop relies on the enumerators running from 0 without gaps and on pixelate being
// the last.
void kinds(benchmark::internal::Benchmark* b) {
    for (int size : {540, 1080}) {
        for (int k = 0; k <= int(TransitionKind::pixelate); ++k) b->Args({k, size});
    }
}

void BM_Dissolve_Ours(benchmark::State& state) {
    Frames& f = frames(540);
    const ImageRect r = ImageRect::make(0, 0, 540, 960);
    for (auto _ : state) {
        const Image picture =
            RenderPlan::transitionImage(TransitionKind::dissolve, f.ia, f.ib, 0.5, r, 0.5, 0);
        renderBytes(picture, {0, 0, 540, 960}, f.out.data(), 540 * 4, ByteOrder::bgra);
        benchmark::DoNotOptimize(f.out.data());
    }
}

void BM_Dissolve_AddWeighted(benchmark::State& state) {
    Frames& f = frames(540);
    // A header over the shared buffer, 960 rows by 540 columns. Its size and type match the
    // inputs, so addWeighted writes into it and allocates nothing.
    cv::Mat out(960, 540, CV_8UC4, f.out.data());
    for (auto _ : state) {
        cv::addWeighted(f.a, 0.5, f.b, 0.5, 0, out);
        benchmark::DoNotOptimize(out.data);
    }
}

cv::Mat floatFrame() {
    cv::Mat m;
    // Scales bytes to the range 0 to 1: 255 becomes 1 and 51 becomes 0.2.
    frames(540).a.convertTo(m, CV_32FC4, 1.0 / 255);
    return m;
}

void BM_SlideBlur160_Ours(benchmark::State& state) {
    // Static because the library may call this function several times while it looks for an
    // iteration count; the conversion then happens once.
    static const cv::Mat pixels = floatFrame();
    const Image image = Image::fromPixels(pixels);
    const ImageRect r = ImageRect::make(0, 0, 540, 960);
    cv::Mat out;
    for (auto _ : state) {
        renderPixels(directionalBlur(image, 160, 0, r), {0, 0, 540, 960}, out);
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_SlideBlur160_CvBlur(benchmark::State& state) {
    static const cv::Mat pixels = floatFrame();
    cv::Mat out;
    for (auto _ : state) {
        // 321 is 160 pixels on either side plus the centre one. The anchor of -1 centres the box,
        // and the replicated border repeats the edge pixels where the box reaches outside the
        // frame.
        cv::blur(pixels, out, cv::Size(321, 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    }
}

}  // namespace

BENCHMARK(BM_Transition)->Apply(kinds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Dissolve_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Dissolve_AddWeighted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SlideBlur160_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SlideBlur160_CvBlur)->Unit(benchmark::kMillisecond)->UseRealTime();
