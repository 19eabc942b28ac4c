#include "render/LayerRasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "motion/MotionState.h"
#include "platform/core/CachePurges.h"
#include "render/LayerFixtures.h"

namespace pelmora {
namespace {

using testing::colorLayer;
using testing::near;
using testing::probe;
using testing::Rgba8;

constexpr Rgba8 placeholder{31, 37, 61, 153};  // (0.2, 0.24, 0.4) at 0.6, premultiplied

TEST(LayerRasterizer, QuantizedScalesAndKeyTexts) {
    struct Case {
        double scale;
        double quantized;
    };
    for (const Case& c :
         {Case{1, 1}, Case{1.0000001, 1.189207115002721}, Case{0.6, 0.7071067811865476},
          Case{0.5, 0.5}, Case{2, 2}, Case{0, 1}, Case{-1, 1}, Case{std::nan(""), 1}}) {
        EXPECT_EQ(LayerRasterizer::quantizeScale(c.scale), c.quantized) << c.scale;
    }

    Layer layer = colorLayer("Key", {1, 0, 0, 1}, {{0, 0}, {10, 10}});
    const std::string id = layer.id.toString();
    EXPECT_EQ(LayerRasterizer::makeCacheKey(layer, 1), id + "-1.0-p");
    EXPECT_EQ(LayerRasterizer::makeCacheKey(layer, 0.7071067811865476),
              id + "-0.7071067811865476-p");
    layer.fillOpacity = 1;
    EXPECT_EQ(LayerRasterizer::makeCacheKey(layer, 2), id + "-2.0");
    layer.fillOpacity.reset();
    layer.effects.shadow = ShadowEffect{};
    EXPECT_EQ(LayerRasterizer::makeCacheKey(layer, 1.189207115002721), id + "-1.189207115002721");
    // Colour effects are not styles: still "-p".
    layer.effects = {};
    layer.effects.duotone = DuotoneEffect{};
    EXPECT_EQ(LayerRasterizer::makeCacheKey(layer, 1), id + "-1.0-p");
}

LayerPicture renderAt(const Layer& layer, double scale, const RenderScope& scope = {},
                      const std::vector<GlyphSampler>* poses = nullptr) {
    return LayerRasterizer::renderLayer(layer, scope, std::nullopt, 0, true, poses, scale);
}

TEST(LayerRasterizer, OutputGeometry) {
    // Sides never below one pixel.
    const Layer tiny = colorLayer("Tiny", {1, 0, 0, 1}, {{0, 0}, {0.2, 0.2}});
    EXPECT_EQ(renderAt(tiny, 1).image.extent(), ImageRect::make(0, 0, 1, 1));

    // A radius of 1000 on 100 x 50 pixels is 25: a stadium.
    Layer round = colorLayer("Round", {1, 0, 0, 1}, {{0, 0}, {50, 25}});
    round.cornerRadius = 1000;
    const QImage stadium = testing::render(renderAt(round, 2).image);
    ASSERT_EQ(stadium.size(), QSize(100, 50));
    EXPECT_EQ(probe(stadium, 5, 5).a, 0);
    EXPECT_EQ(probe(stadium, 1, 25).a, 255);
    EXPECT_EQ(probe(stadium, 50, 1).a, 255);

    // Pins reaching 10.2 points at scale 2: padding 11, 22 pixels a side.
    Layer pinned = colorLayer("Pinned", {0, 1, 0, 1}, {{0, 0}, {40, 20}});
    pinned.corners = CornerPins{{-10.2, 0}, {0, 3}, {0, 0}, {2, 0}};
    const LayerPicture pins = renderAt(pinned, 2);
    EXPECT_EQ(pins.padding, 11);
    EXPECT_EQ(pins.image.extent(), ImageRect::make(0, 0, 80 + 44, 40 + 44));
    // With a shadow the effects' padding adds on.
    pinned.effects.shadow = ShadowEffect{{0, 0, 0, 1}, 2, 1, 1};
    EXPECT_EQ(renderAt(pinned, 2).padding, 11 + 5);

    // A posed text of size 40 at scale 2: 112 pixels more on each side, not in the padding.
    TextContent text;
    text.text = "Hi";
    text.style.size = 40;
    Layer posed;
    posed.content = LayerContent::text(text);
    posed.frame = {{0, 0}, {100, 50}};
    const std::vector<GlyphSampler> poses;
    const LayerPicture withPoses = renderAt(posed, 2, {}, &poses);
    EXPECT_EQ(withPoses.padding, 0);
    EXPECT_EQ(withPoses.image.extent(), ImageRect::make(0, 0, 200 + 224, 100 + 224));
    EXPECT_EQ(renderAt(posed, 2).image.extent(), ImageRect::make(0, 0, 200, 100));

    // Numbers from a file that are not finite draw nothing.
    Layer broken = colorLayer("Broken", {1, 0, 0, 1}, {{0, 0}, {10, 10}});
    broken.frame.size.width = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(renderAt(broken, 1).image.isEmpty());
    EXPECT_TRUE(renderAt(tiny, std::nan("")).image.isEmpty());
    Layer badPins = pinned;
    badPins.corners->topLeft.x = std::nan("");
    EXPECT_TRUE(renderAt(badPins, 1).image.isEmpty());
}

TEST(LayerRasterizer, ContentsPicturesPlaceholdersAndCrops) {
    const Asset asset = testing::addPictureAsset(testing::quarters(64), "quarters.png");
    Layer picture;
    picture.content = LayerContent::image({asset.id, {{0.5, 0}, {0.5, 0.5}}});  // top right
    picture.frame = {{0, 0}, {16, 16}};
    const QImage green = testing::render(renderAt(picture, 1).image);
    EXPECT_TRUE(near(probe(green, 8, 8), {0, 255, 0, 255}));

    Layer missing = picture;
    missing.content = LayerContent::image({Uuid::random()});
    EXPECT_TRUE(near(probe(testing::render(renderAt(missing, 1).image), 3, 3), placeholder, 1));

    // A nested page four levels deep is the placeholder; a missing page too.
    Design inner = testing::page(10, 10, {1, 0, 0, 1});
    const RenderScope scope = RenderScope::init(std::vector<Design>{inner}, {});
    Layer nested;
    nested.content = LayerContent::design(inner.id);
    nested.frame = {{0, 0}, {20, 20}};
    EXPECT_TRUE(
        near(probe(testing::render(renderAt(nested, 1, scope).image), 10, 10), {255, 0, 0, 255}));
    RenderScope deep = scope;
    deep.depth = 4;
    EXPECT_TRUE(
        near(probe(testing::render(renderAt(nested, 1, deep).image), 10, 10), placeholder, 1));
    EXPECT_TRUE(near(probe(testing::render(renderAt(nested, 1).image), 10, 10), placeholder, 1));

    // A page that shows itself ends in the placeholder after four levels.
    Design loop = testing::page(10, 10, {0, 0, 1, 1});
    Layer self;
    self.content = LayerContent::design(loop.id);
    self.frame = {{2, 2}, {6, 6}};
    loop.layers = {self};
    const RenderScope loopScope = RenderScope::init(std::vector<Design>{loop}, {});
    Layer shown = self;
    shown.frame = {{0, 0}, {10, 10}};
    EXPECT_FALSE(renderAt(shown, 10, loopScope).image.isEmpty());

    // No 3D renderer installed: a scene shows the placeholder; blocks draw clear.
    Scene3D scene;
    Layer sceneLayer;
    sceneLayer.content = LayerContent::scene3D(scene.id);
    sceneLayer.frame = {{0, 0}, {8, 8}};
    const RenderScope withScene = RenderScope::init(std::vector<Design>{}, {scene});
    EXPECT_TRUE(near(probe(testing::render(renderAt(sceneLayer, 1, withScene).image), 4, 4),
                     placeholder, 1));
    Layer block;
    block.content = LayerContent::block({});
    block.frame = {{0, 0}, {8, 8}};
    EXPECT_EQ(probe(testing::render(renderAt(block, 1).image), 4, 4).a, 0);
}

TEST(LayerRasterizer, TheCacheReusesRastersUntilTheAppearanceOrNestedPageChanges) {
    LayerRasterizer& rasterizer = LayerRasterizer::shared();
    Design inner = testing::page(10, 10, {1, 0, 0, 1});
    Layer nested;
    nested.content = LayerContent::design(inner.id);
    nested.frame = {{0, 0}, {20, 20}};
    Layer plain = colorLayer("Plain", {0, 0, 1, 1}, {{5, 5}, {30, 30}});
    RenderScope scope = RenderScope::init(std::vector<Design>{inner}, {});

    const std::size_t start = rasterizer.renderCount();
    ASSERT_TRUE(rasterizer.rasterizeLayer(plain, scope, 1));
    ASSERT_TRUE(rasterizer.rasterizeLayer(nested, scope, 1));
    EXPECT_EQ(rasterizer.renderCount(), start + 2);

    // Moved, turned, flipped, faded, renamed, or asked at a scale of the same quarter octave.
    Layer moved = plain;
    moved.frame.origin = {100, 7};
    moved.rotation = 30;
    moved.flipX = true;
    moved.opacity = 0.2;
    moved.blend = BlendMode::multiply;
    moved.name = "Moved";
    ASSERT_TRUE(rasterizer.rasterizeLayer(moved, scope, 0.9));
    EXPECT_TRUE(rasterizer.lookupCached(moved, scope, 1));
    EXPECT_EQ(rasterizer.renderCount(), start + 2);

    // A new size renders again; so does the nested page once the page it shows changes.
    Layer resized = plain;
    resized.frame.size = {31, 30};
    EXPECT_FALSE(rasterizer.lookupCached(resized, scope, 1));
    inner.background = Fill::color({0, 1, 0, 1});
    scope = RenderScope::init(std::vector<Design>{inner}, {});
    EXPECT_FALSE(rasterizer.lookupCached(nested, scope, 1));
    const std::optional<LayerRaster> again = rasterizer.rasterizeLayer(nested, scope, 1);
    ASSERT_TRUE(again);
    EXPECT_EQ(rasterizer.renderCount(), start + 3);
    EXPECT_TRUE(near(probe(again->image, 10, 10), {0, 255, 0, 255}));

    // 20000 pixels on a side: nothing, and nothing cached.
    Layer huge = colorLayer("Huge", {1, 1, 1, 1}, {{0, 0}, {10000, 10}});
    EXPECT_FALSE(rasterizer.rasterizeLayer(huge, scope, 2));
    EXPECT_FALSE(rasterizer.cache().contains(LayerRasterizer::makeCacheKey(huge, 2)));

    // The purge slot empties the cache under critical pressure and on closing only.
    CachePurges::shared().run(CacheSlot::layerImages, PurgeLevel::warning);
    EXPECT_GT(rasterizer.cache().count(), 0u);
    CachePurges::shared().run(CacheSlot::layerImages, PurgeLevel::critical);
    EXPECT_EQ(rasterizer.cache().count(), 0u);
    EXPECT_EQ(rasterizer.cache().limits().totalCost, 167772160u);
}

TEST(LayerRasterizer, FillOpacityMaskAndRasterizedSourceScale) {
    Layer layer = colorLayer("Faded", {1, 1, 1, 1}, {{0, 0}, {8, 8}});
    layer.fillOpacity = 0.5;
    EXPECT_TRUE(near(probe(testing::render(renderAt(layer, 1).image), 4, 4), {128, 128, 128, 128}));

    // A mask picture: black on the left half hides that half.
    QImage mask(8, 8, QImage::Format_RGB32);
    mask.fill(Qt::white);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) mask.setPixel(x, y, qRgb(0, 0, 0));
    const Asset maskAsset = testing::addPictureAsset(mask, "mask.png");
    Layer masked = colorLayer("Masked", {1, 0, 0, 1}, {{0, 0}, {8, 8}});
    masked.mask = LayerMask{maskAsset.id, false, 0, true};
    const QImage shown = testing::render(renderAt(masked, 1).image);
    EXPECT_EQ(probe(shown, 1, 4).a, 0);
    EXPECT_EQ(probe(shown, 6, 4), (Rgba8{255, 0, 0, 255}));
    masked.mask->inverted = true;
    EXPECT_EQ(probe(testing::render(renderAt(masked, 1).image), 6, 4).a, 0);

    // The source scales a raster of the quantized scale down to the asked one.
    const std::optional<LayerPicture> source =
        LayerRasterizer::rasterizedSource(layer, {}, 0.9, LayerRasterizer::quantizeScale(0.9));
    ASSERT_TRUE(source);
    EXPECT_NEAR(source->image.extent().width, 8 * 0.9, 1e-9);
}

}  // namespace
}  // namespace pelmora
