// The separable Gaussian that redoes OpenCV's arithmetic against cv::GaussianBlur itself: the
// same bits for views inside a larger matrix and at its edges and corners, odd widths (whose
// last pixel OpenCV sums apart), runs of rows, signed zeros, and several kernel sizes.
#include "platform/imaging/ExactGaussian.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace pelmora {
namespace {

TEST(ExactGaussianTest, GivesOpenCVsBits) {
    cv::RNG rng(11);
    int compared = 0;
    for (const int size : {7, 11, 25}) {
        const double sigma = (size - 1) / 6.0;
        const ExactGaussian filter(size, sigma);
        if (!filter.usable()) GTEST_SKIP() << "this processor runs another OpenCV filter";
        for (const int width : {1, 3, 13, 17, 64, 67, 150}) {
            for (const int height : {2, 9, 40}) {
                cv::Mat whole(height + 9, width + 11, CV_32FC4);
                rng.fill(whole, cv::RNG::UNIFORM, -0.5, 1.5);
                for (int k = 0; k < 30; ++k)
                    whole.at<float>(rng.uniform(0, whole.rows), rng.uniform(0, 4 * whole.cols)) =
                        -0.0f;
                // The whole matrix, inside it, and at its corners.
                const cv::Rect views[] = {{0, 0, width + 11, height + 9},
                                          {3, 4, width, height},
                                          {0, 0, width, height},
                                          {11, 9, width, height}};
                for (const cv::Rect& v : views) {
                    const cv::Mat view = whole(v);
                    struct Run {
                        int first, count;
                    };
                    const Run runs[] = {{0, view.rows},
                                        {view.rows / 2, view.rows - view.rows / 2},
                                        {view.rows - 1, 1}};
                    for (const Run& run : runs) {
                        cv::Mat expected, actual;
                        cv::GaussianBlur(view.rowRange(run.first, run.first + run.count), expected,
                                         cv::Size(size, size), sigma, sigma, cv::BORDER_REPLICATE);
                        ASSERT_TRUE(filter.filterRows(view, run.first, run.count, actual));
                        ASSERT_EQ(actual.size(), expected.size());
                        EXPECT_EQ(std::memcmp(actual.data, expected.data, expected.total() * 16), 0)
                            << "size " << size << ", view " << v << ", rows " << run.first << " + "
                            << run.count;
                        ++compared;
                    }
                }
            }
        }
    }
    EXPECT_GT(compared, 0);
}

// Where OpenCV would filter along one side only (a whole matrix of one row), or takes another
// filter (five taps or fewer), the caller is told to call OpenCV.
TEST(ExactGaussianTest, DeclinesWhereOpenCVTakesAnotherPath) {
    EXPECT_FALSE(ExactGaussian(5, 1.0).usable());
    const ExactGaussian filter(11, 1.5);
    if (!filter.usable()) GTEST_SKIP() << "this processor runs another OpenCV filter";
    cv::Mat row(1, 20, CV_32FC4, cv::Scalar::all(0.5)), out;
    EXPECT_FALSE(filter.filterRows(row, 0, 1, out));
    cv::Mat two(2, 20, CV_32FC4, cv::Scalar::all(0.5));
    EXPECT_TRUE(filter.filterRows(two, 1, 1, out));  // a row of a larger matrix
}

}  // namespace
}  // namespace pelmora
