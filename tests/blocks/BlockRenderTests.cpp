// The per-frame drawing of block scenes, probed in pixels on hand-made scenes of plain
// rectangles: reveals, scaling about the anchor, windows, opacity, padding, and the same bytes
// whatever thread or how often a frame is drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "blocks/BlockTestSupport.h"

namespace pelmora {
namespace {

using namespace Blocks;
using testing::near;
using testing::probe;
using testing::Rgba8;

const Rgba8 kRed{255, 0, 0, 255};
const Rgba8 kClear{0, 0, 0, 0};

// A still of the scene in a layer as large as the scene (k = 1).
QImage still(const Scene& scene, double scale = 1) {
    Layer layer;
    layer.frame = Rect{{0, 0}, scene.size};
    return testing::pixelsOf(renderScene(scene, layer, std::nullopt, std::nullopt, {}, scale));
}

Part withEnter(Part part, std::vector<Tween> enter) {
    part.enter = std::move(enter);
    return part;
}

TEST(BlockRender, RevealFromEachEdgeUncoversHalf) {
    // A 40 x 20 rectangle held at reveal 0.5 (the built state).
    const Tween half{Property::reveal, 0.5, 0.5, 0, 0, Curve::linear()};
    const struct {
        Edge edge;
        Point shown, hidden;  // bitmap pixels, top left origin
    } cases[] = {
        {Edge::left, {19, 10}, {20, 10}},
        {Edge::right, {20, 10}, {19, 10}},
        {Edge::top, {10, 9}, {10, 10}},
        {Edge::bottom, {10, 10}, {10, 9}},
    };
    for (const auto& c : cases) {
        Part part = withEnter(testing::rectanglePart({{0, 0}, {40, 20}}), {half});
        part.revealFrom = c.edge;
        const QImage pixels = still(testing::sceneOf({40, 20}, {part}));
        ASSERT_EQ(pixels.size(), QSize(40, 20));
        EXPECT_TRUE(near(probe(pixels, int(c.shown.x), int(c.shown.y)), kRed)) << int(c.edge);
        EXPECT_EQ(probe(pixels, int(c.hidden.x), int(c.hidden.y)), kClear) << int(c.edge);
        int covered = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) covered += probe(pixels, x, y).a > 127;
        EXPECT_EQ(covered, 400) << int(c.edge);
    }
}

TEST(BlockRender, RevealRectangleAndMoveTravelTogether) {
    // The reveal measures another rectangle (the left half of the scene) and the part moves
    // 10 to the right after it: the cut travels with the part.
    Part part = withEnter(testing::rectanglePart({{0, 0}, {20, 10}}),
                          {{Property::reveal, 0.5, 0.5, 0, 0, Curve::linear()},
                           {Property::x, 10, 10, 0, 0, Curve::linear()}});
    part.revealRect = Rect{{0, 0}, {20, 10}};
    const QImage pixels = still(testing::sceneOf({40, 10}, {part}));
    EXPECT_EQ(probe(pixels, 9, 5), kClear);
    EXPECT_TRUE(near(probe(pixels, 10, 5), kRed));
    EXPECT_TRUE(near(probe(pixels, 19, 5), kRed));
    EXPECT_EQ(probe(pixels, 20, 5), kClear);
}

TEST(BlockRender, ScalingIsAboutTheAnchor) {
    const Tween halfSize{Property::scale, 0.5, 0.5, 0, 0, Curve::linear()};
    const struct {
        Point origin;
        Point inside, outside;
    } cases[] = {
        {{0, 0}, {5, 2}, {12, 7}},      // top left: covers (0, 0)...(10, 5)
        {{1, 1}, {15, 7}, {8, 3}},      // bottom right: covers (10, 5)...(20, 10)
        {{0.5, 0.5}, {10, 5}, {2, 1}},  // centre: covers (5, 2.5)...(15, 7.5)
    };
    for (const auto& c : cases) {
        Part part = withEnter(testing::rectanglePart({{0, 0}, {20, 10}}), {halfSize});
        part.origin = c.origin;
        const QImage pixels = still(testing::sceneOf({20, 10}, {part}));
        EXPECT_TRUE(near(probe(pixels, int(c.inside.x), int(c.inside.y)), kRed, 8))
            << c.origin.x;
        EXPECT_EQ(probe(pixels, int(c.outside.x), int(c.outside.y)).a, 0) << c.origin.x;
    }
    // scaleX alone about the left edge, as a rule grows.
    Part rule = withEnter(testing::rectanglePart({{0, 0}, {40, 10}}),
                          {{Property::scaleX, 0.25, 0.25, 0, 0, Curve::linear()}});
    rule.origin = {0, 0.5};
    const QImage grown = still(testing::sceneOf({40, 10}, {rule}));
    EXPECT_TRUE(near(probe(grown, 5, 5), kRed, 4));
    EXPECT_EQ(probe(grown, 12, 5).a, 0);
}

TEST(BlockRender, WindowClipsAfterTheMove) {
    // Moved 10 down inside a window of its own frame: only its upper half shows, lower.
    Part part = withEnter(testing::rectanglePart({{0, 0}, {20, 20}}),
                          {{Property::y, 10, 10, 0, 0, Curve::linear()}});
    part.window = Rect{{0, 0}, {20, 20}};
    const QImage pixels = still(testing::sceneOf({20, 30}, {part}));
    EXPECT_EQ(probe(pixels, 10, 9), kClear);
    EXPECT_TRUE(near(probe(pixels, 10, 10), kRed));
    EXPECT_TRUE(near(probe(pixels, 10, 19), kRed));
    EXPECT_EQ(probe(pixels, 10, 20), kClear);
    EXPECT_EQ(probe(pixels, 10, 25), kClear);
}

TEST(BlockRender, OpacityAndVisibility) {
    const auto at = [](double opacity) {
        return still(testing::sceneOf(
            {10, 10}, {withEnter(testing::rectanglePart({{0, 0}, {10, 10}}, {1, 1, 1, 1}),
                                 {{Property::opacity, opacity, opacity, 0, 0, Curve::linear()}})}));
    };
    EXPECT_TRUE(near(probe(at(0.5), 5, 5), {128, 128, 128, 128}));
    EXPECT_EQ(probe(at(0.002), 5, 5), kClear);
    EXPECT_TRUE(near(probe(at(0.0021), 5, 5), {1, 1, 1, 1}, 1));
    // Later parts are drawn over earlier ones.
    const QImage stacked = still(testing::sceneOf(
        {10, 10}, {testing::rectanglePart({{0, 0}, {10, 10}}, {1, 0, 0, 1}),
                   testing::rectanglePart({{5, 0}, {5, 10}}, {0, 0, 1, 1})}));
    EXPECT_TRUE(near(probe(stacked, 2, 5), kRed));
    EXPECT_TRUE(near(probe(stacked, 7, 5), {0, 0, 255, 255}));
}

TEST(BlockRender, PaddingSizeAndScale) {
    const Scene scene = testing::sceneOf({40, 20}, {testing::rectanglePart({{0, 0}, {40, 20}})}, 7.3);
    Layer layer;
    layer.frame = Rect{{0, 0}, {80, 40}};  // two layer points per scene unit
    // A still: no padding, round(scale x frame) pixels.
    const LayerPicture stillPicture = renderScene(scene, layer, std::nullopt, std::nullopt, {}, 1.5);
    EXPECT_EQ(stillPicture.padding, 0);
    EXPECT_EQ(stillPicture.image.extent(), ImageRect::make(0, 0, 120, 60));
    // A timed frame: ceil(reach x k) pixels on every side, k = 1.5 x 80 / 40 = 3.
    const LayerPicture timed = renderScene(scene, layer, 2.0, 4.0, {}, 1.5);
    const double pad = std::ceil(7.3 * 3);
    EXPECT_EQ(timed.image.extent(), ImageRect::make(0, 0, 120 + 2 * pad, 60 + 2 * pad));
    EXPECT_DOUBLE_EQ(timed.padding, pad / 1.5);
    const QImage pixels = testing::pixelsOf(timed);
    EXPECT_EQ(probe(pixels, int(pad) - 1, int(pad) + 5), kClear);
    EXPECT_TRUE(near(probe(pixels, int(pad) + 3, int(pad) + 3), kRed, 4));
    EXPECT_TRUE(near(probe(pixels, int(pad) + 116, int(pad) + 56), kRed, 4));
    EXPECT_EQ(probe(pixels, int(pad) + 123, int(pad) + 30), kClear);
}

TEST(BlockRender, DegenerateAndOversizedInputsDrawNothing) {
    const Scene scene = testing::sceneOf({40, 20}, {testing::rectanglePart({{0, 0}, {40, 20}})}, 60);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        Size scene;
        Rect frame;
        double scale;
        std::optional<double> time;
    } cases[] = {
        {"zero scene", {0, 20}, {{0, 0}, {40, 20}}, 1, std::nullopt},
        {"zero frame", {40, 20}, {{0, 0}, {0, 20}}, 1, std::nullopt},
        {"huge frame", {40, 20}, {{0, 0}, {1e9, 20}}, 1, std::nullopt},
        {"infinite frame", {40, 20}, {{0, 0}, {inf, 20}}, 1, std::nullopt},
        {"NaN scale", {40, 20}, {{0, 0}, {40, 20}}, nan, std::nullopt},
        {"huge scene", {1e12, 20}, {{0, 0}, {40, 20}}, 1, std::nullopt},
        {"NaN scene", {nan, 20}, {{0, 0}, {40, 20}}, 1, std::nullopt},
        // The padding alone passes the limit: reach 60 at k = 400.
        {"huge reach", {40, 20}, {{0, 0}, {16000, 8000}}, 1, 1.0},
    };
    for (const auto& c : cases) {
        Scene s = scene;
        s.size = c.scene;
        Layer layer;
        layer.frame = c.frame;
        const LayerPicture picture = renderScene(s, layer, c.time, 4.0, {}, c.scale);
        EXPECT_TRUE(picture.image.isEmpty()) << c.name;
        EXPECT_EQ(picture.padding, 0) << c.name;
    }
}

TEST(BlockRender, TheSameFrameGivesTheSameBytesOnAnyThread) {
    const BlockContent block = testing::strap(BlockKind::stackBars, "Grace Hopper", "Admiral");
    const Layer layer = testing::blockLayer(block, Rect{{0, 0}, {300, 100}});
    const auto frame = [&] {
        return testing::pixelsOf(renderImage(block, layer, 0.4, 3.0, {}, 1.0));
    };
    const QImage first = frame();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(frame(), first);
    QImage a, b;
    std::thread one([&] { a = frame(); });
    std::thread two([&] { b = frame(); });
    one.join();
    two.join();
    EXPECT_EQ(a, first);
    EXPECT_EQ(b, first);
}

}  // namespace
}  // namespace pelmora
