// The vector path of the cube lookup against its plain path: the same bits for every pixel,
// row lengths that leave a tail, colours outside 0...1 and not numbers, and several cube sizes.
#include "platform/imaging/CubeLookup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <opencv2/core.hpp>

namespace pelmora {
namespace {

TEST(CubeLookupTest, VectorPathGivesThePlainPathsBits) {
    cv::RNG rng(7);
    for (const int dimension : {2, 5, 33}) {
        // A cube far from the identity, so every corner weighs.
        std::vector<float> cube(std::size_t(dimension) * dimension * dimension * 4);
        for (float& v : cube) v = rng.uniform(-0.2f, 1.3f);
        for (const std::size_t count : {std::size_t(1), std::size_t(7), std::size_t(8),
                                        std::size_t(9), std::size_t(37), std::size_t(1000)}) {
            std::vector<float> row(4 * count);
            for (float& v : row) v = rng.uniform(-0.3f, 1.3f);
            row[0] = std::numeric_limits<float>::quiet_NaN();
            if (count > 3) {
                row[5] = 1.0f;  // the top edge of the cube
                row[6] = 0.0f;
                row[9] = std::numeric_limits<float>::infinity();
                row[10] = -std::numeric_limits<float>::infinity();
            }
            std::vector<float> fast = row, plain = row;
            cubeLookupRow(cube.data(), dimension, fast.data(), count);
            cubeLookupRowPlain(cube.data(), dimension, plain.data(), count);
            EXPECT_EQ(std::memcmp(fast.data(), plain.data(), fast.size() * sizeof(float)), 0)
                << "dimension " << dimension << ", " << count << " pixels";
            for (std::size_t i = 0; i < count; ++i) {
                EXPECT_EQ(std::memcmp(&fast[4 * i + 3], &row[4 * i + 3], sizeof(float)), 0);
            }
        }
    }
}

}  // namespace
}  // namespace pelmora
