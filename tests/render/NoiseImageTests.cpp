#include "render/NoiseImage.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "motion/Noise.h"
#include "platform/imaging/ImageRenderer.h"

namespace pelmora {
namespace {

TEST(NoiseImageTest, EveryPixelIsItsOwnRepeatableDraw) {
    const Image noise = makeNoiseImage(7);
    EXPECT_TRUE(noise.extent().isInfinite());
    cv::Mat whole, part, other;
    ASSERT_TRUE(renderPixels(noise, {0, 0, 32, 16}, whole));
    ASSERT_TRUE(renderPixels(noise, {8, 4, 4, 4}, part));
    ASSERT_TRUE(renderPixels(makeNoiseImage(8), {0, 0, 32, 16}, other));
    // The same pixel gives the same value whatever region is rendered.
    EXPECT_EQ(cv::norm(part, whole(cv::Rect(8, 8, 4, 4)), cv::NORM_INF), 0);
    EXPECT_GT(cv::norm(whole, other, cv::NORM_INF), 0.1);  // another stream, other values
    double low = 0, high = 0;
    cv::minMaxLoc(whole.reshape(1), &low, &high);
    EXPECT_GE(low, 0);
    EXPECT_LT(high, 1);
    // Pixel (0, 0) (the bottom-left, y up) is hashToUnit of its index in stream 7's channels.
    const cv::Vec4f origin = whole.at<cv::Vec4f>(15, 0);
    EXPECT_FLOAT_EQ(origin[0], float(hashToUnit(0, 28)));
    EXPECT_FLOAT_EQ(origin[3], float(hashToUnit(0, 31)));
}

}  // namespace
}  // namespace pelmora
