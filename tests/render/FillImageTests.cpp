#include "render/FillImage.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

#include "render/BitmapRender.h"

namespace pelmora {
namespace {

const RGBA kFillRed{1, 0, 0, 1};
const RGBA kFillBlue{0, 0, 1, 1};

QImage drawFill(const Fill& fill, double width, double height) {
    const std::optional<QImage> bitmap =
        renderCGImage(makeFillImage(fill, width, height), ImageRect::make(0, 0, width, height));
    EXPECT_TRUE(bitmap);
    return bitmap ? *bitmap : QImage();
}

TEST(FillImageTest, LinearGradientsRunAlongTheirAngle) {
    // 0 degrees: red at the left, blue at the right, each column one colour.
    const QImage across = drawFill(Fill::linear({{kFillRed, 0}, {kFillBlue, 1}}, 0), 400, 200);
    EXPECT_GE(qRed(across.pixel(0, 100)), 250);
    EXPECT_GE(qBlue(across.pixel(399, 100)), 250);
    for (int x = 0; x < 400; x += 37) {
        for (int y = 1; y < 200; y += 23) EXPECT_EQ(across.pixel(x, y), across.pixel(x, 0));
    }
    // 90 degrees: red along the top, blue along the bottom (y counted downward).
    const QImage down = drawFill(Fill::linear({{kFillRed, 0}, {kFillBlue, 1}}, 90), 400, 200);
    EXPECT_GE(qRed(down.pixel(200, 0)), 250);
    EXPECT_GE(qBlue(down.pixel(200, 199)), 250);
    // Stops in any order draw the same.
    EXPECT_EQ(drawFill(Fill::linear({{kFillBlue, 1}, {kFillRed, 0}}, 30), 120, 80),
              drawFill(Fill::linear({{kFillRed, 0}, {kFillBlue, 1}}, 30), 120, 80));
}

TEST(FillImageTest, RadialGradientsReachTheLastColourAt0_6OfTheLongerSide) {
    const QImage disc = drawFill(Fill::radial({{{1, 1, 1, 1}, 0}, {{0, 0, 0, 1}, 1}}), 200, 100);
    EXPECT_GE(qRed(disc.pixel(100, 50)), 240);
    // 100 px out along the middle row: 100/120 of the way to black.
    EXPECT_NEAR(qRed(disc.pixel(0, 50)), 255 * (1 - 100.0 / 120), 12);
    EXPECT_NEAR(qRed(disc.pixel(199, 50)), 255 * (1 - 100.0 / 120), 12);
    EXPECT_EQ(qAlpha(disc.pixel(0, 0)), 255);
    // In a square of 100 the end radius is 60, so the corners (70 px out) stay black.
    const QImage square = drawFill(Fill::radial({{{1, 1, 1, 1}, 0}, {{0, 0, 0, 1}, 1}}), 100, 100);
    EXPECT_EQ(qRed(square.pixel(0, 0)), 0);
    EXPECT_EQ(qRed(square.pixel(99, 99)), 0);
    EXPECT_EQ(qAlpha(square.pixel(99, 99)), 255);
}

TEST(FillImageTest, EdgeCases) {
    // A 3 x 3 gradient is drawn at 1 x 1 and enlarged: one colour throughout.
    const QImage tiny = drawFill(Fill::linear({{kFillRed, 0}, {kFillBlue, 1}}, 0), 3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(tiny.pixel(x, y), tiny.pixel(0, 0));
    // A colour fill has the exact extent, fractional too, and keeps values beyond 1.
    EXPECT_EQ(makeFillImage(Fill::color({2, 0.5, 0, 1}), 10.5, 3.25).extent(),
              ImageRect::make(0, 0, 10.5, 3.25));
    // No stops: transparent, not empty.
    const Image clear = makeFillImage(Fill::linear({}, 0), 20, 10);
    EXPECT_EQ(clear.extent(), ImageRect::make(0, 0, 20, 10));
    EXPECT_EQ(qAlpha(drawFill(Fill::linear({}, 0), 20, 10).pixel(5, 5)), 0);
    // Sizes that are not numbers give nothing.
    EXPECT_TRUE(makeFillImage(Fill::color(kFillRed), std::nan(""), 10).isEmpty());
    EXPECT_TRUE(makeFillImage(Fill::radial({{kFillRed, 0}}), 10, INFINITY).isEmpty());
}

TEST(FillImageTest, GradientStopsSortStablyIntoHardEdges) {
    EXPECT_FALSE(makeGradient({}));
    const std::optional<Gradient> g =
        makeGradient({{kFillBlue, 1}, {kFillRed, 0.5}, {kFillBlue, 0.5}, {kFillRed, 0}});
    ASSERT_TRUE(g);
    EXPECT_EQ(g->locations, (std::vector<double>{0, 0.5, 0.5, 1}));
    EXPECT_FLOAT_EQ(g->colorAt(0.49).r, 1);  // still red up to the edge
    EXPECT_EQ(g->colorAt(0.51).b, 1);        // past the edge: blue
    EXPECT_EQ(g->colorAt(-4).r, 1);
    EXPECT_EQ(g->colorAt(std::nan("")).r, 1);
}

}  // namespace
}  // namespace pelmora
