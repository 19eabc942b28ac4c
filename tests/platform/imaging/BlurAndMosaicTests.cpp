#include <gtest/gtest.h>

#include <cmath>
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

TEST(ZoomBlurTest, SamplesAlongTheLineToTheCentre) {
    const cv::Mat m = fixture();
    const Image source = Image::fromPixels(m);
    for (const double amount : {5.0, 1.2, 30.0}) {
        SCOPED_TRACE(amount);
        const ImagePoint c{6.5, 3.7};
        const Image blurred = zoomBlurred(source, c, amount);
        EXPECT_EQ(blurred.extent(),
                  ImageRect::make(-amount, -amount, 12 + 2 * amount, 9 + 2 * amount));
        expectPixels(blurred, [&](std::int64_t x, std::int64_t y) {
            const double px = double(x) + 0.5, py = double(y) + 0.5;
            const double d = std::hypot(c.x - px, c.y - py), length = std::min(amount, d);
            if (length < 0.5) return bilinear(m, px, py);
            const int n = std::min(int(std::ceil(length)) + 1, 24);
            cv::Vec4d sum(0, 0, 0, 0);
            for (int k = 0; k < n; ++k) {
                const double t = length * k / (n - 1) / d;
                sum += bilinear(m, px + (c.x - px) * t, py + (c.y - py) * t);
            }
            return sum / n;
        });
    }
    EXPECT_EQ(zoomBlurred(source, {1, 1}, 0).node(), source.node());
    EXPECT_TRUE(zoomBlurred(source, {1, 1}, NAN).isEmpty());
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
    EXPECT_TRUE(directionalBlurred(source, 2, INFINITY).isEmpty());
}

}  // namespace
}  // namespace pelmora
