#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/AffineWarp.h"
#include "platform/imaging/CubicWarp.h"
#include "platform/imaging/PixelRows.h"

namespace pelmora {
namespace {

// Unclamped float pixels, negative and above 1 included, different in every channel.
cv::Mat noise(int cols, int rows, int seed) {
    cv::Mat m(rows, cols, CV_32FC4);
    cv::RNG rng(static_cast<std::uint64_t>(seed) + 1);
    rng.fill(m, cv::RNG::UNIFORM, cv::Scalar::all(-0.5), cv::Scalar::all(1.7));
    return m;
}

// dst (col, row) -> src (col, row): scale s about src point (cx, cy) placed at dst (px, py),
// turned by `angle`.
cv::Matx23d about(double s, double angle, double cx, double cy, double px, double py) {
    const double c = std::cos(angle) / s, n = std::sin(angle) / s;
    return {c, -n, cx - c * px + n * py, n, c, cy - n * px - c * py};
}

struct Case {
    std::string name;
    cv::Size src, dst;
    cv::Matx23d map;
};

// Maps without rotation or shear, inside, at and beyond the edges, up and down, flipped.
std::vector<Case> axisAlignedCases() {
    const double third = 1.0 / 3;
    return {
        {"identity", {37, 29}, {37, 29}, {1, 0, 0, 0, 1, 0}},
        {"fractional move", {61, 45}, {64, 47}, {1, 0, -2.37, 0, 1, 1.61}},
        {"move by a third", {540, 97}, {756, 97}, {1, 0, -108 + third, 0, 1, third}},
        {"scale up about the centre", {101, 67}, {131, 89}, about(1.3, 0, 50, 33, 65, 44)},
        {"scale up far", {45, 80}, {181, 321}, about(2.5, 0, 22.5, 40, 90.5, 160.5)},
        {"scale down", {211, 157}, {77, 59}, about(0.37, 0, 105, 78, 38, 29)},
        {"mirrored", {50, 40}, {50, 40}, {-1, 0, 49.25, 0, -1, 39.75}},
        {"wholly outside", {20, 20}, {16, 16}, {1, 0, 500, 0, 1, -300}},
        {"one pixel", {1, 1}, {5, 4}, {0.5, 0, -0.5, 0, 0.5, -0.75}},
        {"one row", {9, 1}, {12, 3}, {0.8, 0, 0.1, 0, 1, -1.2}},
    };
}

int differingRows(const cv::Mat& a, const cv::Mat& b) {
    int differing = 0;
    for (int row = 0; row < a.rows; ++row) {
        differing += std::memcmp(a.ptr(row), b.ptr(row), std::size_t(a.cols) * 16) != 0;
    }
    return differing;
}

// Every sample bit for bit what OpenCV's bilinear warp with a clear border gives: inside, at
// and beyond the edges, with and without rotation, for sizes that share out unevenly, at
// every vector width this build compiled and this processor runs.
TEST(AffineWarpTest, MatchesOpenCVsBilinearWarpBitForBit) {
    const double third = 1.0 / 3;
    const std::vector<Case> cases = {
        {"identity", {37, 29}, {37, 29}, {1, 0, 0, 0, 1, 0}},
        {"fractional move", {61, 45}, {64, 47}, {1, 0, -2.37, 0, 1, 1.61}},
        {"move by halves", {33, 21}, {40, 30}, {1, 0, -3.5, 0, 1, 0.5 + 1.0 / 64}},
        {"move by a third", {540, 97}, {756, 97}, {1, 0, -108 + third, 0, 1, third}},
        {"scale up about the centre", {101, 67}, {131, 89}, about(1.3, 0, 50, 33, 65, 44)},
        {"scale up far", {45, 80}, {181, 321}, about(2.5, 0, 22.5, 40, 90.5, 160.5)},
        {"scale down", {211, 157}, {77, 59}, about(0.37, 0, 105, 78, 38, 29)},
        {"mirrored", {50, 40}, {50, 40}, {-1, 0, 49.25, 0, -1, 39.75}},
        {"rotation", {83, 61}, {97, 79}, about(1, 0.5235987755982988, 41, 30, 48, 39)},
        {"rotation and scale", {120, 90}, {150, 130}, about(1.44, -1.1, 60, 45, 75, 65)},
        {"shear", {64, 48}, {70, 52}, {1, 0.35, -4, 0.1, 1, 2}},
        {"wholly outside", {20, 20}, {16, 16}, {1, 0, 500, 0, 1, -300}},
        {"one pixel", {1, 1}, {5, 4}, {0.5, 0, -0.5, 0, 0.5, -0.75}},
        {"one row", {9, 1}, {12, 3}, {0.8, 0, 0.1, 0, 1, -1.2}},
        {"one column turned", {1, 7}, {6, 9}, about(1, 0.3, 0, 3, 3, 4)},
        {"wide and large", {640, 360}, {700, 400}, about(1.1, 0.05, 320, 180, 350, 200)},
    };
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        SCOPED_TRACE(hwy::TargetName(target));
        int seed = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const cv::Mat src = noise(c.src.width, c.src.height, seed++);
            // A view into a larger picture, as the renderer's tiles are.
            cv::Mat parent = noise(c.src.width + 6, c.src.height + 4, seed++);
            src.copyTo(parent(cv::Rect(3, 2, c.src.width, c.src.height)));
            const cv::Mat view = parent(cv::Rect(3, 2, c.src.width, c.src.height));
            cv::Mat expected(c.dst, CV_32FC4);
            cv::warpAffine(view, expected, cv::Mat(c.map), c.dst,
                           cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                           cv::Scalar::all(0));
            cv::Mat actual(c.dst, CV_32FC4, cv::Scalar::all(42));
            warpAffineLinear(view, actual, c.map);
            ASSERT_EQ(actual.size(), c.dst);
            int differing = 0;
            for (int row = 0; row < c.dst.height; ++row) {
                differing +=
                    std::memcmp(expected.ptr(row), actual.ptr(row), expected.cols * 16) != 0;
            }
            EXPECT_EQ(differing, 0);
        }
    }
    hwy::SetSupportedTargetsForTest(0);
}

// A warp reading a bitmap's bytes in place gives what it gives from the bytes turned into
// floats first, in either byte order, whole or row by row in any order (each row converting
// the two source rows it reads).
TEST(AffineWarpTest, ReadsBytesAsFromTheirFloats) {
    int seed = 0;
    for (const Case& c : axisAlignedCases()) {
        for (bool bgra : {false, true}) {
            SCOPED_TRACE(c.name + (bgra ? " bgra" : " rgba"));
            ASSERT_TRUE(AffineWarpRows::readsBytes(c.map));
            // The bytes as a view into a wider bitmap, whose rows lie a stride apart.
            cv::Mat parent(c.src.height + 4, c.src.width + 6, CV_8UC4);
            cv::RNG rng(static_cast<std::uint64_t>(++seed));
            rng.fill(parent, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(256));
            const cv::Mat bytes = parent(cv::Rect(3, 2, c.src.width, c.src.height));
            cv::Mat floats(c.src, CV_32FC4);
            for (int row = 0; row < bytes.rows; ++row) {
                bytesToFloats(bytes.ptr(row), floats.ptr<float>(row), std::size_t(bytes.cols),
                              bgra);
            }
            const ByteRows source{bytes.ptr(0), std::ptrdiff_t(bytes.step), bytes.cols, bytes.rows,
                                  bgra};
            cv::Mat expected(c.dst, CV_32FC4), whole(c.dst, CV_32FC4, cv::Scalar::all(42));
            warpAffineLinear(floats, expected, c.map);
            warpAffineLinear(source, whole, c.map);
            EXPECT_EQ(differingRows(expected, whole), 0);
            cv::Mat byRow(c.dst, CV_32FC4, cv::Scalar::all(42));
            AffineWarpRows rows;
            rows.reset(source, c.dst.width, c.map);
            // Bottom half upwards, then the top half downwards, the middle row twice.
            for (int y = c.dst.height - 1; y >= c.dst.height / 2; --y) {
                rows.row(y, byRow.ptr<float>(y));
            }
            for (int y = 0; y <= c.dst.height / 2 && y < c.dst.height; ++y) {
                rows.row(y, byRow.ptr<float>(y));
            }
            EXPECT_EQ(differingRows(expected, byRow), 0);
        }
    }
}

// The other interpolations from the map they make themselves are OpenCV's warp bit for bit.
TEST(AffineWarpTest, OtherInterpolationsAreOpenCVsWarpBitForBit) {
    const std::vector<Case> cases = {
        {"scale up about the centre", {101, 67}, {131, 89}, about(1.3, 0, 50, 33, 65, 44)},
        {"scale slightly down", {211, 157}, {180, 134}, about(0.85, 0, 105, 78, 90, 67)},
        {"rotation and scale", {120, 90}, {150, 130}, about(1.44, -1.1, 60, 45, 75, 65)},
        {"shear beyond the edges", {64, 48}, {90, 70}, {1, 0.35, -14, 0.1, 1, -9}},
    };
    int seed = 50;
    for (const int interpolation : {cv::INTER_CUBIC, cv::INTER_LANCZOS4}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + (interpolation == cv::INTER_CUBIC ? " bicubic" : " Lanczos"));
            const cv::Mat src = noise(c.src.width, c.src.height, seed++);
            cv::Mat expected(c.dst, CV_32FC4), actual(c.dst, CV_32FC4, cv::Scalar::all(42));
            cv::warpAffine(src, expected, cv::Mat(c.map), c.dst,
                           interpolation | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                           cv::Scalar::all(0));
            warpAffineFrom(src, actual, c.map, {}, interpolation);
            EXPECT_EQ(differingRows(expected, actual), 0);
        }
    }
}

// A tile of the destination given its place (and that of the source part it reads) is that
// part of the warp of the whole, bit for bit, for every warp; the same map counted from the
// tile's own corner, as OpenCV counts, is not.
TEST(AffineWarpTest, ATileGivenItsPlaceIsThatPartOfTheWholeWarp) {
    using Warp =
        std::function<void(const cv::Mat&, cv::Mat&, const cv::Matx23d&, const WarpOrigin&)>;
    struct Kind {
        const char* what;
        bool axisAlignedOnly;
        Warp warp;
    };
    const std::vector<Kind> kinds{
        {"bilinear", false,
         [](const cv::Mat& s, cv::Mat& d, const cv::Matx23d& m, const WarpOrigin& o) {
             warpAffineLinear(s, d, m, o);
         }},
        {"bilinear rows", false,
         [](const cv::Mat& s, cv::Mat& d, const cv::Matx23d& m, const WarpOrigin& o) {
             AffineWarpRows rows;
             rows.reset(s, d.cols, m, o);
             for (int y = d.rows - 1; y >= 0; --y) rows.row(y, d.ptr<float>(y));
         }},
        {"bilinear from bytes", true,
         [](const cv::Mat& s, cv::Mat& d, const cv::Matx23d& m, const WarpOrigin& o) {
             cv::Mat bytes;
             s.convertTo(bytes, CV_8UC4, 255);
             const ByteRows rows{bytes.ptr(0), std::ptrdiff_t(bytes.step), bytes.cols, bytes.rows,
                                 false};
             warpAffineLinear(rows, d, m, o);
         }},
        {"separable bicubic", true,
         [](const cv::Mat& s, cv::Mat& d, const cv::Matx23d& m, const WarpOrigin& o) {
             ASSERT_TRUE(warpAffineCubicSeparable(s, d, m, o));
         }},
        {"bicubic", false,
         [](const cv::Mat& s, cv::Mat& d, const cv::Matx23d& m, const WarpOrigin& o) {
             warpAffineFrom(s, d, m, o, cv::INTER_CUBIC);
         }},
        {"Lanczos", false,
         [](const cv::Mat& s, cv::Mat& d, const cv::Matx23d& m, const WarpOrigin& o) {
             warpAffineFrom(s, d, m, o, cv::INTER_LANCZOS4);
         }},
    };
    const std::vector<Case> maps = {
        {"reduced a little", {211, 157}, {190, 140}, about(0.93, 0, 105, 78, 95, 70)},
        {"enlarged and flipped", {90, 70}, {130, 96}, {-0.77, 0, 88.3, 0, 0.71, 1.9}},
        {"turned and reduced", {160, 120}, {150, 120}, about(0.97, 0.21, 80, 60, 75, 60)},
    };
    // Tiles at odd corners, the source part each reads starting a few pixels before it.
    const std::vector<cv::Rect> tiles{{1, 0, 120, 60}, {37, 23, 61, 43}, {70, 5, 3, 90}};
    int seed = 80;
    for (const Kind& kind : kinds) {
        for (const Case& c : maps) {
            if (kind.axisAlignedOnly && (c.map(0, 1) != 0 || c.map(1, 0) != 0)) continue;
            SCOPED_TRACE(std::string(kind.what) + ", " + c.name);
            cv::Mat src = noise(c.src.width, c.src.height, seed++);
            // Bytes hold what floats of 0...1 hold.
            cv::max(src, 0, src);
            cv::min(src, 1, src);
            cv::Mat whole(c.dst, CV_32FC4, cv::Scalar::all(42));
            kind.warp(src, whole, c.map, {});
            int counted = 0, cornered = 0;
            for (const cv::Rect& tile : tiles) {
                // The source pixels the tile reads, and then some, from the whole source.
                double lowX = 1e9, lowY = 1e9;
                for (const cv::Point2d corner :
                     {cv::Point2d(tile.x, tile.y), cv::Point2d(tile.x + tile.width, tile.y),
                      cv::Point2d(tile.x, tile.y + tile.height), cv::Point2d(tile.br())}) {
                    lowX = std::min(lowX,
                                    c.map(0, 0) * corner.x + c.map(0, 1) * corner.y + c.map(0, 2));
                    lowY = std::min(lowY,
                                    c.map(1, 0) * corner.x + c.map(1, 1) * corner.y + c.map(1, 2));
                }
                const int sx = std::clamp(int(std::floor(lowX)) - 5, 0, src.cols - 1);
                const int sy = std::clamp(int(std::floor(lowY)) - 5, 0, src.rows - 1);
                const cv::Mat part = src(cv::Rect(sx, sy, src.cols - sx, src.rows - sy));
                cv::Mat placed(tile.size(), CV_32FC4, cv::Scalar::all(42));
                kind.warp(part, placed, c.map, {tile.x, tile.y, sx, sy});
                counted += differingRows(placed, whole(tile)) != 0;
                // OpenCV's way: the tile's own corner, the map moved there.
                const cv::Matx23d moved{
                    c.map(0, 0),
                    c.map(0, 1),
                    c.map(0, 0) * tile.x + c.map(0, 1) * tile.y + c.map(0, 2) - sx,
                    c.map(1, 0),
                    c.map(1, 1),
                    c.map(1, 0) * tile.x + c.map(1, 1) * tile.y + c.map(1, 2) - sy};
                cv::Mat own(tile.size(), CV_32FC4, cv::Scalar::all(42));
                kind.warp(part, own, moved, {});
                cornered += differingRows(own, whole(tile)) != 0;
            }
            EXPECT_EQ(counted, 0);
            EXPECT_GT(cornered, 0);
        }
    }
}

}  // namespace
}  // namespace pelmora
