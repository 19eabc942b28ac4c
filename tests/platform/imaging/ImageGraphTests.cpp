#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/BlendOp.h"
#include "platform/imaging/ColorFilters.h"
#include "platform/imaging/HeldRegion.h"
#include "platform/imaging/Image.h"
#include "platform/imaging/ImageCombine.h"
#include "platform/imaging/ImageOpacity.h"
#include "platform/imaging/ImageRenderer.h"
#include "platform/imaging/PixelRows.h"
#include "platform/imaging/YuvConversion.h"
#include "platform/imaging/YuvRender.h"
#include "platform/imaging/YuvSource.h"
#include "platform/imaging/YuvToBgra.h"

namespace pelmora {
namespace {

constexpr float kByte = 1.0f / 255;

PixelRect whole(const Image& image) {
    return *coveringPixels(image.extent());
}

cv::Mat render(const Image& image, const PixelRect& rect) {
    cv::Mat out;
    EXPECT_TRUE(renderPixels(image, rect, out));
    return out;
}

// The pixel at image-space (x, y) of a render of `rect`.
cv::Vec4f at(const cv::Mat& pixels, const PixelRect& rect, std::int64_t x, std::int64_t y) {
    return pixels.at<cv::Vec4f>(static_cast<int>(rect.maxY() - 1 - y),
                                static_cast<int>(x - rect.x));
}

// A 4 x 3 picture, different in every pixel, with an opaque red top-left corner.
QImage asymmetric() {
    QImage image(4, 3, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) image.setPixelColor(x, y, QColor(x * 60, y * 100, 30, 255));
    image.setPixelColor(0, 0, QColor(255, 0, 0, 255));
    return image;
}

TEST(ImageGraphTest, ExtentsFollowEachOperation) {
    const Image red = Image::constant({1, 0, 0, 1});
    EXPECT_TRUE(red.extent().isInfinite());
    EXPECT_TRUE(Image().extent().isEmpty());
    EXPECT_TRUE(Image().isEmpty());

    const Image box = red.cropped(ImageRect::make(10, 20, 30.5, 40));
    EXPECT_EQ(box.extent(), ImageRect::make(10, 20, 30.5, 40));
    EXPECT_TRUE(box.cropped(ImageRect::make(100, 100, 5, 5)).isEmpty());  // disjoint: nothing
    EXPECT_TRUE(red.cropped(ImageRect::make(0, 0, 0, 5)).isEmpty());
    EXPECT_TRUE(box.clampedToExtent().extent().isInfinite());

    const Image moved = box.transformed(Affine::translation(5, -5));
    EXPECT_EQ(moved.extent(), ImageRect::make(15, 15, 30.5, 40));
    const Image turned =
        red.cropped(ImageRect::make(0, 0, 10, 20)).transformed(Affine::rotation(M_PI / 2));
    EXPECT_NEAR(turned.extent().x, -20, 1e-9);
    EXPECT_NEAR(turned.extent().width, 20, 1e-9);
    EXPECT_NEAR(turned.extent().height, 10, 1e-9);

    const Image small = red.cropped(ImageRect::make(0, 0, 10, 10));
    EXPECT_EQ(small.gaussianBlurred(2).extent(), ImageRect::make(-6, -6, 22, 22));
    EXPECT_EQ(small.gaussianBlurred(0).extent(), small.extent());
    EXPECT_EQ(small.morphology(3, true).extent(), ImageRect::make(-3, -3, 16, 16));
    EXPECT_EQ(small.morphology(3, false).extent(), small.extent());
    EXPECT_EQ(small.lanczosScaled(0.5).extent(), ImageRect::make(0, 0, 5, 5));
    EXPECT_EQ(small.lanczosScaled(2, 0.5).extent(), ImageRect::make(0, 0, 10, 20));

    const Image other = red.cropped(ImageRect::make(5, 5, 10, 10));
    EXPECT_EQ(small.over(other).extent(), ImageRect::make(0, 0, 15, 15));
    EXPECT_EQ(small.composited(Composite::sourceIn, other).extent(), ImageRect::make(5, 5, 5, 5));
    EXPECT_EQ(small.composited(Composite::sourceOut, other).extent(), small.extent());
    EXPECT_EQ(small.composited(Composite::sourceAtop, other).extent(), other.extent());
    EXPECT_EQ(small.blended(BlendOp::multiply, other).extent(), ImageRect::make(0, 0, 15, 15));
    EXPECT_EQ(small.over(Image()).extent(), small.extent());
    EXPECT_TRUE(small.composited(Composite::sourceIn, Image()).isEmpty());
    EXPECT_EQ(small.over(red).extent(), ImageRect::infinite());
    EXPECT_EQ(small.perspective({0, 10}, {20, 12}, {18, 0}, {2, 1}).extent(),
              ImageRect::make(0, 0, 20, 12));
    EXPECT_EQ(small.colorMatrix({}).extent(), small.extent());
}

TEST(ImageGraphTest, ArgumentsThatAreNotNumbersGiveTheEmptyImage) {
    const double nan = std::nan("");
    const double inf = INFINITY;
    const Image box = Image::constant({1, 1, 1, 1}).cropped(ImageRect::make(0, 0, 8, 8));
    EXPECT_TRUE(box.cropped(ImageRect::make(nan, 0, 4, 4)).isEmpty());
    EXPECT_TRUE(box.cropped(ImageRect::make(0, 0, inf, 4)).isEmpty());
    EXPECT_TRUE(box.transformed(Affine::scale(nan, 1)).isEmpty());
    EXPECT_TRUE(box.transformed(Affine::scale(0, 1)).isEmpty());  // no inverse
    EXPECT_TRUE(box.transformed(Affine::translation(inf, 0)).isEmpty());
    EXPECT_TRUE(box.gaussianBlurred(nan).isEmpty());
    EXPECT_TRUE(box.morphology(inf, true).isEmpty());
    EXPECT_TRUE(box.lanczosScaled(nan).isEmpty());
    EXPECT_TRUE(box.dissolved(box, nan).isEmpty());
    EXPECT_TRUE(Image::constant({nan, 0, 0, 1}).isEmpty());
    EXPECT_TRUE(box.cropped(ImageRect::make(1e300, 0, 4, 4)).isEmpty());
    EXPECT_TRUE(box.transformed(Affine::translation(1e300, 0)).isEmpty());
    EXPECT_TRUE(Image::roundedRectangle(ImageRect::make(0, 0, nan, 3), 1, {1, 1, 1, 1}).isEmpty());
    EXPECT_TRUE(box.perspective({0, 0}, {nan, 0}, {1, 1}, {0, 1}).isEmpty());
}

TEST(ImageGraphTest, AnAsymmetricPictureComesBackUpright) {
    const QImage source = asymmetric();
    for (const QImage& bitmap :
         {source, source.convertToFormat(QImage::Format_ARGB32_Premultiplied),
          source.convertToFormat(QImage::Format_RGB888)}) {
        const Image image = Image::fromBitmap(bitmap);
        EXPECT_EQ(image.extent(), ImageRect::make(0, 0, 4, 3));
        const QImage back = renderImage(image, whole(image));
        ASSERT_EQ(back.size(), source.size());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(back.pixel(x, y), source.pixel(x, y)) << x << y;
    }
    // The top-left pixel is at image-space (0, 2): y points up.
    const Image image = Image::fromBitmap(source);
    const cv::Mat pixels = render(image, whole(image));
    EXPECT_EQ(at(pixels, whole(image), 0, 2), cv::Vec4f(1, 0, 0, 1));
}

TEST(ImageGraphTest, MovesAndTurnsPlacePixelsWhereExpected) {
    const Image image = Image::fromBitmap(asymmetric());
    // A whole-pixel move shares the pixels.
    const Image moved = image.transformed(Affine::translation(10, 20));
    const PixelRect rect{10, 20, 4, 3};
    const cv::Mat pixels = render(moved, rect);
    EXPECT_EQ(at(pixels, rect, 10, 22), cv::Vec4f(1, 0, 0, 1));
    // A quarter turn counter-clockwise takes the top-left corner to the bottom-left.
    const Image turned = image.transformed(Affine::rotation(M_PI / 2));
    const PixelRect turnedRect = *pixelsCentredIn(turned.extent());
    EXPECT_EQ(turnedRect, (PixelRect{-3, 0, 3, 4}));
    const cv::Mat turnedPixels = render(turned, turnedRect);
    const cv::Vec4f corner = at(turnedPixels, turnedRect, -3, 0);
    EXPECT_NEAR(corner[0], 1, 1e-4);
    EXPECT_NEAR(corner[3], 1, 1e-4);
}

TEST(ImageGraphTest, ValuesBeyondOneSurviveBetweenStepsAndClampOnlyInBytes) {
    const Image bright = Image::constant({2, 0.5f, -1, 1}).cropped(ImageRect::make(0, 0, 2, 2));
    // Doubled, then halved: the 2 must come back as 2, not as a clamped 1.
    ColorMatrix twice;
    twice.r = {2, 0, 0, 0};
    ColorMatrix half;
    half.r = {0.5f, 0, 0, 0};
    const Image out = bright.colorMatrix(twice).colorMatrix(half);
    const cv::Mat pixels = render(out, {0, 0, 2, 2});
    EXPECT_FLOAT_EQ(at(pixels, {0, 0, 2, 2}, 0, 0)[0], 2);
    EXPECT_FLOAT_EQ(at(pixels, {0, 0, 2, 2}, 0, 0)[2], -1);
    const QImage bytes = renderImage(out, {0, 0, 2, 2});
    EXPECT_EQ(bytes.pixel(0, 0), qRgba(255, 128, 0, 255));
    // A blend keeps them as well.
    const Image sum = bright.blended(BlendOp::linearDodge, bright);
    EXPECT_FLOAT_EQ(at(render(sum, {0, 0, 2, 2}), {0, 0, 2, 2}, 1, 1)[0], 4);
}

TEST(ImageGraphTest, BlurAndMorphologyAgreeWithOpenCV) {
    cv::Mat source(40, 50, CV_32FC4, cv::Scalar::all(0));
    cv::rectangle(source, cv::Rect(10, 8, 20, 15), cv::Scalar(0.8, 0.2, 0.4, 1), cv::FILLED);
    cv::circle(source, cv::Point(35, 28), 6, cv::Scalar(0.1, 0.9, 0.3, 0.7), cv::FILLED);
    const Image image = Image::fromPixels(source);
    const PixelRect rect{0, 0, 50, 40};

    struct Case {
        const char* name;
        Image ours;
        cv::Mat theirs;
    };
    std::vector<Case> cases;
    {
        cv::Mat blurred;
        cv::GaussianBlur(source, blurred, cv::Size(19, 19), 3, 3, cv::BORDER_CONSTANT);
        cases.push_back({"blur", image.gaussianBlurred(3), blurred});
    }
    const cv::Mat disc = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9));
    {
        cv::Mat dilated;
        cv::dilate(source, dilated, disc, {-1, -1}, 1, cv::BORDER_CONSTANT, cv::Scalar::all(0));
        cases.push_back({"dilate", image.morphology(4, true), dilated});
    }
    {
        cv::Mat eroded;
        cv::erode(source, eroded, disc, {-1, -1}, 1, cv::BORDER_CONSTANT, cv::Scalar::all(0));
        cases.push_back({"erode", image.morphology(4, false), eroded});
    }
    for (const Case& c : cases) {
        // Rendered whole, and as a corner region that needs pixels from outside it.
        for (const PixelRect& region : {rect, PixelRect{30, 0, 20, 20}}) {
            const cv::Mat ours = render(c.ours, region);
            const cv::Mat theirs =
                c.theirs(cv::Rect(int(region.x), int(rect.maxY() - region.maxY()),
                                  int(region.width), int(region.height)));
            EXPECT_LE(cv::norm(ours, theirs, cv::NORM_INF), kByte) << c.name;
        }
    }
}

TEST(ImageGraphTest, LargeRendersGoBandByBandWithTheSameResult) {
    // Tall enough for many bands; blurs must read across band edges, a small one in bands side
    // by side, a large one in tall bands one after another.
    const std::int64_t width = 64, height = 6000;
    const Image stripes = Image::generated(
        ImageRect::make(0, 0, double(width), double(height)),
        [](std::int64_t x, std::int64_t y, std::size_t n, float* o) {
            for (std::size_t i = 0; i < n; ++i, o += 4) {
                const float v = ((x + std::int64_t(i)) / 7 + y / 5) % 2 ? 1.0f : 0.0f;
                o[0] = v, o[1] = 0.5f * v, o[2] = 0, o[3] = 1;
            }
        });
    for (const double sigma : {2.5, 12.0, 30.0, 100.0}) {
        const Image blurred = stripes.gaussianBlurred(sigma);
        const PixelRect all{0, 0, width, height};
        const cv::Mat full = render(blurred, all);
        // Every 40-row window, rendered alone, matches the whole render.
        for (std::int64_t y = 0; y + 40 <= height; y += 997) {
            const PixelRect window{0, y, width, 40};
            const cv::Mat part = render(blurred, window);
            const cv::Mat same = full(cv::Rect(0, int(height - window.maxY()), int(width), 40));
            EXPECT_LE(cv::norm(part, same, cv::NORM_INF), 1e-5) << sigma << " at " << y;
        }
        // And a tall blur agrees with OpenCV on the whole picture.
        if (sigma > 50) continue;
        cv::Mat source = render(stripes, all), theirs;
        const int size = 2 * int(std::ceil(3 * sigma)) + 1;
        cv::GaussianBlur(source, theirs, cv::Size(size, size), sigma, sigma, cv::BORDER_CONSTANT);
        EXPECT_LE(cv::norm(full, theirs, cv::NORM_INF), kByte) << sigma;
    }
}

TEST(ImageGraphTest, ChainedColourStepsGiveWhatTheyGiveOneByOne) {
    // Alphas of every kind, and steps that push alpha out of range, so the renderer's one pass
    // over a chain of colour steps must premultiply between them as separate buffers do.
    const PixelRect all{0, 0, 37, 5};
    const Image source = Image::generated(all.toImageRect(), [](std::int64_t x, std::int64_t y,
                                                                std::size_t n, float* o) {
        for (std::size_t i = 0; i < n; ++i, o += 4) {
            const std::int64_t k = x + std::int64_t(i) + 37 * y;
            const float a = k % 5 == 0 ? 0.0f : (k % 3 == 0 ? 1.0f : 0.1f + 0.02f * float(k % 40));
            o[0] = a * 0.9f, o[1] = a * float(k % 7) / 7, o[2] = a * 0.3f, o[3] = a;
        }
    });
    ColorMatrix boost;
    boost.a = {0, 0, 0, 1.6f};
    boost.bias = {0.05f, 0, 0, -0.1f};
    const std::vector<std::function<Image(const Image&)>> steps = {
        [&](const Image& i) { return i.colorMatrix(boost); },
        [](const Image& i) {
            return i.mappedColors([](float* p, std::size_t n) {
                for (std::size_t k = 0; k < n; ++k, p += 4) p[0] = 1 - p[0], p[3] -= 0.2f;
            });
        },
        [](const Image& i) {
            auto cube = std::make_shared<std::vector<float>>();
            for (int b = 0; b < 3; ++b)
                for (int g = 0; g < 3; ++g)
                    for (int r = 0; r < 3; ++r)
                        cube->insert(cube->end(), {g / 2.0f, b / 2.0f, r / 2.0f, 1});
            return i.colorCube(cube, 3);
        },
    };
    Image chained = source;
    cv::Mat oneByOne = render(source, all);
    for (const auto& step : steps) {
        chained = step(chained);
        // Each step alone over the pixels the previous one rendered.
        oneByOne = render(step(Image::fromPixels(oneByOne.clone())), all);
    }
    EXPECT_EQ(cv::norm(render(chained, all), oneByOne, cv::NORM_INF), 0);
}

TEST(ImageGraphTest, PointStepsAmongColourStepsGiveWhatTheyGiveOneByOne) {
    // The renderer runs a point step of two inputs, then colour steps and one-input point
    // steps, as one pass over each row. Rows opaque throughout (whose premultiplying is
    // skipped), opaque but for one pixel, translucent, clear, with colours that are not a
    // number or beyond the tables; an odd width leaves pixels beyond whole runs of eight.
    const PixelRect all{0, 0, 37, 6};
    const Image source = Image::generated(all.toImageRect(), [](std::int64_t x, std::int64_t y,
                                                                std::size_t n, float* o) {
        for (std::size_t i = 0; i < n; ++i, o += 4) {
            const std::int64_t c = x + std::int64_t(i);
            const float v = float(c % 11) / 10;
            float a = 1;
            if (y == 1) a = c % 3 == 0 ? 0.0f : (c % 3 == 1 ? 0.5f : 1.0f);
            if (y == 3) a = 0.02f + 0.01f * float(c % 9);
            if (y == 4 && c == 16) a = 0.999f;
            o[0] = a * v, o[1] = a * (1 - v), o[2] = a * 0.25f, o[3] = a;
            if (y == 2 && c == 5) o[1] = std::numeric_limits<float>::quiet_NaN();
            if (y == 2 && c == 9) o[0] = -0.3f;
            if (y == 2 && c == 20) o[2] = 3.0f;
            if (y == 5) o[0] = o[1] = o[2] = float(c) / 36;  // opaque, linear-light gains
        }
    });
    const Image second = Image::generated(all.toImageRect(), [](std::int64_t x, std::int64_t,
                                                                std::size_t n, float* o) {
        for (std::size_t i = 0; i < n; ++i, o += 4) {
            const float v = float((x + std::int64_t(i)) % 5) / 4;
            o[0] = v, o[1] = 0.5f * v, o[2] = 0.1f, o[3] = 1;
        }
    });
    auto table = std::make_shared<std::vector<float>>();
    for (int e = 0; e < 17; ++e) table->insert(table->end(), {e / 16.0f, 1 - e / 32.0f, 0.3f});
    // One input: colour scaled and shifted, alpha lowered (below 0 where it was small).
    auto pointStep = [](const Image& i) {
        return combineImages(
            {i}, i.extent(),
            [](const float* const* in, float* o, std::size_t n, std::int64_t x, std::int64_t) {
                for (std::size_t k = 0; k < 4 * n; k += 4) {
                    for (int c = 0; c < 3; ++c) o[k + c] = in[0][k + c] * 1.1f - 0.05f;
                    o[k + 3] = in[0][k + 3] - (x % 2 == 0 ? 0.1f : 0.0f);
                }
            });
    };
    const std::vector<std::function<Image(const Image&)>> steps = {
        // Two inputs, alpha pushed above 1.
        [&](const Image& i) {
            return combineImages(
                {i, second}, i.extent(),
                [](const float* const* in, float* o, std::size_t n, std::int64_t, std::int64_t) {
                    for (std::size_t k = 0; k < 4 * n; k += 4) {
                        for (int c = 0; c < 3; ++c)
                            o[k + c] = in[0][k + c] * 0.7f + in[1][k + c] * 0.5f;
                        o[k + 3] = in[0][k + 3] * 1.2f;
                    }
                });
        },
        [](const Image& i) { return exposureAdjusted(i, 0.4); },
        [&](const Image& i) { return colorCurves(i, table, 17, -0.25f, 1.5f); },
        pointStep,
        [](const Image& i) { return temperatureAndTint(i, 6500, 0, 7100, 6); },
        [](const Image& i) { return colorControls(i, 0.02, 1.1, 1.2); },
        pointStep,
    };
    Image chained = source;
    cv::Mat oneByOne = render(source, all);
    for (const auto& step : steps) {
        chained = step(chained);
        oneByOne = render(step(Image::fromPixels(oneByOne.clone())), all);
    }
    const cv::Mat got = render(chained, all);
    ASSERT_EQ(got.size(), oneByOne.size());
    for (int r = 0; r < got.rows; ++r) {
        EXPECT_EQ(std::memcmp(got.ptr(r), oneByOne.ptr(r), got.cols * got.elemSize()), 0)
            << "row " << r;
    }
}

TEST(ImageGraphTest, ASharedNodeIsComputedOncePerRender) {
    std::atomic<int> rows{0};
    const Image source =
        Image::generated(ImageRect::make(0, 0, 16, 16),
                         [&rows](std::int64_t, std::int64_t, std::size_t n, float* o) {
                             ++rows;
                             std::fill(o, o + 4 * n, 0.5f);
                         });
    const Image tinted = source.colorMatrix({});
    const Image graph = tinted.blended(BlendOp::screen, tinted.gaussianBlurred(1)).over(tinted);
    render(graph, {0, 0, 16, 16});
    EXPECT_EQ(rows.load(), 16);
}

TEST(ImageGraphTest, HeldPixelsStandForTheImageInsideTheirRegionOnly) {
    std::atomic<int> rows{0};
    const Image source = Image::generated(
        ImageRect::make(0, 0, 300, 200), [&rows](std::int64_t x, std::int64_t y, std::size_t n,
                                                 float* o) {
            ++rows;
            for (std::size_t i = 0; i < n; ++i, o += 4) {
                const float v = float((x + std::int64_t(i)) * 7 % 255 + y % 13) / 270;
                o[0] = v, o[1] = 1 - v, o[2] = 0.5f * v, o[3] = 0.75f;
            }
        });
    const Image live = source.gaussianBlurred(1.5).colorMatrix({}).cropped(
        ImageRect::make(0, 0, 300, 200));
    const PixelRect held{40, 30, 200, 150};
    const cv::Mat kept = render(live, held);
    const Image withKept = withHeldRegion(live, held, kept);
    const PixelRect all{0, 0, 300, 200};
    // The true pixels held: every render is the live one, exactly, also over a step drawn on it.
    EXPECT_EQ(cv::norm(render(withKept, all), render(live, all), cv::NORM_INF), 0);
    const Image stepped = exposureAdjusted(withKept, 0.7);
    EXPECT_EQ(cv::norm(render(stepped, all), render(exposureAdjusted(live, 0.7), all),
                       cv::NORM_INF),
              0);
    // Inside the region nothing of the image is computed again.
    rows = 0;
    render(exposureAdjusted(withKept, 0.3), PixelRect{50, 40, 100, 100});
    EXPECT_EQ(rows.load(), 0);

    // Other pixels held show wherever a render lies inside the region, and nowhere else.
    const cv::Mat marked(int(held.height), int(held.width), CV_32FC4, cv::Scalar(0.25, 0, 0, 1));
    const Image withMarked = withHeldRegion(live, held, marked);
    EXPECT_EQ(cv::norm(render(withMarked, held), marked, cv::NORM_INF), 0);
    const PixelRect inside{100, 60, 50, 40};
    const cv::Mat part = render(withMarked, inside);
    EXPECT_EQ(at(part, inside, 100, 60), cv::Vec4f(0.25f, 0, 0, 1));
    EXPECT_EQ(at(part, inside, 149, 99), cv::Vec4f(0.25f, 0, 0, 1));
    for (const PixelRect& outside : {PixelRect{0, 0, 40, 200}, PixelRect{0, 180, 300, 20}})
        EXPECT_EQ(cv::norm(render(withMarked, outside), render(live, outside), cv::NORM_INF), 0);
    // Held pixels of another size are not used.
    EXPECT_EQ(withHeldRegion(live, held, marked(cv::Rect(0, 0, 10, 10))).node(), live.node());
}

// Layers drawn over a backdrop touch only their own bounds, often in the backdrop's own buffer;
// a backdrop that is also used elsewhere must come out unchanged there.
TEST(ImageGraphTest, LayersOverABackdropMatchThePixelFormula) {
    const std::int64_t width = 96, height = 3000;  // several bands
    const Image backdrop =
        Image::generated(ImageRect::make(0, 0, double(width), double(height)),
                         [](std::int64_t x, std::int64_t y, std::size_t n, float* o) {
                             for (std::size_t i = 0; i < n; ++i, o += 4) {
                                 const float v = float((x + std::int64_t(i) + y) % 17) / 16;
                                 o[0] = v, o[1] = 1 - v, o[2] = 0.25f, o[3] = 1;
                             }
                         });
    const Image small =
        Image::constant({0.2f, 0.4f, 0.6f, 0.5f}).cropped(ImageRect::make(10, 100, 30, 2500));
    const Image edge =
        Image::constant({0.9f, 0.1f, 0.1f, 1}).cropped(ImageRect::make(80, 0, 40, 7));
    const Image outside = Image::constant({1, 1, 1, 1}).cropped(ImageRect::make(500, 500, 5, 5));

    const Image once = edge.over(small.blended(BlendOp::screen, backdrop)).over(outside);
    // The backdrop also feeds a second branch, and one layer is drawn over itself.
    const Image shared = small.over(backdrop).blended(BlendOp::multiply, backdrop.colorMatrix({}));
    const Image itself = small.over(small);

    const PixelRect all{0, 0, width, height};
    const cv::Mat base = render(backdrop, all);
    auto over = [](cv::Vec4f s, cv::Vec4f d) { return s + d * (1 - s[3]); };
    auto blend = [](BlendOp op, cv::Vec4f s, cv::Vec4f d) {
        const Pixel4 r = blendPixel(op, {s[0], s[1], s[2], s[3]}, {d[0], d[1], d[2], d[3]});
        return cv::Vec4f(r[0], r[1], r[2], r[3]);
    };
    const cv::Mat a = render(once, all), b = render(shared, all), c = render(itself, all);
    const cv::Vec4f layer(0.1f, 0.2f, 0.3f, 0.5f), red(0.9f, 0.1f, 0.1f, 1), clear(0, 0, 0, 0);
    for (std::int64_t y = 0; y < height; y += 7) {
        for (std::int64_t x = 0; x < width; ++x) {
            const cv::Vec4f d = at(base, all, x, y);
            const bool inSmall = x >= 10 && x < 40 && y >= 100 && y < 2600;
            const bool inEdge = x >= 80 && y < 7;
            const cv::Vec4f s = inSmall ? layer : clear;
            cv::Vec4f want = inSmall ? blend(BlendOp::screen, s, d) : d;
            if (inEdge) want = over(red, want);
            ASSERT_LE(cv::norm(at(a, all, x, y) - want), 1e-5) << x << "," << y;
            const cv::Vec4f under = inSmall ? over(s, d) : d;
            ASSERT_LE(cv::norm(at(b, all, x, y) - blend(BlendOp::multiply, under, d)), 1e-5)
                << x << "," << y;
            ASSERT_LE(cv::norm(at(c, all, x, y) - (inSmall ? over(s, s) : clear)), 1e-6)
                << x << "," << y;
        }
    }
}

// A render to bytes takes the rows of a last step that runs row by row as they are made: the
// same bytes as rendering to floats and converting them, over several bands, through a crop at
// the root, and where the picture does not cover the whole rectangle.
TEST(ImageGraphTest, RowsMadeOneAtATimeGiveTheBytesOfTheirFloats) {
    const std::int64_t width = 75, height = 3001;
    auto pattern = [](int seed) {
        return Image::generated(ImageRect::make(0, 0, 75, 3001),
                                [seed](std::int64_t x, std::int64_t y, std::size_t n, float* o) {
                                    for (std::size_t i = 0; i < n; ++i, o += 4) {
                                        const float v =
                                            float((x + std::int64_t(i) * seed + y) % 23) / 22;
                                        o[0] = v * 0.8f, o[1] = 0.8f - v * 0.5f, o[2] = 0.3f;
                                        o[3] = 0.8f;
                                    }
                                });
    };
    const Image a = pattern(1), b = pattern(3);
    const Image grey =
        Image::constant({0.5f, 0.5f, 0.5f, 1}).cropped(ImageRect::make(0, 0, 75, 3001));
    ColorMatrix matrix;
    matrix.r = {0.5f, 0.5f, 0, 0};
    const PixelRect all{0, 0, width, height};
    for (const Image& image :
         {a.dissolved(b, 0.4), a.dissolved(grey, 0.3).cropped(ImageRect::make(0, 0, 75, 3001)),
          a.colorMatrix(matrix), a.dissolved(b, 0.6).cropped(ImageRect::make(10, 20, 40, 2000))}) {
        std::vector<std::uint8_t> got(std::size_t(width * height * 4)), want(got.size());
        ASSERT_TRUE(renderBytes(image, all, got.data(), std::size_t(width) * 4, ByteOrder::rgba));
        const cv::Mat floats = render(image, all);
        for (int row = 0; row < floats.rows; ++row) {
            floatsToBytes(floats.ptr<float>(row), want.data() + std::size_t(row) * width * 4,
                          std::size_t(width), false);
        }
        ASSERT_EQ(got, want);
    }
}

// An opaque picture whose three channels ramp at different rates across both axes.
QImage channelRamps(int width, int height) {
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* p = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            p[x] = 0xff000000u | std::uint32_t((x * 7 + y) % 256) << 16 |
                   std::uint32_t((x + y * 3) % 256) << 8 | std::uint32_t((x * y) % 256);
    }
    return picture;
}

// Layers over bitmaps rendered to bytes with the shortcuts on give the bytes of rendering the
// whole to floats and converting, for one and two layers, a shifted bitmap, a layer too large
// to split, colour above alpha in the bitmap, and both byte orders.
TEST(ImageGraphTest, LayersOverABitmapRenderToTheBytesOfTheirFloats) {
    const int width = 90, height = 700;
    QImage picture = channelRamps(width, height);
    picture.setPixel(5, 5, 0x80ff2040u);  // colour above alpha: clamped as floats clamp it
    const Image bitmap = Image::fromBitmap(picture);
    const Image title =
        Image::constant({0.3f, 0.3f, 0.3f, 0.6f}).cropped(ImageRect::make(10.5, 300, 50, 40));
    const Image badge =
        Image::constant({0.9f, 0.1f, 0.0f, 1}).cropped(ImageRect::make(70, 10, 15, 20));
    const Image large = Image::constant({0, 0, 0.5f, 0.5f}).cropped(ImageRect::make(0, 0, 90, 600));
    const Image shifted = bitmap.transformed(Affine::translation(-3, 2)).cropped(
        ImageRect::make(0, 0, width, height));
    const ImageRect frame = ImageRect::make(0, 0, width, height);
    const PixelRect all{0, 0, width, height};
    for (const ByteOrder order : {ByteOrder::rgba, ByteOrder::bgra}) {
        for (const Image& image :
             {bitmap, title.over(bitmap).cropped(frame), badge.over(title.over(bitmap)),
              title.over(shifted), large.over(bitmap), title.blended(BlendOp::sourceOver, bitmap),
              title.over(bitmap.clampedToExtent().cropped(frame))}) {
            std::vector<std::uint8_t> got(std::size_t(width * height * 4), 7), want(got.size());
            ASSERT_TRUE(renderBytes(image, all, got.data(), std::size_t(width) * 4, order));
            const cv::Mat floats = render(image, all);
            for (int row = 0; row < floats.rows; ++row) {
                floatsToBytes(floats.ptr<float>(row), want.data() + std::size_t(row) * width * 4,
                              std::size_t(width), order == ByteOrder::bgra);
            }
            ASSERT_EQ(got, want);
        }
    }
}

// A reduction without rotation or shear (a placed video frame at the preview's size) runs its
// low-pass and bilinear warp as one filter, reading a bitmap's bytes where they lie. Read from
// bytes it gives what it gives of the same picture's float pixels; of a picture whose edges
// repeat it gives the pixels of blurring and then warping it, to float rounding, and the same
// bytes but for a rare one off by one. Halved, at two thirds and unevenly, over a region
// reaching past the picture.
TEST(ImageGraphTest, ReductionsGiveThePixelsOfBlurringThenWarping) {
    QImage noise(216, 384, QImage::Format_ARGB32_Premultiplied);
    std::uint32_t state = 7;
    for (int y = 0; y < noise.height(); ++y) {
        auto* p = reinterpret_cast<std::uint32_t*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const std::uint32_t alpha = (x + y) % 5 ? 255 : 128 + (state >> 25);
            const auto channel = [&](int shift) { return ((state >> shift) & 0xff) * alpha / 255; };
            p[x] = alpha << 24 | channel(0) << 16 | channel(8) << 8 | channel(16);
        }
    }
    const Image bytes = Image::fromBitmap(noise);
    const Image floats = Image::fromPixels(render(bytes, whole(bytes)));
    // In the last two, some columns (in the last, also some rows) sample where the warp's
    // rounding, two shares over a whole grid whose rows run downwards, parts from rounding the
    // position once.
    const Affine scales[] = {Affine::scale(0.5, 0.5), Affine::scale(2.0 / 3, 2.0 / 3),
                             Affine{0.37, 0, 0, 0.45, 3.25, -1.5},
                             Affine{0.37, 0, 0, 0.43, 3.25, -1.7}};
    for (const Affine& scale : scales) {
        const PixelRect rect = coveringPixels(scale.mapRect(bytes.extent()))->grown(4);
        for (const bool repeated : {false, true}) {
            const auto reduced = [&](const Image& picture) {
                return (repeated ? picture.clampedToExtent() : picture)
                    .transformed(scale, Sampling::highQuality);
            };
            const cv::Mat got = render(reduced(bytes), rect);
            EXPECT_EQ(cv::norm(got, render(reduced(floats), rect), cv::NORM_INF), 0)
                << repeated << " " << scale.a;
            if (!repeated) continue;
            const double shrink = std::min(scale.a, scale.d);
            const double sigma = 0.5 * std::sqrt(1 / (shrink * shrink) - 1);
            const Image want =
                floats.clampedToExtent().gaussianBlurred(sigma).transformed(scale, Sampling::linear);
            EXPECT_LE(cv::norm(got, render(want, rect), cv::NORM_INF), 1e-6) << scale.a;
            const std::size_t n = std::size_t(rect.area()) * 4;
            const std::size_t stride = std::size_t(rect.width) * 4;
            std::vector<std::uint8_t> gotBytes(n), wantBytes(n);
            ASSERT_TRUE(renderBytes(reduced(bytes), rect, gotBytes.data(), stride, ByteOrder::bgra));
            ASSERT_TRUE(renderBytes(want, rect, wantBytes.data(), stride, ByteOrder::bgra));
            std::size_t differing = 0;
            for (std::size_t i = 0; i < n; ++i) {
                EXPECT_LE(std::abs(int(gotBytes[i]) - int(wantBytes[i])), 1);
                differing += gotBytes[i] != wantBytes[i];
            }
            EXPECT_LE(differing, n / 1000) << scale.a;
        }
    }
}

// Images rendered band by band straight into YUV planes give the planes of their whole BGRA
// render converted: odd and even sides, heights that end mid-band, layers over a bitmap, a
// resampled move, and blurs that reach past a band (small and large).
TEST(ImageGraphTest, ImagesRenderedStraightToYuvGiveTheirConvertedBytes) {
    const struct {
        int width, height;
    } sizes[] = {{1, 1}, {3, 5}, {90, 701}, {257, 66}};
    for (const auto& size : sizes) {
        const int width = size.width, height = size.height;
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const QImage picture = channelRamps(width, height);
        const Image bitmap = Image::fromBitmap(picture);
        const ImageRect frame = ImageRect::make(0, 0, width, height);
        const Image title =
            Image::constant({0.9f, 0.9f, 0.2f, 0.7f}).cropped(ImageRect::make(0.5, 1.5, 40, 30));
        const struct {
            const char* name;
            Image image;
        } graphs[] = {
            {"bitmap", bitmap},
            {"title over bitmap", title.over(bitmap).cropped(frame)},
            {"resampled move", bitmap.transformed(Affine::translation(-2.5, 1.25)).cropped(frame)},
            {"small blur", bitmap.gaussianBlurred(1.5).cropped(frame)},
            {"large blur", title.over(bitmap.gaussianBlurred(12)).cropped(frame)},
        };
        const int cw = (width + 1) / 2, ch = (height + 1) / 2;
        for (const auto& graph : graphs) {
            SCOPED_TRACE(graph.name);
            std::vector<std::uint8_t> bgra(std::size_t(width) * height * 4);
            ASSERT_TRUE(renderBytes(graph.image, {0, 0, width, height}, bgra.data(),
                                    std::size_t(width) * 4, ByteOrder::bgra));
            std::vector<std::uint8_t> wantY(std::size_t(width) * height), wantU(std::size_t(cw) * ch),
                wantV(wantU.size());
            bgraToYuv420(bgra.data(), width * 4, width, height,
                         {wantY.data(), wantU.data(), wantV.data(), width, cw, cw});
            std::vector<std::uint8_t> y(wantY.size(), 1), u(wantU.size(), 1), v(wantV.size(), 1);
            ASSERT_TRUE(
                renderYuv420(graph.image, width, height, {y.data(), u.data(), v.data(), width, cw, cw}));
            EXPECT_EQ(y, wantY);
            EXPECT_EQ(u, wantU);
            EXPECT_EQ(v, wantV);
        }
    }
}

// A decoded picture's planes (a pattern in every plane) and its bitmap, converted from them
// with BT.709's weights in limited range.
struct DecodedPicture {
    int width, height;
    std::vector<std::uint8_t> y, u, v;
    std::shared_ptr<const YuvSource> planes;
    QImage bitmap;

    DecodedPicture(int w, int h)
        : width(w), height(h), y(std::size_t(w) * h), u(std::size_t(w / 2) * (h / 2)),
          v(u.size()), bitmap(w, h, QImage::Format_ARGB32_Premultiplied) {
        for (std::size_t i = 0; i < y.size(); ++i)
            y[i] = std::uint8_t(16 + (i * 37 + i / 91) % 220);
        for (std::size_t i = 0; i < u.size(); ++i) {
            u[i] = std::uint8_t(16 + (i * 13) % 225);
            v[i] = std::uint8_t(240 - (i * 29) % 225);
        }
        const YuvPlanesIn in{y.data(), u.data(), v.data(), w, w / 2, w / 2};
        const int bt709[4] = {117489, 138438, 13975, 34925};
        yuv420ToBgra(in, w, h, bitmap.bits(), bitmap.bytesPerLine(),
                     yuvToBgraWeights(bt709, false));
        planes = std::make_shared<const YuvSource>(YuvSource{in, w, h});
    }
};

// Rendered into YUV planes with the decoded samples allowed, every band of rows that shows a
// decoded bitmap as it is at an even place (the bitmap, crops, clamps and moves by whole even
// pixels of it, a layer over it beside the band) takes the picture's own samples; every other
// band (a layer over it, an odd move, a resampled one, a bitmap without planes, the samples not
// allowed) is the conversion of the render, byte for byte.
TEST(ImageGraphTest, BandsShowingADecodedBitmapTakeItsSamples) {
    constexpr int kWidth = 64, kHeight = 96;
    const DecodedPicture exact(kWidth, kHeight);
    const DecodedPicture larger(kWidth + 6, kHeight + 6);
    const ImageRect frame = ImageRect::make(0, 0, kWidth, kHeight);
    const Image decoded = Image::fromDecodedBitmap(exact.bitmap, exact.planes);
    const Image big = Image::fromDecodedBitmap(larger.bitmap, larger.planes);
    // Rows 40 to 50 from the top.
    const Image layer =
        Image::constant({0.9f, 0.2f, 0.2f, 0.6f}).cropped(ImageRect::make(5, 46, 30, 10));
    const struct {
        const char* name;
        Image image;
        bool allowed;
        const DecodedPicture* source;  // none: every row converted
        int column, row;               // where the frame's top-left lies in it
        bool layerRows;                // rows 40 to 50 converted
    } cases[] = {
        {"decoded bitmap", decoded, true, &exact, 0, 0, false},
        {"samples not allowed", decoded, false, nullptr, 0, 0, false},
        {"plain bitmap", Image::fromBitmap(exact.bitmap), true, nullptr, 0, 0, false},
        {"cropped and clamped", decoded.clampedToExtent().cropped(frame), true, &exact, 0, 0,
         false},
        {"layer over it", layer.over(decoded).cropped(frame), true, &exact, 0, 0, true},
        {"even move", big.transformed(Affine::translation(-2, -4)).cropped(frame), true, &larger,
         2, 2, false},
        {"odd move", big.transformed(Affine::translation(-1, -4)).cropped(frame), true, nullptr, 0,
         0, false},
        {"resampled", decoded.transformed(Affine::scale(1.01, 1.01)).cropped(frame), true, nullptr,
         0, 0, false},
    };
    const int cw = kWidth / 2, ch = kHeight / 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bgra(std::size_t(kWidth) * kHeight * 4);
        ASSERT_TRUE(renderBytes(c.image, {0, 0, kWidth, kHeight}, bgra.data(),
                                std::size_t(kWidth) * 4, ByteOrder::bgra));
        std::vector<std::uint8_t> convY(std::size_t(kWidth) * kHeight), convU(std::size_t(cw) * ch),
            convV(convU.size());
        bgraToYuv420(bgra.data(), kWidth * 4, kWidth, kHeight,
                     {convY.data(), convU.data(), convV.data(), kWidth, cw, cw});
        std::vector<std::uint8_t> y(convY.size(), 1), u(convU.size(), 1), v(convV.size(), 1);
        ASSERT_TRUE(renderYuv420(c.image, kWidth, kHeight,
                                 {y.data(), u.data(), v.data(), kWidth, cw, cw}, c.allowed));
        int takenRows = 0;
        for (int row = 0; row < kHeight; ++row) {
            const auto same = [](const std::uint8_t* a, const std::uint8_t* b, int n) {
                return std::memcmp(a, b, std::size_t(n)) == 0;
            };
            const bool converted =
                same(&y[std::size_t(row) * kWidth], &convY[std::size_t(row) * kWidth], kWidth) &&
                same(&u[std::size_t(row / 2) * cw], &convU[std::size_t(row / 2) * cw], cw) &&
                same(&v[std::size_t(row / 2) * cw], &convV[std::size_t(row / 2) * cw], cw);
            bool taken = false;
            if (c.source) {
                const DecodedPicture& d = *c.source;
                const std::size_t sy = std::size_t(c.row + row), sc = sy / 2;
                const std::size_t luma = sy * std::size_t(d.width) + std::size_t(c.column);
                const std::size_t chroma =
                    sc * std::size_t(d.width / 2) + std::size_t(c.column / 2);
                taken = same(&y[std::size_t(row) * kWidth], &d.y[luma], kWidth) &&
                        same(&u[std::size_t(row / 2) * cw], &d.u[chroma], cw) &&
                        same(&v[std::size_t(row / 2) * cw], &d.v[chroma], cw);
            }
            const bool layerRow = c.layerRows && row >= 40 && row < 50;
            if (!c.source || layerRow) {
                EXPECT_TRUE(converted) << "row " << row;
            } else if (!c.layerRows || row < 8 || row >= 82) {
                EXPECT_TRUE(taken) << "row " << row;
            } else {
                EXPECT_TRUE(taken || converted) << "row " << row;
            }
            takenRows += taken;
        }
        // The bands beside the layer's are the picture's.
        if (c.layerRows) EXPECT_GE(takenRows, kHeight - 64);
    }
}

// What is known opaque: a bitmap with every alpha full, crops inside it and whole-pixel moves of
// it, an opaque colour; not a bitmap with one transparent pixel, a rectangle reaching past the
// bitmap, a resampled bitmap or a translucent colour.
TEST(ImageGraphTest, OpacityIsKnownOnlyWhereItIsCertain) {
    QImage opaque(40, 30, QImage::Format_ARGB32_Premultiplied);
    opaque.fill(QColor(20, 90, 200));
    QImage holed = opaque.copy();
    holed.setPixel(39, 29, 0xfe101010u);
    const Image picture = Image::fromBitmap(opaque);
    const ImageRect all = ImageRect::make(0, 0, 40, 30);
    const struct {
        const char* name;
        Image image;
        ImageRect rect;
        bool opaque;
    } cases[] = {
        {"opaque bitmap", picture, all, true},
        {"one pixel not opaque", Image::fromBitmap(holed), all, false},
        {"inside a crop", picture.cropped(ImageRect::make(2, 2, 20, 20)),
         ImageRect::make(4, 4, 10, 10), true},
        {"past the crop", picture.cropped(ImageRect::make(2, 2, 20, 20)), all, false},
        {"whole-pixel move", picture.transformed(Affine::translation(5, -3)),
         ImageRect::make(5, -3, 40, 30), true},
        {"past the picture", picture, ImageRect::make(0, 0, 41, 30), false},
        {"resampled", picture.transformed(Affine::scale(1.5, 1.5)), all, false},
        {"edges repeated", picture.clampedToExtent().cropped(ImageRect::make(-5, -5, 50, 40)),
         ImageRect::make(-5, -5, 50, 40), true},
        {"edges of a holed picture", Image::fromBitmap(holed).clampedToExtent(),
         ImageRect::make(100, 100, 5, 5), false},
        {"opaque colour", Image::constant({0, 0, 0, 1}).cropped(all), all, true},
        {"translucent colour", Image::constant({0, 0, 0, 0.5f}).cropped(all), all, false},
        {"empty", Image(), all, false},
    };
    for (const auto& c : cases) EXPECT_EQ(isOpaqueOver(c.image, c.rect), c.opaque) << c.name;
}

// A crop used over more than it holds is clear around its input's pixels, also when its input
// computes straight into the crop's buffer, and whatever earlier renders left in the pool.
TEST(ImageGraphTest, ACropUsedOverMoreThanItHoldsIsClearAroundIt) {
    const Image source = Image::generated(
        ImageRect::make(0, 0, 40, 30), [](std::int64_t x, std::int64_t y, std::size_t n, float* o) {
            for (std::size_t i = 0; i < n; ++i, o += 4) {
                const float v = float((x + std::int64_t(i)) * 3 + y * 7) / 200;
                o[0] = v, o[1] = 1 - v, o[2] = 0.5f, o[3] = 1;
            }
        });
    const Image blurred = source.gaussianBlurred(1.5);
    const ImageRect inner = ImageRect::make(5, 4, 21, 13);
    const Image black = Image::constant({0, 0, 0, 1}).cropped(ImageRect::make(0, 0, 40, 30));
    const PixelRect all{0, 0, 40, 30};
    render(Image::constant({1, 1, 1, 1}).cropped(ImageRect::make(0, 0, 40, 30)), all);
    const cv::Mat got = render(blurred.cropped(inner).dissolved(black, 0.25), all);
    const cv::Mat plain = render(blurred, all);
    for (std::int64_t y = 0; y < 30; ++y) {
        for (std::int64_t x = 0; x < 40; ++x) {
            const bool inside = x >= 5 && x < 26 && y >= 4 && y < 17;
            const cv::Vec4f a = inside ? at(plain, all, x, y) : cv::Vec4f(0, 0, 0, 0);
            const cv::Vec4f want = a + (cv::Vec4f(0, 0, 0, 1) - a) * 0.25f;
            ASSERT_LE(cv::norm(at(got, all, x, y) - want), 1e-6) << x << "," << y;
        }
    }
}

// A whole-pixel move used over more than it holds takes its input's pixels into its buffer,
// through a crop of the picture to itself too, clear around them whatever the pool held.
TEST(ImageGraphTest, AMoveUsedOverMoreThanItHoldsIsClearAroundIt) {
    QImage bitmap(23, 17, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x) bitmap.setPixel(x, y, qRgba(x * 11, y * 15, 200, 255));
    const Image picture = Image::fromBitmap(bitmap);
    const PixelRect all{0, 0, 40, 30};
    const cv::Mat plain = render(picture, {0, 0, 23, 17});
    const Image black = Image::constant({0, 0, 0, 1}).cropped(ImageRect::make(0, 0, 40, 30));
    for (const Image& source : {picture, picture.cropped(ImageRect::make(0, 0, 23, 17))}) {
        render(Image::constant({1, 1, 1, 1}).cropped(ImageRect::make(0, 0, 40, 30)), all);
        const Image moved = source.transformed(Affine::translation(9, 6));
        const cv::Mat got = render(moved.dissolved(black, 0.25), all);
        for (std::int64_t y = 0; y < 30; ++y) {
            for (std::int64_t x = 0; x < 40; ++x) {
                const bool inside = x >= 9 && x < 32 && y >= 6 && y < 23;
                const cv::Vec4f a =
                    inside ? at(plain, {0, 0, 23, 17}, x - 9, y - 6) : cv::Vec4f(0, 0, 0, 0);
                const cv::Vec4f want = a + (cv::Vec4f(0, 0, 0, 1) - a) * 0.25f;
                ASSERT_EQ(at(got, all, x, y), want) << x << "," << y;
            }
        }
    }
}

// A dissolve towards a crop of one colour, and a layer drawn over one, take the colour where the
// crop has whole pixels and clear elsewhere, as with any other picture, on either side of the
// crop's and the layer's edges.
TEST(ImageGraphTest, DissolvingTowardsOrDrawingOverAColourGivesThePixelFormula) {
    const Image picture = Image::generated(
        ImageRect::make(3, 2, 30, 20), [](std::int64_t x, std::int64_t y, std::size_t n, float* o) {
            for (std::size_t i = 0; i < n; ++i, o += 4) {
                const float v = float((x + std::int64_t(i)) * 5 + y * 3) / 250;
                o[0] = v, o[1] = 0.5f * v, o[2] = 1 - v, o[3] = 0.75f;
            }
        });
    const cv::Vec4f color(0.1f, 0.2f, 0.3f, 0.5f);
    const Image tint =
        Image::constant({0.2f, 0.4f, 0.6f, 0.5f}).cropped(ImageRect::make(10.4, 5, 31, 9.5));
    const PixelRect all{0, 0, 45, 26};
    const cv::Mat mixed = render(picture.dissolved(tint, 0.3), all);
    const cv::Mat over = render(picture.over(tint), all);
    const cv::Mat plain = render(picture, all);
    const float k = 0.3f;
    for (std::int64_t y = 0; y < 26; ++y) {
        for (std::int64_t x = 0; x < 45; ++x) {
            // Pixels whose centres lie within the crop.
            const bool inTint = x >= 10 && x < 41 && y >= 5 && y < 14;
            const cv::Vec4f a = at(plain, all, x, y), b = inTint ? color : cv::Vec4f(0, 0, 0, 0);
            cv::Vec4f want;
            for (int c = 0; c < 4; ++c) want[c] = a[c] + (b[c] - a[c]) * k;
            ASSERT_EQ(at(mixed, all, x, y), want) << x << "," << y;
            for (int c = 0; c < 4; ++c) want[c] = a[c] + b[c] * (1 - a[3]);
            ASSERT_EQ(at(over, all, x, y), want) << x << "," << y;
        }
    }
}

TEST(ImageGraphTest, OutsideItsExtentAnImageIsClear) {
    const Image box = Image::constant({1, 1, 1, 1}).cropped(ImageRect::make(2, 2, 2, 2));
    const PixelRect rect{0, 0, 6, 6};
    const cv::Mat pixels = render(box.colorMatrix({.bias = {0, 0, 0, 1}}), rect);
    EXPECT_EQ(at(pixels, rect, 0, 0), cv::Vec4f(0, 0, 0, 0));
    EXPECT_EQ(at(pixels, rect, 2, 2), cv::Vec4f(1, 1, 1, 1));
    // Clamping repeats the edge pixels instead.
    const cv::Mat clamped = render(box.clampedToExtent(), rect);
    EXPECT_EQ(at(clamped, rect, 0, 5), cv::Vec4f(1, 1, 1, 1));
    // Rendering the empty image gives clear pixels.
    EXPECT_EQ(render(Image(), rect).at<cv::Vec4f>(0, 0), cv::Vec4f(0, 0, 0, 0));
}

TEST(ImageGraphTest, GeneratorsAndMasks) {
    const PixelRect rect{0, 0, 10, 1};
    // Red at x = 0, blue at x = 10, sampled at pixel centres.
    const Image ramp = Image::linearGradient({0, 0}, {10, 0}, {1, 0, 0, 1}, {0, 0, 1, 1});
    const cv::Mat pixels = render(ramp, rect);
    EXPECT_NEAR(at(pixels, rect, 0, 0)[0], 0.95, 1e-5);
    EXPECT_NEAR(at(pixels, rect, 9, 0)[2], 0.95, 1e-5);
    const Image disc = Image::radialGradient({0, 0}, 0, 10, {1, 1, 1, 1}, {0, 0, 0, 1});
    EXPECT_NEAR(render(disc, {20, 0, 1, 1}).at<cv::Vec4f>(0, 0)[0], 0, 1e-6);
    const Image round = Image::roundedRectangle(ImageRect::make(0, 0, 10, 10), 5, {1, 1, 1, 1});
    const cv::Mat roundPixels = render(round, {0, 0, 10, 10});
    EXPECT_LT(roundPixels.at<cv::Vec4f>(0, 0)[3], 0.1);  // a corner is cut away
    EXPECT_EQ(roundPixels.at<cv::Vec4f>(5, 5)[3], 1);

    const Image white = Image::constant({1, 1, 1, 1});
    const Image black = Image::constant({0, 0, 0, 1});
    const Image grey = Image::constant({0.25f, 0.5f, 0.75f, 0.5f});
    struct Case {
        MaskChannel channel;
        float weight;
    };
    for (const Case c :
         {Case{MaskChannel::luminance, 0.2126f * 0.125f + 0.7152f * 0.25f + 0.0722f * 0.375f},
          Case{MaskChannel::alpha, 0.5f}, Case{MaskChannel::red, 0.125f}}) {
        const cv::Mat mixed = render(white.blendedWithMask(black, grey, c.channel), {0, 0, 1, 1});
        EXPECT_NEAR(mixed.at<cv::Vec4f>(0, 0)[0], c.weight, 1e-6);
    }
    const cv::Mat halfway = render(white.dissolved(black, 0.25), {0, 0, 1, 1});
    EXPECT_NEAR(halfway.at<cv::Vec4f>(0, 0)[0], 0.75, 1e-6);
}

// A radial gradient's pixels are its formula's, worked out however many at a time: inside,
// across and beyond the ramp, with a hard edge where both radii are one, on rows whose length
// leaves a few pixels over.
TEST(ImageGraphTest, RadialGradientGivesItsFormulaInEveryPixel) {
    struct Case {
        ImagePoint centre;
        double r0, r1;
    };
    const Color4 c0{1, 0.62f, 0.28f, 0.95f}, c1{0.2f, 0.25f, 0.1f, 0.3f};
    const float a[4] = {c0.r * c0.a, c0.g * c0.a, c0.b * c0.a, c0.a};
    const float b[4] = {c1.r * c1.a, c1.g * c1.a, c1.b * c1.a, c1.a};
    const PixelRect rect{-7, -3, 39, 23};
    for (const Case& c : {Case{{2.3, 7.1}, 3, 11.5}, Case{{-1, 4.5}, 6, 6}, Case{{30, -2}, 0, 0},
                          Case{{11.7, 9.2}, 14, 2}}) {
        const cv::Mat got = render(Image::radialGradient(c.centre, c.r0, c.r1, c0, c1), rect);
        for (std::int64_t y = rect.y; y < rect.maxY(); ++y) {
            for (std::int64_t x = rect.x; x < rect.maxX(); ++x) {
                const double px = double(x) + 0.5 - c.centre.x, py = double(y) + 0.5 - c.centre.y;
                const double d = std::sqrt(px * px + py * py);
                double t = c.r1 != c.r0 ? (d - c.r0) / (c.r1 - c.r0) : (d < c.r0 ? 0 : 1);
                t = std::clamp(t, 0.0, 1.0);
                cv::Vec4f want;
                for (int k = 0; k < 4; ++k) want[k] = a[k] + (b[k] - a[k]) * float(t);
                ASSERT_EQ(at(got, rect, x, y), want) << c.r0 << " " << x << "," << y;
            }
        }
    }
}

TEST(ImageGraphTest, ColourCubeLooksUpTrilinearly) {
    // A 2-point cube that swaps red and blue.
    auto cube = std::make_shared<std::vector<float>>();
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r)
                cube->insert(cube->end(), {float(b), float(g), float(r), 1});
    const Image in = Image::constant({0.2f, 0.4f, 0.9f, 0.5f});
    const cv::Vec4f out = render(in.colorCube(cube, 2), {0, 0, 1, 1}).at<cv::Vec4f>(0, 0);
    EXPECT_NEAR(out[0], 0.9f * 0.5f, 1e-6);
    EXPECT_NEAR(out[1], 0.4f * 0.5f, 1e-6);
    EXPECT_NEAR(out[2], 0.2f * 0.5f, 1e-6);
    EXPECT_NEAR(out[3], 0.5f, 1e-6);
    EXPECT_TRUE(in.colorCube(cube, 3).isEmpty());  // wrong size
}

TEST(ImageGraphTest, PerspectiveAndLanczosResampling) {
    const Image image = Image::fromBitmap(asymmetric());
    // Corners moved by (10, 5) each: a plain move.
    const Image moved = image.perspective({10, 8}, {14, 8}, {14, 5}, {10, 5});
    EXPECT_EQ(moved.extent(), ImageRect::make(10, 5, 4, 3));
    const PixelRect rect{10, 5, 4, 3};
    EXPECT_LE(cv::norm(render(moved, rect),
                       render(image.transformed(Affine::translation(10, 5)), rect), cv::NORM_INF),
              1e-3);
    // A keystone: the top edge narrower than the bottom one.
    const Image keystone = image.perspective({1, 3}, {3, 3}, {4, 0}, {0, 0});
    EXPECT_EQ(keystone.extent(), ImageRect::make(0, 0, 4, 3));

    // Twice as large with Lanczos: a flat picture stays flat inside.
    const Image flat = Image::constant({0.2f, 0.4f, 0.6f, 1}).cropped(ImageRect::make(0, 0, 8, 8));
    const cv::Vec4f inside = render(flat.lanczosScaled(2), {8, 8, 1, 1}).at<cv::Vec4f>(0, 0);
    EXPECT_NEAR(inside[0], 0.2f, 1e-4);
    EXPECT_NEAR(inside[3], 1, 1e-4);
    // Reduced to a quarter: still the same colour in the middle.
    const Image large =
        Image::constant({0.2f, 0.4f, 0.6f, 1}).cropped(ImageRect::make(0, 0, 64, 64));
    EXPECT_EQ(large.lanczosScaled(0.25).extent(), ImageRect::make(0, 0, 16, 16));
    const cv::Vec4f reduced = render(large.lanczosScaled(0.25), {8, 8, 1, 1}).at<cv::Vec4f>(0, 0);
    EXPECT_NEAR(reduced[1], 0.4f, 1e-3);
    EXPECT_NEAR(reduced[3], 1, 1e-3);
}

// A resampled picture has one value per pixel of the image, whatever region a render asks
// for: a part rendered alone (a view scrolled by a pixel, a region kept under an adjustment)
// is the same part of the whole, bit for bit. Scales, turns and flips, bilinear (from bytes
// and from floats), bicubic, Lanczos, and reductions whose low-pass and warp run as one
// filter (of a picture clear around it, and of one whose edges repeat, as placed video frames
// are), of a larger picture so that their results hold every part.
TEST(ImageGraphTest, AResampledPictureGivesThePixelsOfTheWholeInAnyRegion) {
    struct Sources {
        Image bytes, floats;
    };
    cv::RNG rng(11);
    const auto noise = [&](int width, int height) {
        QImage bitmap(width, height, QImage::Format_RGBA8888_Premultiplied);
        for (int y = 0; y < bitmap.height(); ++y) {
            std::uint8_t* row = bitmap.scanLine(y);
            for (int x = 0; x < bitmap.width(); ++x) {
                const int alpha = rng.uniform(128, 256);
                for (int k = 0; k < 3; ++k)
                    row[4 * x + k] = std::uint8_t(rng.uniform(0, alpha + 1));
                row[4 * x + 3] = std::uint8_t(alpha);
            }
        }
        const Image bytes = Image::fromBitmap(bitmap);
        ColorMatrix warmer;
        warmer.r[0] = 1.1f;
        return Sources{bytes, bytes.colorMatrix(warmer)};
    };
    const Sources small = noise(97, 61), large = noise(229, 131);
    const Affine turned = Affine::rotation(0.21).then(Affine::scale(0.97, 0.97));
    const Affine reduction = Affine::scale(0.37, 0.45).then(Affine::translation(3.25, -1.5));
    struct Case {
        const char* what;
        const Sources* sources;
        std::function<Image(const Image&)> resample;
    };
    const std::vector<Case> cases{
        {"reduced a little and moved", &small,
         [](const Image& i) {
             return i.transformed(Affine::scale(0.93, 0.93).then(Affine::translation(3.37, 5.81)));
         }},
        {"enlarged, one side flipped", &small,
         [](const Image& i) {
             return i.transformed(Affine::scale(-1.13, 1.29).then(Affine::translation(140.2, 2.6)));
         }},
        {"turned", &small, [&](const Image& i) { return i.transformed(turned); }},
        {"bicubic, reduced a little", &small,
         [](const Image& i) {
             return i.transformed(Affine::scale(0.91, 0.87).then(Affine::translation(1.3, 0.45)),
                                  Sampling::highQuality);
         }},
        {"bicubic, turned", &small,
         [&](const Image& i) { return i.transformed(turned, Sampling::highQuality); }},
        {"Lanczos", &small, [](const Image& i) { return i.lanczosScaled(1.37, 0.81); }},
        {"reduced in one pass", &large,
         [&](const Image& i) { return i.transformed(reduction, Sampling::highQuality); }},
        {"reduced in one pass, edges repeated", &large,
         [&](const Image& i) {
             return i.clampedToExtent()
                 .transformed(reduction, Sampling::highQuality)
                 .cropped(ImageRect::make(-2, -5, 94, 66));
         }},
    };
    for (const Case& c : cases) {
        for (const Image* source : {&c.sources->bytes, &c.sources->floats}) {
            SCOPED_TRACE(std::string(c.what) +
                         (source == &c.sources->bytes ? ", bytes" : ", floats"));
            const Image resampled = c.resample(*source);
            const PixelRect all = *coveringPixels(resampled.extent());
            const cv::Mat full = render(resampled, all);
            for (const PixelRect& part :
                 {PixelRect{all.x + 1, all.y, all.width - 1, all.height},
                  PixelRect{all.x + 17, all.y + 9, 61, 43}, PixelRect{all.x + 30, all.y + 2, 3, 31},
                  PixelRect{all.x + 5, all.y + 40, all.width - 11, 1}}) {
                const cv::Mat alone = render(resampled, part);
                const cv::Mat same =
                    full(cv::Rect(int(part.x - all.x), int(all.maxY() - part.maxY()),
                                  int(part.width), int(part.height)));
                EXPECT_EQ(cv::norm(alone, same, cv::NORM_INF), 0)
                    << part.x << ", " << part.y << " " << part.width << " x " << part.height;
            }
        }
    }
}

TEST(ImageGraphTest, FailedRendersReportFailure) {
    cv::Mat out;
    EXPECT_FALSE(renderPixels(Image::constant({1, 1, 1, 1}), {0, 0, 0, 5}, out));
    EXPECT_TRUE(renderImage(Image::constant({1, 1, 1, 1}), {0, 0, 5, -1}).isNull());
    // Far more than any machine holds: none, not a crash.
    EXPECT_TRUE(
        renderImage(Image::constant({1, 1, 1, 1}), {0, 0, 2000000000, 2000000000}).isNull());
}

}  // namespace
}  // namespace pelmora
