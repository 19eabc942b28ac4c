/*
 * Checks the slider chain that apply() builds from Adjustments, together with its curve, tone
 * table and grain helpers. Simple controls are compared with hand-worked values on flat colours,
 * and neutral settings must return the input's own node. The faster routes, one-pass grain and
 * large renders, are compared bit for bit with a slower route to the same picture. Grain also
 * depends on a time, passed as an argument or bound to the current thread by a GrainTimeScope for
 * as long as that object lives.
 */
#include "render/AdjustmentRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

#include "RenderTestPixels.h"
#include "motion/Noise.h"
#include "platform/imaging/ColorFilters.h"

namespace pelmora {
namespace {

using namespace pelmora::testing;

// No points mean the identity and a single point means a constant, so neither case needs a segment
// to interpolate.
TEST(EvaluateCurveTest, Properties) {
    EXPECT_DOUBLE_EQ(evaluateCurve({}, 0.37), 0.37);
    EXPECT_DOUBLE_EQ(evaluateCurve({{0.3, 0.8}}, 0.1), 0.8);
    EXPECT_DOUBLE_EQ(evaluateCurve({{0.3, 0.8}}, 0.9), 0.8);
    const std::vector<Point> sorted{{0, 0.1}, {0.3, 0.2}, {0.6, 0.75}, {1, 0.9}};
    const std::vector<Point> shuffled{{0.6, 0.75}, {1, 0.9}, {0, 0.1}, {0.3, 0.2}};
    // Starts below every value of the curve, so the first comparison passes.
    double last = -1;
    for (int i = 0; i <= 200; ++i) {
        const double x = i / 200.0;
        const double y = evaluateCurve(sorted, x);
        // Exact equality is meant: the order in which points are given must not change even the
        // last bit.
        EXPECT_EQ(y, evaluateCurve(shuffled, x)) << x;
        EXPECT_GE(y, last - 1e-12) << "monotone points stay monotone at " << x;
        last = y;
    }
    // Points pass through; a flat segment stays flat.
    EXPECT_DOUBLE_EQ(evaluateCurve(sorted, 0.3), 0.2);
    const std::vector<Point> plateau{{0, 0}, {0.3, 0.5}, {0.7, 0.5}, {1, 1}};
    // A plain cubic spline would overshoot between two equal points; the slope must be zero at
    // both ends of the plateau to hold 0.5 exactly.
    for (double x : {0.31, 0.5, 0.69}) EXPECT_DOUBLE_EQ(evaluateCurve(plateau, x), 0.5);
    EXPECT_DOUBLE_EQ(evaluateCurve(Curves::identityPoints, 0.4), 0.4);
    const auto five = resampleCurve({{0, 1}, {1, 0}});
    EXPECT_DOUBLE_EQ(five[1].x, 0.25);
    EXPECT_DOUBLE_EQ(five[2].y, 0.5);
}

// Every slider set, with a mixer and grading.
Adjustments everySlider() {
    // Levels and curves keep their defaults here; the tone table test covers them.
    Adjustments all;
    all.exposure = 0.3;
    all.brightness = 0.1;
    all.contrast = 0.2;
    all.highlights = -0.4;
    all.shadows = 0.4;
    all.whites = 0.2;
    all.blacks = -0.2;
    all.saturation = 0.2;
    all.vibrance = 0.3;
    all.temperature = 0.3;
    all.tint = -0.2;
    all.hue = 20;
    all.sharpen = 0.5;
    all.clarity = 0.5;
    all.vignette = 0.4;
    all.grain = 0.3;
    all.blur = 0.05;
    all.fade = 0.2;
    all.invert = true;
    // The mixer and the grading must hold a value before their members are reached through the
    // arrow.
    all.mixer = ColorMixer{};
    all.mixer->bands[0] = {0.2, 0.1, 0};
    all.grading = ColorGrading{};
    all.grading->midtones.saturation = 0.3;
    return all;
}

TEST(AdjustmentsApplyTest, NeutralIsTheVeryInputAndEveryResultKeepsTheExtent) {
    const Image picture = testPicture(16, 12);
    const Image out = apply(Adjustments::makeDefault(), picture, 1);
    EXPECT_EQ(out.node(), picture.node());
    const Adjustments all = everySlider();
    const Image adjusted = apply(all, picture, 2);
    // Blur, sharpen and clarity draw on neighbouring pixels, but the result must not grow past the
    // picture's edges.
    EXPECT_EQ(adjusted.extent(), picture.extent());
    const cv::Mat px = pixelsOf(adjusted);
    // With its default limits checkRange() fails on any NaN or infinity, which one bad step would
    // pass on to the later ones.
    EXPECT_TRUE(cv::checkRange(px));
}

TEST(AdjustmentsApplyTest, ColourControlsFollowTheirScaling) {
    const Image grey = flat(0.75f, 0.75f, 0.75f);
    Adjustments a;
    // Contrast scales the distance from 0.5: 0.5 + 0.25 * 1.6 = 0.9, and for -1 it is 0.5 + 0.25 *
    // 0.5 = 0.625. The two directions have different strengths.
    a.contrast = 1;  // contrast factor 1.6
    expectColor(pixelAt(apply(a, grey, 1)), {0.9f, 0.9f, 0.9f, 1}, 1e-5f, "contrast +1");
    a.contrast = -1;  // factor 0.5
    expectColor(pixelAt(apply(a, grey, 1)), {0.625f, 0.625f, 0.625f, 1}, 1e-5f, "contrast -1");
    Adjustments b;
    // The slider is scaled by a quarter before it is added: 0.4 * 0.25 = 0.1.
    b.brightness = 0.4;  // +0.1
    expectColor(pixelAt(apply(b, grey, 1)), {0.85f, 0.85f, 0.85f, 1}, 1e-5f, "brightness");
    Adjustments e;
    e.exposure = 1;  // twice the light
    // The doubling happens in linear light, so the value is decoded, doubled and encoded again.
    // From 0.25 this gives about 0.35, not 0.5.
    const float lifted = linearToSRGB(2 * srgbToLinear(0.25f));
    expectColor(pixelAt(apply(e, flat(0.25f, 0.25f, 0.25f), 1)), {lifted, lifted, lifted, 1}, 1e-5f,
                "exposure");
    Adjustments h;
    h.hue = 120;  // red rotates to green about the grey axis
    // A turn of 120 degrees about the grey axis simply cycles the channels, which makes the
    // expected colour exact.
    expectColor(pixelAt(apply(h, flat(1, 0, 0), 1)), {0, 1, 0, 1}, 1e-5f, "hue");
    Adjustments inv;
    inv.invert = true;
    expectColor(pixelAt(apply(inv, flat(0.2f, 0.4f, 1), 1)), {0.8f, 0.6f, 0, 1}, 1e-6f, "invert");
}

TEST(AdjustmentsApplyTest, HighlightsCompressOrLiftTheTop) {
    const Image bright = flat(0.75f, 0.75f, 0.75f, 8, 8);
    Adjustments up;
    up.highlights = 1;  // amount stays 1; the curve adds (0.75, 0.87)
    // The input sits on the curve's added point, so the result can be read from that point's y.
    EXPECT_NEAR(pixelAt(apply(up, bright, 1))[0], 0.87f, 2e-3f);
    Adjustments down;
    down.highlights = -1;  // amount 0.1 darkens bright areas
    EXPECT_LT(pixelAt(apply(down, bright, 1))[0], 0.7f);
    Adjustments shadows;
    shadows.shadows = 1;
    EXPECT_GT(pixelAt(apply(shadows, flat(0.1f, 0.1f, 0.1f, 8, 8), 1))[0], 0.2f);
}

TEST(AdjustmentsApplyTest, NegativeClarityMixesSixtyPercentOfTheBlur) {
    // A one-pixel white line on black: after clarity -1 the line holds 40 % of itself plus
    // 60 % of its blurred value.
    std::vector<float> rows(4 * 9 * 9, 0);
    // Pixels are four floats each, row after row, so pixel (x, y) starts at 4 * (y * 9 + x). Alpha
    // is 1 throughout and only column 4 is white.
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            float* p = &rows[4 * (y * 9 + x)];
            p[3] = 1;
            if (x == 4) p[0] = p[1] = p[2] = 1;
        }
    }
    const Image line = fromRows(9, 9, rows);
    Adjustments a;
    a.clarity = -1;
    // Clamping before the blur repeats the edge pixels outwards, so no transparency bleeds in from
    // outside; the crop then restores the finite extent. The chain has to use the same order and
    // radius for the values to agree.
    const Image blurred = line.clampedToExtent().gaussianBlurred(6).cropped(line.extent());
    const float expected = 0.4f + 0.6f * pixelAt(blurred, 4, 4)[0];
    EXPECT_NEAR(pixelAt(apply(a, line, 1), 4, 4)[0], expected, 1e-5f);
    Adjustments none;
    none.clarity = 0;
    // Zero clarity must add no blur or mix step at all.
    EXPECT_EQ(apply(none, line, 1).node(), line.node());
}

TEST(AdjustmentsApplyTest, ToneTableHandlesDegenerateLevels) {
    Adjustments a;
    a.levels.inBlack = 0.5;
    a.levels.inWhite = 0.5;  // range 0.001: a hard step at 0.5
    a.levels.gamma = 0.01;   // treated as 0.05
    // 0.3 lies below the step and ends at 0; 0.8 is 0.3 above it, which over a range of 0.001 is
    // 300 and is held at 1. Gamma leaves 0 and 1 alone, so it gets its own case below.
    const cv::Vec4f low = pixelAt(applyToneTable(flat(0.3f, 0.3f, 0.3f), a));
    const cv::Vec4f high = pixelAt(applyToneTable(flat(0.8f, 0.8f, 0.8f), a));
    EXPECT_NEAR(low[0], 0, 1e-6);
    EXPECT_NEAR(high[0], 1, 1e-6);
    Adjustments g;
    // The levels range is the default here, so gamma acts alone: the exponent is 1 / 0.05 = 20,
    // where an unlimited 0.01 would give 100.
    g.levels.gamma = 0.01;
    const float x = 128.0f / 255;
    EXPECT_NEAR(pixelAt(applyToneTable(flat(x, x, x), g))[0], std::pow(x, 20.0f), 1e-5);
    Adjustments fade;
    fade.fade = 1;  // 0.22 + 0.7 t
    EXPECT_NEAR(pixelAt(applyToneTable(flat(0, 0, 0), fade))[0], 0.22f, 1e-6);
    Adjustments curve;
    curve.curves.red = {};              // no points: unchanged
    curve.curves.green = {{0.2, 0.6}};  // one point: its y everywhere
    expectColor(pixelAt(applyToneTable(flat(0.4f, 0.4f, 0.4f), curve)), {0.4f, 0.6f, 0.4f, 1},
                1e-5f, "curves");
}

TEST(GrainTest, StepsEveryTwentyFourthOfASecondAndBelongsToItsRender) {
    const Image grey = flat(0.5f, 0.5f, 0.5f, 24, 16);
    // Passes the time explicitly, so these renders serve as the reference for those that use a
    // bound time. An empty time stands for a still.
    auto at = [&](std::optional<double> t) { return pixelsOf(applyGrain(grey, 1, 1, t)); };
    const cv::Mat still = at(std::nullopt);
    EXPECT_GT(cv::norm(still, pixelsOf(grey), cv::NORM_INF), 0.01);  // grain is visible
    EXPECT_EQ(cv::norm(still, at(std::nullopt), cv::NORM_INF), 0);   // and still for stills
    // The step is the floor of 24 * t: just before 1/24 it is still 0, and at 1/24 it becomes 1
    // and the pattern changes.
    EXPECT_EQ(cv::norm(at(0.0), at(1.0 / 24 - 1e-6), cv::NORM_INF), 0);
    EXPECT_GT(cv::norm(at(0.0), at(1.0 / 24), cv::NORM_INF), 0.01);
    EXPECT_GT(cv::norm(at(1.0 / 24), at(2.0 / 24), cv::NORM_INF), 0.01);

    // The bound time belongs to the thread that binds it.
    cv::Mat first, second;
    // Inside the thread applyGrain() gets no time argument and falls back on the bound one. Two
    // threads with different times show that neither binding reaches the other.
    std::thread a([&] {
        GrainTimeScope scope(0.0);
        first = pixelsOf(applyGrain(grey, 1, 1));
    });
    std::thread b([&] {
        GrainTimeScope scope(5.0);
        second = pixelsOf(applyGrain(grey, 1, 1));
    });
    // Both threads must be joined before their images are read, and before the thread objects are
    // destroyed.
    a.join();
    b.join();
    EXPECT_EQ(cv::norm(first, at(0.0), cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(second, at(5.0), cv::NORM_INF), 0);
    // Bindings made in the other threads leave this one unbound.
    EXPECT_FALSE(currentGrainTime().has_value());
    {
        GrainTimeScope outer(2.0);
        {
            // An empty inner scope hides the outer time instead of inheriting it, and its end
            // brings 2.0 back.
            GrainTimeScope inner(std::nullopt);
            EXPECT_FALSE(currentGrainTime().has_value());
        }
        EXPECT_EQ(currentGrainTime(), 2.0);
    }

    // Clear parts of a cut-out stay clear.
    const Image hole = testPicture(16, 16, 0);
    EXPECT_EQ(pixelAt(applyGrain(hole, 1, 1, std::nullopt), 0, 15)[3], 0);
}

// Grain at pixel scale runs in one pass: it must give what the separate steps give (the noise
// generated and moved, kept inside the image's alpha, soft-lit over it), bit for bit, on a
// cut-out with partial alpha, with and without a time.
TEST(GrainTest, OnePassGivesWhatTheSeparateStepsGive) {
    // With 23 columns and 17 rows, the divisors 22 and 16 below let the ramps run from 0 to 1.
    cv::Mat m(17, 23, CV_32FC4);
    for (int r = 0; r < m.rows; ++r) {
        for (int c = 0; c < m.cols; ++c) {
            const float a = float((r * 5 + c) % 4) / 3;  // 0, 1/3, 2/3, 1
            // Colours are premultiplied, so each is scaled by the pixel's alpha and never exceeds
            // it.
            m.at<cv::Vec4f>(r, c) = {a * float(c) / 22, a * float(r) / 16, a * 0.3f, a};
        }
    }
    const Image image = Image::fromPixels(m);
    const ImageRect E = image.extent();
    for (const std::optional<double> t : {std::optional<double>(), std::optional<double>(2.5)}) {
        // 0.8 is the amount given to applyGrain() below. The product is taken in double and then
        // narrowed; multiplying floats could differ in the last bit and fail the comparison.
        const float alpha = float(0.35 * 0.8);
        // The noise has no bounds, so it still covers the image after being moved by thousands of
        // pixels.
        Image grain = Image::generated(
            ImageRect::infinite(),
            [alpha](std::int64_t x, std::int64_t y, std::size_t n, float* o) {
                for (std::size_t i = 0; i < n; ++i, o += 4) {
                    const auto px = static_cast<std::uint64_t>(x + std::int64_t(i));
                    // Packs y into the upper 32 bits and x into the lower: x = 3, y = 2 gives 2 *
                    // 2^32 + 3. The unsigned casts keep the shifts well defined for negative
                    // coordinates.
                    const auto index = static_cast<std::int64_t>(
                        (static_cast<std::uint64_t>(y) << 32) ^ (px & 0xFFFFFFFFull) ^ (px >> 32));
                    o[0] = o[1] = o[2] = float(hashToUnit(index, 29)) * alpha;
                    o[3] = alpha;
                }
            });
        if (t) {
            // At 2.5 seconds the step is 60. It is hashed with two different second arguments to
            // get separate x and y offsets, rounded to whole pixels so that the move needs no
            // interpolation.
            const std::int64_t n = floorToStep(24 * *t);
            grain = grain.transformed(Affine::translation(std::round(4096 * hashToUnit(n, 11)),
                                                          std::round(4096 * hashToUnit(n, 12))));
        }
        // The order counts: sourceIn scales the grain by the image's alpha before soft light lays
        // it over the image, so clear pixels receive none.
        const Image steps = grain.cropped(E)
                                .composited(Composite::sourceIn, image)
                                .blended(BlendOp::softLight, image)
                                .cropped(E);
        const cv::Mat expected = pixelsOf(steps), got = pixelsOf(applyGrain(image, 0.8, 1, t));
        ASSERT_EQ(got.size(), expected.size());
        // The comparison reads as many bytes from both images as the result holds, so the size
        // check above has to stop the test first on a mismatch.
        EXPECT_EQ(std::memcmp(got.data, expected.data, got.total() * got.elemSize()), 0);
    }
}

// A large render runs the chain's point steps through in pieces of rows; it must give the bits
// that narrow strips (each step over the whole strip) give, on odd sizes, over a picture with a
// clear corner, for a region inside the picture, one offset against the pieces, and one beyond it.
TEST(AdjustmentsApplyTest, LargeRendersGiveTheBitsOfNarrowStrips) {
    const Image picture = testPicture(1037, 613, 0.4f);
    const Image adjusted = apply(everySlider(), picture, 1);
    // The last region reaches past the picture on all four sides, by 9 and 7 pixels across and by
    // 5 and 13 in height.
    const PixelRect regions[] = {{0, 0, 1037, 613}, {3, 7, 1031, 599}, {-9, -5, 1053, 631}};
    for (const PixelRect& region : regions) {
        SCOPED_TRACE(::testing::Message() << region.x << "," << region.y);
        // Keeps the test meaningful: a region at or below this size would not exercise the split
        // into pieces.
        ASSERT_GT(region.area(), kParallelBandPixels);
        cv::Mat whole;
        ASSERT_TRUE(renderPixels(adjusted, region, whole));
        constexpr std::int64_t kStrip = 41;
        // Row 0 of a render is the top, at maxY, while y grows upwards, so the strips are taken
        // from maxY down.
        for (std::int64_t top = region.maxY(); top > region.y; top -= kStrip) {
            // The last strip may be shorter: 613 rows make 14 strips of 41 and one of 39.
            const std::int64_t bottom = std::max(region.y, top - kStrip);
            cv::Mat strip;
            ASSERT_TRUE(
                renderPixels(adjusted, {region.x, bottom, region.width, top - bottom}, strip));
            // Turns the strip's top into a row of the whole render: with maxY 613, a top of 572
            // gives row 41.
            const int first = int(region.maxY() - top);
            const cv::Mat rows = whole.rowRange(first, first + strip.rows);
            // Rows are compared one at a time because a matrix may have padding between rows, and
            // so that a failure names the row.
            for (int r = 0; r < strip.rows; ++r) {
                ASSERT_EQ(std::memcmp(rows.ptr(r), strip.ptr(r), strip.cols * strip.elemSize()), 0)
                    << "row " << first + r;
            }
        }
    }
}

}  // namespace
}  // namespace pelmora
