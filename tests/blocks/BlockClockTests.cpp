// The clocks and property values of block scenes, the derived part ids, the image rectangles
// and where blocks are placed and refitted.

#include <gtest/gtest.h>

#include "blocks/BlockClock.h"
#include "blocks/BlockPlacement.h"
#include "blocks/BlockSceneCache.h"
#include "blocks/BlockTestSupport.h"

namespace pelmora {
namespace {

using namespace Blocks;

TEST(BlockClock, PaceLocalTimeAndExitClockFollowTheClip) {
    const Scene scene = testing::sceneOf({10, 10}, {}, 0, 1.6, 0.5);
    // A 1 s clip: exitLength 0.4, pace (1.6 + 0.4 + 0.2) / 1 = 2.2.
    const Clock early = makeClock(scene, 0.5, 1.0);
    EXPECT_DOUBLE_EQ(early.pace, 2.2);
    EXPECT_DOUBLE_EQ(early.local, 1.1);
    EXPECT_FALSE(early.exitRuns());
    const Clock late = makeClock(scene, 0.8, 1.0);
    ASSERT_TRUE(late.exitClock);
    EXPECT_NEAR(*late.exitClock, 0.2, 1e-12);
    EXPECT_TRUE(late.exitRuns());

    // A long clip keeps the pace at 1; no duration: no exit; no time: the built state.
    EXPECT_DOUBLE_EQ(makeClock(scene, 2.0, 10.0).pace, 1);
    const Clock open = makeClock(scene, 30.0, std::nullopt);
    EXPECT_DOUBLE_EQ(open.local, 30.0);
    EXPECT_FALSE(open.exitClock);
    EXPECT_DOUBLE_EQ(makeClock(scene, std::nullopt, 1.0).local, 1.6);
    EXPECT_FALSE(makeClock(scene, std::nullopt, 1.0).exitClock);
    EXPECT_DOUBLE_EQ(makeClock(scene, std::nullopt, std::nullopt).local, 1.6);
}

TEST(BlockClock, TweensAndLeaves) {
    const Curve linear = Curve::linear();
    // A zero-length tween jumps to its end at its start (over the 0.001 s floor).
    const std::vector<Tween> jump = {{Property::x, 5, 9, 1.0, 0, linear}};
    EXPECT_EQ(evaluateEnter(jump, 0.999).get(Property::x), 5);
    EXPECT_EQ(evaluateEnter(jump, 1.0).get(Property::x), 5);
    EXPECT_EQ(evaluateEnter(jump, 1.002).get(Property::x), 9);
    EXPECT_EQ(evaluateEnter(jump, 50).get(Property::x), 9);

    // Two tweens on one property, given out of order: the earlier one's start before both,
    // the later one's value once it has started.
    const std::vector<Tween> two = {{Property::opacity, 1, 0, 2.0, 1.0, linear},
                                    {Property::opacity, 0, 1, 0.5, 1.0, linear}};
    EXPECT_EQ(evaluateEnter(two, 0.0).get(Property::opacity), 0);
    EXPECT_DOUBLE_EQ(*evaluateEnter(two, 1.0).get(Property::opacity), 0.5);
    EXPECT_DOUBLE_EQ(*evaluateEnter(two, 1.8).get(Property::opacity), 1);
    EXPECT_DOUBLE_EQ(*evaluateEnter(two, 2.25).get(Property::opacity), 0.75);
    EXPECT_FALSE(evaluateEnter(two, 1.0).get(Property::x));

    // A leave on a property no tween set starts from its rest value.
    PropertyValues values;
    applyLeaves(std::vector<Leave>{{Property::opacity, 0, 0, 1.0, linear}}, 0.25, values);
    EXPECT_DOUBLE_EQ(*values.get(Property::opacity), 0.75);
    // A leave that has not begun changes nothing; a later leave starts where the first left.
    PropertyValues moved;
    moved.set(Property::x, 10);
    applyLeaves(std::vector<Leave>{{Property::x, 0, 0, 1.0, linear}, {Property::x, 100, 0.5, 1.0, linear},
                                   {Property::x, -5, 9, 1.0, linear}},
                1.0, moved);
    EXPECT_DOUBLE_EQ(*moved.get(Property::x), 50);
}

TEST(BlockClock, VisibilityThreshold) {
    const struct {
        double opacity, reveal;
        bool visible;
    } cases[] = {{0.002, 1, false}, {0.0021, 1, true}, {1, 0.002, false}, {1, 0.0021, true},
                 {0, 1, false}};
    for (const auto& c : cases) {
        PropertyValues values;
        values.set(Property::opacity, c.opacity);
        values.set(Property::reveal, c.reveal);
        EXPECT_EQ(isVisible(values), c.visible) << c.opacity << " " << c.reveal;
    }
    EXPECT_TRUE(isVisible(PropertyValues{}));
}

TEST(BlockGeometry, PartIdsAndImageRectangles) {
    Layer layer;
    layer.id = *Uuid::parse("00112233-4455-6677-8899-AABBCCDDEEFF");
    // (0 + 1) x 0x9E3779B1 = 0x9E3779B1: bytes B1 79 37 9E into 12...15.
    const Uuid first = partLayerID(0, layer);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(first.bytes[i], layer.id.bytes[i]);
    EXPECT_EQ(first.bytes[12], 0xCC ^ 0xB1);
    EXPECT_EQ(first.bytes[13], 0xDD ^ 0x79);
    EXPECT_EQ(first.bytes[14], 0xEE ^ 0x37);
    EXPECT_EQ(first.bytes[15], 0xFF ^ 0x9E);
    // 3 x 0x9E3779B1 mod 2^32 = 0xDAA66D13.
    const Uuid third = partLayerID(2, layer);
    EXPECT_EQ(third.bytes[12], 0xCC ^ 0x13);
    EXPECT_EQ(third.bytes[13], 0xDD ^ 0x6D);
    EXPECT_EQ(third.bytes[14], 0xEE ^ 0xA6);
    EXPECT_EQ(third.bytes[15], 0xFF ^ 0xDA);
    EXPECT_EQ(partLayerID(2, layer), third);

    const Scene scene = testing::sceneOf({100, 50}, {});
    const ImageRect r = toImageRect(scene, Rect{{10, 5}, {20, 10}}, 4, 2);
    EXPECT_EQ(r, ImageRect::make(24, 74, 40, 20));
}

TEST(BlockPlacement, EveryRowOfTheTable) {
    const auto place = [](BlockKind kind, double w, double h) {
        BlockContent block = testing::strap(kind, "Ada Lovelace", "Mathematician");
        block.unit = 2;
        return placeOnCanvas(block, w, h);
    };
    // A name strap on 1080 x 1920 (portrait): left 70.2, bottom 1459.2.
    const Rect strap = place(BlockKind::underline, 1080, 1920);
    EXPECT_NEAR(strap.minX(), 70.2, 1e-9);
    EXPECT_NEAR(strap.maxY(), 1459.2, 1e-9);
    const Size size = Kept::fetchScene(testing::strap(BlockKind::underline, "Ada Lovelace",
                                                      "Mathematician", 0, 2))
                          ->size;
    EXPECT_EQ(strap.size, size);
    // Landscape: bottom at 0.895 of the height.
    EXPECT_NEAR(place(BlockKind::kicker, 1920, 1080).maxY(), 1080 * 0.895, 1e-9);
    // 1000 x 1200 is not portrait (1200 = 1000 x 1.2).
    EXPECT_NEAR(place(BlockKind::sideRule, 1000, 1200).maxY(), 1200 * 0.895, 1e-9);

    // The other rows, by each kind's own scene size (w x h) and unit 2.
    const struct {
        BlockKind kind;
        double W, H;
        double (*x)(double W, double w);
        double (*y)(double H, double h);
    } rows[] = {
        {BlockKind::comment, 1000, 800, [](double W, double w) { return (W - w) / 2; },
         [](double H, double h) { return (H - h) / 2; }},
        {BlockKind::countUp, 1000, 800, [](double W, double w) { return (W - w) / 2; },
         [](double H, double h) { return (H - h) / 2; }},
        {BlockKind::progress, 1000, 800, [](double W, double w) { return (W - w) / 2; },
         [](double H, double h) { return (H - h) / 2; }},
        {BlockKind::follow, 1000, 800, [](double W, double w) { return (W - w) / 2; },
         [](double H, double h) { return H * 0.92 - h; }},
        {BlockKind::follow, 1080, 1920, [](double W, double w) { return (W - w) / 2; },
         [](double H, double h) { return H * 0.78 - h; }},
        {BlockKind::notification, 1920, 1080, [](double W, double w) { return W - w - 48 * 2; },
         [](double H, double) { return H * 0.045; }},
        {BlockKind::notification, 1080, 1920, [](double W, double w) { return (W - w) / 2; },
         [](double H, double) { return H * 0.09; }},
    };
    for (const auto& row : rows) {
        BlockContent block = testing::strap(row.kind, "Ada Lovelace", "Mathematician");
        block.unit = 2;
        const Size own = Kept::fetchScene(block)->size;
        ASSERT_GT(own.width, 0);
        const Rect r = place(row.kind, row.W, row.H);
        EXPECT_EQ(r.size, own);
        EXPECT_NEAR(r.minX(), row.x(row.W, own.width), 1e-9) << int(row.kind);
        EXPECT_NEAR(r.minY(), row.y(row.H, own.height), 1e-9) << int(row.kind);
    }
}

TEST(BlockPlacement, RefitKeepsScaleAndTheKindsAnchor) {
    const BlockContent shortName = testing::strap(BlockKind::underline, "Al", "");
    const BlockContent longName = testing::strap(BlockKind::underline, "Alexandra Longname", "");
    const Size before = Kept::fetchScene(shortName)->size;
    const Size after = Kept::fetchScene(longName)->size;
    Layer layer = testing::blockLayer(longName, Rect{{100, 200}, {before.width * 2, before.height * 2}});
    const Rect old = layer.frame;
    refitLayer(layer, shortName);
    EXPECT_NEAR(layer.frame.width(), after.width * 2, 1e-9);
    EXPECT_NEAR(layer.frame.height(), after.height * 2, 1e-9);
    // Name straps keep their left and bottom.
    EXPECT_NEAR(layer.frame.minX(), old.minX(), 1e-9);
    EXPECT_NEAR(layer.frame.maxY(), old.maxY(), 1e-9);

    // Each kind keeps the anchor it is placed by; the scale stays (here 2).
    const Rect frame{{100, 100}, {200, 100}};
    const struct {
        BlockKind kind;
        Rect expected;
    } rows[] = {
        {BlockKind::comment, {{50, 50}, {300, 200}}},
        {BlockKind::countUp, {{50, 50}, {300, 200}}},
        {BlockKind::progress, {{50, 50}, {300, 200}}},
        {BlockKind::follow, {{50, 0}, {300, 200}}},
        {BlockKind::notification, {{50, 100}, {300, 200}}},
        {BlockKind::stackBars, {{100, 0}, {300, 200}}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(refitFrame(row.kind, frame, {100, 50}, {150, 100}), row.expected) << int(row.kind);
    EXPECT_EQ(refitFrame(BlockKind::underline, frame, {0, 50}, {150, 100}), frame);

    // A previous scene without size leaves the frame; a layer without a block is left alone.
    Layer social = testing::blockLayer(testing::strap(BlockKind::comment, "x", ""), old);
    refitLayer(social, testing::strap(BlockKind::follow, "x", "", 0, 0));
    EXPECT_EQ(social.frame, old);
    Layer plain;
    plain.frame = old;
    refitLayer(plain, shortName);
    EXPECT_EQ(plain.frame, old);
}

}  // namespace
}  // namespace pelmora
