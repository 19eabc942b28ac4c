// A page-wide mask of 4096 x 4096 grey pixels drawn again for a canvas change: a quarter turn
// and a canvas grown by 904 pixels on the right, beside OpenCV's affine warp with the same
// matrix, bilinear, into a constant border (the peer); and the whole step with its PNG.

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "editor/TransformedMask.h"

namespace {

using namespace pelmora;

constexpr int kSide = 4096;

QImage makeMask() {
    QImage image(kSide, kSide, QImage::Format_Grayscale8);
    cv::Mat view(kSide, kSide, CV_8UC1, image.bits(), std::size_t(image.bytesPerLine()));
    cv::randu(view, 0, 256);
    cv::GaussianBlur(view, view, {0, 0}, 8);
    return image;
}

const QImage& mask() {
    static const QImage image = makeMask();
    return image;
}

void BM_MaskQuarterTurn(benchmark::State& state) {
    const CanvasTransform turn = CanvasTransform::quarterTurn(true, kSide, kSide);
    mask();
    for (auto _ : state) {
        auto out = drawTransformedMask(mask(), turn, true, {kSide, kSide}, {kSide, kSide});
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_MaskQuarterTurn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MaskCanvasGrown(benchmark::State& state) {
    mask();
    for (auto _ : state) {
        auto out = drawTransformedMask(mask(), {}, true, {kSide, kSide}, {5000, kSide});
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_MaskCanvasGrown)->Unit(benchmark::kMillisecond)->UseRealTime();

void peerWarp(benchmark::State& state, const cv::Mat& matrix, cv::Size size) {
    const QImage& image = mask();
    const cv::Mat source(kSide, kSide, CV_8UC1, const_cast<uchar*>(image.constBits()),
                         std::size_t(image.bytesPerLine()));
    for (auto _ : state) {
        // A new bitmap each time, as the mask step makes one.
        cv::Mat out;
        cv::warpAffine(source, out, matrix, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 255);
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_PeerWarpQuarterTurn(benchmark::State& state) {
    // Pixel centres: x' = (S - 1) - y, y' = x.
    const cv::Mat matrix = (cv::Mat_<double>(2, 3) << 0, -1, kSide - 1, 1, 0, 0);
    peerWarp(state, matrix, {kSide, kSide});
}
BENCHMARK(BM_PeerWarpQuarterTurn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerWarpCanvasGrown(benchmark::State& state) {
    const cv::Mat matrix = (cv::Mat_<double>(2, 3) << 1, 0, 0, 0, 1, 0);
    peerWarp(state, matrix, {5000, kSide});
}
BENCHMARK(BM_PeerWarpCanvasGrown)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MaskQuarterTurnWithPNG(benchmark::State& state) {
    const CanvasTransform turn = CanvasTransform::quarterTurn(true, kSide, kSide);
    mask();
    for (auto _ : state) {
        auto png = renderTransformedMask(mask(), turn, true, {kSide, kSide}, {kSide, kSide});
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(BM_MaskQuarterTurnWithPNG)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
