// The raster session's hot paths on a 4096 x 4096 picture: a 100-dab brush stroke at radius 100
// beside QPainter drawing the same radial-gradient discs, and a liquify redraw of the whole
// picture beside cv::remap through the same displacement map.

#include <benchmark/benchmark.h>

#include <QPainter>
#include <QRadialGradient>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "render/LiquifyField.h"
#include "render/RasterSession.h"

namespace {

using namespace pelmora;

constexpr int kSide = 4096;
constexpr double kRadius = 100;
constexpr int kDabs = 100;

QImage photo() {
    QImage image(kSide, kSide, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < kSide; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < kSide; ++x) {
            // On a little-endian machine the low byte is red (x ^ y), the next green (7x + 3y,
            // modulo 256), blue is 0 and alpha 255. Pixel (10, 3) has red 9 and green 79. Full
            // alpha keeps the values valid as premultiplied ones.
            row[x] = 0xFF000000u | static_cast<std::uint32_t>((x * 7 + y * 3) & 0xFF) << 8 |
                     static_cast<std::uint32_t>((x ^ y) & 0xFF);
        }
    }
    return image;
}

// Dab centres of the stroke, the first twice: the first step stamps twice, every later step once,
// 25 pixels (the spacing, R / 4) apart.
std::vector<QPointF> dabCentres() {
    std::vector<QPointF> centres;
    const QPointF start(600, 700), step(20, 15);
    centres.push_back(start);
    // i = 0 repeats the start, which makes 1 + 99 = 100 entries. A step of (20, 15) is 25 long,
    // and the last centre is (2560, 2170), so every disc of radius 100 lies wholly inside the
    // picture.
    for (int i = 0; i < kDabs - 1; ++i) centres.push_back(start + step * i);
    return centres;
}

void BM_SessionStroke100Dabs(benchmark::State& state) {
    Layer layer;
    layer.content = LayerContent::image(ImageContent{Uuid::random(), {{0, 0}, {1, 1}}});
    // The frame has the picture's own size, so the dab centres are the same numbers in layer and
    // pixel coordinates.
    layer.frame = {{0, 0}, {kSide, kSide}};
    auto session =
        RasterSession::make(layer, RasterSession::Target::pixels, {}, false, {}, photo());
    BrushSettings brush;
    // The brush size is a diameter, the peer's kRadius doubled.
    brush.size = 2 * kRadius;
    brush.hardness = 0.7;
    brush.opacity = 1;
    const RetouchOptions options;
    const std::vector<QPointF> centres = dabCentres();
    for (auto _ : state) {
        // Starts at 1 because the first two centres are equal: 99 calls make 100 dabs, the first
        // call stamping twice.
        for (std::size_t i = 1; i < centres.size(); ++i) {
            session->strokeTo(brush, CanvasTool::brush, false, options,
                              {centres[i].x(), centres[i].y()});
        }
        // Ending the stroke on each pass makes the next one begin afresh, with the double stamp
        // the dab count relies on. The session itself is kept, so later passes paint over earlier
        // ones.
        session->endStroke();
        benchmark::DoNotOptimize(session->constBits());
    }
    state.counters["dabs"] = kDabs;
}
BENCHMARK(BM_SessionStroke100Dabs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerQPainterRadialDiscs(benchmark::State& state) {
    QImage canvas = photo();
    QColor colour = QColor::fromRgbF(96 / 255.0, 165 / 255.0, 250 / 255.0);
    // The same colour at zero alpha, so only the alpha changes along the fade.
    QColor clear = colour;
    clear.setAlphaF(0);
    QColor dab = colour;
    dab.setAlphaF(0.35);
    const std::vector<QPointF> centres = dabCentres();
    for (auto _ : state) {
        QPainter painter(&canvas);
        painter.setPen(Qt::NoPen);
        for (const QPointF& c : centres) {
            QRadialGradient gradient(c, kRadius);
            gradient.setColorAt(0, dab);
            // Two equal stops keep the disc flat out to 70 pixels, the counterpart of the brush's
            // hardness of 0.7; from there it fades to nothing at 100.
            gradient.setColorAt(0.7, dab);
            gradient.setColorAt(1, clear);
            painter.setBrush(gradient);
            painter.drawEllipse(c, kRadius, kRadius);
        }
        painter.end();
        benchmark::DoNotOptimize(canvas.constBits());
    }
    state.counters["dabs"] = static_cast<double>(centres.size());
}
BENCHMARK(BM_PeerQPainterRadialDiscs)->Unit(benchmark::kMillisecond)->UseRealTime();

// A field warped by a few strokes of every kind across the picture.
struct WarpedPicture {
    // Must stay declared before field: members are initialised in declaration order, and field is
    // built from this picture's pointer and stride.
    QImage picture = photo();
    LiquifyField field{picture.constBits(), kSide, kSide, picture.bytesPerLine()};
    WarpedPicture() {
        for (int i = 0; i < 40; ++i) {
            // The centres run from (200, 300) to (3710, 3420). Twirl mirrors them left to right
            // and bloat top to bottom, so the 120 warps spread over the picture, and even the
            // widest radius, 200, stays within its edges.
            const float x = 200.0f + 90.0f * i, y = 300.0f + 80.0f * i;
            field.warp(LiquifyMode::forward, false, x, y, 150, 0.5f, 1, {12, -7});
            field.warp(LiquifyMode::twirl, false, kSide - x, y, 200, 0.5f, 1, {});
            field.warp(LiquifyMode::bloat, false, x, kSide - y, 180, 0.5f, 1, {});
        }
    }
};

// Argument: OpenCV's worker threads (0: its default).
void BM_LiquifyRenderWhole(benchmark::State& state) {
    // OpenCV's thread count belongs to the whole process, so it is saved here and put back at the
    // end; otherwise the run with one thread would slow the benchmarks after it.
    const int threads = cv::getNumThreads();
    if (state.range(0) > 0) cv::setNumThreads(static_cast<int>(state.range(0)));
    WarpedPicture warped;
    QImage out(kSide, kSide, QImage::Format_RGBA8888_Premultiplied);
    out.fill(
        Qt::transparent);  // pages touched before timing, as the peer's are after its first run
    for (auto _ : state) {
        warped.field.render(out.bits(), QRectF(0, 0, kSide, kSide));
        benchmark::DoNotOptimize(out.constBits());
    }
    cv::setNumThreads(threads);
}
// Wall-clock time is what counts here, since the CPU time of the main thread would leave out work
// done on OpenCV's workers.
BENCHMARK(BM_LiquifyRenderWhole)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);

void BM_PeerRemapSameMap(benchmark::State& state) {
    const int threads = cv::getNumThreads();
    if (state.range(0) > 0) cv::setNumThreads(static_cast<int>(state.range(0)));
    WarpedPicture warped;
    // Two floats per output pixel: the absolute position in the source to read from. The map is
    // filled before the loop, so the peer's time covers the remap alone.
    cv::Mat map(kSide, kSide, CV_32FC2);
    for (int y = 0; y < kSide; ++y) {
        auto* row = map.ptr<cv::Vec2f>(y);
        for (int x = 0; x < kSide; ++x) {
            const Displacement d =
                warped.field.sample(static_cast<float>(x), static_cast<float>(y));
            // remap asks where a pixel comes from, so the displacement is subtracted: with a
            // displacement of (12, -7), output pixel (100, 50) reads source position (88, 57).
            row[x] = {static_cast<float>(x) - d.x, static_cast<float>(y) - d.y};
        }
    }
    // Wraps the picture's memory without copying it, so warped must outlive source. The cast is
    // needed because cv::Mat takes a non-const pointer; remap only reads from it.
    const cv::Mat source(kSide, kSide, CV_8UC4, const_cast<uchar*>(warped.picture.constBits()),
                         static_cast<std::size_t>(warped.picture.bytesPerLine()));
    // Already of the size and type remap produces, so the timed calls write into this memory and
    // allocate no new output.
    cv::Mat out(kSide, kSide, CV_8UC4, cv::Scalar::all(0));
    for (auto _ : state) {
        cv::remap(source, out, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                  cv::Scalar::all(0));
        benchmark::DoNotOptimize(out.data);
    }
    cv::setNumThreads(threads);
}
BENCHMARK(BM_PeerRemapSameMap)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);

}  // namespace
