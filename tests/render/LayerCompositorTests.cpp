/*
 * Composites small designs onto a white page and probes single pixels of the rendered result. A
 * design's layers run from back to front, with parentID tying children to a group and the clipped
 * flag tying a layer to the base before it. The draw helper supplies the layer pictures through a
 * callback, so the tests cover how layers are combined: tree rules, clipping runs, groups,
 * adjustments and transforms. Frames are placed so that a probe point tells which layer won there.
 */
#include "render/LayerCompositor.h"

#include <gtest/gtest.h>

#include "render/BlendImage.h"
#include "render/LayerFixtures.h"

namespace pelmora {
namespace {

using testing::colorLayer;
using testing::near;
using testing::probe;
using testing::Rgba8;

constexpr Rgba8 white{255, 255, 255, 255};
constexpr Rgba8 red{255, 0, 0, 255};
constexpr Rgba8 green{0, 255, 0, 255};
constexpr Rgba8 blue{0, 0, 255, 255};
constexpr Rgba8 yellow{255, 255, 0, 255};

// The callback refers to the local scope, so the picture has to be rendered to a QImage before
// this function returns.
QImage draw(const Design& design, const std::set<Uuid>& exclude = {}) {
    const RenderScope scope;
    const LayerSource source = [&](const Layer& layer) {
        return std::optional<LayerPicture>(
            LayerRasterizer::renderLayerShared(layer, scope, 0, true, 1));
    };
    // Opaque white cropped to the page, so a white probe means that no layer reached that pixel.
    const Image background =
        Image::constant({1, 1, 1, 1})
            .cropped(ImageRect::make(0, 0, design.size.width, design.size.height));
    return testing::render(LayerCompositor::composite(design, background, exclude, {}, source, 1));
}

Layer clippedLayer(Layer layer) {
    layer.clipped = true;
    return layer;
}

TEST(LayerCompositor, EmptyPagesAndTheTreeRule) {
    Design empty = testing::page(20, 10, {0, 0, 1, 1});
    // Goes through renderDesignAtScale instead of draw, so the page's own blue background shows.
    // Scale 2 turns 20 x 10 into 40 x 20, and (39, 19) is the last pixel.
    const std::optional<QImage> bitmap = RenderScope::renderDesignAtScale(empty, {}, 2);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->size(), QSize(40, 20));
    EXPECT_EQ(probe(*bitmap, 39, 19), blue);

    // A parent that is a text layer, missing, or the layer itself leaves it at the top level.
    Design design = testing::page(30, 10);
    Layer text;
    text.content = LayerContent::text({});
    text.frame = {{0, 0}, {1, 1}};
    Layer underText = colorLayer("a", {1, 0, 0, 1}, {{0, 0}, {10, 10}});
    underText.parentID = text.id;
    Layer underMissing = colorLayer("b", {0, 1, 0, 1}, {{10, 0}, {10, 10}});
    underMissing.parentID = Uuid::random();
    Layer underSelf = colorLayer("c", {0, 0, 1, 1}, {{20, 0}, {10, 10}});
    // Treated as its own child, this layer would never be reached from the top level and would
    // vanish.
    underSelf.parentID = underSelf.id;
    design.layers = {text, underText, underMissing, underSelf};
    const QImage drawn = draw(design);
    EXPECT_EQ(probe(drawn, 5, 5), red);
    EXPECT_EQ(probe(drawn, 15, 5), green);
    EXPECT_EQ(probe(drawn, 25, 5), blue);
}

TEST(LayerCompositor, ClippingRuns) {
    Design design = testing::page(20, 30);
    const Layer base = colorLayer("1", {1, 0, 0, 1}, {{0, 0}, {10, 10}});
    const Layer two = clippedLayer(colorLayer("2", {0, 1, 0, 1}, {{5, 0}, {10, 10}}));
    const Layer three = clippedLayer(colorLayer("3", {0, 0, 1, 1}, {{0, 5}, {10, 20}}));
    const Layer four = colorLayer("4", {1, 1, 0, 1}, {{12, 12}, {4, 4}});
    // The first three form one run. The fourth is not clipped, so it ends that run and starts its
    // own.
    design.layers = {base, two, three, four};
    const QImage runs = draw(design);
    EXPECT_EQ(probe(runs, 2, 2), red);
    EXPECT_EQ(probe(runs, 7, 2), green);
    EXPECT_EQ(probe(runs, 12, 2), white);  // 2 outside 1
    // All three layers of the run cover this point, and the last in the list wins.
    EXPECT_EQ(probe(runs, 7, 7), blue);
    EXPECT_EQ(probe(runs, 2, 15), white);  // 3 outside 1
    EXPECT_EQ(probe(runs, 14, 14), yellow);

    // An excluded clipped layer is skipped; the rest of its run is drawn.
    const QImage excluded = draw(design, {three.id});
    // With the blue layer left out, (7, 7) falls back to green, while (2, 7) lies left of the
    // green layer and shows the base.
    EXPECT_EQ(probe(excluded, 7, 7), green);
    EXPECT_EQ(probe(excluded, 2, 7), red);

    // An invisible base hides its clipped layers.
    Design hidden = design;
    hidden.layers.mutableAt(0).isVisible = false;
    const QImage hiddenRun = draw(hidden);
    // The clipped layers are still marked visible, yet they vanish with their base; the yellow
    // layer belongs to another run and stays.
    EXPECT_EQ(probe(hiddenRun, 7, 7), white);
    EXPECT_EQ(probe(hiddenRun, 14, 14), yellow);

    // A clipped layer first in its list is an ordinary base.
    Design first = testing::page(20, 30);
    first.layers = {two};
    // The point lies in the layer's own frame, x = 5 to 15, and with no base before it nothing
    // cuts it off.
    EXPECT_EQ(probe(draw(first), 12, 2), green);
}

TEST(LayerCompositor, ClipBasesWithShadowAndFadedFill) {
    Design design = testing::page(30, 30);
    Layer base = colorLayer("Base", {1, 0, 0, 1}, {{5, 5}, {10, 10}});
    // Moves the shadow by 5 both ways: the base covers 5 to 15, its shadow 10 to 20. So (17, 17)
    // is shadow only, and (25, 25) is outside both.
    base.effects.shadow = ShadowEffect{{0, 0, 0, 1}, 0, 5, 5};
    // Covers the whole page, so wherever it is missing, clipping to the base removed it.
    const Layer cover = clippedLayer(colorLayer("Cover", {0, 1, 0, 1}, {{0, 0}, {30, 30}}));
    design.layers = {base, cover};
    const QImage shadowed = draw(design);
    EXPECT_EQ(probe(shadowed, 8, 8), green);                    // inside: the clipped layer
    EXPECT_EQ(probe(shadowed, 17, 17), (Rgba8{0, 0, 0, 255}));  // the shadow stays outside
    EXPECT_EQ(probe(shadowed, 25, 25), white);

    // Fill 0.5: the base's own colour at half, the clipped layers drawn over it in its shape.
    Layer faded = colorLayer("Faded", {1, 0, 0, 1}, {{5, 5}, {10, 10}});
    faded.fillOpacity = 0.5;
    Layer half = clippedLayer(colorLayer("Half", {0, 1, 0, 1}, {{10, 0}, {20, 30}}));
    design.layers = {faded, half};
    const QImage fill = draw(design);
    // Half red over white: red stays 255, green and blue become 127.5 and round to 128.
    EXPECT_TRUE(near(probe(fill, 7, 7), {255, 128, 128, 255}));
    // Full green, not half: fill opacity fades the base's own colour but not the layers clipped to
    // it.
    EXPECT_TRUE(near(probe(fill, 12, 7), green));
    EXPECT_EQ(probe(fill, 20, 7), white);
}

TEST(LayerCompositor, PassThroughAndIsolatedGroups) {
    Layer group;
    group.name = "Group";
    group.content = LayerContent::group({});
    group.frame = {{0, 0}, {20, 20}};
    Layer a = colorLayer("a", {1, 1, 0, 1}, {{0, 0}, {10, 20}});
    a.parentID = group.id;
    // Multiply makes the backdrop visible in the result: yellow over the cyan layer gives green
    // only if the child can see below its group.
    a.blend = BlendMode::multiply;
    Layer b = colorLayer("b", {0, 0, 1, 0.5}, {{5, 0}, {10, 20}});
    b.parentID = group.id;
    const Layer under = colorLayer("Under", {0, 1, 1, 1}, {{0, 0}, {20, 20}});

    Design grouped = testing::page(20, 20);
    grouped.layers = {under, group, a, b};
    Layer plainA = a, plainB = b;
    // The same layers without a parent serve as the reference picture for the pass-through group.
    plainA.parentID.reset();
    plainB.parentID.reset();
    Design direct = testing::page(20, 20);
    direct.layers = {under, plainA, plainB};
    // At opacity 1 a pass-through group is its children drawn directly; its blend is unused.
    grouped.layers.mutableAt(1).blend = BlendMode::difference;
    // Compares whole pictures exactly, so a rounding difference from an extra flattening step
    // would show as well.
    EXPECT_EQ(draw(grouped), draw(direct));

    // At 0.5 it mixes half with the backdrop; opacity times fill opacity counts the same.
    grouped.layers.mutableAt(1).opacity = 0.5;
    const QImage halfOpacity = draw(grouped);
    // The point lies left of layer b. Its children give green {0, 255, 0}, the backdrop is cyan
    // {0, 255, 255}, and their mean has blue at 128.
    EXPECT_TRUE(near(probe(halfOpacity, 2, 10), {0, 255, 128, 255}));  // yellow x cyan, half
    grouped.layers.mutableAt(1).opacity = 1;
    grouped.layers.mutableAt(1).fillOpacity = 0.5;
    EXPECT_EQ(draw(grouped), halfOpacity);

    // An isolated multiply group: its flattened children multiply the backdrop.
    Design isolated = testing::page(20, 20);
    Layer iso = group;
    iso.content = LayerContent::group({false, false});
    iso.blend = BlendMode::multiply;
    Layer child = colorLayer("Child", {1, 1, 0, 1}, {{0, 0}, {20, 20}});
    child.parentID = iso.id;
    isolated.layers = {under, iso, child};
    // The flattened group is yellow, and yellow times cyan is green, so here the group's own blend
    // does count.
    EXPECT_TRUE(near(probe(draw(isolated), 10, 10), green));

    // A group with effects is flattened and styled as one picture.
    Design styled = testing::page(30, 30);
    Layer shadowGroup = group;
    shadowGroup.effects.shadow = ShadowEffect{{0, 0, 0, 1}, 0, 5, 5};
    Layer member = colorLayer("Member", {1, 0, 0, 1}, {{0, 0}, {10, 10}});
    member.parentID = shadowGroup.id;
    styled.layers = {shadowGroup, member};
    const QImage styledGroup = draw(styled);
    EXPECT_EQ(probe(styledGroup, 5, 5), red);
    // The member covers 0 to 10 and its shape moved by 5 covers 5 to 15, so (12, 12) is shadow
    // alone, while at (5, 5) the member lies on top.
    EXPECT_EQ(probe(styledGroup, 12, 12), (Rgba8{0, 0, 0, 255}));
    // Only asks that a group with effects has a nonzero signature; the value itself is left open.
    EXPECT_NE(LayerCompositor::groupSignature({styled,
                                               1,
                                               ImageRect::make(0, 0, 30, 30),
                                               {},
                                               {},
                                               LayerCompositor::makeChildren(styled),
                                               {}},
                                              shadowGroup),
              0u);
}

TEST(LayerCompositor, AdjustmentLayersChangeWhatLiesBelow) {
    Design design = testing::page(20, 20);
    const Layer redLayer = colorLayer("Red", {1, 0, 0, 1}, {{0, 0}, {20, 20}});
    Layer adjustment;
    adjustment.content =
        LayerContent::adjustment(AdjustmentLayerContent::makeDefault(AdjustmentKind::invert));
    adjustment.frame = {{0, 0}, {20, 20}};
    adjustment.opacity = 0.3;
    design.layers = {redLayer, adjustment};
    // Inverted red is cyan. At 0.3 red keeps 0.7 * 255 = 178.5, rounded to 179, and green and blue
    // get 0.3 * 255 = 76.5, rounded to 77.
    EXPECT_TRUE(near(probe(draw(design), 10, 10), {179, 77, 77, 255}));

    // Blend colour: only the hue and saturation of the inverted pixels reach the result.
    design.layers.mutableAt(1).opacity = 1;
    design.layers.mutableAt(1).blend = BlendMode::color;
    // Red has luminosity 0.3 and cyan 0.7, so cyan shifts by -0.4 to {-0.4, 0.6, 0.6}. Clipping
    // around 0.3 gives 0.3 + 0.3 * 0.3 / 0.7 = 0.429, about 109.
    EXPECT_TRUE(near(probe(draw(design), 10, 10), {0, 109, 109, 255}, 3));

    // A layer clipped to the adjustment is drawn over the adjusted backdrop.
    design.layers.mutableAt(1).blend = BlendMode::normal;
    // Appended right after the adjustment, which therefore acts as its clipping base; the
    // adjustment stays at index 1.
    design.layers.push_back(clippedLayer(colorLayer("Dot", {0, 0, 1, 1}, {{0, 0}, {5, 5}})));
    const QImage clipped = draw(design);
    EXPECT_EQ(probe(clipped, 2, 2), blue);
    EXPECT_EQ(probe(clipped, 10, 10), (Rgba8{0, 255, 255, 255}));
}

TEST(LayerCompositor, MirroredFirstThenTurnedClockwise) {
    const Asset asset = testing::addPictureAsset(testing::quarters(20), "turn.png");
    Design design = testing::page(20, 20);
    Layer picture;
    picture.content = LayerContent::image({asset.id});
    picture.frame = {{0, 0}, {20, 20}};
    picture.rotation = 90;
    picture.flipX = true;
    design.layers = {picture};
    // Follow the red quarter: it starts at the upper left, mirroring moves it to the upper right,
    // and the clockwise turn takes it to the lower right. Turning first would leave it at the
    // upper left, and the other three quarters would be misplaced too.
    const QImage turned = draw(design);
    EXPECT_TRUE(near(probe(turned, 5, 5), white));
    EXPECT_TRUE(near(probe(turned, 15, 5), green));
    EXPECT_TRUE(near(probe(turned, 15, 15), red));
    EXPECT_TRUE(near(probe(turned, 5, 15), blue));
}

TEST(LayerCompositor, BlendImageOpacityEdges) {
    const ImageRect r = ImageRect::make(0, 0, 1, 1);
    const Image source = Image::constant({1, 0, 0, 1}).cropped(r);
    const Image backdrop = Image::constant({0, 0, 1, 1}).cropped(r);
    EXPECT_EQ(probe(testing::render(blendImage(source, backdrop, BlendMode::normal, 0.9995)), 0, 0),
              red);
    // A negative opacity counts as 0, so the backdrop comes through unchanged.
    EXPECT_EQ(probe(testing::render(blendImage(source, backdrop, BlendMode::normal, -1)), 0, 0),
              blue);
}

}  // namespace
}  // namespace pelmora
