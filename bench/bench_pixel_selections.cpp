// The selection tools' hot paths: a magic-wand click on a 4096 x 4096 picture beside OpenCV's
// flood fill of the same region alone, a resting liquify tick at brush size 600 (one twirl dab
// and its redraw, what the 33 ms hold does), and a freehand lasso of 2,000 points repainted over
// its bounds with the overlay's dashed cosmetic pen (one 16 ms frame's worth).

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include <QPainter>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "render/LiquifyField.h"
#include "render/SelectionMasks.h"

namespace {

using namespace pelmora;

constexpr int kWandSide = 4096;

// A flat field with a noisy band: the click's region is most of the picture.
QImage wandPicture() {
    QImage image(kWandSide, kWandSide, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < kWandSide; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < kWandSide; ++x) {
            const bool band = (x / 64 + y / 64) % 7 == 0;
            row[x] = band ? 0xFF000000u | std::uint32_t((x * 13 + y * 7) & 0xFFFFFF)
                          : 0xFF406080u;
        }
    }
    return image;
}

void BM_WandClick4096(benchmark::State& state) {
    const QImage picture = wandPicture();
    for (auto _ : state) {
        std::optional<QImage> mask = makeMagicWandMask(picture, 32, true, 10, 10);
        benchmark::DoNotOptimize(mask);
    }
}
BENCHMARK(BM_WandClick4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: cv::floodFill over the same pixels (its three colour channels) into a mask.
void BM_PeerCvFloodFill4096(benchmark::State& state) {
    const QImage picture = wandPicture();
    cv::Mat rgba(kWandSide, kWandSide, CV_8UC4, const_cast<uchar*>(picture.constBits()),
                 std::size_t(picture.bytesPerLine()));
    cv::Mat rgb;
    cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
    cv::Mat mask(kWandSide + 2, kWandSide + 2, CV_8UC1);
    for (auto _ : state) {
        mask.setTo(0);
        cv::floodFill(rgb, mask, cv::Point(10, 10), cv::Scalar(), nullptr, cv::Scalar::all(32),
                      cv::Scalar::all(32), 4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY |
                                               (255 << 8));
        benchmark::DoNotOptimize(mask.data);
    }
}
BENCHMARK(BM_PeerCvFloodFill4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// One resting twirl dab of a 600 point brush at one pixel per point, and its redraw.
void BM_LiquifyTick600(benchmark::State& state) {
    QImage picture = wandPicture();
    LiquifyField field(picture.constBits(), kWandSide, kWandSide, picture.bytesPerLine());
    QImage out = picture.copy();
    const float r = 300;
    const float x = 2000, y = 2000;
    for (auto _ : state) {
        field.warp(LiquifyMode::twirl, false, x, y, r, 0.5f, 1, {});
        field.render(out.bits(), QRectF(x - (r + 2), y - (r + 2), 2 * r + 4, 2 * r + 4));
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_LiquifyTick600)->Unit(benchmark::kMillisecond)->UseRealTime();

// The lasso's rubber band of 2,000 points drawn over its bounds on a window-sized surface.
void BM_LassoRepaint2000(benchmark::State& state) {
    std::vector<QPointF> points;
    for (int i = 0; i < 2000; ++i) {
        const double t = i / 2000.0 * 2 * std::numbers::pi;
        points.emplace_back(700 + 400 * std::cos(t) + 30 * std::sin(13 * t),
                            450 + 300 * std::sin(t) + 20 * std::cos(17 * t));
    }
    QImage surface(1440, 900, QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::transparent);
    QRectF bounds = QPolygonF(QList<QPointF>(points.begin(), points.end())).boundingRect().adjusted(-2, -2, 2, 2);
    for (auto _ : state) {
        QPainter painter(&surface);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(bounds);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(bounds, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        QPen pen(Qt::white, 1);
        pen.setCosmetic(true);
        pen.setDashPattern({4, 3});
        painter.setPen(pen);
        painter.drawPolyline(points.data(), int(points.size()));
        painter.end();
        benchmark::DoNotOptimize(surface.constBits());
    }
}
BENCHMARK(BM_LassoRepaint2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
