// A 1080 x 1920 page of twenty mixed layers (pictures, two of them masked, colour and gradient
// layers, a nested page, a shadowed group, blends, an outline and a glow) rendered to 8 bits:
// warm (the layer cache full, one layer moved each time), cold (layer cache empty, pictures
// decoded) and, as the peer, QPainter drawing the same layers without effects or masks.
// Peak memory is reported on the cold render.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cstdlib>
#include <filesystem>

#include "model/Asset.h"
#include "model/Design.h"
#include "platform/core/DataFolder.h"
#include "render/BitmapRender.h"
#include "render/LayerRasterizer.h"
#include "render/RenderScope.h"
#include "storage/AssetFiles.h"
#include "support/TwentyLayerPage.h"

namespace {

using namespace pelmora;
using pelmora::bench::Bench;
using pelmora::bench::bench;

// The high-water mark of the whole process, which never falls when memory is freed. Linux gives
// ru_maxrss in KiB, hence the division by 1024 for MiB in the caller.
long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The warm and cold runs share this path, so they differ in what is cached beforehand and in the
// moved layer. DoNotOptimize keeps the finished bitmap from being discarded as unused.
void renderPage(const Design& page, const RenderScope& scope) {
    const std::optional<QImage> bitmap =
        renderCGImage(RenderScope::renderDesignCached(page, scope, 1));
    benchmark::DoNotOptimize(bitmap);
}

void BM_PageWarmMoveOneLayer_Ours(benchmark::State& state) {
    const Bench& b = bench();
    // A copy, because the loop moves a layer and the shared bench page must stay as it is for the
    // other benchmarks.
    Design page = b.page;
    renderPage(page, b.scope);
    double dx = 1;
    for (auto _ : state) {
        Layer& moved = page.layers.mutableAt(6);
        moved.frame.origin.x += dx;
        // The sign flips each round, so x alternates between its start and start + 1: every frame
        // differs from the one before, yet the layer never drifts however many rounds run.
        dx = -dx;
        renderPage(page, b.scope);
    }
}

void BM_PageCold_Ours(benchmark::State& state) {
    const Bench& b = bench();
    renderPage(b.page, b.scope);  // pictures decoded
    // Taken after the first render, so the rise leaves out what that render needed. Being a
    // difference of two peaks, it stays 0 if the loop never exceeds the earlier peak; from 409,600
    // to 430,080 KiB it reports 20 MiB.
    const long before = peakResidentKiB();
    for (auto _ : state) {
        // Emptied inside the timed loop, since each render fills the cache again and the next
        // round would otherwise be warm.
        LayerRasterizer::shared().cache().removeAll();
        renderPage(b.page, b.scope);
    }
    state.counters["peak_MiB"] = double(peakResidentKiB()) / 1024;
    state.counters["peak_rise_MiB"] = double(peakResidentKiB() - before) / 1024;
}

// Gradients are laid out in the painter's coordinates from `r`, so `r` must be the very rectangle
// being painted. The linear one runs from top to bottom.
QBrush fillBrush(const Fill& fill, const QRectF& r) {
    if (const auto* c = std::get_if<Fill::Color>(&fill.value))
        return QColor::fromRgbF(c->color.r, c->color.g, c->color.b, c->color.a);
    const auto stops = [](const std::vector<GradientStop>& s, QGradient& g) {
        for (const GradientStop& stop : s)
            g.setColorAt(stop.location,
                         QColor::fromRgbF(stop.color.r, stop.color.g, stop.color.b, stop.color.a));
    };
    if (const auto* l = std::get_if<Fill::Linear>(&fill.value)) {
        QLinearGradient g(r.left(), r.top(), r.left(), r.bottom());
        stops(l->stops, g);
        return g;
    }
    // Radial is the last case left; std::get throws if the variant holds anything else.
    const auto& radial = std::get<Fill::Radial>(fill.value);
    // On a 100 x 100 rectangle the radius is 60 while a corner lies about 70.7 from the centre, so
    // the corners keep the last stop's colour.
    QRadialGradient g(r.center(), 0.6 * std::max(r.width(), r.height()));
    stops(radial.stops, g);
    return g;
}

// Blends without a case here are painted as plain source-over.
QPainter::CompositionMode modeOf(BlendMode blend) {
    switch (blend) {
        case BlendMode::multiply:
            return QPainter::CompositionMode_Multiply;
        case BlendMode::screen:
            return QPainter::CompositionMode_Screen;
        case BlendMode::overlay:
            return QPainter::CompositionMode_Overlay;
        default:
            return QPainter::CompositionMode_SourceOver;
    }
}

void BM_PageSameLayers_QPainter(benchmark::State& state) {
    const Bench& b = bench();
    QImage out(1080, 1920, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Blends and opacity act on the pixels beneath, so each round must start from white and
        // not from the previous picture.
        out.fill(Qt::white);
        QPainter painter(&out);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const auto& layers = b.page.layers;
        // The index ties a layer to its entry in b.pictures; a null image there means the layer is
        // tried as a colour or nested page instead.
        for (std::size_t i = 0; i < layers.size(); ++i) {
            const Layer& layer = layers[i];
            const QRectF r(layer.frame.origin.x, layer.frame.origin.y, layer.frame.width(),
                           layer.frame.height());
            // Painter state carries over between layers, so mode and opacity are set for each one,
            // even when plain.
            painter.setCompositionMode(modeOf(layer.blend));
            painter.setOpacity(layer.opacity);
            if (!b.pictures[i].isNull()) {
                painter.drawImage(r, b.pictures[i]);
            } else if (const Fill* fill = layer.content.get<LayerContent::Color>()) {
                if (layer.cornerRadius > 0) {
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(fillBrush(*fill, r));
                    painter.drawRoundedRect(r, layer.cornerRadius, layer.cornerRadius);
                } else {
                    painter.fillRect(r, fillBrush(*fill, r));
                }
            } else if (layer.content.is<LayerContent::DesignRef>()) {
                // One factor, taken from the width, scales both axes: a nested page 540 wide in a
                // layer 270 wide gives 0.5, and an inner x of 100 lands 50 from the left edge.
                const double k = r.width() / b.nested.size.width;
                painter.fillRect(r, fillBrush(b.nested.background, r));
                for (const Layer& inner : b.nested.layers) {
                    const QRectF ir(r.left() + k * inner.frame.origin.x,
                                    r.top() + k * inner.frame.origin.y, k * inner.frame.width(),
                                    k * inner.frame.height());
                    // The nested page must hold colour layers only, as the fill is dereferenced
                    // directly.
                    painter.fillRect(ir, fillBrush(*inner.content.get<LayerContent::Color>(), ir));
                }
            }
        }
        painter.end();
        benchmark::DoNotOptimize(out.bits());
    }
}

BENCHMARK(BM_PageWarmMoveOneLayer_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageCold_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageSameLayers_QPainter)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
