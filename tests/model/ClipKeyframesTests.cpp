#include <gtest/gtest.h>

#include <cmath>

#include "model/Clip.h"
#include "model/Json.h"

namespace pelmora {
namespace {

ClipKeyframe key(double time, double scale, std::optional<Curve> curve = std::nullopt) {
    return {Uuid::random(), time, {time * 10, time * 20}, scale, time * 90, 1 - time / 4, curve};
}

Clip clipWith(std::vector<ClipKeyframe> keys, double duration = 5) {
    Clip c;
    c.layer.content = LayerContent::image(ImageContent{Uuid::random()});
    c.layer.frame = {{100, 100}, {200, 100}};
    c.duration = duration;
    if (!keys.empty()) c.keyframes = std::move(keys);
    return c;
}

TEST(ClipKeyframes, Sampling) {
    Clip none = clipWith({});
    EXPECT_FALSE(none.hasKeyframes());
    EXPECT_FALSE(none.sampleKeyframes(1));
    none.keyframes = std::vector<ClipKeyframe>{};
    EXPECT_FALSE(none.hasKeyframes());
    EXPECT_FALSE(none.sampleKeyframes(1));

    // Stored out of order: sampling sorts a copy.
    const Clip c = clipWith({key(2, 2), key(0, 1)});
    EXPECT_TRUE(c.hasKeyframes());
    struct Case {
        double t;
        double scale;
    };
    for (Case k :
         {Case{1, 1.5}, Case{0.5, 1.15625}, Case{-1, 1}, Case{0, 1}, Case{3, 2}, Case{2, 2}})
        EXPECT_DOUBLE_EQ(c.sampleKeyframes(k.t)->scale, k.scale) << k.t;
    const KeyframeSample mid = *c.sampleKeyframes(1);
    EXPECT_DOUBLE_EQ(mid.center.x, 10);
    EXPECT_DOUBLE_EQ(mid.center.y, 20);
    EXPECT_DOUBLE_EQ(mid.rotation, 90);  // plain numbers, no angle wrapping
    EXPECT_DOUBLE_EQ(mid.opacity, 0.75);

    // The earlier keyframe's curve eases the segment; the last one's has no effect.
    const Clip eased = clipWith({key(0, 1, Curve::linear()), key(2, 2, Curve::hold())});
    EXPECT_DOUBLE_EQ(eased.sampleKeyframes(0.5)->scale, 1.25);
    const Clip lastCurve = clipWith({key(0, 1), key(2, 2, Curve::linear())});
    EXPECT_DOUBLE_EQ(lastCurve.sampleKeyframes(0.5)->scale, 1.15625);

    // Equal times keep their stored order: at or before them the first, after them the second;
    // a segment ending at them ends on the first.
    const Clip twin = clipWith({key(1, 3), key(1, 5)});
    EXPECT_EQ(twin.sampleKeyframes(1)->scale, 3);
    EXPECT_EQ(twin.sampleKeyframes(0.2)->scale, 3);
    EXPECT_EQ(twin.sampleKeyframes(1.5)->scale, 5);
    const Clip twinLast = clipWith({key(0, 1), key(1, 3), key(1, 5)});
    EXPECT_DOUBLE_EQ(twinLast.sampleKeyframes(0.5)->scale, 2);
    EXPECT_EQ(twinLast.sampleKeyframes(1.5)->scale, 5);
}

TEST(ClipKeyframes, FindAndSet) {
    Clip c = clipWith({key(1, 1, Curve::bounce())});
    const Uuid first = c.keyframes->front().id;
    EXPECT_EQ(c.findKeyframe(1.029)->id, first);
    EXPECT_EQ(c.findKeyframe(0.971)->id, first);
    EXPECT_FALSE(c.findKeyframe(1.03));
    EXPECT_FALSE(clipWith({}).findKeyframe(0));

    const KeyframeSample moved{{7, 8}, 2, 45, 0.5};
    c.setKeyframe(moved, 1.02);  // updates, keeping id, time and curve
    ASSERT_EQ(c.keyframes->size(), 1u);
    const ClipKeyframe& updated = c.keyframes->front();
    EXPECT_EQ(updated.id, first);
    EXPECT_EQ(updated.time, 1);
    EXPECT_EQ(updated.curve, Curve::bounce());
    EXPECT_EQ((KeyframeSample{updated.center, updated.scale, updated.rotation, updated.opacity}),
              moved);

    c.setKeyframe(moved, 1.03);  // too far: a new keyframe without a curve
    ASSERT_EQ(c.keyframes->size(), 2u);
    EXPECT_EQ(c.keyframes->at(1).time, 1.03);
    EXPECT_FALSE(c.keyframes->at(1).curve);
    EXPECT_NE(c.keyframes->at(1).id, first);

    struct Case {
        double t;
        double stored;
    };
    for (Case k : {Case{9, 5}, Case{-1, 0}, Case{NAN, 0}}) {
        Clip fresh = clipWith({});
        fresh.setKeyframe(moved, k.t);
        ASSERT_TRUE(fresh.keyframes);
        EXPECT_EQ(fresh.keyframes->front().time, k.stored) << k.t;
    }

    Clip sorted = clipWith({});
    for (double t : {3.0, 0.5, 2.0}) sorted.setKeyframe(moved, t);
    std::vector<double> times;
    for (const ClipKeyframe& k : *sorted.keyframes) times.push_back(k.time);
    EXPECT_EQ(times, (std::vector<double>{0.5, 2, 3}));
}

TEST(ClipKeyframes, EditWithoutKeyframesChangesTheLayer) {
    Clip c = clipWith({});
    c.editLayerAt(1, [](Layer& l) {
        l.frame.origin.x += 50;
        l.opacity = 0.5;
    });
    EXPECT_EQ(c.layer.frame, (Rect{{150, 100}, {200, 100}}));
    EXPECT_EQ(c.layer.opacity, 0.5);
    EXPECT_FALSE(c.keyframes);
}

TEST(ClipKeyframes, EditAtThePlayheadWritesGeometryToAKeyframe) {
    ClipKeyframe k{Uuid::random(), 1, {300, 300}, 2, 15, 0.8, std::nullopt};
    Clip c = clipWith({k});
    c.editLayerAt(1, [](Layer& l) {
        EXPECT_EQ(l.frame, (Rect{{100, 200}, {400, 200}}));  // the layer as shown
        l.frame.origin.x += 50;
    });
    EXPECT_EQ(c.layer.frame, (Rect{{100, 100}, {200, 100}}));
    ASSERT_EQ(c.keyframes->size(), 1u);
    const ClipKeyframe& written = c.keyframes->front();
    EXPECT_EQ(written.id, k.id);
    EXPECT_EQ(written.center, (Point{350, 300}));
    EXPECT_EQ(written.scale, 2);
    EXPECT_EQ(written.rotation, 15);
    EXPECT_EQ(written.opacity, 0.8);

    // A change that leaves the geometry alone goes to the base layer only.
    const auto keysBefore = c.keyframes;
    c.editLayerAt(1, [](Layer& l) {
        l.name = "Renamed";
        l.flipX = true;
    });
    EXPECT_EQ(c.layer.name, "Renamed");
    EXPECT_TRUE(c.layer.flipX);
    EXPECT_EQ(c.keyframes, keysBefore);

    // Rotating at another time adds a keyframe there and keeps the base rotation.
    c.editLayerAt(3, [](Layer& l) { l.rotation = 40; });
    EXPECT_EQ(c.layer.rotation, 0);
    ASSERT_EQ(c.keyframes->size(), 2u);
    EXPECT_EQ(c.keyframes->at(1).time, 3);
    EXPECT_EQ(c.keyframes->at(1).rotation, 40);
    EXPECT_EQ(c.keyframes->at(1).scale, 2);
}

TEST(ClipKeyframes, ResizingTextAtThePlayheadResizesItsBaseBox) {
    Clip c = clipWith({{Uuid::random(), 0, {300, 300}, 2, 0, 1, std::nullopt}});
    c.layer.content = LayerContent::text(TextContent{"Hello", TextStyle{}});
    const Clip original = c;

    c.editLayerAt(0, [](Layer& l) {
        l.frame.size.width = 600;
        l.content.getMutable<LayerContent::Text>()->text = "Hello there";
    });
    EXPECT_EQ(c.layer.frame, (Rect{{50, 100}, {300, 100}}));  // centred on the base, unscaled
    EXPECT_EQ(c.layer.content.get<LayerContent::Text>()->text, "Hello there");
    EXPECT_EQ(c.keyframes->front().scale, 2);

    // Edited to width 0: the base box is 0 wide and the keyframe keeps a finite scale.
    c = original;
    c.editLayerAt(0, [](Layer& l) { l.frame.size.width = 0; });
    EXPECT_EQ(c.layer.frame.width(), 0);
    EXPECT_EQ(c.keyframes->front().scale, 1);
    for (const ClipKeyframe& k : *c.keyframes)
        for (double v : {k.center.x, k.center.y, k.scale, k.rotation, k.opacity})
            EXPECT_TRUE(std::isfinite(v));
    EXPECT_NO_THROW(json::encode(c));

    // A keyframe at scale 0 shows nothing; resizing it still keeps every number finite.
    c = original;
    c.keyframes->front().scale = 0;
    c.editLayerAt(0, [](Layer& l) { l.frame.size.width = 100; });
    EXPECT_EQ(c.layer.frame.width(), 100 / 0.0001);
    EXPECT_NO_THROW(json::encode(c));

    // A picture resized at the playhead keeps its base box and records the scale.
    Clip picture = original;
    picture.layer.content = LayerContent::image(ImageContent{Uuid::random()});
    picture.editLayerAt(0, [](Layer& l) { l.frame.size = {800, 400}; });
    EXPECT_EQ(picture.layer.frame, original.layer.frame);
    EXPECT_EQ(picture.keyframes->front().scale, 4);

    // Not-finite geometry from an edit never reaches the stored keyframe.
    picture.editLayerAt(0, [](Layer& l) { l.frame.origin.x = NAN; });
    EXPECT_NO_THROW(json::encode(picture));
}

}  // namespace
}  // namespace pelmora
