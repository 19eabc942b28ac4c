/*
 * Holds the vector kernels to plain code by running both on the same rows and comparing the
 * results bit for bit. The fixture forces one Highway target after another and hands its name to a
 * check, which runs the kernel and reports the name on a mismatch. Many kernels return how many
 * items they have done, and the check finishes the row with plain code from there, so the count is
 * tested along with the values. The sample rows come from fixed seeds, which makes a failure
 * repeatable. The forced target is state shared by the whole process, so the fixture clears it
 * after each test.
 */
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include <QImage>

#include "platform/imaging/BlendOp.h"
#include "platform/imaging/ColorFilters.h"
#include "platform/imaging/CubeLookup.h"
#include "platform/imaging/DetailFilters.h"
#include "platform/imaging/DirectionalBlur.h"
#include "platform/imaging/Image.h"
#include "platform/imaging/ImageRenderer.h"
#include "platform/imaging/PNGFilter.h"
#include "platform/imaging/PixelRows.h"
#include "platform/imaging/PixelRowsScalar.h"
#include "platform/imaging/PlanarPixels.h"
#include "platform/imaging/YuvConversion.h"
#include "platform/imaging/YuvToBgra.h"
#include "platform/imaging/ZoomBlur.h"
#include "platform/imaging/kernels/BlurKernels.h"
#include "platform/imaging/kernels/CoarseGaussianKernels.h"
#include "platform/imaging/kernels/GrainKernels.h"
#include "platform/imaging/kernels/ResampleKernels.h"
#include "platform/imaging/kernels/YuvKernels.h"

namespace pelmora {
namespace {

// Every vector width this build compiled and this processor runs, each forced in turn, is held
// bit for bit to the per-pixel code. A row of 75 pixels takes runs of four vectors, single
// vectors and a per-pixel tail at every width.
constexpr std::size_t kTargetPixels = 75;

// Pixels that take each branch: opaque runs, alpha 0, above 1, negative, not a number, colour
// above alpha, and ordinary ones.
std::vector<float> sampleFloats() {
    // Both values go into the table below, because a vector minimum, maximum or comparison can
    // treat them differently from the plain expression.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The loop picks entry p % 8 at the mixed pixels where p is a multiple of 3. Entry 2 (alpha 0)
    // is first reached at pixel 66 and entry 5 (alpha not a number) at pixel 69, so a row shorter
    // than 70 pixels would lose a case.
    const float special[][4] = {{0.2f, 0.4f, 0.6f, 0.8f}, {1.5f, -0.25f, 0.3f, 0.5f},
                                {0.1f, 0.2f, 0.3f, 0},    {0.1f, 0.2f, 0.3f, 2},
                                {0.1f, 0.2f, 0.3f, -1},   {0.1f, 0.2f, 0.3f, nan},
                                {nan, 0.2f, inf, 0.7f},   {0.3f, 0.6f, 0.9f, 1}};
    std::vector<float> row;
    // A fixed start for a generator that wraps modulo 2^32, so every run and every target sees the
    // same row.
    std::uint32_t state = 12345;
    for (std::size_t p = 0; p < kTargetPixels; ++p) {
        // Pixels 16 to 47 opaque (whole runs at the narrower widths), the rest mixed.
        if (p >= 16 && p < 48) {
            for (int c = 0; c < 3; ++c) {
                state = state * 1664525u + 1013904223u;
                // The upper 24 bits fit a float exactly, so the quotient lies in 0 to 1 with 1
                // left out, and no rounding enters the sample.
                row.push_back(float(state >> 8) / float(1 << 24));
            }
            row.push_back(1.0f);
        } else if (p % 3 == 0) {
            row.insert(row.end(), special[p % 8], special[p % 8] + 4);
        } else {
            for (int c = 0; c < 4; ++c) {
                state = state * 1664525u + 1013904223u;
                // Stretches the range to about -0.1 to 1.1, so ordinary pixels also hold values a
                // little outside 0 to 1 and colours above their alpha.
                row.push_back(float(state >> 8) / float(1 << 24) * 1.2f - 0.1f);
            }
        }
    }
    return row;
}

// The seed is taken by value: the same seed gives the same row again, and different seeds give the
// rows that a test plays against each other.
std::vector<std::uint8_t> sampleBytes(std::uint32_t seed) {
    std::vector<std::uint8_t> row(kTargetPixels * 4);
    for (auto& b : row) {
        seed = seed * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a generator repeat after a short period.
        b = std::uint8_t(seed >> 24);
    }
    return row;
}

// Every bit alike, except that any not-a-number matches any other: the compiler may swap the
// operands of a sum, which changes only which of two NaNs (or which sign) comes out.
bool sameFloatBits(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::isnan(a[i]) && std::isnan(b[i])) continue;
        // Comparing bytes tells 0.0 from -0.0, which == would treat as equal.
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return false;
    }
    return true;
}

// The matrix is not symmetric ([0][1] is 0.1, [1][0] is 0.2), so a kernel that read it transposed
// would differ from the per-pixel code. It stands at namespace scope, where lambdas without
// captures can use it.
const float kColumns[4][4] = {
    {0.9f, 0.1f, 0.05f, 0}, {0.2f, 0.7f, 0.1f, 0}, {0.05f, 0.3f, 1.1f, 0}, {0, 0, 0.1f, 0.8f}};
const float kBias[4] = {0.01f, -0.02f, 0.03f, 0.1f};

// One kernel run against the per-pixel code: `vector` and `plain` each fill their output.
struct FloatCase {
    const char* name;
    // Each function receives an empty vector and must size it itself; the test then compares the
    // two whole vectors.
    std::function<void(std::vector<float>&)> vector, plain;
};

// Builds the table of row functions that share one test. The lambdas capture their inputs by
// value, because the cases are run after this function has returned and its locals are gone.
std::vector<FloatCase> floatCases() {
    const std::vector<float> in = sampleFloats();
    std::vector<float> other = in;
    // Reverses floats, not pixels: pixel p holds pixel 74 - p with its four values backwards, so
    // its alpha is a former first channel. Special values thus meet ordinary ones in the functions
    // with two inputs.
    std::reverse(other.begin(), other.end());
    const float colour[4] = {0.2f, 0.3f, 0.4f, 0.5f};
    // For functions that overwrite their input: each run starts from a fresh copy, so one target's
    // result does not feed the next. The parameter is a plain function pointer, so a lambda passed
    // here cannot capture anything.
    auto inPlace = [in](void (*f)(float*, std::size_t)) {
        return [in, f](std::vector<float>& out) {
            out = in;
            f(out.data(), kTargetPixels);
        };
    };
    // For functions with a separate output. The output starts at -7, so a float that the kernel
    // skips and the per-pixel code writes shows up as a mismatch. A std::function is taken here
    // because some cases capture a second row or a colour.
    auto fromIn = [in](std::function<void(const float*, float*)> f) {
        return [in, f](std::vector<float>& out) {
            out.assign(in.size(), -7.0f);
            f(in.data(), out.data());
        };
    };
    return {
        {"premultiply", inPlace(premultiplyRow), inPlace(scalar::premultiplyRow)},
        {"repremultiply", inPlace(repremultiplyRow), inPlace(scalar::repremultiplyRow)},
        {"unpremultiply",
         fromIn([](const float* i, float* o) { unpremultiplyRow(i, o, kTargetPixels); }),
         fromIn([](const float* i, float* o) { scalar::unpremultiplyRow(i, o, kTargetPixels); })},
        {"colour matrix",
         inPlace([](float* p, std::size_t n) { colorMatrixRow(p, n, kColumns, kBias); }),
         inPlace([](float* p, std::size_t n) { scalar::colorMatrixRow(p, n, kColumns, kBias); })},
        {"colour matrix premultiplied", fromIn([](const float* i, float* o) {
             colorMatrixPremultipliedRow(i, o, kTargetPixels, kColumns, kBias);
         }),
         fromIn([](const float* i, float* o) {
             scalar::colorMatrixPremultipliedRow(i, o, kTargetPixels, kColumns, kBias);
         })},
        {"mix", fromIn([other](const float* i, float* o) {
             // The mixing functions count floats, 4 × 75 = 300, where the row functions around
             // them count 75 pixels.
             mixFloats(i, other.data(), o, 4 * kTargetPixels, 0.37f);
         }),
         fromIn([other](const float* i, float* o) {
             scalar::mixFloats(i, other.data(), o, 4 * kTargetPixels, 0.37f);
         })},
        {"mix towards", fromIn([colour](const float* i, float* o) {
             mixFloatsTowards(i, colour, o, 4 * kTargetPixels, 0.61f);
         }),
         fromIn([colour](const float* i, float* o) {
             scalar::mixFloatsTowards(i, colour, o, 4 * kTargetPixels, 0.61f);
         })},
        {"source over", fromIn([other](const float* i, float* o) {
             sourceOverRow(i, other.data(), o, kTargetPixels);
         }),
         fromIn([other](const float* i, float* o) {
             scalar::sourceOverRow(i, other.data(), o, kTargetPixels);
         })},
        {"source over colour", fromIn([colour](const float* i, float* o) {
             sourceOverColor(i, colour, o, kTargetPixels);
         }),
         fromIn([colour](const float* i, float* o) {
             scalar::sourceOverColor(i, colour, o, kTargetPixels);
         })},
    };
}

// Lets a test repeat its check under each vector width. A test must go through forEachTarget to
// cover them; a kernel called outside it runs on whatever target is in force at that moment.
class KernelTargets : public ::testing::Test {
protected:
    // Passing 0 lifts the forced target. It is done here and not at the end of each test, so that
    // it also happens after an assertion has left the test body early.
    void TearDown() override { hwy::SetSupportedTargetsForTest(0); }

    // Runs `check` once with each compiled target forced.
    void forEachTarget(const std::function<void(const std::string&)>& check) {
        // Targets that were both compiled and are supported by this processor; forcing one outside
        // this list could run instructions the processor lacks.
        const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
        // With no targets the loop would check nothing and the test would pass, so an empty list
        // is a failure.
        ASSERT_FALSE(targets.empty());
        for (std::int64_t target : targets) {
            hwy::SetSupportedTargetsForTest(target);
            // An ASSERT inside the check returns from that call only, so the remaining targets
            // still run.
            check(hwy::TargetName(target));
        }
    }
};

TEST_F(KernelTargets, FloatRowsMatchThePerPixelCodeAtEveryWidth) {
    // Built once, outside the loop: the inputs stay the same from target to target, and only the
    // kernels chosen underneath change.
    const auto cases = floatCases();
    forEachTarget([&](const std::string& target) {
        for (const auto& c : cases) {
            std::vector<float> vector, plain;
            c.vector(vector);
            c.plain(plain);
            EXPECT_TRUE(sameFloatBits(vector, plain)) << c.name << " on " << target;
        }
    });
}

TEST_F(KernelTargets, ByteRowsMatchThePerPixelCodeAtEveryWidth) {
    const std::vector<std::uint8_t> a = sampleBytes(7), b = sampleBytes(99);
    // These floats include negative values, values above 1, infinity and not a number, so the
    // conversion to bytes must bring them into range just as the per-pixel code does.
    const std::vector<float> floats = sampleFloats();
    forEachTarget([&](const std::string& target) {
        // Both channel orders are run, since swapping adds a shuffle that the direct order does
        // not need.
        for (bool swap : {false, true}) {
            std::vector<float> f(4 * kTargetPixels), fPlain(4 * kTargetPixels);
            bytesToFloats(a.data(), f.data(), kTargetPixels, swap);
            scalar::bytesToFloats(a.data(), fPlain.data(), kTargetPixels, swap);
            EXPECT_TRUE(sameFloatBits(f, fPlain))
                << "bytes to floats, swap " << swap << " on " << target;

            std::vector<std::uint8_t> bytes(4 * kTargetPixels), bytesPlain(4 * kTargetPixels);
            floatsToBytes(floats.data(), bytes.data(), kTargetPixels, swap);
            scalar::floatsToBytes(floats.data(), bytesPlain.data(), kTargetPixels, swap);
            EXPECT_EQ(bytes, bytesPlain) << "floats to bytes, swap " << swap << " on " << target;
        }
        // The end values 0 and 1 are included because the mix should meet the per-pixel code there
        // too, and 0.999 because it lies just short of the upper end.
        for (float k : {0.0f, 0.25f, 0.5f, 0.999f, 1.0f}) {
            // The two low bits are the swap flags of the two inputs: 1 swaps only a, 2 only b, and
            // 3 both. This covers rows whose channel orders agree and rows whose orders differ.
            for (int swaps = 0; swaps < 4; ++swaps) {
                std::vector<std::uint8_t> mixed(4 * kTargetPixels), mixedPlain(4 * kTargetPixels);
                mixBytesRow(a.data(), swaps & 1, b.data(), swaps & 2, mixed.data(), kTargetPixels,
                            k);
                scalar::mixBytesRow(a.data(), swaps & 1, b.data(), swaps & 2, mixedPlain.data(),
                                    kTargetPixels, k);
                EXPECT_EQ(mixed, mixedPlain)
                    << "byte mix " << k << " swaps " << swaps << " on " << target;
            }
        }
    });
}

TEST_F(KernelTargets, BlendModesMatchThePerPixelBlendAtEveryWidth) {
    const std::vector<float> source = sampleFloats();
    // The source in reverse float order, so its own opaque run does not carry over. Of the pixels
    // made opaque next, 24 to 47 lie under opaque source pixels and 48 to 55 under mixed ones.
    std::vector<float> backdrop(source.rbegin(), source.rend());
    // An opaque backdrop run takes the kernel's shortcut past the division.
    for (std::size_t p = 24; p < 56; ++p) backdrop[4 * p + 3] = 1.0f;
    forEachTarget([&](const std::string& target) {
        for (BlendOp op :
             {BlendOp::darken, BlendOp::lighten, BlendOp::screen, BlendOp::softLight}) {
            std::vector<float> row(source.size()), plain(source.size());
            blendRow(op, source.data(), backdrop.data(), row.data(), kTargetPixels);
            // There is no plain row function to compare with here, so the expected row is put
            // together pixel by pixel from blendPixel.
            for (std::size_t p = 0; p < kTargetPixels; ++p) {
                const Pixel4 s{source[4 * p], source[4 * p + 1], source[4 * p + 2],
                               source[4 * p + 3]};
                const Pixel4 b{backdrop[4 * p], backdrop[4 * p + 1], backdrop[4 * p + 2],
                               backdrop[4 * p + 3]};
                const Pixel4 r = blendPixel(op, s, b);
                std::copy(r.begin(), r.end(), plain.begin() + 4 * std::ptrdiff_t(p));
            }
            EXPECT_TRUE(sameFloatBits(row, plain)) << "blend " << int(op) << " on " << target;
        }
    });
}

TEST_F(KernelTargets, CubeLookupMatchesThePlainPathAtEveryWidth) {
    const std::vector<float> row = sampleFloats();
    forEachTarget([&](const std::string& target) {
        // Size 2 is the smallest cube with a cell to interpolate in; 5 and 17 add inner nodes, so
        // neighbouring pixels can fall into different cells.
        for (const int dimension : {2, 5, 17}) {
            // A cube far from the identity, so every corner weighs.
            std::vector<float> cube(std::size_t(dimension) * dimension * dimension * 4);
            std::uint32_t state = 777u + std::uint32_t(dimension);
            for (float& v : cube) {
                state = state * 1664525u + 1013904223u;
                // Entries run from -0.2 to 1.3, so a clamp applied to the result on just one of
                // the two paths would show.
                v = float(state >> 8) / float(1 << 24) * 1.5f - 0.2f;
            }
            // Both lookups work in place, so each gets its own copy of the row. The row holds
            // colours below 0, above 1 and not a number, for which both paths must pick the same
            // cube entries.
            std::vector<float> vector = row, plain = row;
            cubeLookupRow(cube.data(), dimension, vector.data(), kTargetPixels);
            cubeLookupRowPlain(cube.data(), dimension, plain.data(), kTargetPixels);
            EXPECT_TRUE(sameFloatBits(vector, plain)) << "cube " << dimension << " on " << target;
        }
    });
}

TEST_F(KernelTargets, RunningSumsMatchThePlainLoopsAtEveryWidth) {
    const std::vector<float> row = sampleFloats();
    const std::size_t count = row.size();
    std::vector<double> start(count);
    // The tiny term 1e-9 × k is below what a float can hold next to values of this size, so a
    // kernel that kept its sums in float would be caught.
    for (std::size_t k = 0; k < count; ++k) start[k] = double(k) * 0.37 - 20.0 + 1e-9 * double(k);
    forEachTarget([&](const std::string& target) {
        std::vector<double> added = start, addedPlain = start;
        // The kernel returns how many sums it has done, and the loop goes on from that index. A
        // return of 0 is allowed and leaves the whole row to the loop; a wrong count would add
        // some values twice or not at all.
        for (std::size_t k = kernels::addFloatsToSums(added.data(), row.data(), count); k < count;
             ++k)
            added[k] += row[k];
        for (std::size_t k = 0; k < count; ++k) addedPlain[k] += row[k];
        std::vector<double> taken = start, takenPlain = start;
        for (std::size_t k = kernels::subtractFloatsFromSums(taken.data(), row.data(), count);
             k < count; ++k)
            taken[k] -= row[k];
        for (std::size_t k = 0; k < count; ++k) takenPlain[k] -= row[k];
        std::vector<float> means(count, -7.0f), meansPlain(count);
        // One seventh has no exact binary form, so the product must be formed in double and
        // narrowed once. Narrowing earlier would round some means differently.
        const double w = 1.0 / 7.0;
        for (std::size_t k = kernels::storeScaledSums(added.data(), w, means.data(), count);
             k < count; ++k)
            means[k] = float(added[k] * w);
        for (std::size_t k = 0; k < count; ++k) meansPlain[k] = float(addedPlain[k] * w);
        // Raw bytes are compared, so even a not-a-number must match in its bits. That holds
        // because the start values are finite and each sum has at most one such operand, so
        // operand order cannot change which one comes out.
        EXPECT_EQ(0, std::memcmp(added.data(), addedPlain.data(), count * sizeof(double)))
            << "sums in on " << target;
        EXPECT_EQ(0, std::memcmp(taken.data(), takenPlain.data(), count * sizeof(double)))
            << "sums out on " << target;
        EXPECT_TRUE(sameFloatBits(means, meansPlain)) << "means on " << target;
    });
}

// The coarse Gaussian's row steps against their plain loops (a kernel's count done, the loop
// the rest, as the callers do).
TEST_F(KernelTargets, CoarseGaussianRowsMatchThePlainLoopsAtEveryWidth) {
    const std::vector<float> a = sampleFloats();
    // Reversed so that the special values of one row meet ordinary values of the other.
    const std::vector<float> b(a.rbegin(), a.rend());
    const std::size_t n = a.size();
    const float weights[5] = {0.1f, 0.2f, 0.4f, 0.2f, 0.1f};
    // Node columns and fractions of 40 output pixels over a line of 19 nodes.
    std::vector<int> columns(40);
    std::vector<float> fractions(40);
    for (int x = 0; x < 40; ++x) {
        // Columns run from 0 to 17 because each pixel also reads the node to its right, at most
        // node 18, the last of the 19. They jump about (0, 7, 14, 3, ...), so a kernel cannot
        // count on neighbouring pixels sharing a node.
        columns[std::size_t(x)] = (x * 7) % 18;
        fractions[std::size_t(x)] = float(x % 9) / 9.0f;
    }
    forEachTarget([&](const std::string& target) {
        std::vector<float> mixed(n, -7.0f), mixedPlain(n);
        for (std::size_t i = kernels::mixRows(mixed.data(), a.data(), b.data(), 0.3f, n); i < n;
             ++i)
            mixed[i] = a[i] + 0.3f * (b[i] - a[i]);
        // The form a + t × (b - a) is part of what is compared: (1 - t) × a + t × b is equal on
        // paper but rounds differently.
        for (std::size_t i = 0; i < n; ++i) mixedPlain[i] = a[i] + 0.3f * (b[i] - a[i]);
        EXPECT_TRUE(sameFloatBits(mixed, mixedPlain)) << "mix on " << target;

        std::vector<float> sum(n, -7.0f), sumPlain(n);
        for (std::size_t i = kernels::addRows(sum.data(), a.data(), b.data(), n); i < n; ++i)
            sum[i] = a[i] + b[i];
        // With a null first row, addRows adds the second row onto what the output already holds.
        // The expected value is therefore (a + b) + a, summed in that order.
        for (std::size_t i = kernels::addRows(sum.data(), nullptr, a.data(), n); i < n; ++i)
            sum[i] += a[i];
        for (std::size_t i = 0; i < n; ++i) sumPlain[i] = (a[i] + b[i]) + a[i];
        EXPECT_TRUE(sameFloatBits(sum, sumPlain)) << "row sums on " << target;

        // Taps along a row (stride 4) and down rows (stride 60), with and without the 0.
        for (const std::size_t stride : {std::size_t(4), std::size_t(60)}) {
            for (const bool fromZero : {false, true}) {
                // The fifth tap reads 4 × stride floats ahead, so the output stops that much
                // earlier: 300 - 16 = 284 floats for stride 4, and 300 - 240 = 60 for stride 60.
                const std::size_t length = n - 4 * stride;
                std::vector<float> taps(length, -7.0f), tapsPlain(length);
                // Adds the taps from first to last, because another order would round differently.
                // Starting from zero matters only for a first product of -0.0, which becomes 0.0,
                // and the bitwise comparison sees that sign.
                const auto plainTap = [&](std::size_t x) {
                    float acc = weights[0] * a[x];
                    if (fromZero) acc = 0.0f + acc;
                    for (int t = 1; t < 5; ++t) acc += weights[t] * a[x + std::size_t(t) * stride];
                    return acc;
                };
                for (std::size_t x = kernels::tapSum(taps.data(), a.data(), stride, weights, 5,
                                                     length, fromZero);
                     x < length; ++x)
                    taps[x] = plainTap(x);
                for (std::size_t x = 0; x < length; ++x) tapsPlain[x] = plainTap(x);
                EXPECT_TRUE(sameFloatBits(taps, tapsPlain))
                    << "taps, stride " << stride << ", from zero " << fromZero << " on " << target;
            }
        }

        // Blocks of three pixels: their means.
        const int blocks = int(kTargetPixels / 3);
        std::vector<float> means(4 * std::size_t(blocks), -7.0f), meansPlain(means.size());
        // Each channel adds its three pixels in order, starting from 0, and is multiplied once at
        // the end by 0.25, the same factor that is handed to the kernel.
        const auto plainMean = [&](std::vector<float>& out, int block) {
            float acc[4] = {0, 0, 0, 0};
            for (int m = 0; m < 3; ++m)
                for (int k = 0; k < 4; ++k) acc[k] += a[std::size_t(4 * (3 * block + m) + k)];
            for (int k = 0; k < 4; ++k) out[std::size_t(4 * block + k)] = acc[k] * 0.25f;
        };
        for (int block = kernels::blockMeans(a.data(), means.data(), blocks, 3, 0.25f);
             block < blocks; ++block)
            plainMean(means, block);
        for (int block = 0; block < blocks; ++block) plainMean(meansPlain, block);
        EXPECT_TRUE(sameFloatBits(means, meansPlain)) << "block means on " << target;

        // 160 floats are the 40 output pixels of four channels each.
        std::vector<float> spread(160, -7.0f), spreadPlain(160);
        const auto plainSpread = [&](std::vector<float>& out, int x) {
            // A node is four floats wide, so node[4 + k] is the same channel of the next node.
            const float* node = a.data() + 4 * columns[std::size_t(x)];
            const float f = fractions[std::size_t(x)];
            for (int k = 0; k < 4; ++k)
                out[std::size_t(4 * x + k)] = node[k] + f * (node[4 + k] - node[k]);
        };
        for (int x = kernels::spreadBetweenNodes(spread.data(), a.data(), columns.data(),
                                                 fractions.data(), 40);
             x < 40; ++x)
            plainSpread(spread, x);
        for (int x = 0; x < 40; ++x) plainSpread(spreadPlain, x);
        EXPECT_TRUE(sameFloatBits(spread, spreadPlain)) << "spread between nodes on " << target;
    });
}

// Whole filters rendered at each width against the one-lane build, where every kernel of a
// pixel or more leaves its row to the per-pixel code: the kernels' cuts between vectors and
// tails, at edges and inside, change nothing.
TEST_F(KernelTargets, FiltersMatchTheOneLaneBuildAtEveryWidth) {
    // The width of 41 is odd, so any vector of two or more pixels leaves a tail in every row. The
    // generator's seed is fixed, and the draws below depend on their order: adding one changes all
    // the data that follow.
    cv::Mat pixels(27, 41, CV_32FC4);
    cv::RNG rng(5);
    for (int y = 0; y < pixels.rows; ++y) {
        for (int x = 0; x < pixels.cols; ++x) {
            auto& p = pixels.at<cv::Vec4f>(y, x);
            // Places fully opaque and fully clear pixels on slanted lines, so they fall at
            // changing positions within a vector from row to row.
            const float a = (x + y) % 7 == 0        ? 1.0f
                            : (x + 2 * y) % 11 == 0 ? 0.0f
                                                    : rng.uniform(0.0f, 1.0f);
            // Colours are drawn no higher than the alpha, which keeps the pixels validly
            // premultiplied; under alpha 0 they are 0.
            for (int c = 0; c < 3; ++c) p[c] = rng.uniform(0.0f, a);
            p[3] = a;
        }
    }
    // Colours far past the tables (a faint alpha under a brighter colour): the per-pixel
    // formulas take them, and the curves' last entry.
    pixels.at<cv::Vec4f>(3, 5) = cv::Vec4f(1e-20f, 2e-30f, 0, 1e-30f);
    // Divided by its alpha of 0.3, this pixel has colours of about 1.67, 3 and 10. The two odd
    // pixels are set after the loop, which would otherwise overwrite them.
    pixels.at<cv::Vec4f>(20, 30) = cv::Vec4f(0.5f, 0.9f, 3.0f, 0.3f);
    const Image in = Image::fromPixels(pixels);
    // The same picture in blue-first bytes: reductions read them where they lie.
    QImage bitmap(pixels.cols, pixels.rows, QImage::Format_ARGB32_Premultiplied);
    // Converted row by row through scanLine, since a QImage row has its own start and may be
    // padded. The last argument swaps red and blue for the blue-first layout.
    for (int y = 0; y < pixels.rows; ++y)
        floatsToBytes(pixels.ptr<float>(y), bitmap.scanLine(y), std::size_t(pixels.cols), true);
    const Image bytes = Image::fromBitmap(bitmap);
    // 17 entries of three channels for the curves; the cube below has 5 nodes a side and four
    // floats a node. Both sizes must match the counts passed to colorCurves and colorCube.
    auto curve = std::make_shared<std::vector<float>>(17 * 3);
    for (auto& v : *curve) v = rng.uniform(0.0f, 1.0f);
    auto cube = std::make_shared<std::vector<float>>(5 * 5 * 5 * 4);
    for (auto& v : *cube) v = rng.uniform(-0.1f, 1.1f);
    // Each entry pairs a filter with the name shown on failure. Most shifts have a fractional
    // part, so pixels are interpolated and not merely copied. The vertical box uses an angle of a
    // quarter turn in radians, apart from the slanted blur after it.
    const std::vector<std::pair<const char*, Image>> filters = {
        {"colour cube", in.colorCube(cube, 5)},
        {"exposure", exposureAdjusted(in, 0.7)},
        {"temperature", temperatureAndTint(in, 6500, 0, 5000, 10)},
        {"colour controls", colorControls(in, 0.1, 1.2, 0.8)},
        {"vibrance", vibranceAdjusted(in, 0.6)},
        {"curves", colorCurves(in, curve, 17)},
        {"unsharp mask", unsharpMasked(in, 2.5, 0.7)},
        {"luminance sharpening", sharpenedLuminance(in, 0.6, 1.5)},
        {"highlights and shadows", highlightShadowAdjusted(in, 0.6, 0.4, 3)},
        {"vignette", vignetted(in, ImagePoint{17.5, 9.25}, 20, 0.8, 0.5)},
        {"vertical box", directionalBlurred(in, 4, 1.5707963267948966)},
        {"directional blur", directionalBlurred(in, 5, 0.6)},
        {"zoom blur", zoomBlurred(in, ImagePoint{20.5, 13}, 6)},
        {"rotation", in.transformed(Affine{0.9, 0.3, -0.3, 0.9, 3.5, 1.25})},
        {"scale", in.transformed(Affine{1.7, 0, 0, 1.3, 2.25, -1.5})},
        {"move", in.transformed(Affine::translation(2.25, -1.5))},
        {"coarse Gaussian", in.gaussianBlurred(30)},
        {"smooth reduction",
         in.transformed(Affine{0.45, 0, 0, 0.6, 1.5, 2}, Sampling::highQuality)},
        {"smooth reduction of repeated edges",
         in.clampedToExtent().transformed(Affine{0.45, 0, 0, 0.6, 1.5, 2}, Sampling::highQuality)},
        {"smooth reduction of bytes",
         bytes.transformed(Affine{0.45, 0, 0, 0.6, 1.5, 2}, Sampling::highQuality)},
        {"smooth reduction of bytes with repeated edges",
         bytes.clampedToExtent().transformed(Affine{0.5, 0, 0, 0.5, -1.25, 0.5},
                                             Sampling::highQuality)},
        {"bicubic move", in.transformed(Affine::translation(2.37, -1.61), Sampling::highQuality)},
        {"bicubic scale", in.transformed(Affine{1.3, 0, 0, 0.9, 0.5, 1.25}, Sampling::highQuality)},
        {"radial gradient",
         Image::radialGradient(ImagePoint{12.5, 7}, 3, 19, Color4{1, 0.5f, 0.2f, 1},
                               Color4{0, 0.3f, 0.9f, 0.4f})},
    };
    // Reaches past the picture by 6 columns and 5 rows on every side (41 + 12 = 53 and 27 + 10 =
    // 37), so the filters' edges and the empty surroundings are compared too.
    const PixelRect rect{-6, -5, 53, 37};
    const auto render = [&](const Image& image) {
        // The same images are rendered again for each target. A result kept from an earlier target
        // would otherwise stand in for the kernels under test.
        clearRenderCaches();
        cv::Mat out;
        // An EXPECT, because an ASSERT can only be used in a function that returns nothing, and
        // this lambda returns the pixels.
        EXPECT_TRUE(renderPixels(image, rect, out));
        // A deep copy, so the stored result shares no memory with anything a later render writes
        // to.
        return out.clone();
    };
    // The reference must be rendered before forEachTarget runs, since that replaces the forced
    // target on each turn.
    hwy::SetSupportedTargetsForTest(HWY_SCALAR);
    std::vector<cv::Mat> plain;
    for (const auto& f : filters) plain.push_back(render(f.second));
    forEachTarget([&](const std::string& target) {
        for (std::size_t k = 0; k < filters.size(); ++k) {
            const cv::Mat out = render(filters[k].second);
            // Stops this target's comparison if the sizes differ; the pixel comparison means
            // nothing then.
            ASSERT_EQ(out.size(), plain[k].size());
            const std::vector<float> a(out.begin<float>(), out.end<float>());
            const std::vector<float> b(plain[k].begin<float>(), plain[k].end<float>());
            EXPECT_TRUE(sameFloatBits(a, b)) << filters[k].first << " on " << target;
        }
    });
}

TEST_F(KernelTargets, WeightedRowSumsMatchThePlainLoopAtEveryWidth) {
    const std::vector<float> a = sampleFloats();
    const std::vector<float> b(a.rbegin(), a.rend());
    const std::size_t n = a.size();
    // The third row starts one float into a, so its address is offset from the first row's. It
    // holds one float fewer, which is why the sums cover n - 1 = 299 floats.
    const float* rows[3] = {a.data(), b.data(), a.data() + 1};
    const float w[3] = {0.3f, 0.45f, 0.25f};
    forEachTarget([&](const std::string& target) {
        std::vector<float> sums(n - 1, -7.0f), plain(n - 1);
        // The first product opens the sum and the others are added in row order. The kernel must
        // keep that order to round alike.
        const auto plainSum = [&](std::size_t x) {
            float sum = rows[0][x] * w[0];
            for (int k = 1; k < 3; ++k) sum += rows[k][x] * w[k];
            return sum;
        };
        for (std::size_t x = kernels::sumWeightedRows(rows, w, 3, sums.data(), n - 1); x < n - 1;
             ++x)
            sums[x] = plainSum(x);
        for (std::size_t x = 0; x < n - 1; ++x) plain[x] = plainSum(x);
        EXPECT_TRUE(sameFloatBits(sums, plain)) << "weighted rows on " << target;
    });
}

// The grain's noise one pixel at a time, as the hash defines it.
float grainGrey(std::int64_t x, std::int64_t y, const kernels::NoiseHash& hash) {
    // The casts turn negative coordinates into their 64-bit two's complement form, so the shifts
    // and exclusive ors below are well defined for them.
    const auto px = static_cast<std::uint64_t>(x);
    // The row goes into the upper half and the column, folded to 32 bits, into the lower. Column
    // 2^32 has low half 0 and high half 1, so it gets the same index as column 1. For row -3 the
    // upper half is FFFFFFFD.
    const std::uint64_t index =
        (static_cast<std::uint64_t>(y) << 32) ^ (px & 0xFFFFFFFFull) ^ (px >> 32);
    // The products wrap modulo 2^64, and that wrapping is part of the hash; a kernel that
    // multiplies in narrower lanes must arrive at the same low 64 bits.
    std::uint64_t h = (index * hash.a) ^ hash.stream;
    h ^= h >> 31;
    h *= hash.mix;
    // The mixed number has at most 53 bits, so the double holds it exactly and the scaled value
    // stays below 1. The single rounding is the one to float, which can bring the largest values
    // up to 1.
    return static_cast<float>(static_cast<double>((h >> 11) ^ (h >> 40)) * 0x1.0p-53);
}

TEST_F(KernelTargets, GrainRowsMatchTheNoiseHashAtEveryWidth) {
    const kernels::NoiseHash hash{0x9E3779B97F4A7C15ull, 29 * 0xC2B2AE3D27D4EB4Full,
                                  0x94D049BB133111EBull};
    // Used only when the grain is kept within another picture. Its alphas include 0, values above
    // 1, negative ones and not a number.
    const std::vector<float> inside = sampleFloats();
    const float alpha = 0.7f;
    // Columns across 2^32, where the index folds the high half in; a negative row.
    const std::int64_t x = (std::int64_t(1) << 32) - 20, y = -3;
    forEachTarget([&](const std::string& target) {
        // Runs the kernel without a second picture, passed as null, and then with one.
        for (bool within : {false, true}) {
            std::vector<float> row(4 * kTargetPixels, -7.0f);
            const std::size_t done = kernels::grainRow(x, y, kTargetPixels, alpha, row.data(),
                                                       within ? inside.data() : nullptr, hash);
            ASSERT_LE(done, kTargetPixels);
            // Filled with -7 like the kernel's row, and computed only for the pixels reported as
            // done. Comparing the whole rows therefore also proves that the kernel writes nothing
            // beyond its count.
            std::vector<float> expected(4 * kTargetPixels, -7.0f);
            for (std::size_t p = 0; p < done; ++p) {
                const float grey = grainGrey(x + std::int64_t(p), y, hash) * alpha;
                const float values[4] = {grey, grey, grey, alpha};
                for (int c = 0; c < 4; ++c) {
                    const float ab = inside[4 * p + 3];
                    // The product with 0 is not idle: where the inside pixel holds infinity or not
                    // a number it yields not a number, and the kernel must do the same.
                    expected[4 * p + c] =
                        within ? values[c] * ab + inside[4 * p + c] * 0.0f : values[c];
                }
            }
            EXPECT_TRUE(sameFloatBits(row, expected))
                << "grain, inside " << within << " on " << target;
        }
    });
}

TEST_F(KernelTargets, YuvRowsMatchThePerPixelCodeAtEveryWidth) {
    // Bytes over the whole range, the extremes included, in four rows.
    std::vector<std::uint8_t> rows[4] = {sampleBytes(3), sampleBytes(11), sampleBytes(19),
                                         sampleBytes(23)};
    // Puts 0 at positions 0, 4, 8 and 12 of the first row, and likewise 0 in the third; the second
    // and fourth rows get 255 at their own positions. The remaining bytes stay random.
    for (std::size_t k = 0; k < 16; ++k) rows[k % 4][k] = k % 2 ? 255 : 0;
    forEachTarget([&](const std::string& target) {
        std::vector<std::uint8_t> y(kTargetPixels, 7), yPlain(kTargetPixels, 7);
        const std::size_t done = kernels::lumaRow(rows[0].data(), y.data(), kTargetPixels);
        ASSERT_LE(done, kTargetPixels);
        // Resumes where the kernel stopped: four bytes a pixel on the way in, one luma byte on the
        // way out. A count that disagrees with what was written leaves a wrong or unfilled byte.
        scalar::lumaRow(rows[0].data() + 4 * done, y.data() + done, kTargetPixels - done);
        scalar::lumaRow(rows[0].data(), yPlain.data(), kTargetPixels);
        EXPECT_EQ(y, yPlain) << "luma on " << target;

        std::vector<std::int32_t> sums[3], plain[3];
        for (int c = 0; c < 3; ++c) {
            // Starts at -1, a value that a sum of bytes cannot have, so an entry left unwritten
            // stands out.
            sums[c].assign(kTargetPixels, -1);
            plain[c].assign(kTargetPixels, -1);
        }
        const std::size_t summed =
            kernels::chromaSums(rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(),
                                sums[0].data(), sums[1].data(), sums[2].data(), kTargetPixels);
        ASSERT_LE(summed, kTargetPixels);
        scalar::chromaSums(rows[0].data() + 4 * summed, rows[1].data() + 4 * summed,
                           rows[2].data() + 4 * summed, rows[3].data() + 4 * summed,
                           sums[0].data() + summed, sums[1].data() + summed,
                           sums[2].data() + summed, kTargetPixels - summed);
        scalar::chromaSums(rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(),
                           plain[0].data(), plain[1].data(), plain[2].data(), kTargetPixels);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(sums[c], plain[c]) << "sums " << c << " on " << target;

        // 75 / 2 = 37 pairs: one chroma sample covers two columns, and the odd last column is left
        // out of this step.
        const std::size_t pairs = kTargetPixels / 2;
        std::vector<std::uint8_t> u(pairs), v(pairs), uPlain(pairs), vPlain(pairs);
        // Reads the per-pixel sums, not the kernel's, so an error in the previous step is not
        // reported a second time here. Each pair uses up two sums, hence the offsets of 2 × paired
        // below.
        const std::size_t paired = kernels::chromaPairs(plain[0].data(), plain[1].data(),
                                                        plain[2].data(), u.data(), v.data(), pairs);
        ASSERT_LE(paired, pairs);
        scalar::chromaPairs(plain[0].data() + 2 * paired, plain[1].data() + 2 * paired,
                            plain[2].data() + 2 * paired, u.data() + paired, v.data() + paired,
                            pairs - paired);
        scalar::chromaPairs(plain[0].data(), plain[1].data(), plain[2].data(), uPlain.data(),
                            vPlain.data(), pairs);
        EXPECT_EQ(u, uPlain) << "U on " << target;
        EXPECT_EQ(v, vPlain) << "V on " << target;
    });
}

TEST_F(KernelTargets, YuvToBgraRowsMatchThePerPixelCodeAtEveryWidth) {
    // Bytes over the whole range, the extremes included; BT.709 limited and BT.601 full range
    // (libswscale's inverse tables).
    std::vector<std::uint8_t> y = sampleBytes(5), u = sampleBytes(13), v = sampleBytes(17);
    // The extremes alternate at the same index in all three rows. Since one chroma sample serves
    // two pixels, those in u and v reach pixels 0 to 15, while those in y cover pixels 0 to 7.
    for (std::size_t k = 0; k < 8; ++k) y[k] = u[k] = v[k] = k % 2 ? 255 : 0;
    const int bt709[4] = {117489, 138438, 13975, 34925};
    const int bt601[4] = {104597, 132201, 25675, 53279};
    // Rounds up to 38 samples, because the odd last pixel still needs a chroma sample of its own.
    const std::size_t chroma = (kTargetPixels + 1) / 2;
    forEachTarget([&](const std::string& target) {
        for (const auto& [table, full] : {std::pair{bt709, false}, std::pair{bt601, true}}) {
            const YuvToBgraWeights weights = yuvToBgraWeights(table, full);
            // The two rows start with different values, so a byte that either side, or both,
            // leaves unwritten makes them differ.
            std::vector<std::uint8_t> got(kTargetPixels * 4, 7), want(kTargetPixels * 4, 9);
            const std::size_t done = kernels::yuvRowToBgra(y.data(), u.data(), v.data(), got.data(),
                                                           kTargetPixels, chroma, weights);
            ASSERT_LE(done, kTargetPixels);
            // The count must be even, because the per-pixel code resumes at chroma sample done /
            // 2. For example, after 64 pixels it goes on at luma 64, chroma 32 and output byte
            // 256.
            ASSERT_EQ(done % 2, 0u);
            scalar::yuvRowToBgra(y.data() + done, u.data() + done / 2, v.data() + done / 2,
                                 got.data() + 4 * done, kTargetPixels - done, weights);
            scalar::yuvRowToBgra(y.data(), u.data(), v.data(), want.data(), kTargetPixels, weights);
            EXPECT_EQ(got, want) << "full range " << full << " on " << target;
        }
    });
}

TEST_F(KernelTargets, PlanarPixelsPremultiplyLikeThePerPixelCodeAtEveryWidth) {
    // Every colour with every alpha, in a row whose length leaves a tail at every width.
    const std::size_t n = 256 * 256 + 13;
    std::vector<std::uint8_t> r(n), g(n), b(n), a(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Red runs through all 256 values while the alpha stays put, so each block of 256 pixels
        // pairs one alpha with every red.
        r[i] = std::uint8_t(i);
        g[i] = std::uint8_t(255 - i);
        // 7 shares no factor with 256, so blue too takes each value once in a block, in another
        // order than red and green.
        b[i] = std::uint8_t(i * 7);
        // The last 13 pixels have i / 256 = 256, which wraps to alpha 0.
        a[i] = std::uint8_t(i / 256);
    }
    std::vector<std::uint8_t> want(4 * n);
    // Computed once, as it does not depend on the target. For colour 200 and alpha 128 the rounded
    // product is (25600 + 127) / 255 = 100. The check that follows reads every fourth byte against
    // red, which is therefore the first byte of a pixel.
    scalar::interleavePremultiplied(r.data(), g.data(), b.data(), a.data(), want.data(), n);
    // The per-pixel code is the rounded product (c × a + 127) ÷ 255.
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(want[4 * i], (r[i] * a[i] + 127) / 255) << i;
    forEachTarget([&](const std::string& target) {
        std::vector<std::uint8_t> got(4 * n, 7);
        interleavePremultiplied(r.data(), g.data(), b.data(), a.data(), got.data(), n);
        EXPECT_EQ(got, want) << target;
    });
}

TEST_F(KernelTargets, PaethFilterMatchesThePerByteCodeAtEveryWidth) {
    // Random rows and rows of extremes, so every branch of the predictor is taken.
    std::vector<std::uint8_t> row = sampleBytes(3), above = sampleBytes(11);
    // The patterns repeat after 3 and 2 bytes, so together they run through every pairing of 0 and
    // 255 in each 6 bytes.
    for (std::size_t k = 0; k < 40; ++k) {
        row[k] = k % 3 ? 255 : 0;
        above[k] = k % 2 ? 255 : 0;
    }
    forEachTarget([&](const std::string& target) {
        // The pixel size is the distance back to the left neighbour. With small sizes that
        // neighbour lies within the same vector, so the kernel must not mix up filtered and
        // unfiltered bytes.
        for (std::size_t bpp : {1, 3, 4}) {
            // Covers an empty row, a row of 2 bytes (for sizes 3 and 4 shorter than one pixel, so
            // no byte has a left neighbour), 295 bytes, which end in the middle of such a pixel,
            // and the full 300.
            for (std::size_t bytes : {std::size_t(0), std::size_t(2), row.size() - 5, row.size()}) {
                // Unequal fill values, 9 and 8, make a byte that neither side writes show up as a
                // difference.
                std::vector<std::uint8_t> got(bytes, 9), want(bytes, 8);
                paethFilterRow(row.data(), above.data(), got.data(), bytes, bpp);
                scalar::paethFilterRow(row.data(), above.data(), want.data(), 0, bytes, bpp);
                EXPECT_EQ(got, want) << bpp << " bytes a pixel, " << bytes << " on " << target;
            }
        }
    });
    // The per-byte code is PNG's predictor: the nearest of left, up and upper left to
    // left + up - upper left, ties in that order.
    const std::uint8_t r[] = {10, 20}, u[] = {30, 25};
    std::uint8_t out[2];
    // The first byte has no left or upper-left neighbour, so both count as 0. The estimate is 30,
    // up is nearest, and 10 - 30 wraps to 236. For the second the estimate is 10 + 25 - 30 = 5, at
    // distances 5, 20 and 25, so left wins and the result is 10.
    scalar::paethFilterRow(r, u, out, 0, 2, 1);
    EXPECT_EQ(out[0], std::uint8_t(10 - 30));  // left 0, up 30, corner 0: up
    EXPECT_EQ(out[1], std::uint8_t(20 - 10));  // left 10, up 25, corner 30: p = 5, left nearest
}

}  // namespace
}  // namespace pelmora
