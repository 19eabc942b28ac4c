/*
 * Renders single pixels of combined images and compares them as floats with hand-computed results.
 * The inputs are constant colours, mostly cropped to small rectangles, so a probe can land inside
 * the picture or past its edge. Expected values have colour already multiplied by alpha:
 * half-opaque red is {0.5, 0, 0, 0.5}. Out-of-range and NaN amounts are tested beside ordinary
 * ones.
 */
#include "render/ImageOps.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cmath>

#include "model/BlendMode.h"
#include "platform/imaging/ImageRenderer.h"
#include "render/BlendImage.h"

namespace pelmora {
namespace {

// EXPECT_TRUE is used because gtest's fatal ASSERT macros need a function that returns void.
cv::Vec4f pixel(const Image& image, std::int64_t x = 0, std::int64_t y = 0) {
    cv::Mat out;
    EXPECT_TRUE(renderPixels(image, {x, y, 1, 1}, out));
    return out.at<cv::Vec4f>(0, 0);
}

// The absolute tolerance of 1e-5 is far finer than one 8-bit step (1/255, about 0.004), so
// rounding a result to bytes on the way would fail most fractional cases.
void expectNear(const cv::Vec4f& got, const cv::Vec4f& want, const char* what) {
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1e-5) << what << " channel " << k;
}

const Image kOpaqueRed = Image::constant({1, 0, 0, 1}).cropped(ImageRect::make(0, 0, 4, 4));
const Image kBlue = Image::constant({0, 0, 1, 1}).cropped(ImageRect::make(0, 0, 4, 4));

TEST(ImageOpsTest, MixingAndAlpha) {
    expectNear(pixel(mixImages(kOpaqueRed, kBlue, -0.5)), {1, 0, 0, 1}, "mix below 0");
    expectNear(pixel(mixImages(kOpaqueRed, kBlue, 1.7)), {0, 0, 1, 1}, "mix above 1");
    expectNear(pixel(mixImages(kOpaqueRed, kBlue, 0.25)), {0.75f, 0, 0.25f, 1}, "mix");
    // NaN must act like an amount of 0 and give the first image back, not spread into the
    // channels.
    expectNear(pixel(mixImages(kOpaqueRed, kBlue, std::nan(""))), {1, 0, 0, 1}, "mix NaN");

    expectNear(pixel(multiplyAlpha(kOpaqueRed, 3)), {1, 0, 0, 1}, "alpha above 1");
    expectNear(pixel(multiplyAlpha(kOpaqueRed, 0)), {0, 0, 0, 0}, "alpha 0");
    expectNear(pixel(multiplyAlpha(kOpaqueRed, 0.5)), {0.5f, 0, 0, 0.5f}, "alpha half");
}

TEST(ImageOpsTest, SilhouettesKeepTheShapeAndTakeTheColour) {
    // Opaque red at 0.5 x 0.5: alpha 0.25 in the silhouette's colour.
    expectNear(pixel(colorSilhouette(kOpaqueRed, 0.2, 0.4, 0.6, 0.5, 0.5)),
               {0.2f * 0.25f, 0.4f * 0.25f, 0.6f * 0.25f, 0.25f}, "silhouette");
    const Image clear = Image::constant({1, 1, 1, 0}).cropped(ImageRect::make(0, 0, 4, 4));
    // Without alpha there is no shape to colour, so the result is empty even with both factors at
    // 1.
    expectNear(pixel(colorSilhouette(clear, 1, 1, 0, 1, 1)), {0, 0, 0, 0}, "of clear");
    EXPECT_EQ(colorSilhouette(kOpaqueRed, 0, 0, 0, 1, 1).extent(), kOpaqueRed.extent());
}

TEST(ImageOpsTest, MattesAndMasks) {
    // Covers only columns 0 and 1 of the 4 x 4 matte, so x = 0 is half opaque, x = 3 is clear and
    // x = 5 lies outside.
    const Image half = Image::constant({1, 1, 1, 0.5f}).cropped(ImageRect::make(0, 0, 2, 4));
    const Image matte = makeAlphaMatte(half, ImageRect::make(0, 0, 4, 4));
    expectNear(pixel(matte, 0, 0), {0.5f, 0.5f, 0.5f, 1}, "grey where half opaque");
    expectNear(pixel(matte, 3, 0), {0, 0, 0, 1}, "black where clear");
    expectNear(pixel(matte, 5, 0), {0, 0, 0, 0}, "nothing outside the rectangle");
    EXPECT_EQ(matte.extent(), ImageRect::make(0, 0, 4, 4));

    const Image masked = maskByAlpha(kBlue, half);
    expectNear(pixel(masked, 0, 0), {0, 0, 0.5f, 0.5f}, "kept by half alpha");
    expectNear(pixel(masked, 3, 0), {0, 0, 0, 0}, "gone where the mask is clear");

    // The mask is opaque, so the weight has to come from its grey value: 0.5 grey times 0.5
    // opacity gives 0.25. It is also uncropped, which leaves the rectangle alone to bound the
    // result.
    const Image greyMask = Image::constant({0.5f, 0.5f, 0.5f, 1});
    const Image painted = fillThroughMask(greyMask, 1, 0, 0, 1, ImageRect::make(0, 0, 4, 4), 0.5);
    expectNear(pixel(painted), {0.25f, 0, 0, 0.25f}, "colour through a grey mask");
    expectNear(pixel(painted, 6, 0), {0, 0, 0, 0}, "outside the rectangle");
}

TEST(ImageOpsTest, BlendImageOpacity) {
    const Image backdrop = Image::constant({0, 1, 0, 1});
    // A plain mix would leave 0.0005 of green, fifty times the tolerance, so this passes only if
    // such an opacity is treated as 1.
    expectNear(pixel(blendImage(kOpaqueRed, backdrop, BlendMode::normal, 0.9995)), {1, 0, 0, 1},
               "almost 1 is full");
    expectNear(pixel(blendImage(kOpaqueRed, backdrop, BlendMode::normal, -1)), {0, 1, 0, 1},
               "below 0 leaves the backdrop");
    expectNear(pixel(blendImage(kOpaqueRed, backdrop, BlendMode::normal, 0.25)),
               {0.25f, 0.75f, 0, 1}, "a quarter");
    expectNear(pixel(blendImage(kOpaqueRed, backdrop, BlendMode::screen, 1)), {1, 1, 0, 1},
               "screen");
    // Multiplying red by green would give black, so an unchanged green shows that the blend was
    // skipped.
    expectNear(pixel(blendImage(kOpaqueRed, backdrop, BlendMode::multiply, std::nan(""))),
               {0, 1, 0, 1}, "not a number draws nothing");
    // Every mode maps to its own blend.
    EXPECT_EQ(toBlendOp(BlendMode::normal), BlendOp::sourceOver);
    EXPECT_EQ(toBlendOp(BlendMode::luminosity), BlendOp::luminosity);
    EXPECT_EQ(toBlendOp(BlendMode::linearDodge), BlendOp::linearDodge);
}

}  // namespace
}  // namespace pelmora
