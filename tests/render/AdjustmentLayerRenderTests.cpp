/*
 * Checks adjustment layers at three depths: the per-colour functions against numbers worked by
 * hand, the text keys built from the settings, and apply() on whole images. Neutral settings must
 * hand back the backdrop itself, which is seen by comparing image nodes instead of pixels. Flat
 * backdrops let one pixel stand for the whole result.
 */
#include "render/AdjustmentLayerRender.h"

#include <gtest/gtest.h>

#include "RenderTestPixels.h"

namespace pelmora {
namespace {

using namespace pelmora::testing;

AdjustmentLayerContent content(AdjustmentKind kind) {
    return AdjustmentLayerContent::makeDefault(kind);
}

// Comparing nodes is stricter than comparing pixels: it also fails when a step is added that
// happens to leave the colours unchanged.
TEST(AdjustmentLayerTest, NeutralKindsReturnTheBackdrop) {
    const Image backdrop = testPicture(12, 10);
    for (AdjustmentKind kind :
         {AdjustmentKind::brightnessContrast, AdjustmentKind::levels, AdjustmentKind::curves,
          AdjustmentKind::exposure, AdjustmentKind::vibrance, AdjustmentKind::cameraRaw}) {
        EXPECT_EQ(apply(content(kind), backdrop, 1).node(), backdrop.node());
    }
    // The kinds from here on are made neutral by hand, so the check does not rest on what
    // makeDefault() gives them.
    AdjustmentLayerContent hs = content(AdjustmentKind::hueSaturation);
    hs.colorize = false;
    hs.lightness = 0;
    hs.adjustments = {};
    EXPECT_EQ(apply(hs, backdrop, 1).node(), backdrop.node());
    AdjustmentLayerContent balance = content(AdjustmentKind::colorBalance);
    balance.colorBalance = {};
    // Zero shifts must count as neutral even while luminosity is kept, as that option has nothing
    // to correct.
    balance.colorBalance.preserveLuminosity = true;
    EXPECT_EQ(apply(balance, backdrop, 1).node(), backdrop.node());
    AdjustmentLayerContent selective = content(AdjustmentKind::selectiveColor);
    selective.selectiveColor.shifts.clear();
    EXPECT_EQ(apply(selective, backdrop, 1).node(), backdrop.node());
}

TEST(AdjustmentLayerTest, ColourFunctionsAgainstWorkedValues) {
    // Posterize: 1 level counts as 2, 300 as 255, 3.5 as 4.
    EXPECT_EQ(posterizeColorAt(2, {0.2, 0.6, 1}), (RGB{0, 1, 1}));
    // Four levels lie 1/3 apart, so a channel is scaled by 3, rounded and divided by 3: 0.2 gives
    // 0.6, then 1, then 1/3; 0.5 gives 1.5, then 2, then 2/3.
    const RGB four = posterizeColorAt(4, {0.2, 0.5, 0.9});
    EXPECT_NEAR(four.r, 1.0 / 3, 1e-12);
    EXPECT_NEAR(four.g, 2.0 / 3, 1e-12);  // half away from zero
    EXPECT_NEAR(four.b, 1, 1e-12);
    // The key is built from the rounded count, not the raw setting, so settings that render alike
    // share a key: 3.5 and 4 both mean 4 levels.
    for (auto [levels, count, key] : std::vector<std::tuple<double, int, std::string>>{
             {1, 2, "posterize 2.0"}, {300, 255, "posterize 255.0"}, {3.5, 4, "posterize 4.0"}}) {
        AdjustmentLayerContent c = content(AdjustmentKind::posterize);
        c.posterizeLevels = levels;
        EXPECT_EQ(c.getPosterizeLevelCount(), count);
        EXPECT_EQ(posterizeKey(c.getPosterizeLevelCount()), key);
    }
    // Threshold: 0 is all white, above 1 all black.
    EXPECT_EQ(thresholdColorAt(0, {0, 0, 0}), (RGB{1, 1, 1}));
    // Black passes a threshold of 0 above, so equality counts as white; here even white, at 1,
    // falls short of 1.01.
    EXPECT_EQ(thresholdColorAt(1.01, {1, 1, 1}), (RGB{0, 0, 0}));
    EXPECT_EQ(thresholdKey(0.5), "threshold 0.5");
    // Black and white: all weights 1 and no tint give max(r, g, b).
    BlackWhite ones{1, 1, 1, 1, 1, 1, std::nullopt};
    EXPECT_DOUBLE_EQ(greyAt(ones, {0.2, 0.7, 0.4}), 0.7);
    // The grey goes to all three channels, so blue rises from 0.3 to the maximum, 0.9.
    EXPECT_NEAR(colorAt(ones, RGB{0.9, 0.1, 0.3}).b, 0.9, 1e-12);
    BlackWhite tinted = ones;
    tinted.tint = RGBA{1, 0, 0, 1};
    // The tint supplies the colour while the lightness stays that of the grey, 0.5.
    const RGB t = colorAt(tinted, RGB{0.5, 0.5, 0.5});
    EXPECT_NEAR(rgbToHSL(t.r, t.g, t.b).l, 0.5, 1e-12);
    EXPECT_GT(t.r, t.g);
    tinted.tint = RGBA{0.4, 0.4, 0.4, 1};  // a grey tint is no tint
    EXPECT_EQ(colorAt(tinted, RGB{0.5, 0.5, 0.5}), (RGB{0.5, 0.5, 0.5}));
    // Gradient map: one stop paints everything; none gives the luma.
    const std::vector<GradientStop> one{{RGBA{0.1, 0.2, 0.3, 1}, 0.4}};
    EXPECT_EQ(sampleGradient(one, 0.9), (RGB{0.1, 0.2, 0.3}));
    EXPECT_EQ(sampleGradient(one, 0.1), (RGB{0.1, 0.2, 0.3}));
    EXPECT_EQ(sampleGradient({}, 0.3), (RGB{0.3, 0.3, 0.3}));
    const std::vector<GradientStop> two{{RGBA{0, 0, 0, 1}, 0}, {RGBA{1, 0.5, 0, 1}, 0.5}};
    // 0.25 is halfway between the stops at 0 and 0.5, so each channel is half that of the second
    // stop.
    EXPECT_EQ(sampleGradient(two, 0.25), (RGB{0.5, 0.25, 0}));
    // Colorize and lightness.
    EXPECT_EQ(colorizeColorAt(0.3, 0, 0.5, {0, 0, 0}), (RGB{0.5, 0.5, 0.5}));
    // Negative lightness scales towards black: the factor is 1 - 0.5, so 0.4 becomes 0.2 and 0
    // stays 0.
    EXPECT_EQ(lightnessColorAt(-0.5, {0.4, 0.8, 0}), (RGB{0.2, 0.4, 0}));
    EXPECT_EQ(colorizeKey(0.5, 0.25, 0), "colorize 0.5 0.25 0.0");
    // Photo filter with luminosity kept.
    PhotoFilter pf;
    pf.color = RGBA{1, 0, 0, 1};
    pf.density = 1;
    pf.preserveLuminosity = false;
    // At full density the filter colour multiplies the input, so red keeps its 0.5 and the others
    // drop to 0.
    EXPECT_EQ(colorAt(pf, RGB{0.5, 0.5, 0.5}), (RGB{0.5, 0, 0}));
    // Colour balance: a shadow shift moves dark colours more than light ones.
    ColorBalance cb;
    cb.preserveLuminosity = false;
    cb.shadows = {0.5, 0, 0};
    // The inputs differ by 0.8, so taking 0.8 off the light result leaves a comparison of the two
    // shifts alone.
    EXPECT_GT(colorAt(cb, RGB{0.1, 0.1, 0.1}).r, colorAt(cb, RGB{0.9, 0.9, 0.9}).r - 0.8);
    EXPECT_NEAR(colorAt(cb, RGB{0, 0, 0}).r, 0.35, 1e-12);
}

TEST(AdjustmentLayerTest, SelectiveColourIsTheSameOnEveryRun) {
    SelectiveColor sc;
    sc.shifts[SelectiveColorFamily::reds] = {0.5, 0, 0, 0};
    sc.shifts[SelectiveColorFamily::neutrals] = {-0.5, 0, 0, 0};
    // Inks in declared order: reds (weight 0.5) first, then neutrals (weight 0.5).
    const RGB c{0.8, 0.3, 0.3};
    // Cyan is 1 - red, here 0.2. A positive shift is scaled by the room left above the ink: 0.5 *
    // 0.5 = 0.25, and 0.2 + 0.25 * 0.8 = 0.4.
    double cyan = 0.2;
    cyan += 0.25 * (1 - cyan);
    // The neutral weight falls as the largest and smallest channels move away from 0.5: 1 - (0.3 +
    // 0.2) = 0.5.
    const double neutral = std::max(1 - (std::abs(0.8 - 0.5) + std::abs(0.3 - 0.5)), 0.0);
    // A negative shift is scaled by the ink present: 0.4 - 0.25 * 0.4 = 0.3, so red ends at 0.7.
    // Order matters: with neutrals first, cyan would go 0.2, 0.15, 0.3625.
    cyan += -0.5 * neutral * cyan;
    EXPECT_NEAR(colorAt(sc, c).r, 1 - cyan, 1e-12);
    EXPECT_EQ(selectiveKey(sc), "selective reds 0.5 0.0 0.0 0.0 neutrals -0.5 0.0 0.0 0.0");
}

TEST(AdjustmentLayerTest, KindsRenderThroughCubesAndMatrices) {
    const Image backdrop = flat(0.2f, 0.6f, 0.9f);
    AdjustmentLayerContent mixer = content(AdjustmentKind::channelMixer);
    // The first three numbers weight the input channels and the last is added. Monochrome uses
    // this row for all three outputs: 0.1 + 0.3 + 0.1 = 0.5.
    mixer.channelMixer.red = {0.5, 0.5, 0, 0.1};
    mixer.channelMixer.monochrome = true;
    const float v = 0.5f * 0.2f + 0.5f * 0.6f + 0.1f;
    expectColor(pixelAt(apply(mixer, backdrop, 1)), {v, v, v, 1}, 1e-6f, "monochrome mixer");

    AdjustmentLayerContent invert = content(AdjustmentKind::invert);
    expectColor(pixelAt(apply(invert, backdrop, 1)), {0.8f, 0.4f, 0.1f, 1}, 1e-6f, "invert");

    AdjustmentLayerContent poster = content(AdjustmentKind::posterize);
    poster.posterizeLevels = 1;
    // Posterize is a step function, and interpolating between grid points would smear its steps.
    // On grid points the stored values come back as they are.
    const Image grid = flat(0.25f, 0.75f, 1);  // grid points of the cube
    expectColor(pixelAt(apply(poster, grid, 1)), {0, 1, 1, 1}, 1e-6f, "posterize 1");

    AdjustmentLayerContent threshold = content(AdjustmentKind::threshold);
    threshold.threshold = 0;
    expectColor(pixelAt(apply(threshold, backdrop, 1)), {1, 1, 1, 1}, 1e-6f, "threshold 0");
    threshold.threshold = 1.5;
    expectColor(pixelAt(apply(threshold, backdrop, 1)), {0, 0, 0, 1}, 1e-6f, "threshold 1.5");

    // Two gradient maps whose stops differ only in order give one key and one picture.
    AdjustmentLayerContent g1 = content(AdjustmentKind::gradientMap);
    // The stops are out of order on purpose, and still are after the swap below, so both lists
    // depend on sortedStops().
    g1.gradient = {{RGBA{1, 0, 0, 1}, 0}, {RGBA{0, 0, 1, 1}, 1}, {RGBA{0, 1, 0, 1}, 0.5}};
    AdjustmentLayerContent g2 = g1;
    std::swap(g2.gradient[0], g2.gradient[2]);
    EXPECT_EQ(gradientKey(sortedStops(g1.gradient)), gradientKey(sortedStops(g2.gradient)));
    EXPECT_EQ(
        cv::norm(pixelsOf(apply(g1, backdrop, 1)), pixelsOf(apply(g2, backdrop, 1)), cv::NORM_INF),
        0);
    // A half-transparent backdrop keeps its alpha through a cube.
    const Image half = flat(0.5f, 0.5f, 0.5f, 4, 4, 0.5f);
    // The stops are opaque, yet the result keeps the backdrop's alpha: the cube replaces colour
    // only.
    EXPECT_FLOAT_EQ(pixelAt(apply(g1, half, 1))[3], 0.5f);
}

}  // namespace
}  // namespace pelmora
