/*
 * Checks colour maths at three levels: HSL helpers, the mixer and grading evaluated on single
 * colours through colorAt, and cubes sampled from a colour function and applied to a picture.
 * Cubes are cached under a string key, so the text from mixerKey and gradingKey has to differ
 * whenever the settings do. The cache and its build counter outlive a single call, which is why
 * the last test compares counts before and after instead of expecting fixed totals.
 */
#include "render/ColorCubes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "RenderTestPixels.h"

namespace pelmora {
namespace {

using namespace pelmora::testing;

// A tolerance of 0 demands exact equality. Failures are reported at these lines rather than at the
// caller, so the text in what identifies the case.
void expectRGB(const RGB& got, const RGB& want, double tolerance, const std::string& what) {
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

TEST(ColorCubesTest, HSLConversionsRoundTripAndGreysHaveNoHue) {
    const HSL grey = rgbToHSL(0.4, 0.4, 0.4);
    EXPECT_EQ(grey, (HSL{0, 0, 0.4}));
    expectRGB(hslToRGB(0.7, 0, 0.3), {0.3, 0.3, 0.3}, 0, "saturation 0 is grey");
    EXPECT_NEAR(rgbToHSL(0, 1, 0).h, 1.0 / 3, 1e-12);
    EXPECT_NEAR(rgbToHSL(1, 0, 0.5).h, 1 - 1.0 / 12, 1e-12);  // green below blue: +6
    // Red, green and blue each come out largest in some sample, and lightness falls on both sides
    // of 0.5, so the different branches of the hue and saturation formulas are used.
    for (const RGB c : {RGB{0.9, 0.2, 0.1}, RGB{0.1, 0.6, 0.3}, RGB{0.2, 0.3, 0.95},
                        RGB{0.7, 0.1, 0.8}, RGB{0.99, 0.98, 0.2}}) {
        const HSL h = rgbToHSL(c.r, c.g, c.b);
        expectRGB(hslToRGB(h.h, h.s, h.l), c, 1e-12, "round trip");
    }
    // Hue is counted in turns, so -0.25 and 0.75 are the same angle and must give the same
    // channel.
    EXPECT_DOUBLE_EQ(hueToChannel(0, 1, -0.25), hueToChannel(0, 1, 0.75));
    EXPECT_DOUBLE_EQ(smoothstep(0, 1, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(smoothstep(0.2, 0.4, -3), 0);
    EXPECT_DOUBLE_EQ(smoothstep(0.2, 0.4, 3), 1);
}

TEST(ColorCubesTest, MixerMovesHuesByBandAndLeavesGreys) {
    ColorMixer mixer;
    // A full hue shift is 30 degrees: pure green goes from 120 to 150.
    mixer.bands[3] = {1, 0, 0};  // green band, +1 hue
    const RGB moved = colorAt(mixer, {0, 1, 0});
    EXPECT_NEAR(rgbToHSL(moved.r, moved.g, moved.b).h * 360, 150, 1e-9);
    // A colour of saturation at most 0.001 is returned as it is, whatever the bands.
    ColorMixer strong;
    for (auto& band : strong.bands) band = {1, 1, 1};
    expectRGB(colorAt(strong, {0.5, 0.5, 0.5005}), {0.5, 0.5, 0.5005}, 0, "near grey");
    // A stored mixer with fewer bands reads its missing bands as neutral.
    ColorMixer shortMixer;
    shortMixer.bands = {{0, 0, 0}, {0, 0, 0}};
    expectRGB(colorAt(shortMixer, {0.2, 0.8, 0.4}), {0.2, 0.8, 0.4}, 1e-12, "short list");
    ColorMixer oneBand;
    oneBand.bands = {{0, -1, 0}};  // the red band only: pure red loses its saturation
    expectRGB(colorAt(oneBand, {1, 0, 0}), {0.5, 0.5, 0.5}, 1e-12, "one band");
    // Saturation and lightness shifts.
    ColorMixer lighter;
    // Red has lightness 0.5 and saturation 1, so it rises to 0.8, which is red 1 with green and
    // blue at 0.6.
    lighter.bands[0] = {0, 0, 1};
    expectRGB(colorAt(lighter, {1, 0, 0}), {1, 0.6, 0.6}, 1e-12, "lightness +0.3 x sat");
}

TEST(ColorCubesTest, GradingWeighsShadowsMidtonesAndHighlights) {
    ColorGrading g;
    g.shadows.luminance = 1;
    expectRGB(colorAt(g, {0, 0, 0}), {0.25, 0.25, 0.25}, 1e-12, "black lifted by 0.25");
    expectRGB(colorAt(g, {1, 1, 1}), {1, 1, 1}, 1e-12, "white has no shadow weight");
    ColorGrading tint;
    tint.highlights = {0, 1, 0};  // red hue, full saturation on highlights
    const RGB w = colorAt(tint, {0.8, 0.8, 0.8});
    EXPECT_GT(w.r, 0.8);
    EXPECT_LT(w.g, 0.8);
    EXPECT_NEAR(w.g, w.b, 1e-12);
}

TEST(ColorCubesTest, KeysWriteEveryNumberExactly) {
    EXPECT_EQ(keyNumber(0.5), "0.5");
    EXPECT_EQ(keyNumber(4), "4.0");
    EXPECT_EQ(keyNumber(-0.1), "-0.1");
    EXPECT_EQ(keyNumber(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(keyNumber(1e21), "1e+21");
    ColorMixer a, b;
    a.bands[2] = {0.1, 0, 0};
    // The two hues differ by a few units in the last place. A key rounded to fewer digits would
    // let both mixers share one cube.
    b.bands[2] = {0.1 + 1e-16, 0, 0};
    EXPECT_NE(mixerKey(a), mixerKey(b));
    EXPECT_EQ(mixerKey(a).rfind("mixer 0.0 0.0 0.0 0.0 0.0 0.0 0.1 ", 0), 0u);
    ColorGrading g;
    EXPECT_EQ(gradingKey(g), "grading 220.0 0.0 0.0 30.0 0.0 0.0 45.0 0.0 0.0 0.0 0.5");
}

TEST(ColorCubesTest, IdentityCubeGivesBackItsInputAndEachKeyIsBuiltOnce) {
    const Image picture = testPicture(40, 24, 0.5f);
    const std::size_t before = colorCubeBuildCount();
    // The count grows with each build, so repeating the test in the same process gets a fresh key.
    const std::string key = "test identity " + std::to_string(before);
    const Image out = applyColorCube(picture, key, [](const RGB& c) { return c; });
    EXPECT_EQ(out.extent(), picture.extent());
    EXPECT_LE(cv::norm(pixelsOf(out), pixelsOf(picture), cv::NORM_INF), 1.0 / 255);
    // The key alone decides: this different function is ignored because the key already has a
    // cube.
    applyColorCube(picture, key, [](const RGB&) { return RGB{1, 0, 0}; });
    EXPECT_EQ(colorCubeBuildCount(), before + 1);  // the second request found it cached
    ASSERT_TRUE(colorCubeCache().get(key).has_value());
    // 33 x 33 x 33 grid points with four floats each.
    EXPECT_EQ((*colorCubeCache().get(key))->size(), 143748u);

    // Grid values are i / 32, red fastest, clamped, alpha 1.
    const ColorCubeData cube = makeColorCube([](const RGB& c) { return RGB{c.r * 2, -1, c.b}; });
    const float* e = cube->data() + 4 * ((std::size_t(5) * 33 + 7) * 33 + 12);  // b5 g7 r12
    EXPECT_FLOAT_EQ(e[0], 24.0f / 32);
    EXPECT_FLOAT_EQ(e[1], 0);
    EXPECT_FLOAT_EQ(e[2], 5.0f / 32);
    EXPECT_FLOAT_EQ(e[3], 1);
}

}  // namespace
}  // namespace pelmora
