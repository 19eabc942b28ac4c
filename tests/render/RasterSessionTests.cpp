#include "render/RasterSession.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <numbers>

#include "render/LayerFixtures.h"

namespace pelmora {
namespace {

using testing::addPictureAsset;

// Premultiplied R, G, B, A of a session's bitmap at (x, y), whatever its byte order.
testing::Rgba8 pixelAt(const RasterSession& s, int x, int y) {
    const std::uint8_t* p = s.constBits() + y * s.rowBytes() + x * 4;
    const std::array<int, 3> o = s.channelOrder();
    return {p[o[0]], p[o[1]], p[o[2]], p[3]};
}

int sessionGreyAt(const RasterSession& s, int x, int y) {
    return s.constBits()[y * s.rowBytes() + x];
}

QImage flat(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
    image.fill(color);
    return image;
}

// A picture with a colour gradient across and down, opaque.
QImage gradient(int w, int h) {
    QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 90));
    return image;
}

Layer imageLayer(const Uuid& asset, Rect frame, Rect crop = {{0, 0}, {1, 1}}) {
    Layer layer;
    layer.content = LayerContent::image(ImageContent{asset, crop});
    layer.frame = frame;
    return layer;
}

Layer shapeLayer(Size size) {
    Layer layer = testing::colorLayer("Shape", {1, 0, 0, 1}, {{10, 20}, size});
    return layer;
}

BrushSettings brush(double size, double hardness = 1, double opacity = 1) {
    BrushSettings b;
    b.size = size;
    b.hardness = hardness;
    b.opacity = opacity;
    b.color = {1, 0, 0, 1};
    return b;
}

std::unique_ptr<RasterSession> pixelSession(const QImage& picture, Rect frame, bool live = false) {
    static const Asset asset = addPictureAsset(flat(8, 8, Qt::white), "session-base.png");
    return RasterSession::make(imageLayer(asset.id, frame), RasterSession::Target::pixels,
                               std::nullopt, live, std::nullopt, picture);
}

TEST(RasterSession, MapsCanvasPointsThroughCropFlipsAndRotation) {
    const Asset asset = addPictureAsset(flat(200, 100, Qt::white), "map-200x100.png");
    // The frame shows the right half of the picture (crop x 0.5, width 0.5).
    Layer layer = imageLayer(asset.id, {{100, 100}, {50, 50}}, {{0.5, 0}, {0.5, 1}});
    struct Case {
        bool flipX;
        double rotation;
        Point point;
        QPointF expected;
    } cases[] = {
        {false, 0, {100, 100}, {100, 0}},    // frame top-left → crop top-left
        {true, 0, {100, 100}, {200, 0}},     // flipped: → crop top-right
        {false, 0, {150, 150}, {200, 100}},  // bottom-right
        {false,
         90,
         {150, 100},
         {100, 0}},  // turned a quarter clockwise: top-right corner shows top-left
        {false, 0, {50, 100}, {0, 0}},  // off the layer: not clamped
    };
    for (const Case& c : cases) {
        layer.flipX = c.flipX;
        layer.rotation = c.rotation;
        auto s = RasterSession::make(layer, RasterSession::Target::pixels, std::nullopt, false,
                                     std::nullopt, std::nullopt);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->width(), 200);
        const QPointF p = s->mapToPixels(c.point);
        EXPECT_NEAR(p.x(), c.expected.x(), 1e-9) << c.flipX << " " << c.rotation;
        EXPECT_NEAR(p.y(), c.expected.y(), 1e-9) << c.flipX << " " << c.rotation;
        EXPECT_DOUBLE_EQ(s->pixelsPerPoint(), 0.5 * 200 / 50);
    }
}

TEST(RasterSession, OpensOnlyWhatItCanPaint) {
    const Layer shape = shapeLayer({300, 100});
    Layer group = shape;
    group.content = LayerContent::group(GroupContent{});
    using T = RasterSession::Target;
    EXPECT_FALSE(RasterSession::make(shape, T::pixels, {}, false, {}, {}));
    EXPECT_FALSE(RasterSession::make(group, T::mask, {}, false, {}, {}));
    Layer missing = imageLayer(Uuid::random(), {{0, 0}, {10, 10}});
    EXPECT_FALSE(RasterSession::make(missing, T::pixels, {}, false, {}, {}));
    // A group's mask covers the page, upright.
    group.rotation = 30;
    auto s = RasterSession::make(group, T::mask, {}, false, Size{800, 600}, {});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width(), 1600);
    EXPECT_EQ(s->height(), 1200);
    EXPECT_EQ(s->layer().rotation, 0);
    EXPECT_EQ(s->layer().frame, (Rect{{0, 0}, {800, 600}}));
}

TEST(RasterSession, MaskSizesAndStartingContent) {
    using T = RasterSession::Target;
    struct Case {
        Size size;
        int w, h;
    } cases[] = {{{3000, 1000}, 4096, 1365}, {{500, 400}, 1000, 800}, {{0.2, 0.1}, 1, 1}};
    for (const Case& c : cases) {
        auto s = RasterSession::make(shapeLayer(c.size), T::mask, {}, false, {}, {});
        ASSERT_TRUE(s);
        EXPECT_EQ(s->width(), c.w);
        EXPECT_EQ(s->height(), c.h);
        EXPECT_EQ(sessionGreyAt(*s, c.w - 1, c.h - 1), 255) << "a mask without an asset starts white";
    }
    // A given mask asset wins over the layer's own mask.
    QImage own(10, 10, QImage::Format_Grayscale8);
    own.fill(40);
    QImage given(10, 10, QImage::Format_Grayscale8);
    given.fill(200);
    Layer layer = shapeLayer({5, 5});
    layer.mask = LayerMask{addPictureAsset(own, "own-mask.png").id};
    const Asset givenAsset = addPictureAsset(given, "given-mask.png");
    auto fromOwn = RasterSession::make(layer, T::mask, {}, false, {}, {});
    auto fromGiven = RasterSession::make(layer, T::mask, givenAsset.id, false, {}, {});
    ASSERT_TRUE(fromOwn && fromGiven);
    EXPECT_EQ(sessionGreyAt(*fromOwn, 3, 3), 40);
    EXPECT_EQ(sessionGreyAt(*fromGiven, 3, 3), 200);
    auto fromPicture = RasterSession::make(layer, T::mask, givenAsset.id, true, {}, own);
    ASSERT_TRUE(fromPicture);
    EXPECT_EQ(sessionGreyAt(*fromPicture, 9, 9), 40);
}

TEST(RasterSession, ImageLayersOpenAtTheirOwnSizeUpToTheLargestBucket) {
    using T = RasterSession::Target;
    struct Case {
        int w, h;
        int openW, openH;
        bool reduced;
    } cases[] = {{5000, 3, 5000, 3, false}, {8193, 2, 8192, 2, true}, {300, 7, 300, 7, false}};
    for (const Case& c : cases) {
        const Asset asset =
            addPictureAsset(flat(c.w, c.h, Qt::green), "own-" + std::to_string(c.w) + ".png");
        for (T target : {T::pixels, T::mask}) {
            auto s = RasterSession::make(imageLayer(asset.id, {{0, 0}, {100, 100}}), target, {},
                                         false, {}, {});
            ASSERT_TRUE(s) << c.w;
            EXPECT_EQ(s->width(), c.openW);
            EXPECT_EQ(s->height(), c.openH);
            EXPECT_EQ(s->isReduced(), c.reduced) << c.w;
        }
    }
}

TEST(RasterSession, StrokeStepsStampDabsAlongTheWay) {
    // 100 × 100 points over 100 × 100 pixels: one pixel per point.
    auto s = pixelSession(flat(100, 100, Qt::transparent), {{0, 0}, {100, 100}});
    ASSERT_TRUE(s);
    const RetouchOptions options;
    // A click: two dabs of 0.35 at the point, 1 - 0.65² = 0.5775 of red.
    s->strokeTo(brush(10), CanvasTool::brush, false, options, {20.5, 20.5});
    EXPECT_TRUE(testing::near(pixelAt(*s, 20, 20), {147, 0, 0, 147}, 1)) << pixelAt(*s, 20, 20);
    s->endStroke();
    // A move shorter than the spacing (R / 4 = 1.25) still stamps one dab, at the new point.
    s->strokeTo(brush(10), CanvasTool::brush, false, options, {60.5, 60.5});
    s->strokeTo(brush(10), CanvasTool::brush, false, options, {61.5, 60.5});
    EXPECT_TRUE(testing::near(pixelAt(*s, 65, 60), {89, 0, 0, 89}, 1)) << pixelAt(*s, 65, 60);
    EXPECT_EQ(pixelAt(*s, 66, 60).a, 0);
    s->endStroke();
    // A brush of almost no size still has a radius of one pixel.
    s->strokeTo(brush(0.001), CanvasTool::brush, false, options, {80, 80});
    EXPECT_GT(pixelAt(*s, 79, 79).a, 0);
    EXPECT_EQ(pixelAt(*s, 81, 80).a, 0);
    // The eraser removes alpha; the stroke far off the layer is cheap and harmless.
    s->endStroke();
    s->strokeTo(brush(10), CanvasTool::eraser, false, options, {20.5, 20.5});
    EXPECT_LT(pixelAt(*s, 20, 20).a, 147);
    s->strokeTo(brush(10), CanvasTool::eraser, false, options, {1e12, -1e12});
    EXPECT_FALSE(s->lastPoint() == std::nullopt);
}

TEST(RasterSession, MaskBrushHidesAndOptionShows) {
    auto s =
        RasterSession::make(shapeLayer({50, 50}), RasterSession::Target::mask, {}, false, {}, {});
    ASSERT_TRUE(s);  // 100 × 100 pixels, two per point
    const RetouchOptions options;
    // The layer's frame starts at (10, 20): page (20, 35) is pixel (20, 30).
    s->strokeTo(brush(10), CanvasTool::maskBrush, false, options, {20, 35});
    s->endStroke();
    const int hidden = sessionGreyAt(*s, 20, 30);
    EXPECT_EQ(hidden, 108);  // 255 × 0.65²
    s->strokeTo(brush(10), CanvasTool::maskBrush, true, options, {20, 35});
    EXPECT_GT(sessionGreyAt(*s, 20, 30), hidden);
}

TEST(RasterSession, CloneCopiesTheStartingPicture) {
    auto s = pixelSession(gradient(100, 100), {{0, 0}, {100, 100}});
    ASSERT_TRUE(s);
    const RetouchOptions options;
    EXPECT_FALSE(s->beginClone({70, 70}));
    // Paint over the source area first: the clone must not pick the paint up.
    s->strokeTo(brush(30), CanvasTool::brush, false, options, {20, 20});
    s->endStroke();
    s->setCloneSource({20, 20});
    ASSERT_TRUE(s->beginClone({70, 70}));
    EXPECT_EQ(*s->cloneOffset(), QPointF(50, 50));
    const testing::Rgba8 original = testing::probe(gradient(100, 100), 20, 20);
    s->strokeTo(brush(20), CanvasTool::clone, false, options, {70, 70});
    EXPECT_TRUE(testing::near(pixelAt(*s, 70, 70), original, 1)) << pixelAt(*s, 70, 70);
    EXPECT_TRUE(testing::near(pixelAt(*s, 78, 70), testing::probe(gradient(100, 100), 28, 20), 1));
    // Outside the dab the picture is as it was.
    EXPECT_EQ(pixelAt(*s, 95, 70), testing::probe(gradient(100, 100), 95, 70));
}

TEST(RasterSession, HealRepairsUnderItsCoverageAndOnlyOnPixels) {
    // A grey picture with a dark blot.
    QImage picture = flat(96, 96, QColor(120, 120, 120));
    {
        QPainter painter(&picture);
        painter.fillRect(40, 40, 6, 6, Qt::black);
    }
    auto s = pixelSession(picture, {{0, 0}, {96, 96}});
    ASSERT_TRUE(s);
    const RetouchOptions options;
    s->finishHeal();  // nothing to heal yet
    s->strokeTo(brush(8), CanvasTool::brush, false, options, {10, 10});
    s->endStroke();
    s->finishHeal();  // after another tool: nothing
    EXPECT_EQ(s->healCoverage(), nullptr);
    s->strokeTo(brush(16), CanvasTool::heal, false, options, {43, 43});
    ASSERT_NE(s->healCoverage(), nullptr);
    s->endStroke();
    ASSERT_NE(s->healCoverage(), nullptr) << "the stroke's end keeps the coverage";
    s->finishHeal();
    EXPECT_EQ(s->healCoverage(), nullptr);
    EXPECT_TRUE(testing::near(pixelAt(*s, 43, 43), {120, 120, 120, 255}, 8)) << pixelAt(*s, 43, 43);

    // On a mask, heal and clone paint nothing and finishing the heal does nothing.
    auto mask = RasterSession::make(shapeLayer({48, 48}), RasterSession::Target::mask, {}, false,
                                    {}, QImage(flat(96, 96, Qt::black)));
    ASSERT_TRUE(mask);
    const std::optional<QImage> before = mask->makeImage();
    mask->strokeTo(brush(16), CanvasTool::heal, false, options, {20, 20});
    mask->setCloneSource({5, 5});
    ASSERT_TRUE(mask->beginClone({30, 30}));
    mask->strokeTo(brush(16), CanvasTool::clone, false, options, {30, 30});
    mask->endStroke();
    mask->finishHeal();
    EXPECT_EQ(mask->healCoverage(), nullptr);
    EXPECT_EQ(*mask->makeImage(), *before);
}

// Every tool gives the same bytes on an own R, G, B, A bitmap and in a live B, G, R, A raster.
TEST(RasterSession, ByteOrdersGiveEqualResults) {
    QImage picture = gradient(80, 64);
    {
        QPainter painter(&picture);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(0, 50, 20, 14, Qt::transparent);
    }
    struct Step {
        CanvasTool tool;
        RetouchOptions options;
    };
    RetouchOptions sponge;
    sponge.toneMode = ToneMode::sponge;
    RetouchOptions sharpen;
    sharpen.focusMode = FocusMode::sharpen;
    RetouchOptions smudge;
    smudge.focusMode = FocusMode::smudge;
    RetouchOptions twirl;
    twirl.liquifyMode = LiquifyMode::twirl;
    const Step steps[] = {
        {CanvasTool::brush, {}},   {CanvasTool::eraser, {}},     {CanvasTool::clone, {}},
        {CanvasTool::heal, {}},    {CanvasTool::tone, {}},       {CanvasTool::tone, sponge},
        {CanvasTool::focus, {}},   {CanvasTool::focus, sharpen}, {CanvasTool::focus, smudge},
        {CanvasTool::liquify, {}}, {CanvasTool::liquify, twirl}};
    auto own = pixelSession(picture, {{0, 0}, {80, 64}}, false);
    auto live = pixelSession(picture, {{0, 0}, {80, 64}}, true);
    ASSERT_TRUE(own && live && live->live());
    EXPECT_EQ(own->format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_EQ(live->format(), QImage::Format_ARGB32_Premultiplied);
    int k = 0;
    for (const Step& step : steps) {
        for (RasterSession* s : {own.get(), live.get()}) {
            if (step.tool == CanvasTool::clone) {
                s->setCloneSource({60, 10});
                s->beginClone({15, 30});
            }
            const double shift = k % 3;
            s->strokeTo(brush(14, 0.6, 0.8), step.tool, false, step.options, {15 + shift, 30});
            // A heal of one dab finds a clean area (no random grain) in so small a picture.
            if (step.tool != CanvasTool::heal) {
                s->strokeTo(brush(14, 0.6, 0.8), step.tool, false, step.options, {40, 40 - shift});
                s->strokeTo(brush(14, 0.6, 0.8), step.tool, false, step.options, {55, 20});
            }
            s->endStroke();
            if (step.tool == CanvasTool::heal) s->finishHeal();
        }
        ++k;
        ASSERT_EQ(*own->makeImage(), *live->makeImage()) << getRawValue(step.tool) << " " << k;
    }
    // The live raster shows the same memory.
    const QImage shown =
        live->live()->makeImage().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    EXPECT_EQ(shown, *live->makeImage());
    EXPECT_NE(*own->makeImage(), picture);
    // The PNG holds the picture.
    const std::optional<std::string> png = own->makePNGData();
    ASSERT_TRUE(png);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(QByteArray::fromStdString(*png), "PNG"));
    EXPECT_EQ(decoded.size(), QSize(80, 64));
}

}  // namespace
}  // namespace pelmora
