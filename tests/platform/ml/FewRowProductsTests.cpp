#include "platform/ml/kernels/FewRowProducts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace pelmora::ml {
namespace {

// Each case against sums in double precision: every row count the kernel takes, widths that
// are and aren't whole vectors, odd output ranges (the pairs' remainder), with and without a
// bias; the outputs outside the range stay untouched, so threads can share one call's output.
TEST(FewRowProducts, MatchTheDirectSumsOverAnyRangeOfOutputs) {
    struct Case {
        int rows;
        std::int64_t inputs, outputs, first, last;
        bool bias;
    };
    const Case cases[] = {
        {1, 8, 2, 0, 2, false},    {2, 384, 9, 0, 9, true},    {3, 13, 7, 1, 6, true},
        {4, 512, 33, 5, 32, false}, {5, 512, 64, 0, 64, true},  {6, 1, 5, 0, 5, false},
        {7, 31, 3, 2, 3, true},    {8, 2048, 11, 3, 10, true}, {5, 7, 4, 0, 4, false},
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rows << " rows of " << c.inputs << " into outputs "
                                        << c.first << ".." << c.last << " of " << c.outputs);
        std::vector<float> rows(static_cast<std::size_t>(c.rows * c.inputs));
        std::vector<float> weight(static_cast<std::size_t>(c.outputs * c.inputs));
        std::vector<float> bias(static_cast<std::size_t>(c.outputs));
        for (float& v : rows) v = value(random);
        for (float& v : weight) v = value(random);
        for (float& v : bias) v = value(random);
        const float untouched = 1234.5f;
        const std::int64_t stride = c.outputs + 3;  // rows of the output apart from each other
        std::vector<float> out(static_cast<std::size_t>(c.rows * stride), untouched);
        kernels::fewRowProducts(rows.data(), c.rows, c.inputs, weight.data(), c.bias ? bias.data() : nullptr,
                       out.data(), stride, c.first, c.last);
        for (int r = 0; r < c.rows; ++r) {
            for (std::int64_t o = 0; o < stride; ++o) {
                const float got = out[static_cast<std::size_t>(r * stride + o)];
                if (o < c.first || o >= c.last) {
                    EXPECT_EQ(got, untouched) << "row " << r << " output " << o;
                    continue;
                }
                double want = c.bias ? bias[static_cast<std::size_t>(o)] : 0.0;
                for (std::int64_t k = 0; k < c.inputs; ++k) {
                    want += double(rows[static_cast<std::size_t>(r * c.inputs + k)]) *
                            weight[static_cast<std::size_t>(o * c.inputs + k)];
                }
                EXPECT_NEAR(got, want, 1e-4 * std::sqrt(double(c.inputs)))
                    << "row " << r << " output " << o;
            }
        }
    }
}

}  // namespace
}  // namespace pelmora::ml
