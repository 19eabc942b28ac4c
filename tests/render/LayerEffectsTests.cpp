/*
 * Checks the layer effects both as bare numbers and cubes and as rendered pixels. The measuring
 * functions are compared with worked-out values, and styled layers are then drawn through
 * LayerRasterizer and probed, with probes shifted by the padding because the picture grows by that
 * much on every side. The chroma key tests walk the whole colour cube before applying it to flat
 * images. Built cubes stay in a store that outlives a single call, so the store test counts builds
 * from a starting value and fills the store up itself.
 */
#include "render/LayerEffects.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/LayerFixtures.h"
#include "render/LayerRasterizer.h"

namespace pelmora {
namespace {

using testing::colorLayer;
using testing::near;
using testing::probe;
using testing::Rgba8;

Effects withShadow(double blur, double dx, double dy) {
    Effects e;
    e.shadow = ShadowEffect{{0, 0, 0, 1}, blur, dx, dy};
    return e;
}

// The table fits these sums: a shadow needs twice its blur plus its larger absolute offset, 2 * 4
// + 10 = 18, and a glow twice its size, 2 * 10 = 20. An outline of 6 needs 6 + 2 outside, 3 + 2
// when centred and nothing when inside.
TEST(LayerEffects, PaddingIsTheLargestNeedAndInnerReachAddsTwo) {
    Effects outline;
    outline.outline = OutlineEffect{{1, 0, 0, 1}, 6, std::nullopt};
    Effects centred = outline;
    centred.outline->position = StrokePosition::center;
    Effects inside = outline;
    inside.outline->position = StrokePosition::inside;
    Effects glow;
    glow.glow = GlowEffect{{1, 1, 0, 1}, 10, 1};
    Effects embossed;
    embossed.bevel = BevelEffect{5, 1, 45, {1, 1, 1, 1}, {0, 0, 0, 1}, true};
    Effects flat = embossed;
    flat.bevel->emboss = false;
    // With every style set, the padding is the glow's 20, not the sum of the four needs, and the
    // reach is the bevel's 11.
    Effects all = withShadow(4, 3, -10);
    all.outline = outline.outline;
    all.glow = glow.glow;
    all.bevel = embossed.bevel;

    struct Case {
        Effects effects;
        double padding;
        double reach;
    };
    for (const Case& c :
         {Case{withShadow(4, 3, -10), 18, 0}, Case{outline, 8, 0}, Case{centred, 5, 8},
          Case{inside, 0, 8}, Case{glow, 20, 0}, Case{embossed, 12, 11}, Case{flat, 0, 11},
          Case{all, 20, 11}, Case{Effects{}, 0, 0}}) {
        EXPECT_EQ(measurePadding(c.effects), c.padding);
        EXPECT_EQ(measureInnerReach(c.effects), c.reach);
    }
    Effects inner;
    inner.innerShadow = InnerShadowEffect{{0, 0, 0, 1}, 4, 1, -2};  // 6 + 2
    EXPECT_EQ(measureInnerReach(inner), 10);
}

// A 20 x 20 layer of an opaque colour at scale 1.
LayerPicture renderStyled(const Effects& effects, std::optional<double> fill = std::nullopt) {
    Layer layer = colorLayer("Styled", {0.2, 0.6, 1, 1}, {{0, 0}, {20, 20}});
    layer.effects = effects;
    layer.fillOpacity = fill;
    // Without a fill argument the layer's fillOpacity stays unset, which is a different state from
    // an explicit 1.
    return LayerRasterizer::renderLayer(layer, {}, std::nullopt, 0, true, nullptr, 1);
}

TEST(LayerEffects, AShadowNeverShowsUnderTheLayerWhosePixelsStayExact) {
    const LayerPicture plain = renderStyled({});
    const LayerPicture shadowed = renderStyled(withShadow(2, 4, 4));
    ASSERT_EQ(shadowed.padding, 8);
    const QImage a = testing::render(plain.image);
    const QImage b = testing::render(shadowed.image);
    // 20 + 2 * 8 = 36. The layer covers 8 to 28 and the shadow, moved by 4, covers 12 to 32 before
    // blurring, so a probe at 30 meets the shadow alone.
    ASSERT_EQ(b.width(), 36);
    // Inside, the layer's own pixels, exactly, with no shadow under them.
    for (const auto& [x, y] : {std::pair{0, 0}, {10, 10}, {19, 19}})
        EXPECT_EQ(probe(b, x + 8, y + 8), probe(a, x, y));
    // Below and to the right of the layer, the shadow.
    EXPECT_GT(probe(b, 8 + 22, 8 + 22).a, 100);
    // Above and to the left, nothing.
    EXPECT_EQ(probe(b, 2, 2).a, 0);
}

TEST(LayerEffects, AFadedFillShowsNeitherGlowNorOutlineThrough) {
    Effects effects;
    effects.glow = GlowEffect{{1, 0, 0, 1}, 4, 1};
    effects.outline = OutlineEffect{{0, 1, 0, 1}, 2, std::nullopt};
    const QImage faded = testing::render(renderStyled(effects, 0.5).image);
    const QImage plain = testing::render(renderStyled({}, 0.5).image);
    // The glow decides here: 2 * 4 = 8 against the outline's 2 + 2 = 4.
    const int pad = int(measurePadding(effects));
    EXPECT_TRUE(near(probe(faded, pad + 10, pad + 10), probe(plain, 10, 10), 1));
    // The outline still lies around the shape.
    EXPECT_TRUE(near(probe(faded, pad - 1, pad + 10), {0, 255, 0, 255}, 3));
    // At full fill the glow may lie under the layer's pixels.
    const QImage full = testing::render(renderStyled(effects).image);
    EXPECT_GE(probe(full, pad + 10, pad + 10).a, probe(plain, 10, 10).a);
}

TEST(LayerEffects, InnerStylesAndBevelStayInsideTheShape) {
    Effects effects;
    effects.innerShadow = InnerShadowEffect{{0, 0, 0, 1}, 2, 2, 2};
    effects.colorOverlay = ColorOverlayEffect{{1, 0, 0, 1}, BlendMode::normal, 1};
    effects.bevel = BevelEffect{3, 1, 90, {1, 1, 1, 1}, {0, 0, 0, 1}, false};
    Layer layer = colorLayer("Styled", {0.2, 0.6, 1, 1}, {{0, 0}, {20, 20}});
    layer.effects = effects;
    const LayerPicture picture =
        LayerRasterizer::renderLayer(layer, {}, std::nullopt, 0, true, nullptr, 2);
    const QImage image = testing::render(picture.image);
    // 20 points at scale 2 with no padding; any outward reach would widen the picture.
    EXPECT_EQ(image.width(), 40);
    // The overlay colours the middle red; nothing reaches past the edge.
    const Rgba8 middle = probe(image, 20, 20);
    // The layer's own colour has red near 51 and blue at 255, so these bounds hold only if the
    // overlay replaced it. They are loose because the inner shadow and bevel may shade the middle
    // too.
    EXPECT_GT(middle.r, 150);
    EXPECT_LT(middle.b, 60);
    EXPECT_EQ(middle.a, 255);
}

TEST(LayerEffects, ChromaKeyCubeKeysNearColoursAndLowersTheDominantChannel) {
    // Strength and softness 0: keyed within a chroma distance of 0.02, opaque from 0.03.
    const ChromaKeyEffect green{{0, 1, 0, 1}, 0, 0, 0};
    const auto cube = makeChromaKeyCube(green);
    // 32 * 32 * 32 entries of four floats each.
    ASSERT_EQ(cube->size(), 131072u);
    // The chroma of pure green, from the same weights as below with R = B = 0 and G = 1.
    const double cb0 = -0.331, cr0 = -0.419;
    int keyed = 0;
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j)
            for (int k = 0; k < 32; ++k) {
                // Red runs fastest and blue slowest; swapping the loops' roles would test the
                // wrong entries.
                const double R = k / 31.0, G = j / 31.0, B = i / 31.0;
                const double d = std::hypot(-0.169 * R - 0.331 * G + 0.5 * B - cb0,
                                            0.5 * R - 0.419 * G - 0.081 * B - cr0);
                const float alpha = (*cube)[((i * 32 + j) * 32 + k) * 4 + 3];
                if (d <= 0.02) {
                    EXPECT_EQ(alpha, 0) << R << " " << G << " " << B;
                    ++keyed;
                }
                // Distances between 0.02 and 0.03 are left unchecked, since alpha may take values
                // in between there.
                if (d >= 0.03) {
                    EXPECT_EQ(alpha, 1) << R << " " << G << " " << B;
                }
            }
    // Guards against a loop that passes because no grid colour lay close enough to the key.
    EXPECT_GT(keyed, 0);

    // Red equal to green above blue is a red key: spill lowers red, never green or blue.
    const ChromaKeyEffect yellow{{0.8, 0.8, 0.2, 1}, 1, 1, 1};
    const auto spill = makeChromaKeyCube(yellow);
    int lowered = 0;
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j)
            for (int k = 0; k < 32; ++k) {
                const float* e = &(*spill)[((i * 32 + j) * 32 + k) * 4];
                // Entries are premultiplied, so colours are divided by alpha below; nearly clear
                // entries are skipped because that division would be meaningless or magnify
                // rounding.
                if (!(e[3] > 0.01f)) continue;
                EXPECT_NEAR(e[1] / e[3], j / 31.0, 1e-4);
                EXPECT_NEAR(e[2] / e[3], i / 31.0, 1e-4);
                // The margin of 1e-3 keeps float rounding from counting as lowered red.
                if (e[0] / e[3] < k / 31.0 - 1e-3) ++lowered;
            }
    EXPECT_GT(lowered, 0);

    // Applied: the key colour goes, red stays.
    const Image keyedImage =
        applyChromaKey(Image::constant({0, 1, 0, 1}).cropped(ImageRect::make(0, 0, 2, 2)), green);
    EXPECT_EQ(probe(testing::render(keyedImage), 0, 0).a, 0);
    const Image kept =
        applyChromaKey(Image::constant({1, 0, 0, 1}).cropped(ImageRect::make(0, 0, 2, 2)), green);
    EXPECT_EQ(probe(testing::render(kept), 0, 0), (Rgba8{255, 0, 0, 255}));
}

TEST(LayerEffects, OneCubeBuildPerKeyAndTheStoreEmptiesPastSixteen) {
    // Other tests in the same process may have built cubes already, so only differences from this
    // count are meaningful.
    const std::size_t before = chromaKeyCubeBuilds();
    const ChromaKeyEffect key{{0, 0, 1, 1}, 0.3, 0.2, 0};
    const auto first = makeChromaKeyCube(key);
    EXPECT_EQ(makeChromaKeyCube(key), first);
    EXPECT_EQ(chromaKeyCubeBuilds(), before + 1);
    // The key colour's alpha counts for the store, though the cube does not use it.
    ChromaKeyEffect faint = key;
    faint.color.a = 0.5;
    makeChromaKeyCube(faint);
    EXPECT_EQ(chromaKeyCubeBuilds(), before + 2);

    // Starts from whatever the store holds and adds differing keys until it has 17; a key already
    // present adds nothing and the loop goes on.
    for (int i = 0; chromaKeyCubeCount() <= 16; ++i)
        makeChromaKeyCube({{0, 0, 1, 1}, 0.01 * i, 0, 0});
    EXPECT_EQ(chromaKeyCubeCount(), 17u);
    // A new key arriving at 17 entries clears the store first, leaving just this one.
    makeChromaKeyCube({{1, 0, 0, 1}, 0.5, 0.5, 0});
    EXPECT_EQ(chromaKeyCubeCount(), 1u);
}

// Black must give exactly the first colour and white exactly the second, the two ends of the
// mapping.
TEST(LayerEffects, DuotoneMapsDarkAndLight) {
    const DuotoneEffect duo{{1, 0, 0, 1}, {0, 0, 1, 1}};
    const ImageRect r = ImageRect::make(0, 0, 1, 1);
    EXPECT_EQ(
        probe(testing::render(applyDuotone(Image::constant({0, 0, 0, 1}).cropped(r), duo)), 0, 0),
        (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(
        probe(testing::render(applyDuotone(Image::constant({1, 1, 1, 1}).cropped(r), duo)), 0, 0),
        (Rgba8{0, 0, 255, 255}));
}

}  // namespace
}  // namespace pelmora
