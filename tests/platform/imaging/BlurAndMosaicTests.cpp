#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include <opencv2/core.hpp>

#include "platform/imaging/DirectionalBlur.h"
#include "platform/imaging/Image.h"
#include "platform/imaging/ImageRenderer.h"
#include "platform/imaging/Pixellate.h"
#include "platform/imaging/ZoomBlur.h"

namespace pelmora {
namespace {

// A 12 x 9 premultiplied picture, different in every pixel, partly transparent.
cv::Mat fixture() {
    cv::Mat m(9, 12, CV_32FC4);
    for (int r = 0; r < m.rows; ++r) {
        for (int c = 0; c < m.cols; ++c) {
            const float a = 0.25f + 0.75f * float((c * 7 + r * 3) % 5) / 4;
            m.at<cv::Vec4f>(r, c) = {a * float(c) / 11, a * float(r) / 8,
                                     a * float((c + r) % 4) / 3, a};
        }
    }
    return m;
}

// The fixture's pixel (i, j) in image space (y up), transparent outside.
cv::Vec4d pixel(const cv::Mat& m, std::int64_t i, std::int64_t j) {
    if (i < 0 || j < 0 || i >= m.cols || j >= m.rows) return {0, 0, 0, 0};
    const cv::Vec4f v = m.at<cv::Vec4f>(int(m.rows - 1 - j), int(i));
    return {v[0], v[1], v[2], v[3]};
}

cv::Vec4d bilinear(const cv::Mat& m, double x, double y) {
    const double fx = x - 0.5, fy = y - 0.5;
    const double ix = std::floor(fx), iy = std::floor(fy), tx = fx - ix, ty = fy - iy;
    const auto i = std::int64_t(ix), j = std::int64_t(iy);
    return pixel(m, i, j) * (1 - tx) * (1 - ty) + pixel(m, i + 1, j) * tx * (1 - ty) +
           pixel(m, i, j + 1) * (1 - tx) * ty + pixel(m, i + 1, j + 1) * tx * ty;
}

// Renders the whole extent and checks every pixel against the expected function.
void expectPixels(const Image& image,
                  const std::function<cv::Vec4d(std::int64_t, std::int64_t)>& f) {
    ASSERT_FALSE(image.isEmpty());
    const PixelRect rect = *coveringPixels(image.extent());
    cv::Mat out;
    ASSERT_TRUE(renderPixels(image, rect, out));
    for (std::int64_t y = rect.y; y < rect.maxY(); ++y) {
        for (std::int64_t x = rect.x; x < rect.maxX(); ++x) {
            const cv::Vec4f got = out.at<cv::Vec4f>(int(rect.maxY() - 1 - y), int(x - rect.x));
            const cv::Vec4d want = f(x, y);
            for (int k = 0; k < 4; ++k) {
                ASSERT_NEAR(got[k], want[k], 2e-5)
                    << "pixel " << x << ", " << y << " channel " << k;
            }
        }
    }
}

TEST(PixellateTest, EachCellIsTheMeanOfItsPixels) {
    const cv::Mat m = fixture();
    const Image source = Image::fromPixels(m);
    struct Case {
        double cx, cy, scale;
    };
    for (const Case c : {Case{5.3, 4.1, 3}, Case{0, 0, 4}, Case{6, 4.5, 2.5}, Case{-1, 2, 20}}) {
        SCOPED_TRACE(c.scale);
        const Image mosaic = pixellate(source, {c.cx, c.cy}, c.scale);
        auto cell = [&](std::int64_t i, double o) {
            return std::int64_t(std::floor((double(i) + 0.5 - o) / c.scale));
        };
        expectPixels(mosaic, [&](std::int64_t x, std::int64_t y) {
            cv::Vec4d sum(0, 0, 0, 0);
            int count = 0;
            for (std::int64_t j = y - 45; j <= y + 45; ++j) {
                for (std::int64_t i = x - 45; i <= x + 45; ++i) {
                    if (cell(i, c.cx) != cell(x, c.cx) || cell(j, c.cy) != cell(y, c.cy)) continue;
                    sum += pixel(m, i, j);
                    ++count;
                }
            }
            return sum / count;
        });
        // The extent holds the whole cells that the picture touches.
        const ImageRect e = mosaic.extent();
        EXPECT_LE(e.x, 0);
        EXPECT_GE(e.maxX(), 12);
        EXPECT_GT(e.x, -c.scale - 1e-9);
    }
    EXPECT_EQ(pixellate(source, {3, 3}, 1).node(), source.node());
    EXPECT_TRUE(pixellate(source, {NAN, 3}, 4).isEmpty());
    EXPECT_TRUE(pixellate(source, {3, 3}, INFINITY).isEmpty());
    EXPECT_TRUE(pixellate(Image(), {3, 3}, 4).isEmpty());
}

// A mosaic of a clamped bitmap reads the bitmap's bytes in place: bit for bit what it gives
// from the same pixels as floats, beyond the picture's edges too, whether rendered whole or
// taken row by row by a mix.
TEST(PixellateTest, AClampedBitmapGivesWhatItsFloatsGive) {
    cv::Mat bytes(23, 37, CV_8UC4);
    cv::RNG rng(7);
    rng.fill(bytes, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(256));
    for (int r = 0; r < bytes.rows; ++r) {
        for (int c = 0; c < bytes.cols; ++c) {
            cv::Vec4b& p = bytes.at<cv::Vec4b>(r, c);
            for (int k = 0; k < 3; ++k) p[k] = std::min(p[k], p[3]);  // premultiplied
        }
    }
    const QImage bitmap(bytes.data, bytes.cols, bytes.rows, int(bytes.step),
                        QImage::Format_ARGB32_Premultiplied);
    // The bitmap's floats, as a render of it gives them.
    cv::Mat floats;
    ASSERT_TRUE(renderPixels(Image::fromBitmap(bitmap), {0, 0, 37, 23}, floats));
    const Image fromBytes = Image::fromBitmap(bitmap).clampedToExtent();
    const Image fromFloats = Image::fromPixels(floats).clampedToExtent();
    struct Case {
        ImagePoint centre;
        double scale;
    };
    const PixelRect rect{-20, -15, 81, 57};
    for (const Case c : {Case{{5.5, 3.25}, 4}, Case{{-3, 40}, 7.3}, Case{{18, 11}, 64}}) {
        SCOPED_TRACE(c.scale);
        const Image a = pixellate(fromBytes, c.centre, c.scale);
        const Image b = pixellate(fromFloats, c.centre, c.scale);
        cv::Mat got, want, mixed;
        ASSERT_TRUE(renderPixels(a, rect, got));
        ASSERT_TRUE(renderPixels(b, rect, want));
        ASSERT_TRUE(renderPixels(a.dissolved(b, 0.5), rect, mixed));
        for (int row = 0; row < got.rows; ++row) {
            ASSERT_EQ(std::memcmp(got.ptr(row), want.ptr(row), got.cols * 16), 0) << row;
            ASSERT_EQ(std::memcmp(mixed.ptr(row), want.ptr(row), got.cols * 16), 0) << row;
        }
    }
}

TEST(ZoomBlurTest, AveragesAlongTheStreakTowardsTheCentre) {
    // On a linear ramp the mean of the 2^P samples p + u L k / 2^P is the ramp at their mean
    // point, p + u L (1 - 2^-P) / 2, exact wherever the streak keeps its length.
    const Image ramp =
        Image::linearGradient({-1000, -700}, {1000, 700}, {0, 0, 0, 1}, {1, 1, 1, 1});
    auto rampAt = [](double x, double y) {
        return ((x + 1000) * 2000 + (y + 700) * 1400) / (2000.0 * 2000 + 1400.0 * 1400);
    };
    struct Case {
        ImagePoint centre;
        double amount;
    };
    for (const Case c :
         {Case{{-40, 10}, 6}, Case{{15, 10}, 3}, Case{{60.5, -30}, 12}, Case{{10, 10}, 1}}) {
        SCOPED_TRACE(c.amount);
        const Image blurred = zoomBlurred(ramp, c.centre, c.amount);
        const PixelRect rect{0, 0, 30, 20};
        cv::Mat out;
        ASSERT_TRUE(renderPixels(blurred, rect, out));
        const int passes = zoomBlurPasses(c.amount);
        const double mean = (1 - std::ldexp(1.0, -passes)) / 2;
        int checked = 0;
        for (std::int64_t y = 0; y < 20; ++y) {
            for (std::int64_t x = 0; x < 30; ++x) {
                const double px = double(x) + 0.5, py = double(y) + 0.5;
                const double dx = c.centre.x - px, dy = c.centre.y - py;
                const double d = std::hypot(dx, dy);
                if (d < 2 * c.amount + 2) continue;
                const double k = c.amount * mean / d;
                const float got = out.at<cv::Vec4f>(int(19 - y), int(x))[0];
                ASSERT_NEAR(got, rampAt(px + dx * k, py + dy * k), 1e-5) << x << ", " << y;
                ++checked;
            }
        }
        EXPECT_GT(checked, 100);
    }
    EXPECT_EQ(zoomBlurPasses(40), 4);
    EXPECT_EQ(zoomBlurPasses(3), 2);
    EXPECT_EQ(zoomBlurPasses(0.5), 1);

    // Streaks reach at most `amount` beyond the picture; the centre pixel keeps its colour.
    const cv::Mat m = fixture();
    const Image source = Image::fromPixels(m);
    const Image blurred = zoomBlurred(source, {6.5, 4.5}, 5);
    EXPECT_EQ(blurred.extent(), ImageRect::make(-5, -5, 22, 19));
    cv::Mat out;
    ASSERT_TRUE(renderPixels(blurred, {6, 4, 1, 1}, out));
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(out.at<cv::Vec4f>(0, 0)[k], pixel(m, 6, 4)[k], 1e-6);
    EXPECT_EQ(zoomBlurred(source, {1, 1}, 0).node(), source.node());
    EXPECT_TRUE(zoomBlurred(source, {1, 1}, NAN).isEmpty());
}

// A band far from the centre: its streaks leave the band's neighbourhood at the top, and with a
// fractional length the first pass reaches past its own margin. A centre within the band's
// columns or rows, or within both, lets the earlier passes skip what no streak reaches. What a
// render gives must not depend on what an earlier render of the same size left in the working
// buffers.
TEST(ZoomBlurTest, ABandFarFromTheCentreGivesTheSameEveryTime) {
    auto noise = [](int seed) {
        cv::Mat m(64, 40, CV_32FC4);
        cv::RNG(std::uint64_t(seed)).fill(m, cv::RNG::UNIFORM, cv::Scalar::all(0),
                                         cv::Scalar::all(1));
        return m;
    };
    const cv::Mat first = noise(1), second = noise(2);
    const PixelRect rect{4, 10, 30, 20};
    for (const ImagePoint centre : {ImagePoint{18, 300}, ImagePoint{-200, 20},
                                    ImagePoint{17.3, 19.6}, ImagePoint{33.5, 10}}) {
        SCOPED_TRACE(centre.x);
        auto render = [&](const cv::Mat& m) {
            cv::Mat out;
            EXPECT_TRUE(renderPixels(zoomBlurred(Image::fromPixels(m), centre, 12.4), rect, out));
            return out;
        };
        const cv::Mat once = render(first);
        render(second);
        const cv::Mat again = render(first);
        EXPECT_EQ(cv::norm(once, again, cv::NORM_INF), 0);
    }
}

TEST(DirectionalBlurTest, AveragesAlongTheAngle) {
    const cv::Mat m = fixture();
    const Image source = Image::fromPixels(m);
    struct Case {
        double radius, angle;
    };
    for (const Case c : {Case{2.5, 0.7}, Case{1, 0}, Case{4, M_PI / 2}, Case{3.3, -2.2}}) {
        SCOPED_TRACE(c.angle);
        const Image blurred = directionalBlurred(source, c.radius, c.angle);
        const double gx = c.radius * std::abs(std::cos(c.angle));
        const double gy = c.radius * std::abs(std::sin(c.angle));
        const ImageRect e = blurred.extent();
        EXPECT_NEAR(e.x, -gx, 1e-9);
        EXPECT_NEAR(e.y, -gy, 1e-9);
        EXPECT_NEAR(e.width, 12 + 2 * gx, 1e-9);
        EXPECT_NEAR(e.height, 9 + 2 * gy, 1e-9);
        expectPixels(blurred, [&](std::int64_t x, std::int64_t y) {
            const int n = int(std::ceil(2 * c.radius)) + 1;
            cv::Vec4d sum(0, 0, 0, 0);
            for (int k = 0; k < n; ++k) {
                const double t = -c.radius + 2 * c.radius * k / (n - 1);
                sum += bilinear(m, double(x) + 0.5 + std::cos(c.angle) * t,
                                double(y) + 0.5 + std::sin(c.angle) * t);
            }
            return sum / n;
        });
    }
    // One white pixel spread over its two horizontal neighbours in thirds.
    const Image dot = Image::constant({1, 1, 1, 1}).cropped(ImageRect::make(0, 0, 1, 1));
    cv::Mat out;
    ASSERT_TRUE(renderPixels(directionalBlurred(dot, 1, 0), {-1, 0, 3, 1}, out));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out.at<cv::Vec4f>(0, i)[3], 1.0 / 3, 1e-6);
    EXPECT_EQ(directionalBlurred(source, 0, 1).node(), source.node());

    // Copies moved by whole and half pixels, averaged.
    const Image moves = averagedMoves(dot, {{0, 0}, {2, 0}, {0.5, 0}});
    EXPECT_EQ(moves.extent(), ImageRect::make(0, 0, 3, 1));
    ASSERT_TRUE(renderPixels(moves, {0, 0, 4, 1}, out));
    const float third = 1.0f / 3;
    EXPECT_NEAR(out.at<cv::Vec4f>(0, 0)[3], third + third * 0.5f, 1e-6);
    EXPECT_NEAR(out.at<cv::Vec4f>(0, 1)[3], third * 0.5f, 1e-6);
    EXPECT_NEAR(out.at<cv::Vec4f>(0, 2)[3], third, 1e-6);
    EXPECT_NEAR(out.at<cv::Vec4f>(0, 3)[3], 0, 1e-6);
    EXPECT_TRUE(averagedMoves(dot, {}).isEmpty());
    EXPECT_TRUE(averagedMoves(dot, {{NAN, 0}}).isEmpty());
    EXPECT_TRUE(directionalBlurred(source, 2, INFINITY).isEmpty());
}

}  // namespace
}  // namespace pelmora
