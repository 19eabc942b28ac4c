/*
 * Checks the linear gradient fill that makeCaptionGradientFill derives from a single colour, once
 * for a half-transparent pure red, where all three stops are compared, and once for a mid grey,
 * where the last stop is.
 */
#include "model/CaptionGradient.h"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

TEST(CaptionGradient, ThreeStopsAroundTheColour) {
    // Pure red: hue 0, saturation 1, brightness 1.
    const Fill fill = makeCaptionGradientFill(RGBA{1, 0, 0, 0.5});
    // get_if gives null when the fill holds another kind, so the ASSERT ends the test before the
    // pointer is used.
    const auto* linear = std::get_if<Fill::Linear>(&fill.value);
    ASSERT_TRUE(linear);
    EXPECT_EQ(linear->angle, 0);
    ASSERT_EQ(linear->stops.size(), 3u);
    EXPECT_EQ(linear->stops[1].color, (RGBA{1, 0, 0, 0.5}));
    EXPECT_EQ(linear->stops[0].location, 0);
    EXPECT_EQ(linear->stops[1].location, 0.5);
    EXPECT_EQ(linear->stops[2].location, 1);
    // +52°: red 1, green 52/60, blue 0.
    const RGBA first = linear->stops[0].color;
    EXPECT_NEAR(first.r, 1, 1e-9);
    EXPECT_NEAR(first.g, 52.0 / 60, 1e-9);
    EXPECT_NEAR(first.b, 0, 1e-9);
    EXPECT_EQ(first.a, 0.5);
    // -49° (311°), saturation 0.6, brightness min(1.1, 1) = 1: magenta-red.
    const RGBA last = linear->stops[2].color;
    EXPECT_NEAR(last.r, 1, 1e-9);
    // The lowest channel is 1 - 0.6 = 0.4, and blue lies 49/60 of the way from there to 1, about
    // 0.89.
    EXPECT_NEAR(last.g, 0.4, 1e-9);
    EXPECT_NEAR(last.b, 0.4 + 0.6 * (49.0 / 60), 1e-9);
    // A grey keeps no hue; its brightness rises.
    const Fill grey = makeCaptionGradientFill(RGBA{0.5, 0.5, 0.5, 1});
    const RGBA lifted = std::get<Fill::Linear>(grey.value).stops[2].color;
    // 1.05 * 0.5 + 0.05 = 0.575.
    EXPECT_NEAR(lifted.r, 0.575, 1e-9);
    EXPECT_NEAR(lifted.b, 0.575, 1e-9);
}

}  // namespace
}  // namespace pelmora
