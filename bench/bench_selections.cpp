// Selection mask changes on a 4096 × 4096 mask, beside OpenCV's dilation with the same disc and
// its Gaussian blur with the same sigma and reach.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <opencv2/imgproc.hpp>

#include "render/SelectionMasks.h"

namespace {

using namespace pelmora;

// Times growing and feathering a mask, each beside an OpenCV call on the same pixels. The mask is
// painted once, on first use, and shared; each call's result goes to a new image, so the
// iterations start from equal input. The amount below sets the OpenCV sizes too, which are written
// out by hand and have to follow it.
constexpr int kSide = 4096;
constexpr double kAmount = 20;

// A lasso-like mask: overlapping ellipses and a polygon, antialiased edges.
const QImage& testMask() {
    static const QImage mask = [] {
        QImage image(kSide, kSide, QImage::Format_Grayscale8);
        image.fill(0);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(1500, 1600), 900, 700);
        painter.drawEllipse(QPointF(2600, 2400), 1100, 900);
        painter.drawPolygon(QPolygonF({{200, 3900}, {1800, 3000}, {1200, 4000}}));
        return image;
    }();
    return mask;
}

cv::Mat matOf(const QImage& image) {
    // Wraps the pixels without copying, so the image has to outlive the Mat and the Mat must only
    // be read. The row length comes from QImage, which may pad its rows.
    return cv::Mat(image.height(), image.width(), CV_8UC1, const_cast<uchar*>(image.constBits()),
                   std::size_t(image.bytesPerLine()));
}

void BM_ExpandMask(benchmark::State& state) {
    const QImage& mask = testMask();
    for (auto _ : state) benchmark::DoNotOptimize(expandMask(mask, kAmount));
}
BENCHMARK(BM_ExpandMask)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCVDilateDisc(benchmark::State& state) {
    const cv::Mat source = matOf(testMask());
    // Radius 20 on both sides of a centre pixel: 2 × 20 + 1 = 41.
    const cv::Mat disc = cv::getStructuringElement(cv::MORPH_ELLIPSE, {41, 41});
    for (auto _ : state) {
        cv::Mat out;
        cv::dilate(source, out, disc, {-1, -1}, 1, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCVDilateDisc)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FeatherMask(benchmark::State& state) {
    const QImage& mask = testMask();
    for (auto _ : state) benchmark::DoNotOptimize(featherMask(mask, kAmount));
}
BENCHMARK(BM_FeatherMask)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCVGaussianBlur(benchmark::State& state) {
    const cv::Mat source = matOf(testMask());
    for (auto _ : state) {
        cv::Mat out;
        // Sigma is 20 / 2 = 10 and the kernel reaches three sigmas each way: 2 × 30 + 1 = 61.
        cv::GaussianBlur(source, out, {61, 61}, kAmount / 2, kAmount / 2, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCVGaussianBlur)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
