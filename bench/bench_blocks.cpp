// The per-frame drawing of all fifteen block kinds at 1080 x 1920 (placed and sized as a new
// block is), mid-entrance and mid-exit with a warm scene and raster cache, beside QPainter
// drawing the same parts (shapes, texts, reveals, moves and fades; without the drop shadows)
// into a reused bitmap; all fifteen drawn for one frame; the cold first frame (both caches
// empty) and the allocations of a warm frame. Run pinned to two cores:
// taskset -c 0,1 bench_blocks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include "blocks/BlockClock.h"
#include "blocks/BlockPlacement.h"
#include "blocks/BlockRenderer.h"
#include "blocks/BlockSceneCache.h"
#include "platform/fonts/FontCatalog.h"
#include "platform/imaging/ImageRenderer.h"

// Counts every allocation of the process, to report those of a warm frame.
namespace {
std::atomic<long> allocations{0};
}
// The default array form of new forwards here, so vector and string storage is counted as well as
// single objects. Relaxed order is enough because the counter guards no other data. A request for
// 0 bytes asks malloc for 1, since malloc(0) may return null and would then be taken for a
// failure.
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Blocks come from malloc above, so both the plain and the sized form of delete have to hand them
// to free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace pelmora {
namespace {

using namespace Blocks;

// QGuiApplication keeps references to argc and argv, so all three are static and outlive the call.
// The platform is set before the application is constructed, because Qt reads it then; a value
// already in the environment wins. Later calls construct nothing.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "bench_blocks";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

// A benchmark's kind argument is an index into this table, so kKinds has to stay equal to its
// length.
constexpr BlockKind kStraps[] = {
    BlockKind::underline,  BlockKind::boldBlock, BlockKind::cleanBar,     BlockKind::colorBlock,
    BlockKind::darkCard,   BlockKind::kicker,    BlockKind::maskReveal,   BlockKind::sideRule,
    BlockKind::softPill,   BlockKind::stackBars, BlockKind::follow,       BlockKind::notification,
    BlockKind::comment,    BlockKind::countUp,   BlockKind::progress};
constexpr int kKinds = 15;
constexpr double kDuration = 4;
// Mid-entrance and mid-exit.
constexpr double kTimes[] = {0.4, kDuration - 0.2};

// The block is kept beside the layer that holds it because renderImage takes both.
struct Strap {
    BlockContent block;
    Layer layer;
};

Strap makeStrap(BlockKind kind) {
    Strap strap;
    strap.block.kind = kind;
    switch (kind) {
        case BlockKind::follow:
            strap.block.texts = {{"name", "Katherine Johnson"}, {"handle", "@kjohnson"},
                                 {"button", "Follow"}, {"done", "Following"}};
            break;
        case BlockKind::notification:
            strap.block.texts = {{"app", "Messages"}, {"time", "now"}, {"title", "Launch window"},
                                 {"body", "The trajectory checks out. Go for launch at 9:47."}};
            break;
        case BlockKind::comment:
            strap.block.texts = {{"name", "Katherine Johnson"}, {"time", "2h"},
                                 {"body", "Get the girl to check the numbers. If she says they're "
                                          "good, I'm ready to go."},
                                 {"count", "1,962"}};
            break;
        case BlockKind::countUp:
            strap.block.texts = {{"prefix", "$"}, {"value", "1,234,567"}, {"suffix", ""},
                                 {"label", "raised this year"}};
            break;
        case BlockKind::progress:
            strap.block.texts = {{"label", "Orbits completed"}, {"value", "75"}};
            break;
        default:
            strap.block.texts = {{"name", "Katherine Johnson"}, {"role", "Research mathematician"}};
    }
    // As a new block on a tall canvas: 1.2 for the social kinds, 1.3 for the others.
    const bool social = kind == BlockKind::follow || kind == BlockKind::notification ||
                        kind == BlockKind::comment;
    // Unit and maximum width are set before the next steps, since the layer's content is made from
    // the block as it stands and placeOnCanvas works out the frame from it.
    strap.block.unit = social ? 1.2 : 1.3;
    strap.block.maxWidth = kind == BlockKind::notification ? 1080 * 0.88 : 928.8;
    strap.layer.content = LayerContent::block(strap.block);
    strap.layer.frame = placeOnCanvas(strap.block, 1080, 1920);
    return strap;
}

// Renders the picture into a reused buffer, as the compositor's output does.
void drawInto(const LayerPicture& picture, std::vector<std::uint8_t>& buffer) {
    // The picture's extent sets the buffer size at four bytes a pixel with no row padding: 900 x
    // 200 gives a stride of 3,600 and 720,000 bytes. Drawing the same size again leaves the resize
    // with nothing to allocate.
    const ImageRect e = picture.image.extent();
    const PixelRect rect{0, 0, std::int64_t(e.width), std::int64_t(e.height)};
    const std::size_t stride = std::size_t(rect.width) * 4;
    buffer.resize(stride * std::size_t(rect.height));
    renderBytes(picture.image, rect, buffer.data(), stride, ByteOrder::bgra);
}

void BM_BlockFrame(benchmark::State& state) {
    ensureApplication();
    const Strap strap = makeStrap(kStraps[state.range(0)]);
    const double time = kTimes[state.range(1)];
    std::vector<std::uint8_t> buffer;
    // This untimed draw also brings the buffer to its final size, so its allocation stays out of
    // the counts below.
    drawInto(renderImage(strap.block, strap.layer, time, kDuration, {}, 1), buffer);  // warm
    long counted = 0;
    std::vector<double> frames;
    // The push_back in the loop falls between the two readings of the allocation counter.
    // Reserving here keeps the vector from growing there and adding its own allocations to the
    // frame's, up to 100,000 frames.
    frames.reserve(100000);
    for (auto _ : state) {
        // The counter is process-wide, so allocations made by other threads during the frame are
        // included.
        const long before = allocations.load();
        const auto start = std::chrono::steady_clock::now();
        drawInto(renderImage(strap.block, strap.layer, time, kDuration, {}, 1), buffer);
        frames.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        counted += allocations.load() - before;
        benchmark::DoNotOptimize(buffer.data());
    }
    // Sorting makes the percentiles plain index reads. With 100 frames the median is entry 50, and
    // the 95th percentile is entry 94, from 0.95 * 99 = 94.05 cut down.
    std::sort(frames.begin(), frames.end());
    state.counters["median_ms"] = frames[frames.size() / 2];
    state.counters["p95_ms"] = frames[std::size_t(0.95 * double(frames.size() - 1))];
    state.counters["allocs/frame"] = double(counted) / double(state.iterations());
    state.SetLabel(std::string(getId(strap.block.kind)) + (state.range(1) ? " exit" : " entrance"));
}

// All fifteen kinds drawn for one frame, as a montage holding one of each would.
void BM_AllKindsOneFrame(benchmark::State& state) {
    ensureApplication();
    std::vector<Strap> straps;
    for (const BlockKind kind : kStraps) straps.push_back(makeStrap(kind));
    const double time = kTimes[state.range(0)];
    // One buffer for each strap, since their sizes differ: every buffer keeps its size from frame
    // to frame, where a shared one would be resized between straps.
    std::vector<std::vector<std::uint8_t>> buffers(straps.size());
    for (std::size_t i = 0; i < straps.size(); ++i)
        drawInto(renderImage(straps[i].block, straps[i].layer, time, kDuration, {}, 1), buffers[i]);
    std::vector<double> frames;
    frames.reserve(100000);
    for (auto _ : state) {
        // The clock spans the whole inner loop, so one sample is the time of all the straps
        // together, drawn one after another.
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < straps.size(); ++i)
            drawInto(renderImage(straps[i].block, straps[i].layer, time, kDuration, {}, 1),
                     buffers[i]);
        frames.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(frames.begin(), frames.end());
    state.counters["median_ms"] = frames[frames.size() / 2];
    state.counters["p95_ms"] = frames[std::size_t(0.95 * double(frames.size() - 1))];
    state.SetLabel(state.range(0) ? "all fifteen, exit" : "all fifteen, entrance");
}

// The cold first frame: the scene built and every part rastered.
void BM_BlockColdFirstFrame(benchmark::State& state) {
    ensureApplication();
    const Strap strap = makeStrap(kStraps[state.range(0)]);
    std::vector<std::uint8_t> buffer;
    for (auto _ : state) {
        // Emptying the caches is kept out of the measured time. It is repeated in every iteration,
        // because the draw below fills them again.
        state.PauseTiming();
        SceneCache::shared().removeAll();
        LayerRasterizer::shared().cache().removeAll();
        state.ResumeTiming();
        drawInto(renderImage(strap.block, strap.layer, kTimes[0], kDuration, {}, 1), buffer);
    }
    state.SetLabel(std::string(getId(strap.block.kind)));
}

// The peer: QPainter drawing the same parts at the same time into a reused bitmap.
QFont fontOf(const TextStyle& style) {
    QFont font;
    if (const std::optional<FontFace> face = findFontFamily(style.fontName)) {
        font.setFamily(face->family);
        if (face->weight) font.setWeight(QFont::Weight(*face->weight));
    }
    // The size is cut to whole pixels, 33.8 becoming 33, and kept at 1 or more because Qt rejects
    // a pixel size of zero or less.
    font.setPixelSize(std::max(1, int(style.size)));
    font.setBold(style.weight >= FontWeight::bold);
    font.setCapitalization(style.uppercase ? QFont::AllUppercase : QFont::MixedCase);
    return font;
}

// Draws the parts in scene order, later ones on top. Coordinates are in scene units: k turns them
// into pixels and pad is the margin in pixels around the scene.
void paintStrap(QPainter& painter, const Scene& scene, const Clock& clock, double pad, double k) {
    for (const Part& part : scene.parts) {
        const PropertyValues v = evaluatePart(part, clock);
        // Skipped before save(), so each save() below is matched by the restore() at the end of
        // the loop body.
        if (!isVisible(v)) continue;
        // Counters, typing and bars drawn as they stand at the time.
        const Layer layer = part.live ? part.live(clock.local) : part.layer;
        const Rect& f = layer.frame;
        painter.save();
        // Translating before scaling keeps the margin in pixels: a scene x of 5 with k = 2 and pad
        // = 10 lands at 20.
        painter.translate(pad, pad);
        painter.scale(k, k);
        // The window is clipped before the part's own move and scale are applied, so it stays
        // still in the scene while the part slides through it.
        if (part.window)
            painter.setClipRect(QRectF(part.window->minX(), part.window->minY(),
                                       part.window->width(), part.window->height()),
                                Qt::IntersectClip);
        const double sx = v.valueOr(Property::scale) * v.valueOr(Property::scaleX);
        const double sy = v.valueOr(Property::scale) * v.valueOr(Property::scaleY);
        // The origin is a fraction of the frame: 0.5 on a frame from 100 to 300 puts the anchor at
        // 200.
        const double ax = f.minX() + part.origin.x * f.width();
        const double ay = f.minY() + part.origin.y * f.height();
        // Together the three calls scale about the anchor and then move. With the anchor at 200, a
        // scale of 0.5 and a move of 10, the point 100 lands at 200 + 10 - 50 = 160.
        painter.translate(ax + v.valueOr(Property::x), ay + v.valueOr(Property::y));
        // The floor keeps the transform invertible when an entrance starts from a scale of zero.
        painter.scale(std::max(sx, 0.0001), std::max(sy, 0.0001));
        painter.translate(-ax, -ay);
        const double reveal = v.valueOr(Property::reveal);
        // From 0.998 up the part counts as fully revealed and is spared the clip. Unlike the
        // window, this clip is set after the part's transform and so moves and scales with it.
        if (reveal < 0.998) {
            const Rect r = part.revealRect ? *part.revealRect : f;
            QRectF keep(r.minX(), r.minY(), r.width() * reveal, r.height());
            // The kept strip starts at the left edge unless the reveal comes from the right. For a
            // rectangle from 100 to 300 at a reveal of 0.25, it is 50 wide and moves from 100 to
            // 250.
            if (part.revealFrom == Edge::right)
                keep.moveLeft(r.maxX() - r.width() * reveal);
            painter.setClipRect(keep, Qt::IntersectClip);
        }
        // setOpacity replaces the painter's value, and restore() puts the former one back, so a
        // fade doesn't carry over to the next part.
        painter.setOpacity(v.valueOr(Property::opacity));
        const QRectF box(f.minX(), f.minY(), f.width(), f.height());
        if (const auto* text = layer.content.get<LayerContent::Text>()) {
            painter.setFont(fontOf(text->style));
            const RGBA c = text->style.fill.getSolidColor();
            painter.setPen(QColor::fromRgbF(c.r, c.g, c.b, c.a));
            painter.drawText(box, Qt::AlignLeft | Qt::AlignTop,
                             QString::fromStdString(text->text));
        } else if (const auto* shape = layer.content.get<LayerContent::Shape>()) {
            const RGBA c = shape->fill ? shape->fill->getSolidColor() : RGBA{};
            QPainterPath path;
            // The radius is in scene units like the box, so corners grow with k and with the
            // part's own scale.
            path.addRoundedRect(box, layer.cornerRadius, layer.cornerRadius);
            painter.fillPath(path, QColor::fromRgbF(c.r, c.g, c.b, c.a));
        }
        painter.restore();
    }
}

void BM_QPainterPeerFrame(benchmark::State& state) {
    ensureApplication();
    const Strap strap = makeStrap(kStraps[state.range(0)]);
    const double time = kTimes[state.range(1)];
    // Scene, scale and clock are worked out before the loop. What is timed is the evaluation of
    // the parts and their painting.
    const std::shared_ptr<const Scene> scene = Kept::fetchScene(strap.block);
    const double k = strap.layer.frame.width() / scene->size.width;
    // The scene's reach is turned into pixels and rounded up, then added on both sides: a reach of
    // 10.4 at k = 1.3 gives 14, so a frame 500 wide needs a bitmap of 528.
    const double pad = std::ceil(scene->reach * k);
    QImage target(int(std::round(strap.layer.frame.width()) + 2 * pad),
                  int(std::round(strap.layer.frame.height()) + 2 * pad),
                  QImage::Format_ARGB32_Premultiplied);
    const Clock clock = makeClock(*scene, time, kDuration);
    for (auto _ : state) {
        // The bitmap is reused, so without this the translucent parts would build up over earlier
        // frames. The clearing is part of the measured time.
        target.fill(Qt::transparent);
        QPainter painter(&target);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paintStrap(painter, *scene, clock, pad, k);
        // Ends painting before the pixels are read and before the next iteration opens a new
        // painter on the same bitmap.
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(std::string(getId(strap.block.kind)) + (state.range(1) ? " exit" : " entrance"));
}

// Registers each kind at both times, 30 runs in all. The order {kind, time} has to match range(0)
// and range(1) in the benchmarks that use it.
void strapArguments(benchmark::internal::Benchmark* b) {
    for (int kind = 0; kind < kKinds; ++kind)
        for (int time = 0; time < 2; ++time) b->Args({kind, time});
}

BENCHMARK(BM_BlockFrame)->Apply(strapArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPainterPeerFrame)->Apply(strapArguments)->Unit(benchmark::kMillisecond);
// The single argument here is the index of the time, not of the kind.
BENCHMARK(BM_AllKindsOneFrame)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
// DenseRange includes its upper end, hence kKinds - 1. The fixed count makes the reported time the
// mean of three cold frames.
BENCHMARK(BM_BlockColdFirstFrame)->DenseRange(0, kKinds - 1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace pelmora
