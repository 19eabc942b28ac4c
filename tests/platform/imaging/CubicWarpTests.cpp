// The separable bicubic warp against OpenCV's own: the same sample positions and weights, so
// every value agrees far within a level, on maps that move, scale, mirror and reach beyond
// the picture.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/CubicWarp.h"

namespace pelmora {
namespace {

// Values run from -0.5 to 1.7, so a warp that clamped to 0...1 would not match. The seed fixes the
// picture, making failures repeatable.
cv::Mat cubicNoise(int cols, int rows, int seed) {
    cv::Mat m(rows, cols, CV_32FC4);
    cv::RNG rng(static_cast<std::uint64_t>(seed) + 7);
    rng.fill(m, cv::RNG::UNIFORM, cv::Scalar::all(-0.5), cv::Scalar::all(1.7));
    return m;
}

// Builds the map from destination to source that scales by s and takes (px, py) to (cx, cy). With
// s = 1.3, cx = 50 and px = 65, destination x = 65 reads source 65 / 1.3 + 0 = 50, and x = 78
// reads 60.
cv::Matx23d cubicAbout(double s, double cx, double cy, double px, double py) {
    return {1 / s, 0, cx - px / s, 0, 1 / s, cy - py / s};
}

struct CubicCase {
    std::string name;
    cv::Size src, dst;
    cv::Matx23d map;
};

TEST(CubicWarp, MatchesOpenCVsBicubicWarp) {
    const double third = 1.0 / 3;
    // Each map leads from destination to source, hence WARP_INVERSE_MAP below. The last two
    // sources are narrower than the four taps of a cubic kernel, so their samples always reach
    // past an edge.
    const std::vector<CubicCase> cases = {
        {"identity", {37, 29}, {37, 29}, {1, 0, 0, 0, 1, 0}},
        {"fractional move", {61, 45}, {64, 47}, {1, 0, -2.37, 0, 1, 1.61}},
        {"move by a third", {540, 97}, {756, 97}, {1, 0, -108 + third, 0, 1, third}},
        {"move left and up", {93, 41}, {80, 50}, {1, 0, 11.71, 0, 1, -3.02}},
        {"scale up about the centre", {101, 67}, {131, 89}, cubicAbout(1.3, 50, 33, 65, 44)},
        {"scale slightly down", {211, 157}, {180, 134}, cubicAbout(0.85, 105, 78, 90, 67)},
        {"stretched", {64, 64}, {100, 70}, {0.61, 0, 1.3, 0, 0.93, -0.4}},
        {"mirrored", {50, 40}, {50, 40}, {-1, 0, 49.25, 0, -1, 39.75}},
        {"wholly outside", {20, 20}, {16, 16}, {1, 0, 500, 0, 1, -300}},
        {"one pixel", {1, 1}, {5, 4}, {0.5, 0, -0.5, 0, 0.5, -0.75}},
        {"two columns", {2, 9}, {7, 12}, {1, 0, -2.5, 0, 1, -1.2}},
    };
    int seed = 0;
    for (const CubicCase& c : cases) {
        const cv::Mat src = cubicNoise(c.src.width, c.src.height, seed++);
        // The fill of 9 lies well outside what the warp should give, so a pixel left unwritten
        // shows up, even where the expected value is the border's 0.
        cv::Mat expected(c.dst, CV_32FC4), got(c.dst, CV_32FC4, cv::Scalar::all(9));
        cv::warpAffine(src, expected, cv::Mat(c.map), c.dst, cv::INTER_CUBIC | cv::WARP_INVERSE_MAP,
                       cv::BORDER_CONSTANT, cv::Scalar::all(0));
        ASSERT_TRUE(warpAffineCubicSeparable(src, got, c.map)) << c.name;
        double worst = 0;
        for (int y = 0; y < got.rows; ++y) {
            const float* a = expected.ptr<float>(y);
            const float* b = got.ptr<float>(y);
            for (int i = 0; i < got.cols * 4; ++i) worst = std::max(worst, double(std::abs(a[i] - b[i])));
        }
        // A level is 1/255; sums in another order differ by a few units in the last place.
        EXPECT_LT(worst, 2e-5) << c.name;
    }
}

// Off-diagonal terms make each source coordinate depend on both x and y, so rows and columns
// cannot be filtered separately. The function reports this by returning false, and the fill of 3
// still in the first pixel shows that it was not written before the refusal.
TEST(CubicWarp, RotationsAreLeftToOpenCV) {
    const cv::Mat src = cubicNoise(8, 8, 1);
    cv::Mat dst(8, 8, CV_32FC4, cv::Scalar::all(3));
    EXPECT_FALSE(warpAffineCubicSeparable(src, dst, {0.9, 0.1, 0, -0.1, 0.9, 0}));
    EXPECT_EQ(dst.at<cv::Vec4f>(0, 0)[0], 3.f);
}

}  // namespace
}  // namespace pelmora
