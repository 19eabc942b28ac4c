// The raster tool overlay's hot paths: one move of a 200-move brush stroke on a 4096 x 4096
// picture at sizes 40 and 600, painted into the live raster and drawn into a 1000 x 1000
// display frame, beside QPainter::drawEllipse on a QImage of the same size; a tick of the
// marching ants over outlines of 1k, 10k and 100k segments; and the commit's PNG encoding of the
// 4096 x 4096 picture at zlib levels 1, 3 and 6 beside QImageWriter's default.

#include <benchmark/benchmark.h>

#include <cmath>

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include "render/ImageEncoders.h"
#include "render/LiveRaster.h"
#include "render/LiveRasterFrame.h"
#include "render/RasterSession.h"
#include "ui/design/MarchingAnts.h"

namespace {

using namespace pelmora;

constexpr int kSide = 4096;
constexpr int kShown = 1000;
constexpr int kMoves = 200;

QImage photo() {
    QImage image(kSide, kSide, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < kSide; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < kSide; ++x)
            row[x] = 0xFF000000u | static_cast<std::uint32_t>((x * 7 + y * 3) & 0xFF) << 8 |
                     static_cast<std::uint32_t>((x ^ y) & 0xFF);
    }
    return image;
}

const QImage& sharedPhoto() {
    static const QImage image = photo();
    return image;
}

// Move i of the stroke: a diagonal across the picture, in page points (the layer is shown
// 1000 points wide, so a page point is 4.096 pixels).
Point strokePoint(int i) {
    return {100 + 800.0 * i / kMoves, 150 + 700.0 * i / kMoves};
}

void BM_BrushMoveShownAt1000(benchmark::State& state) {
    Layer layer;
    layer.content = LayerContent::image(ImageContent{Uuid::random(), {{0, 0}, {1, 1}}});
    layer.frame = {{0, 0}, {kShown, kShown}};
    auto session = RasterSession::make(layer, RasterSession::Target::pixels, std::nullopt, true,
                                       std::nullopt, sharedPhoto());
    if (!session || !session->live()) return state.SkipWithError("no session");
    BrushSettings brush;
    // The size is in page points; at 1000 points over 4096 pixels that is 4.096 pixels each.
    brush.size = double(state.range(0)) / 4.096;
    QImage frame(kShown, kShown, QImage::Format_ARGB32_Premultiplied);
    LiveRasterScratch scratch;
    LiveRasterPlacement placement;
    placement.size = {kShown, kShown};
    int i = 0;
    for (auto _ : state) {
        session->strokeTo(brush, CanvasTool::brush, false, {}, strokePoint(i));
        {
            const std::lock_guard guard(session->live()->pixelsLock());
            // As the live view does: only the tiles the move changed are averaged again.
            drawLiveRaster(session->live()->makeImage(), placement, {}, 1.0, frame, scratch,
                           session->live()->takeChanged());
        }
        benchmark::DoNotOptimize(frame.constBits());
        if (++i == kMoves) {
            i = 0;
            session->endStroke();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BrushMoveShownAt1000)->Arg(40)->Arg(600)->Iterations(kMoves)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: QPainter filling the same discs on a QImage of the picture's size (no display frame).
void BM_QPainterEllipseMove(benchmark::State& state) {
    QImage canvas = sharedPhoto().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double radius = double(state.range(0)) / 2;
    int i = 0;
    for (auto _ : state) {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(96, 165, 250));
        const Point p = strokePoint(i);
        painter.drawEllipse(QPointF(p.x * 4.096, p.y * 4.096), radius, radius);
        painter.end();
        benchmark::DoNotOptimize(canvas.constBits());
        if (++i == kMoves) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QPainterEllipseMove)->Arg(40)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();

// A wavy closed outline of n segments around a 3000-pixel mask.
QPainterPath outline(int segments) {
    QPainterPath path;
    for (int k = 0; k < segments; ++k) {
        const double a = 2 * M_PI * k / segments;
        const double r = 1300 + 80 * std::sin(a * 37);
        const QPointF p(1500 + r * std::cos(a), 1500 + r * std::sin(a));
        if (k == 0) path.moveTo(p); else path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

void BM_AntsTick(benchmark::State& state) {
    Layer layer;
    layer.frame = {{100, 100}, {800, 800}};
    layer.rotation = 12;
    const QPainterPath path = outline(int(state.range(0)));
    QImage view(kShown, kShown, QImage::Format_ARGB32_Premultiplied);
    view.fill(Qt::transparent);
    double t = 0;
    for (auto _ : state) {
        // Each tick places the outline (the view does it when the selection or zoom changes)
        // and draws it over its bounds.
        const QPainterPath placed = MarchingAnts::place(path, layer, 1, {3000, 3000});
        QPainter painter(&view);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(MarchingAnts::paintedBounds(placed));
        MarchingAnts::draw(painter, placed, t);
        painter.end();
        t += 1.0 / 12;
        benchmark::DoNotOptimize(view.constBits());
    }
}
BENCHMARK(BM_AntsTick)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CommitPNGAtLevel(benchmark::State& state) {
    const QImage& image = sharedPhoto();
    std::size_t bytes = 0;
    for (auto _ : state) {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        // Qt's PNG writer takes 0 to 100 and hands zlib value * 9 / 91.
        writer.setCompression(int((state.range(0) * 91 + 8) / 9));
        writer.write(image);
        bytes = std::size_t(out.size());
    }
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_CommitPNGAtLevel)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

// The commit's encoder as it is: QImageWriter with its default settings.
void BM_CommitPNGDefault(benchmark::State& state) {
    const QImage& image = sharedPhoto();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::optional<std::string> png = encodePNG(image);
        bytes = png ? png->size() : 0;
    }
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_CommitPNGDefault)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
