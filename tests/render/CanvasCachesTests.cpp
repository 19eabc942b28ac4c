#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QCoreApplication>

#include "platform/core/CachePurges.h"
#include "platform/core/Scheduler.h"
#include "render/CanvasBitmaps.h"
#include "render/CanvasFrame.h"
#include "render/CanvasTextures.h"
#include "render/LayerEffects.h"
#include "render/LayerFixtures.h"
#include "support/EventLoopWait.h"

namespace pelmora {
namespace {

using testing::colorLayer;
using testing::near;
using testing::probe;
using testing::Rgba8;
using testing::runEventsUntil;

// Every rasterisation asked of `bitmaps` has landed.
void settle(CanvasBitmaps& bitmaps) {
    ASSERT_TRUE(runEventsUntil([&] { return bitmaps.pending().empty(); }));
}

QImage draw(const Image& frame, int pw, int ph) {
    QImage target(pw, ph, QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(drawFrame(frame, target));
    return target;
}

TEST(CanvasBitmaps, LayerScales) {
    const Layer wide = colorLayer("Wide", {1, 0, 0, 1}, {{0, 0}, {1000, 100}});
    EXPECT_EQ(CanvasBitmaps::layerScale(wide, 20), 16);  // 20000 px would pass 16000
    EXPECT_EQ(CanvasBitmaps::layerScale(wide, 1), 1);
    EXPECT_EQ(CanvasBitmaps::layerScale(wide, 0.9), LayerRasterizer::quantizeScale(0.9));
    // A raster of a shadowed layer keeps its padded side within 16000 pixels too.
    Layer shadowed = wide;
    shadowed.effects.shadow = ShadowEffect{{0, 0, 0, 1}, 20, 10, 10};
    const double s = CanvasBitmaps::layerScale(shadowed, 20);
    EXPECT_LE(s * (1000 + 2 * measurePadding(shadowed.effects)), 16000);
    // A page-sized layer at zoom 8 on a screen of scale 2 stays within 32 million pixels.
    const Layer page = colorLayer("Page", {1, 1, 1, 1}, {{0, 0}, {1080, 1920}});
    const double p = CanvasBitmaps::layerScale(page, 16);
    EXPECT_LE(1080 * p * 1920 * p, CanvasBitmaps::kLayerRasterPixels);
    EXPECT_EQ(p, LayerRasterizer::quantizeScale(p));
    EXPECT_EQ(CanvasBitmaps::requestKey(wide, 1.5).substr(0, 37), wide.id.toString() + " ");
}

TEST(CanvasBitmaps, LayersLandInTheBackgroundAndFallBackToTheirLatestRaster) {
    CanvasBitmaps bitmaps;
    const RenderScope scope;
    Layer layer = colorLayer("Fresh", {0, 0, 1, 1}, {{0, 0}, {40, 20}});

    // Never rasterised: nothing to show, one request however often asked.
    EXPECT_FALSE(bitmaps.layerImage(layer, scope, 1));
    EXPECT_FALSE(bitmaps.layerImage(layer, scope, 1));
    EXPECT_TRUE(bitmaps.missed());
    EXPECT_EQ(bitmaps.requestCount(), 1u);
    settle(bitmaps);
    std::optional<LayerPicture> picture = bitmaps.layerImage(layer, scope, 1);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->image.extent(), ImageRect::make(0, 0, 40, 20));

    // Twice the width: the old raster stretched to the new size until the new one lands.
    layer.frame.size.width = 80;
    picture = bitmaps.layerImage(layer, scope, 1);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->image.extent(), ImageRect::make(0, 0, 40, 20));
    EXPECT_EQ(picture->stretchX, 2);
    EXPECT_EQ(picture->stretchY, 1);
    EXPECT_EQ(bitmaps.requestCount(), 2u);
    settle(bitmaps);

    // A shadow makes a raster of another kind: the plain one is no fallback for it.
    Layer shadowed = layer;
    shadowed.effects.shadow = ShadowEffect{{0, 0, 0, 1}, 4, 2, 2};
    EXPECT_FALSE(bitmaps.layerImage(shadowed, scope, 1));
    settle(bitmaps);
    EXPECT_TRUE(bitmaps.layerImage(shadowed, scope, 1));

    // Entries of layers no view shows go at the start of the next frame.
    EXPECT_EQ(bitmaps.last().size(), 2u);
    bitmaps.prune();
    EXPECT_TRUE(bitmaps.last().empty());
}

TEST(CanvasBitmaps, AFailedLayerWaitsForThePurge) {
    CanvasBitmaps bitmaps;
    const RenderScope scope;
    // A size that is not a number rasterises to nothing.
    const Layer empty = colorLayer("Nothing", {1, 0, 0, 1},
                                   {{0, 0}, {std::numeric_limits<double>::quiet_NaN(), 10}});
    EXPECT_FALSE(bitmaps.layerImage(empty, scope, 1));
    settle(bitmaps);
    EXPECT_EQ(bitmaps.failed().size(), 1u);
    EXPECT_FALSE(bitmaps.layerImage(empty, scope, 1));
    EXPECT_EQ(bitmaps.requestCount(), 1u);
    bitmaps.purge();
    EXPECT_FALSE(bitmaps.layerImage(empty, scope, 1));
    EXPECT_EQ(bitmaps.requestCount(), 2u);
    settle(bitmaps);
}

TEST(CanvasBitmaps, WorkLandingAfterTheCachesAreGoneChangesNothing) {
    const RenderScope scope;
    const Layer layer = colorLayer("Late", {0, 1, 0, 1}, {{0, 0}, {30, 30}});
    ManualScheduler clock;
    Layer group = colorLayer("Group", {0, 0, 0, 0}, {{0, 0}, {30, 30}});
    group.content = LayerContent::group({});
    const ImageRect page = ImageRect::make(0, 0, 30, 30);
    {
        CanvasBitmaps bitmaps;
        bitmaps.setScheduler(&clock);
        EXPECT_FALSE(bitmaps.layerImage(layer, scope, 3));
        bitmaps.groupImage(group, 7, [] { return Image::constant({0, 0, 1, 1}).cropped(
                                              ImageRect::make(0, 0, 30, 30)); },
                           page, page);
        ASSERT_EQ(bitmaps.pendingGroups().size(), 1u);
    }
    // The raster and the group wait land on freed caches: nothing is touched.
    clock.advanceSeconds(CanvasBitmaps::kGroupDelay);
    ASSERT_TRUE(runEventsUntil([&] {
        return LayerRasterizer::shared().lookupCached(layer, scope, CanvasBitmaps::layerScale(layer, 3))
            .has_value();
    }));
    QCoreApplication::processEvents();
}

struct GroupFixture {
    CanvasBitmaps bitmaps;
    ManualScheduler clock;
    Layer group = [] {
        Layer g = colorLayer("Group", {0, 0, 0, 0}, {{0, 0}, {100, 100}});
        g.content = LayerContent::group({});
        return g;
    }();
    int builds = 0;
    ImageRect drawn = ImageRect::make(0, 0, 100, 100);
    std::function<Image()> build = [this] {
        ++builds;
        return Image::constant({0, 1, 0, 1}).cropped(drawn);
    };

    GroupFixture() { bitmaps.setScheduler(&clock); }
    Image show(std::uint64_t key, const ImageRect& page, const ImageRect& viewport) {
        return bitmaps.groupImage(group, key, build, page, viewport);
    }
    void flatten() {
        clock.advanceSeconds(CanvasBitmaps::kGroupDelay);
        ASSERT_TRUE(runEventsUntil([&] { return bitmaps.pendingGroups().empty(); }));
    }
};

TEST(CanvasBitmaps, GroupsFlattenOnceTheyStopChanging) {
    const ImageRect page = ImageRect::make(0, 0, 200, 200);
    {
        // Key 0 is composed live every time and never stored.
        GroupFixture f;
        f.show(0, page, page);
        f.show(0, page, page);
        EXPECT_EQ(f.builds, 2);
        f.flatten();
        EXPECT_TRUE(f.bitmaps.groups().empty());
        EXPECT_EQ(f.clock.countPending(), 0u);
    }
    {
        // Two changes within the wait: one bitmap, for the key shown last.
        GroupFixture f;
        f.show(11, page, page);
        f.clock.advanceSeconds(0.05);
        f.show(12, page, page);
        f.flatten();
        f.flatten();
        EXPECT_EQ(f.bitmaps.flattenCount(), 1u);
        ASSERT_EQ(f.bitmaps.groups().size(), 1u);
        EXPECT_TRUE(f.bitmaps.groups().begin()->second.whole);
        // The stored bitmap serves without composing.
        const Image shown = f.show(12, page, page);
        EXPECT_EQ(f.builds, 2);
        EXPECT_EQ(shown.extent(), ImageRect::make(0, 0, 100, 100));
        EXPECT_TRUE(near(probe(testing::render(shown), 50, 50), Rgba8{0, 255, 0, 255}));
    }
}

TEST(CanvasBitmaps, LargeGroupsFlattenAroundTheViewport) {
    GroupFixture f;
    f.drawn = ImageRect::make(0, 0, 10000, 10000);
    const ImageRect page = ImageRect::make(0, 0, 10000, 10000);
    const ImageRect viewport = ImageRect::make(0, 0, 1000, 1000);
    f.show(5, page, viewport);
    f.flatten();
    ASSERT_EQ(f.bitmaps.groups().size(), 1u);
    const CanvasBitmaps::GroupBitmap& bitmap = f.bitmaps.groups().begin()->second;
    EXPECT_FALSE(bitmap.whole);
    EXPECT_EQ(bitmap.rect, (PixelRect{0, 0, 1500, 1500}));
    f.show(5, page, ImageRect::make(200, 300, 1000, 1000));
    EXPECT_EQ(f.builds, 1);
    // Panned beyond the bitmap: live again, and a new bitmap around the new place.
    f.show(5, page, ImageRect::make(5000, 5000, 1000, 1000));
    EXPECT_EQ(f.builds, 2);
    f.flatten();
    EXPECT_EQ(f.bitmaps.groups().begin()->second.rect, (PixelRect{4500, 4500, 2000, 2000}));
}

TEST(CanvasBitmaps, GradientBackdropsAreSmallAndAtMostEight) {
    CanvasBitmaps bitmaps;
    const auto gradient = [](double angle) {
        return Fill::linear({{{1, 0, 0, 1}, 0}, {{0, 0, 1, 1}, 1}}, angle);
    };
    // 4000 x 400 is drawn at 1024 x 102 and enlarged.
    const Image backdrop = bitmaps.backdrop(gradient(0), 4000, 400);
    EXPECT_EQ(backdrop.extent(), ImageRect::make(0, 0, 4000, 400));
    const QImage pixels = testing::render(backdrop.transformed(Affine::scale(0.1, 0.1)));
    EXPECT_GT(probe(pixels, 2, 20).r, 200);
    EXPECT_GT(probe(pixels, 397, 20).b, 200);
    for (int i = 1; i < 8; ++i) bitmaps.backdrop(gradient(i), 40, 20);
    EXPECT_EQ(bitmaps.backdropCount(), 8u);
    bitmaps.backdrop(gradient(0), 4000, 400);  // held: nothing changes
    EXPECT_EQ(bitmaps.backdropCount(), 8u);
    bitmaps.backdrop(gradient(8), 40, 20);
    EXPECT_EQ(bitmaps.backdropCount(), 1u);
    // Colours are never cached.
    bitmaps.backdrop(Fill::color({1, 1, 1, 1}), 10, 10);
    EXPECT_EQ(bitmaps.backdropCount(), 1u);
}

TEST(CanvasTextures, BudgetFramesAndTrims) {
    CanvasTextures textures;
    // 400 MiB that is never written (the pages stay untouched) and a small picture.
    const QImage large(10240, 10240, QImage::Format_RGBA8888_Premultiplied);
    QImage small(10, 10, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::red);
    ASSERT_TRUE(textures.texture(large));
    textures.endFrame();  // 0 -> 1: within two frames, kept though over budget
    textures.endFrame();
    ASSERT_TRUE(textures.texture(small));
    EXPECT_EQ(textures.bytes(), 10240u * 10240u * 4u + 400u);
    textures.endFrame();  // frame 3: the large one was last used in frame 0
    EXPECT_FALSE(textures.holds(large));
    EXPECT_TRUE(textures.holds(small));
    EXPECT_EQ(textures.bytes(), 400u);

    // A copy of a picture shares its texture.
    const QImage copy = small;
    ASSERT_TRUE(textures.texture(copy));
    EXPECT_EQ(textures.count(), 1u);

    QImage older(4, 4, QImage::Format_ARGB32_Premultiplied);
    ASSERT_TRUE(textures.texture(older));
    textures.endFrame();
    textures.endFrame();
    ASSERT_TRUE(textures.texture(small));  // the frame being drawn
    textures.trim(true);
    EXPECT_TRUE(textures.holds(small));
    EXPECT_FALSE(textures.holds(older));
    textures.trim(false);
    EXPECT_EQ(textures.bytes(), 0u);
    EXPECT_EQ(textures.count(), 0u);

    // Too large a side: no texture, drawn plainly.
    const QImage strip(20000, 100, QImage::Format_RGBA8888_Premultiplied);
    EXPECT_FALSE(textures.texture(strip));
    EXPECT_EQ(textures.textureOrPlain(strip).extent(), ImageRect::make(0, 0, 20000, 100));
    EXPECT_EQ(textures.count(), 0u);
}

// Colour layers rasterised ahead, so the frame shows them at once.
void warm(const Design& design, double s) {
    for (const Layer& layer : design.layers) {
        LayerRasterizer::shared().rasterizeLayer(layer, {}, CanvasBitmaps::layerScale(layer, s));
    }
}

TEST(CanvasFrame, ShowsTheVisibleRegionAtThePixelScale) {
    // Zoom 2 on a screen of scale 2: page pixels at 4 per point, 4320 x 5400 for the page.
    Design design = testing::page(1080, 1350, {1, 1, 1, 1});
    const Rect visible{{100, 50}, {400, 300}};  // page points 50...250 by 25...175
    design.layers.push_back(colorLayer("Top left", {1, 0, 0, 1}, {{50, 25}, {10, 10}}));
    design.layers.push_back(colorLayer("Bottom right", {0, 1, 0, 1}, {{240, 165}, {10, 10}}));
    design.layers.push_back(colorLayer("Left of it", {0, 0, 1, 1}, {{30, 100}, {20, 10}}));
    warm(design, 4);
    CanvasBitmaps bitmaps;
    const Image frame = composeCanvasFrame(bitmaps, design, {}, {}, 2, visible, 2, 800, 600);
    EXPECT_EQ(frame.extent(), ImageRect::make(0, 0, 800, 600));
    EXPECT_FALSE(bitmaps.missed());
    const QImage pixels = draw(frame, 800, 600);
    EXPECT_TRUE(near(probe(pixels, 0, 0), {255, 0, 0, 255}));
    EXPECT_TRUE(near(probe(pixels, 39, 39), {255, 0, 0, 255}));
    EXPECT_TRUE(near(probe(pixels, 41, 41), {255, 255, 255, 255}));
    EXPECT_TRUE(near(probe(pixels, 760, 560), {0, 255, 0, 255}));
    EXPECT_TRUE(near(probe(pixels, 799, 599), {0, 255, 0, 255}));
    EXPECT_TRUE(near(probe(pixels, 758, 558), {255, 255, 255, 255}));
    // The blue layer ends at x = 50 points, the frame's left edge.
    EXPECT_TRUE(near(probe(pixels, 0, 320), {255, 255, 255, 255}));
}

TEST(CanvasFrame, ExcludedLayersAndBadInput) {
    Design design = testing::page(100, 100, {1, 1, 1, 1});
    const Layer below = colorLayer("Below", {1, 0, 0, 1}, {{0, 0}, {60, 100}});
    const Layer middle = colorLayer("Middle", {0, 1, 0, 1}, {{20, 0}, {60, 100}});
    Layer above = colorLayer("Above", {0, 0, 1, 1}, {{40, 0}, {60, 100}});
    design.layers.push_back(below);
    design.layers.push_back(middle);
    design.layers.push_back(above);
    warm(design, 1);
    CanvasBitmaps bitmaps;
    const Rect all{{0, 0}, {100, 100}};
    const QImage pixels =
        draw(composeCanvasFrame(bitmaps, design, {}, {middle.id}, 1, all, 1, 100, 100), 100, 100);
    EXPECT_TRUE(near(probe(pixels, 10, 50), {255, 0, 0, 255}));
    EXPECT_TRUE(near(probe(pixels, 30, 50), {255, 0, 0, 255}));  // the middle one is gone
    EXPECT_TRUE(near(probe(pixels, 70, 50), {0, 0, 255, 255}));

    // A layer whose frame is not a number is left out; a missing picture shows its placeholder.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    design.layers.mutableAt(2).frame.origin.x = nan;
    Layer missing = colorLayer("Missing", {0, 0, 0, 0}, {{80, 80}, {20, 20}});
    ImageContent image;
    image.assetID = Uuid::random();
    missing.content = LayerContent::image(image);
    design.layers.push_back(missing);
    warm(design, 1);
    const QImage partial =
        draw(composeCanvasFrame(bitmaps, design, {}, {}, 1, all, 1, 100, 100), 100, 100);
    EXPECT_TRUE(near(probe(partial, 10, 50), {255, 0, 0, 255}));
    EXPECT_TRUE(near(probe(partial, 70, 50), {0, 255, 0, 255}));
    EXPECT_EQ(probe(partial, 90, 90).a, 255);
    EXPECT_LT(probe(partial, 90, 90).b, 200);

    // Nothing at all for numbers that are not finite or an empty page, before any conversion.
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(composeCanvasFrame(bitmaps, design, {}, {}, nan, all, 1, 100, 100).isEmpty());
    EXPECT_TRUE(composeCanvasFrame(bitmaps, design, {}, {}, 1, all, inf, 100, 100).isEmpty());
    EXPECT_TRUE(composeCanvasFrame(bitmaps, design, {}, {}, 1, {{nan, 0}, {100, 100}}, 1, 100, 100)
                    .isEmpty());
    EXPECT_TRUE(composeCanvasFrame(bitmaps, testing::page(0, 0), {}, {}, 1, all, 1, 100, 100)
                    .isEmpty());
    EXPECT_FALSE(drawablePixels(2, 9000, kCanvasLargestDrawable));
    EXPECT_EQ(drawablePixels(2, 8192, kCanvasLargestDrawable), 16384);
    EXPECT_FALSE(drawablePixels(nan, 10, kCanvasLargestDrawable));
}

}  // namespace
}  // namespace pelmora
