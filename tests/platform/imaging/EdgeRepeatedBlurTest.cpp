// The blur that repeats a picture's edges as it reads, against the same blur of a copy with
// its repeated margin: the same bits on odd sizes, at the edges and corners, inside render
// bands, over part of the picture and beyond it, for the direct and the coarse filter.
#include "platform/imaging/EdgeRepeatedBlur.h"

#include <gtest/gtest.h>

#include <cstring>

#include <opencv2/core.hpp>

#include "platform/imaging/ColorFilters.h"
#include "platform/imaging/ImageCombine.h"
#include "platform/imaging/ImageRenderer.h"

namespace pelmora {
namespace {

Image blurPicture(int width, int height) {
    cv::Mat m(height, width, CV_32FC4);
    cv::RNG rng(width * 31 + height);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const float a = rng.uniform(0.0f, 1.0f) < 0.2f ? 0.0f : rng.uniform(0.3f, 1.0f);
            m.at<cv::Vec4f>(r, c) = {a * rng.uniform(0.0f, 1.2f), a * rng.uniform(0.0f, 1.0f),
                                     a * rng.uniform(-0.1f, 1.0f), a};
        }
    }
    return Image::fromPixels(m);
}

cv::Mat blurRender(const Image& image, const PixelRect& rect) {
    cv::Mat out;
    EXPECT_TRUE(renderPixels(image, rect, out));
    return out;
}

bool sameBits(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() &&
           std::memcmp(a.data, b.data, a.total() * a.elemSize()) == 0;
}

TEST(EdgeRepeatedBlurTest, GivesTheBlurOfTheCopyWithRepeatedEdges) {
    struct Case {
        int width, height;
        double sigma;
    };
    // Direct filters, the coarse one (sigma 10 and more), pictures smaller than the reach, and
    // sizes that split into several render bands.
    const Case cases[] = {{37, 29, 1.5}, {5, 3, 2.2}, {61, 45, 10}, {23, 17, 24},
                          {301, 411, 1.5}, {301, 411, 12}, {1, 1, 3}};
    for (const Case& c : cases) {
        // A picture that is itself computed, and one held in memory.
        const Image held = blurPicture(c.width, c.height);
        for (const Image& in : {held, colorInverted(held)}) {
            const Image fast = edgeRepeatedBlur(in, c.sigma);
            const Image copy =
                in.clampedToExtent().gaussianBlurred(c.sigma).cropped(in.extent());
            EXPECT_EQ(fast.extent(), copy.extent());
            const PixelRect whole{0, 0, c.width, c.height};
            const PixelRect inner{c.width / 3, c.height / 4, std::max(1, c.width / 3),
                                  std::max(1, c.height / 2)};
            const PixelRect beyond{-4, -3, c.width + 9, c.height + 5};
            for (const PixelRect& rect : {whole, inner, beyond}) {
                EXPECT_TRUE(sameBits(blurRender(fast, rect), blurRender(copy, rect)))
                    << c.width << " x " << c.height << ", sigma " << c.sigma << ", rect " << rect.x
                    << " " << rect.y << " " << rect.width << " " << rect.height;
            }
        }
    }
}

// The coarse filter sums its taps and spreads its nodes many values at a time (sixteen or eight
// to a register) with a plain tail, so a narrow strip and the whole picture split their rows
// differently: each strip must still give the whole render's bits.
TEST(EdgeRepeatedBlurTest, StripsGiveTheWholeRendersBits) {
    const Image blurred = edgeRepeatedBlur(blurPicture(61, 45), 12);
    const cv::Mat whole = blurRender(blurred, {0, 0, 61, 45});
    for (const int width : {1, 3, 7, 13}) {
        for (int x = 0; x + width <= 61; x += 9) {
            const cv::Mat strip = blurRender(blurred, {x, 0, width, 45});
            EXPECT_TRUE(sameBits(strip, whole.colRange(x, x + width).clone()))
                << "strip " << x << " width " << width;
        }
    }
}

// A blur read only by a pass of point and colour steps hands it its rows one at a time (the
// coarse one from its grid, the direct one in pieces) instead of through a buffer: the steps
// must get the blur's very pixels, in one band and in several, over the whole picture, part of
// it and beyond it, also when one point step reads two blurs so.
TEST(EdgeRepeatedBlurTest, StepsReadingItRowByRowGetItsPixels) {
    struct Case {
        int width, height;
        double sigma;
    };
    const Case cases[] = {{61, 45, 10}, {23, 17, 24},     {301, 1811, 12}, {23, 30000, 24},
                          {37, 29, 1.5}, {301, 1811, 2.2}, {23, 30000, 3}};
    // A point step over the picture and its blur, then colour steps; and colour steps alone.
    auto detail = [](const Image& in, const Image& blurred) {
        return combineImages({in, blurred}, in.extent(),
                             [](const float* const* p, float* o, std::size_t n, std::int64_t,
                                std::int64_t) {
                                 for (std::size_t k = 0; k < 4 * n; ++k)
                                     o[k] = p[0][k] + 0.8f * (p[0][k] - p[1][k]);
                             });
    };
    auto tone = [](const Image& in) { return colorInverted(colorControls(in, 0.05, 1.2, 0.9)); };
    for (const Case& c : cases) {
        const Image in = blurPicture(c.width, c.height);
        const Image blurred = edgeRepeatedBlur(in, c.sigma);
        const PixelRect whole{0, 0, c.width, c.height};
        const PixelRect inner{c.width / 3, c.height / 4, c.width / 3, c.height / 2};
        const PixelRect beyond{-4, -3, c.width + 9, c.height + 5};
        const Image other = edgeRepeatedBlur(in, c.sigma < 10 ? 14 : 2);
        const Image otherHeld = Image::fromPixels(blurRender(other, whole));
        for (const PixelRect& rect : {whole, inner, beyond}) {
            // Each step over the pixels the blur rendered into a buffer.
            const Image held = Image::fromPixels(blurRender(blurred, whole));
            EXPECT_TRUE(sameBits(blurRender(tone(detail(other, blurred)), rect),
                                 blurRender(tone(detail(otherHeld, held)), rect)))
                << c.width << " x " << c.height << ", rect " << rect.x << " " << rect.y;
            EXPECT_TRUE(sameBits(blurRender(tone(detail(in, blurred)), rect),
                                 blurRender(tone(detail(in, held)), rect)))
                << c.width << " x " << c.height << ", rect " << rect.x << " " << rect.y;
            EXPECT_TRUE(sameBits(blurRender(tone(blurred), rect), blurRender(tone(held), rect)))
                << c.width << " x " << c.height << ", rect " << rect.x << " " << rect.y;
        }
    }
}

}  // namespace
}  // namespace pelmora
