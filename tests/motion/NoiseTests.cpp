/*
 * Fixes the results of the noise functions, so that a change in the hash or the interpolation
 * shows up as a failing number. The hash is checked first, as a value from 0 up to but not
 * including 1, and then the rounding to whole steps. Smooth noise builds on the hash: at whole
 * numbers it equals the hash stretched to -1 to 1, and in between it has to move without jumps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "motion/MotionState.h"
#include "motion/Noise.h"

namespace pelmora {
namespace {

constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

TEST(HashNoise, GoldenValuesIncludingNegativeAndExtremeInputs) {
    struct Case {
        std::int64_t a, b;
        double expected;
    };
    // The pairs (1, 0) and (0, 1) give different values, so swapping the arguments is noticed.
    const Case cases[] = {
        {0, 0, 0.0},
        {1, 0, 0.42791226489822953},
        {0, 1, 0.4585760702733358},
        {7, 7, 0.08392594999740666},
        {12345, 3, 0.7254721714141813},
        {-1, 7, 0.7690496403942444},
        {-1, 0, 0.9449054665416907},
        {-24, 7, 0.40728860551540547},
        {int64Max, 1, 0.7022621679240066},
        {int64Min, 5, 0.1262087060460807},
    };
    for (const auto& c : cases) {
        // Compared exactly, without a tolerance: all three names have to give the same double.
        EXPECT_EQ(hashNoise(c.a, c.b), c.expected) << c.a << ", " << c.b;
        EXPECT_EQ(MotionState::hashNoise(c.a, c.b), c.expected);
        EXPECT_EQ(hashToUnit(c.a, c.b), c.expected);
    }
    // Signed inputs are read by bit pattern.
    EXPECT_EQ(hashNoise(-1, 7), hashNoiseBits(~std::uint64_t{0}, 7));
    for (std::int64_t i = -500; i < 500; ++i) {
        const double v = hashNoise(i, i * 31);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 1);
    }
}

TEST(FloorToStep, FloorsAndGuardsValuesNoIntegerHolds) {
    struct Case {
        double x;
        std::int64_t expected;
    };
    // Converting a NaN or an out-of-range double to an integer is undefined in C++, so these have
    // to be caught before the cast. int64Max has no double of its own; 9223372036854775808.0 is
    // 2^63, the first value too large, while -2^63 still fits and is int64Min itself.
    const Case cases[] = {
        {1.5, 1},
        {-0.02, -1},  // just before a clip's start is the step before 0, not step 0
        {-1.0, -1},
        {-0.0, 0},
        {24 * 0.999, 23},
        {std::nan(""), 0},
        {INFINITY, int64Max},
        {-INFINITY, int64Min},
        {1e300, int64Max},
        {-1e300, int64Min},
        {9223372036854775808.0, int64Max},
        {-9223372036854775808.0, int64Min},
    };
    for (const auto& c : cases) EXPECT_EQ(floorToStep(c.x), c.expected) << c.x;
}

TEST(SmoothNoise, GoldenValuesAndLatticePoints) {
    struct Case {
        std::int64_t seed;
        double x;
        double expected;
    };
    const Case cases[] = {
        {1, 0.0, -0.0828478594533284},     {1, 0.5, -0.10768613890151013},
        {21, -0.3, 0.3861610971117506},    {3, 2.75, -0.10587071669964998},
        {23, -12.5, -0.34681439415621795},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(smoothNoise(c.seed, c.x), c.expected, 1e-15) << c.seed << " at " << c.x;
        EXPECT_EQ(MotionState::smoothNoise(c.seed, c.x), smoothNoise(c.seed, c.x));
    }
    // The position is the hash's first argument and the seed its second. For seed 1 at 0,
    // hashNoise(0, 1) = 0.45857607 gives 2 × 0.45857607 - 1 = -0.08284786, the first golden value
    // above.
    for (std::int64_t i = -5; i <= 5; ++i)
        EXPECT_DOUBLE_EQ(smoothNoise(9, static_cast<double>(i)), hashNoise(i, 9) * 2 - 1) << i;
}

TEST(SmoothNoise, ContinuousAcrossWholeNumbersAndInRange) {
    for (std::int64_t seed : {1, 2, 21, 23}) {
        double previous = smoothNoise(seed, -4);
        // The bound below belongs to this step: 1.5 × 2 × 0.001 = 0.003, plus a little room for
        // rounding. A larger step needs a larger bound.
        for (double x = -4 + 0.001; x <= 4; x += 0.001) {
            const double v = smoothNoise(seed, x);
            EXPECT_GE(v, -1);
            EXPECT_LT(v, 1);
            // The smoothstep's slope is at most 1.5 × the jump between lattice values (≤ 2).
            EXPECT_LE(std::fabs(v - previous), 0.0031) << seed << " at " << x;
            previous = v;
        }
        // At a whole number the pair of lattice values changes, so a wrong floor, above all below
        // zero, would show here as a jump.
        for (int i = -3; i <= 3; ++i) {
            const double left = smoothNoise(seed, i - 1e-9), right = smoothNoise(seed, i + 1e-9);
            EXPECT_NEAR(left, right, 1e-8) << seed << " at " << i;
        }
    }
}

TEST(SmoothNoise, InputsBeyondTheIntegerRangeStayFinite) {
    for (double x :
         {std::nan(""), double(INFINITY), -double(INFINITY), 1e300, -1e300, 9.3e18, -9.3e18}) {
        const double v = smoothNoise(4, x);
        EXPECT_TRUE(std::isfinite(v)) << x;
        EXPECT_GE(v, -1);
        EXPECT_LT(v, 1);
    }
    // NaN reads as position 0, in line with floorToStep.
    EXPECT_EQ(smoothNoise(4, std::nan("")), smoothNoise(4, 0));
}

}  // namespace
}  // namespace pelmora
