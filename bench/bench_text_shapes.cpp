// Text, caption and shape drawing as the layer renderer calls them, per frame at 1080 x 1920:
// an animated text posed glyph by glyph, a plain text layer beside QPainter::drawText of the
// same text and font, a cached caption page with its motion, and the heaviest shape kinds.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <QTextOption>

#include "render/BitmapRender.h"
#include "render/CaptionRenderer.h"
#include "render/ShapeRenderer.h"
#include "render/TextRasterizer.h"

namespace pelmora {
namespace {

void ensureApplication() {
    static int argc = 1;
    static char name[] = "bench_text_shapes";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

constexpr const char* kWords =
    "Pack my box with five dozen liquor jugs while the quick brown fox jumps over the lazy dog ";

// About `letters` glyphs of running text.
std::string sampleText(int letters) {
    std::string text;
    int count = 0;
    while (count < letters) {
        for (const char* c = kWords; *c && count < letters; ++c) {
            text += *c;
            if (*c != ' ') ++count;
        }
    }
    return text;
}

TextStyle style(double size) {
    TextStyle s;
    s.size = size;
    s.fontName = "Helvetica Neue";
    s.weight = FontWeight::bold;
    s.alignment = TextAlign::leading;
    return s;
}

void BM_PosedGlyphs500FiveInstantsBlurred(benchmark::State& state) {
    ensureApplication();
    const TextContent text{sampleText(500), style(40)};
    std::vector<GlyphPoseFunction> poses;
    for (int j = 0; j < 5; ++j) {
        poses.push_back([j](const GlyphSlot& slot) {
            GlyphPose p;
            p.offset.dx = 0.05 * j;
            p.offset.dy = 0.02 * (slot.index % 7);
            p.rotation = 0.01 * j;
            p.alpha = 0.9;
            p.blur = 0.05;
            return p;
        });
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(
            TextRasterizer::render(text, 1000, std::nullopt, {}, false, poses, 1080, 1920, 1, 40));
}
BENCHMARK(BM_PosedGlyphs500FiveInstantsBlurred)->Unit(benchmark::kMillisecond);

const TextContent& plainText() {
    static const TextContent text{sampleText(120), style(72)};
    return text;
}

void BM_PlainTextLayer(benchmark::State& state) {
    ensureApplication();
    for (auto _ : state)
        benchmark::DoNotOptimize(TextRasterizer::render(plainText(), 1000, std::nullopt, {}, false,
                                                        std::nullopt, 1080, 1920, 1, 40));
}
BENCHMARK(BM_PlainTextLayer)->Unit(benchmark::kMillisecond);

// The peer: the same text, font and bitmap drawn by QPainter::drawText.
void BM_PeerQPainterDrawText(benchmark::State& state) {
    ensureApplication();
    const TextFont font = resolveFont(plainText().style, 1);
    QFont qfont = font.font;
    qfont.setPixelSize(72);
    const QString text = QString::fromStdString(plainText().text);
    for (auto _ : state) {
        QImage bitmap(1080, 1920, QImage::Format_ARGB32_Premultiplied);
        bitmap.fill(Qt::transparent);
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(qfont);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(40, 40, 1000, 1840), text, QTextOption(Qt::AlignLeft));
        painter.end();
        benchmark::DoNotOptimize(bitmap);
    }
}
BENCHMARK(BM_PeerQPainterDrawText)->Unit(benchmark::kMillisecond);

void BM_CachedCaptionPageWithMotion(benchmark::State& state) {
    ensureApplication();
    CaptionContent c;
    c.preset = CaptionPreset::pop;
    c.wordsPerLine = 3;
    c.style = style(80);
    c.words = {{"Make", 0, 0.3, {}}, {"it", 0.3, 0.5, {}}, {"pop", 0.5, 1.0, true}};
    double t = 0.05;
    for (auto _ : state) {
        // Within the page: the bitmap comes from the cache; the pop scale changes each frame.
        t = t >= 0.25 ? 0.05 : t + 1.0 / 30;
        const Image image = CaptionRenderer::render(c, std::nullopt, 1080, 400, 1, t, 20);
        benchmark::DoNotOptimize(renderCGImage(image, ImageRect::make(0, 0, 1080, 400)));
    }
}
BENCHMARK(BM_CachedCaptionPageWithMotion)->Unit(benchmark::kMillisecond);

void BM_ShapeKind(benchmark::State& state) {
    ensureApplication();
    const ShapeKind kind = static_cast<ShapeKind>(state.range(0));
    state.SetLabel(std::string(getRawValue(kind)));
    // 0: a colour fill; 1: a gradient fill; 2: a dashed white outline.
    const int paint = int(state.range(1));
    ShapeContent shape(kind);
    if (paint == 0) shape.fill = Fill::color(RGBA{1, 0, 0, 1});
    if (paint == 1) shape.fill = Fill::linear({{RGBA{1, 0, 0, 1}, 0}, {RGBA{0, 0, 1, 1}, 1}}, 45);
    if (paint == 2) {
        shape.fill.reset();
        shape.strokeColor = RGBA{1, 1, 1, 1};
        shape.strokeWidth = 4;
        shape.dashed = true;
    }
    for (auto _ : state) benchmark::DoNotOptimize(renderShape(shape, 1080, 1920, 1));
}
BENCHMARK(BM_ShapeKind)
    ->ArgsProduct({{int(ShapeKind::speedLines), int(ShapeKind::halftone), int(ShapeKind::sparkles),
                    int(ShapeKind::gridFloor), int(ShapeKind::burst), int(ShapeKind::star)},
                   {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmora

namespace pelmora {
namespace {

// The floor under every drawer: a clear bitmap of the frame's size.
void BM_ClearFrameBitmap(benchmark::State& state) {
    for (auto _ : state) {
        QImage bitmap(1080, 1920, QImage::Format_ARGB32_Premultiplied);
        bitmap.fill(Qt::transparent);
        benchmark::DoNotOptimize(bitmap.constBits());
    }
}
BENCHMARK(BM_ClearFrameBitmap)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmora
