// The filters of our own design: what each promises, checked on small pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/ColorFilters.h"
#include "platform/imaging/DetailFilters.h"
#include "platform/imaging/Distortions.h"
#include "platform/imaging/ImageCombine.h"
#include "platform/imaging/ImageRenderer.h"
#include "platform/imaging/NeighbourhoodFilters.h"
#include "platform/imaging/StylizeFilters.h"

namespace pelmora {
namespace {

// A 24 x 20 opaque picture, different in every pixel.
Image standInPicture() {
    cv::Mat m(20, 24, CV_32FC4);
    for (int r = 0; r < m.rows; ++r) {
        for (int c = 0; c < m.cols; ++c) {
            m.at<cv::Vec4f>(r, c) = {float(c) / 23, float(r) / 19, float((c * 3 + r) % 7) / 6, 1};
        }
    }
    return Image::fromPixels(m);
}

Image flat(float r, float g, float b) {
    return Image::constant({r, g, b, 1}).cropped(ImageRect::make(0, 0, 16, 16));
}

cv::Mat pixels(const Image& image, PixelRect rect = {0, 0, 24, 20}) {
    cv::Mat out;
    EXPECT_TRUE(renderPixels(image, rect, out));
    return out;
}

cv::Vec4f standInAt(const Image& image, std::int64_t x, std::int64_t y) {
    return pixels(image, {x, y, 1, 1}).at<cv::Vec4f>(0, 0);
}

// Gains in linear light go through one table per channel: against the formulas over the
// table's range, past its ends and at the transfer curve's joints, for several gains, and a
// whole row against its pixels alone.
TEST(FilterStandInsTest, LinearLightGainsFollowTheFormulas) {
    cv::Mat m(1, 4001, CV_32FC4);
    for (int i = 0; i < m.cols; ++i) {
        const float c = -0.8f + 3.7f * float(i) / float(m.cols - 1);
        m.at<cv::Vec4f>(0, i) = {c, 0.04045f + 1e-4f * float(i % 7), 0.0031308f, 1};
    }
    const Image in = Image::fromPixels(m);
    const std::array<double, 3> evs{0.2, -1.3, 2};
    for (const double ev : evs) {
        const cv::Mat out = pixels(exposureAdjusted(in, ev), {0, 0, m.cols, 1});
        const float gain = float(std::exp2(ev));
        for (int i = 0; i < m.cols; ++i) {
            for (int k = 0; k < 3; ++k) {
                const float c = m.at<cv::Vec4f>(0, i)[k];
                const float exact = linearToSRGB(srgbToLinear(c) * gain);
                ASSERT_NEAR(out.at<cv::Vec4f>(0, i)[k], exact, 1e-5f * std::max(1.0f, std::abs(exact)))
                    << "ev " << ev << ", colour " << c;
            }
        }
        // Rows run several pixels at a time: each pixel alone (the plain path) gives the bits.
        for (int i = 0; i < m.cols; i += 7) {
            const cv::Vec4f alone = standInAt(exposureAdjusted(in, ev), i, 0);
            for (int k = 0; k < 4; ++k) {
                ASSERT_EQ(alone[k], out.at<cv::Vec4f>(0, i)[k]) << "ev " << ev << ", pixel " << i;
            }
        }
    }
    // White balance: each channel its own gain.
    const cv::Mat warm = pixels(temperatureAndTint(in, 6500, 0, 9000, 20), {0, 0, m.cols, 1});
    const cv::Mat grey = pixels(temperatureAndTint(flat(0.5f, 0.5f, 0.5f), 6500, 0, 9000, 20),
                                {0, 0, 1, 1});
    EXPECT_NE(warm.at<cv::Vec4f>(0, 100)[0], warm.at<cv::Vec4f>(0, 100)[2]);
    EXPECT_NEAR(kLumaR * grey.at<cv::Vec4f>(0, 0)[0] + kLumaG * grey.at<cv::Vec4f>(0, 0)[1] +
                    kLumaB * grey.at<cv::Vec4f>(0, 0)[2],
                0.5f, 0.02f);
}

// 23 x 20 with clear, partly clear and black pixels.
Image partlyClearPicture() {
    cv::Mat m(20, 23, CV_32FC4);
    for (int r = 0; r < m.rows; ++r) {
        for (int c = 0; c < m.cols; ++c) {
            const float a = (r + c) % 6 == 0 ? 0.0f : float((r * 3 + c) % 4 + 1) / 4;
            const float v = (r * 7 + c) % 9 == 0 ? 0.0f : float(c) / 22;
            m.at<cv::Vec4f>(r, c) = {a * v, a * float(r) / 19 * v, a * 0.8f, a};
        }
    }
    return Image::fromPixels(m);
}

// The whole 23 x 20 picture against its columns rendered one at a time (the plain path), bit
// for bit.
void expectColumnsGiveTheWhole(const Image& out, const char* what) {
    const cv::Mat whole = pixels(out, {0, 0, 23, 20});
    for (int c = 0; c < 23; ++c) {
        const cv::Mat column = pixels(out, {c, 0, 1, 20});
        for (int r = 0; r < 20; ++r) {
            for (int k = 0; k < 4; ++k) {
                ASSERT_EQ(column.at<cv::Vec4f>(r, 0)[k], whole.at<cv::Vec4f>(r, c)[k])
                    << what << ": " << c << ", " << r;
            }
        }
    }
}

// Highlights and shadows, the unsharp mask and the luminance sharpening run several pixels at a
// time with a plain tail: each as its plain path gives it, for shadows lifted and lowered.
TEST(FilterStandInsTest, DetailRowsGiveWhatEachPixelGivesAlone) {
    const Image in = partlyClearPicture();
    expectColumnsGiveTheWhole(highlightShadowAdjusted(in, 0.4, 0.7, 2), "shadows lifted");
    expectColumnsGiveTheWhole(highlightShadowAdjusted(in, 0.4, -0.5, 2), "shadows lowered");
    expectColumnsGiveTheWhole(unsharpMasked(in, 2, 0.7), "unsharp mask");
    expectColumnsGiveTheWhole(sharpenedLuminance(in, 1.2, 1.5), "luminance sharpening");
}

// Curves run a pixel per vector register: every channel as the table's formula gives it, bit
// for bit, below, inside and past the domain and for values that are not numbers.
TEST(FilterStandInsTest, CurvesFollowTheirTableExactly) {
    std::vector<float> t;
    for (int e = 0; e < 17; ++e) {
        const float x = float(e) / 16;
        t.insert(t.end(), {x * x, std::sqrt(x), 1 - x});
    }
    cv::Mat m(1, 203, CV_32FC4);
    for (int i = 0; i < m.cols; ++i) {
        const float c = -0.4f + 1.9f * float(i) / float(m.cols - 1);
        m.at<cv::Vec4f>(0, i) = {c, 1 - c, i % 5 == 0 ? NAN : c * 0.5f, 1};
    }
    const cv::Mat out = pixels(colorCurves(Image::fromPixels(m),
                                           std::make_shared<std::vector<float>>(t), 17, -0.1f, 1.2f),
                               {0, 0, m.cols, 1});
    const float scale = 16 / (1.2f - -0.1f);
    for (int i = 0; i < m.cols; ++i) {
        for (int k = 0; k < 3; ++k) {
            float x = (m.at<cv::Vec4f>(0, i)[k] - -0.1f) * scale;
            x = x > 0 ? x : 0;
            const int e = std::min(int(x), 15);
            const float f = std::min(x - float(e), 1.0f);
            const float want = t[3 * e + k] + f * (t[3 * (e + 1) + k] - t[3 * e + k]);
            ASSERT_EQ(out.at<cv::Vec4f>(0, i)[k], want) << i << " channel " << k;
        }
        ASSERT_EQ(out.at<cv::Vec4f>(0, i)[3], 1.0f);
    }
}

// Vibrance and colour controls run eight and four pixels at a time with a plain tail: a row
// against its pixels rendered one at a time (the plain path), bit for bit, with ties, signed
// zeros, values beyond 0...1 and not-a-numbers.
TEST(FilterStandInsTest, VibranceAndControlsRowsGiveWhatEachPixelGivesAlone) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float colours[][3] = {{0.5f, 0.5f, 0.5f}, {-0.0f, 0.0f, 0.2f}, {0.0f, -0.0f, -0.0f},
                                {1.4f, -0.3f, 0.2f}, {nan, 0.3f, 0.1f},  {0.2f, nan, 0.9f},
                                {0.9f, 0.9f, 0.1f},  {0.1f, 0.7f, 0.7f}, {2.5f, 0.0f, 0.0f},
                                {0.3f, 0.6f, 0.2f},  {0.6f, 0.2f, 0.8f}};
    cv::Mat m(1, 37, CV_32FC4);
    for (int i = 0; i < m.cols; ++i) {
        const float* c = colours[std::size_t(i) % std::size(colours)];
        m.at<cv::Vec4f>(0, i) = {c[0], c[1], c[2], 1};
    }
    const Image in = Image::fromPixels(m);
    const Image outs[] = {vibranceAdjusted(in, 0.6), vibranceAdjusted(in, -2.0),
                          colorControls(in, 0.1, 1.12, 1.2), colorControls(in, -0.05, 0.7, 0.0)};
    for (const Image& out : outs) {
        const cv::Mat row = pixels(out, {0, 0, m.cols, 1});
        for (int i = 0; i < m.cols; ++i) {
            const cv::Vec4f alone = standInAt(out, i, 0);
            ASSERT_EQ(std::memcmp(&alone[0], &row.at<cv::Vec4f>(0, i)[0], sizeof(alone)), 0)
                << "pixel " << i << " filter " << &out - outs;
        }
    }
}

// The vignette runs sixteen, eight and four pixels at a time with a plain tail: every pixel as
// the formula gives it, over the whole picture and a part that starts off column 0 and leaves
// a tail, with a soft edge and a hard one.
TEST(FilterStandInsTest, VignetteMatchesItsFormulaOnEveryPixel) {
    const ImagePoint centre{11.3, 9.5};
    for (const PixelRect& part : {PixelRect{0, 0, 24, 20}, PixelRect{3, 0, 21, 20}}) {
        for (const double falloff : {0.6, 0.0}) {
            const double radius = 8;
            const cv::Mat out =
                pixels(vignetted(standInPicture(), centre, radius, 0.7, falloff), part);
            const cv::Mat in = pixels(standInPicture(), part);
            const float r0 = float(radius * (1 - falloff)), r1 = float(radius * (1 + falloff));
            for (int row = 0; row < out.rows; ++row) {
                for (int col = 0; col < out.cols; ++col) {
                    const double dx = double(col + part.x) + 0.5 - centre.x;
                    const double dy = double(out.rows - 1 - row) + 0.5 - centre.y;
                    const float d = float(std::sqrt(dx * dx + dy * dy));
                    float w;
                    if (r1 > r0) {
                        const float u = std::clamp((d - r0) / (r1 - r0), 0.0f, 1.0f);
                        w = u * u * (3 - 2 * u);
                    } else {
                        w = d >= r0 ? 1.0f : 0.0f;
                    }
                    const float g = 1 - 0.7f * w;
                    const cv::Vec4f p = in.at<cv::Vec4f>(row, col), q = out.at<cv::Vec4f>(row, col);
                    for (int k = 0; k < 3; ++k) ASSERT_EQ(q[k], p[k] * g) << col << ", " << row;
                    ASSERT_EQ(q[3], p[3]);
                }
            }
        }
    }
}

TEST(FilterStandInsTest, ColourFormulas) {
    EXPECT_NEAR(srgbToLinear(0.5f), 0.21404f, 1e-5);
    EXPECT_NEAR(linearToSRGB(srgbToLinear(0.73f)), 0.73f, 1e-6);
    EXPECT_FLOAT_EQ(srgbToLinear(-0.5f), -srgbToLinear(0.5f));
    // Hue rotation about grey: greys stay, a full turn is the identity.
    EXPECT_LT(cv::norm(standInAt(hueAdjusted(flat(0.4f, 0.4f, 0.4f), 1.1), 3, 3) -
                       cv::Vec4f(0.4f, 0.4f, 0.4f, 1)),
              1e-6);
    EXPECT_LT(cv::norm(pixels(hueAdjusted(standInPicture(), 2 * M_PI)), pixels(standInPicture()),
                       cv::NORM_INF),
              1e-5);
    // White balance: a warmer target warms a grey and keeps its luma; equal neutrals do nothing.
    const cv::Vec4f warm =
        standInAt(temperatureAndTint(flat(0.5f, 0.5f, 0.5f), 6500, 0, 9500, 0), 1, 1);
    EXPECT_GT(warm[0], warm[2]);
    EXPECT_LT(cv::norm(pixels(temperatureAndTint(standInPicture(), 6500, 0, 6500, 0)),
                       pixels(standInPicture()), cv::NORM_INF),
              1e-5);
    const cv::Vec4f magenta =
        standInAt(temperatureAndTint(flat(0.5f, 0.5f, 0.5f), 6500, 0, 6500, 60), 1, 1);
    EXPECT_LT(magenta[1], magenta[0]);
    // Vibrance lifts a dull colour more than a vivid one.
    const cv::Vec4f dull = standInAt(vibranceAdjusted(flat(0.5f, 0.45f, 0.45f), 1), 1, 1);
    const cv::Vec4f vivid = standInAt(vibranceAdjusted(flat(1, 0, 0), 1), 1, 1);
    EXPECT_GT(dull[0] - dull[1], 0.05f * 1.9f);
    EXPECT_NEAR(vivid[0], 1, 1e-6);
    // Tone curve: the identity points give the picture back; the spline passes its points.
    const std::array<ImagePoint, 5> identity{
        {{0, 0}, {0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}, {1, 1}}};
    EXPECT_LT(cv::norm(pixels(toneCurve(standInPicture(), identity)), pixels(standInPicture()),
                       cv::NORM_INF),
              1e-3);
    const std::array<ImagePoint, 5> lifted{
        {{0, 0.1}, {0.25, 0.3}, {0.5, 0.6}, {0.75, 0.8}, {1, 1}}};
    EXPECT_NEAR(standInAt(toneCurve(flat(0.5f, 0.5f, 0.5f), lifted), 1, 1)[0], 0.6f, 2e-3);
}

TEST(FilterStandInsTest, NeighbourhoodFilters) {
    const Image grey = flat(0.3f, 0.3f, 0.3f).clampedToExtent();
    // On a flat picture the smoothing filters change nothing.
    for (const Image& out :
         {bokehBlurred(grey, 6, 0.25, 0.08, 1), noiseReduced(grey, 0.05, 0.4),
          medianFiltered(grey, 3), maskedVariableBlurred(grey, Image::constant({1, 1, 1, 1}), 5),
          unsharpMasked(grey, 3, 1), sharpenedLuminance(grey, 1, 2)}) {
        EXPECT_LT(cv::norm(standInAt(out, 5, 5) - cv::Vec4f(0.3f, 0.3f, 0.3f, 1)), 1e-5);
    }
    // A black mask leaves the variable blur sharp; a white one blurs like the Gaussian.
    const Image p = standInPicture();
    EXPECT_LT(cv::norm(pixels(maskedVariableBlurred(p, Image::constant({0, 0, 0, 1}), 4)),
                       pixels(p), cv::NORM_INF),
              1e-6);
    EXPECT_LT(cv::norm(pixels(maskedVariableBlurred(p, Image::constant({1, 1, 1, 1}), 4)),
                       pixels(p.gaussianBlurred(4)), cv::NORM_INF),
              1e-5);
    // The median runs its passes over real neighbours: equal to OpenCV on the whole buffer.
    const Image clamped = p.clampedToExtent();
    cv::Mat whole = pixels(clamped, {-4, -4, 32, 28});
    for (int k = 0; k < 2; ++k) cv::medianBlur(whole.clone(), whole, 3);
    EXPECT_LT(
        cv::norm(pixels(medianFiltered(clamped, 2)), whole(cv::Rect(4, 4, 24, 20)), cv::NORM_INF),
        1e-6);
    // Edges of a vertical step: strong at the step, none in the flat parts.
    const Image step = combineImages(
        {Image::constant({0, 0, 0, 1})}, ImageRect::make(0, 0, 16, 16),
        [](const float* const*, float* o, std::size_t n, std::int64_t x, std::int64_t) {
            for (std::size_t i = 0; i < n; ++i, o += 4) {
                const float v = x + std::int64_t(i) >= 8 ? 1.0f : 0.0f;
                o[0] = o[1] = o[2] = v;
                o[3] = 1;
            }
        });
    const Image edges = edgesDetected(step.clampedToExtent(), 1);
    EXPECT_NEAR(standInAt(edges, 8, 8)[0], 1, 1e-6);  // |Sobel| of a unit step is 4, scaled by 1/4
    EXPECT_NEAR(standInAt(edges, 3, 8)[0], 0, 1e-6);
    // A 3 x 3 convolution with the centre weight 1 and a bias adds the bias.
    const std::array<float, 9> centre{0, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_NEAR(standInAt(convolved3x3(p, centre, 0.25f), 5, 5)[0], standInAt(p, 5, 5)[0] + 0.25f,
                1e-6);
}

TEST(FilterStandInsTest, DistortionsStayInsideTheirCircle) {
    const Image p = standInPicture().clampedToExtent();
    const ImagePoint c{12, 10};
    for (const Image& out :
         {twirled(p, c, 6, 2), pinched(p, c, 6, 1), bumped(p, c, 6, 0.7), bumped(p, c, 6, -0.7)}) {
        // Outside the circle nothing moves; inside it does.
        EXPECT_LT(cv::norm(standInAt(out, 1, 1) - standInAt(p, 1, 1)), 1e-6);
        EXPECT_LT(cv::norm(standInAt(out, 22, 18) - standInAt(p, 22, 18)), 1e-6);
        EXPECT_GT(cv::norm(pixels(out, {8, 7, 8, 6}), pixels(p, {8, 7, 8, 6}), cv::NORM_INF), 0.02);
    }
    EXPECT_EQ(pinched(p, c, 6, 0).node(), p.node());
    EXPECT_EQ(twirled(p, c, 0, 2).node(), p.node());
    // A large render (computed in parallel bands) agrees with a small one of the same pixels.
    const Image big =
        Image::constant({0.2f, 0.5f, 0.9f, 1}).cropped(ImageRect::make(0, 0, 300, 300));
    const Image striped = combineImages(
        {big}, big.extent(),
        [](const float* const* in, float* o, std::size_t n, std::int64_t x, std::int64_t y) {
            for (std::size_t i = 0; i < 4 * n; i += 4) {
                const float v = ((x + std::int64_t(i / 4)) / 7 + y / 5) % 2 ? 1.0f : 0.0f;
                o[i] = v * in[0][i];
                o[i + 1] = in[0][i + 1];
                o[i + 2] = in[0][i + 2];
                o[i + 3] = 1;
            }
        });
    const Image swirl = twirled(striped, {150, 150}, 120, 2.5);
    const cv::Mat whole = pixels(swirl, {0, 0, 300, 300});
    EXPECT_EQ(cv::norm(pixels(swirl, {140, 100, 16, 16}), whole(cv::Rect(140, 184, 16, 16)),
                       cv::NORM_INF),
              0);
    // Twirl: the centre itself stays.
    EXPECT_LT(cv::norm(standInAt(twirled(p, {12.5, 10.5}, 6, 2), 12, 10) - standInAt(p, 12, 10)),
              1e-5);
}

TEST(FilterStandInsTest, StylisingFiltersDrawFromTheirSamples) {
    const Image yellow = flat(1, 1, 0).clampedToExtent();
    // One colour in, the same colour out (halftone: full yellow ink on white paper).
    for (const Image& out : {crystallized(yellow, 4, {8, 8}), pointillized(yellow, 3, {8, 8})}) {
        const cv::Mat px = pixels(out, {0, 0, 16, 16});
        cv::Scalar mean = cv::mean(px);
        EXPECT_NEAR(mean[0], 1, 1e-6);
        EXPECT_LE(mean[2], 0.6);  // pointillize shows white paper between dots
    }
    const cv::Mat dots = pixels(cmykHalftoned(yellow, 6, 0, {8, 8}, 0.7), {0, 0, 16, 16});
    const cv::Scalar mean = cv::mean(dots);
    EXPECT_NEAR(mean[0], 1, 1e-6);  // no cyan or black ink
    EXPECT_LT(mean[2], 0.3);        // mostly covered by yellow
    const cv::Mat white =
        pixels(cmykHalftoned(flat(1, 1, 1).clampedToExtent(), 6, 0.3, {8, 8}, 0.7), {0, 0, 16, 16});
    EXPECT_NEAR(cv::mean(white)[1], 1, 1e-6);  // no ink at all
}

}  // namespace
}  // namespace pelmora
