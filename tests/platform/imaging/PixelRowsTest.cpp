/*
 * Checks row functions that work on pixels of four channels, alpha last, held as bytes or floats.
 * Rows are filled from small tables or index formulas, so a pixel's expected value can be worked
 * out from its position. Results are compared with a formula written out per channel, or with a
 * chain of simpler row functions that the faster one has to match. The byte mix thus leans on the
 * two byte and float conversions, and the one-pass functions lean on premultiplyRow and
 * unpremultiplyRow, so a break in those shows up in several tests. EXPECT_FLOAT_EQ leaves room for
 * rounding; EXPECT_EQ on floats does not.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/imaging/PixelRows.h"

namespace pelmora {
namespace {

// Seven pixels: the vector loop's four and a tail of three.
constexpr std::size_t kPixels = 7;

TEST(PixelRows, BytesRoundTripThroughFloatsInBothOrders) {
    std::vector<std::uint8_t> bytes(kPixels * 4);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(i * 37 % 256);
    // Without this the second pixel would be 148, 185, 222 with alpha 3, and floatsToBytes would
    // cut its colours down to 3, so the trip back could not match.
    for (std::size_t p = 0; p < kPixels; ++p) bytes[p * 4 + 3] = 255;  // opaque: nothing clamps
    for (bool swap : {false, true}) {
        std::vector<float> floats(kPixels * 4);
        bytesToFloats(bytes.data(), floats.data(), kPixels, swap);
        // With swap set, byte 2 lands in float 0 and byte 0 in float 2; channels 1 and 3 keep
        // their places. The same flag on the way back undoes the exchange.
        const int r = swap ? 2 : 0;
        for (std::size_t p = 0; p < kPixels; ++p) {
            EXPECT_FLOAT_EQ(floats[p * 4], bytes[p * 4 + r] / 255.0f) << p;
            EXPECT_FLOAT_EQ(floats[p * 4 + 2], bytes[p * 4 + 2 - r] / 255.0f) << p;
        }
        std::vector<std::uint8_t> back(kPixels * 4);
        floatsToBytes(floats.data(), back.data(), kPixels, swap);
        EXPECT_EQ(back, bytes) << "swap " << swap;
    }
}

TEST(PixelRows, FloatsToBytesClampsAlphaThenColourToAlpha) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float in[4];
        std::uint8_t out[4];
    };
    // Alpha is limited to 0...1 first and colour to 0...alpha after it, then the value is scaled
    // by 255 and rounded. In the first case 0.75 is cut to 0.5, and 127.5 becomes 128; in the
    // second, alpha 3 counts as 1, so colour 2 gives 255 and 0.1 gives 25.5, rounded to 26.
    const Case cases[] = {
        {{0.5f, 0.25f, 0.75f, 0.5f}, {128, 64, 128, 128}},  // colour above alpha
        {{2, -1, 0.1f, 3}, {255, 0, 26, 255}},              // alpha above 1
        {{nan, 0.2f, 0.2f, 1}, {0, 51, 51, 255}},           // NaN colour
        {{0.3f, 0.3f, 0.3f, nan}, {0, 0, 0, 0}},            // NaN alpha
        {{0.2f, 0.2f, 0.2f, -1}, {0, 0, 0, 0}},             // negative alpha
    };
    std::vector<float> in;
    // Pixels 0 to 3 take the first four cases and the tail takes the fifth, first and second, so
    // the first two cases go through both loops.
    for (std::size_t p = 0; p < kPixels; ++p)
        in.insert(in.end(), cases[p % 5].in, cases[p % 5].in + 4);
    std::vector<std::uint8_t> out(kPixels * 4);
    floatsToBytes(in.data(), out.data(), kPixels, false);
    for (std::size_t p = 0; p < kPixels; ++p) {
        for (int c = 0; c < 4; ++c) EXPECT_EQ(out[p * 4 + c], cases[p % 5].out[c]) << p << "/" << c;
    }
}

TEST(PixelRows, ByteMixMatchesTheFloatPathToWithinOneLevelAtHalves) {
    // Every pair of byte values in both orders, some colours above their alpha, at mixes that
    // land on halves and between; the tail of the row takes the scalar loop.
    std::vector<std::uint8_t> a, b;
    for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 256; ++y) {
            const std::uint8_t pa[4] = {std::uint8_t(x), std::uint8_t(y), std::uint8_t(255 - x),
                                        std::uint8_t(std::max(x, 200))};
            const std::uint8_t pb[4] = {std::uint8_t(y), std::uint8_t(x), std::uint8_t(255 - y),
                                        std::uint8_t(std::max(y, 100))};
            a.insert(a.end(), pa, pa + 4);
            b.insert(b.end(), pb, pb + 4);
        }
    }
    // Three more pixels after the 65,536 pairs make 65,539, which leaves a remainder of three
    // after groups of four.
    a.insert(a.end(), {7, 9, 11, 200, 250, 1, 3, 255, 90, 80, 70, 60});
    b.insert(b.end(), {200, 100, 0, 255, 3, 2, 1, 128, 10, 20, 30, 40});
    const std::size_t n = a.size() / 4;
    std::vector<float> fa(a.size()), fb(b.size()), mixed(a.size());
    std::vector<std::uint8_t> expected(a.size()), got(a.size());
    for (const float k : {0.0f, 0.25f, 0.5f, 0.3f, 0.999f, 1.0f}) {
        for (const bool swapA : {false, true}) {
            for (const bool swapB : {false, true}) {
                bytesToFloats(a.data(), fa.data(), n, swapA);
                bytesToFloats(b.data(), fb.data(), n, swapB);
                // The reference mixes in floats before any clamping. Limiting colour to alpha in
                // the inputs first would give other results, because a colour above its alpha in
                // one row can fall below the mixed alpha.
                for (std::size_t i = 0; i < mixed.size(); ++i) {
                    mixed[i] = fa[i] + (fb[i] - fa[i]) * k;
                }
                floatsToBytes(mixed.data(), expected.data(), n, false);
                mixBytesRow(a.data(), swapA, b.data(), swapB, got.data(), n, k);
                for (std::size_t i = 0; i < got.size(); ++i) {
                    ASSERT_LE(std::abs(int(got[i]) - int(expected[i])), 1) << k << " " << i;
                    if (got[i] == expected[i]) continue;
                    // Only a value within 1/32 of a half may round the other way.
                    const std::size_t p = i / 4, c = i % 4;
                    // Gives the unrounded mix, in byte levels, for one output channel. A swapped
                    // input is read with 0 and 2 exchanged, since the output is unswapped: with
                    // swapA, output channel 0 comes from byte 2 of a.
                    auto exact = [&](std::size_t ch) {
                        const std::size_t ia = ch == 1 || ch == 3 ? ch : (swapA ? 2 - ch : ch);
                        const std::size_t ib = ch == 1 || ch == 3 ? ch : (swapB ? 2 - ch : ch);
                        const double x = a[p * 4 + ia], y = b[p * 4 + ib];
                        return x + (y - x) * double(k);
                    };
                    // Colour above alpha is alpha.
                    const double v = c == 3 ? exact(3) : std::min(exact(c), exact(3));
                    const double fraction = v - std::floor(v);
                    // Bytes 10 and 13 mixed at 0.5 give 11.5, where 11 and 12 are both accepted.
                    // An exact value of 11.6 is 0.1 away from the half, more than 1/32, so there
                    // the two paths have to agree.
                    EXPECT_LT(std::abs(fraction - 0.5), 1.0 / 32) << k << " " << i;
                }
            }
        }
    }
}

TEST(PixelRows, SourceOverMatchesThePremultipliedFormulaInPlace) {
    std::vector<float> source(kPixels * 4), backdrop(kPixels * 4);
    for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] = float(i % 5) / 8;
        backdrop[i] = float(i % 3) / 3;
    }
    std::vector<float> out = backdrop;
    // The output row is also the backdrop, so a pixel has to be read in full before it is
    // overwritten. The expected values come from the untouched copy: in pixel 0, channel 1 is 1/8
    // + 1/3 * (1 - 3/8).
    sourceOverRow(source.data(), out.data(), out.data(), kPixels);
    for (std::size_t p = 0; p < kPixels; ++p) {
        const float k = 1 - source[p * 4 + 3];
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(out[p * 4 + c], source[p * 4 + c] + backdrop[p * 4 + c] * k);
        }
    }
}

TEST(PixelRows, StraightAndPremultipliedColourConvertWithAlphaRules) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // in (premultiplied), its straight colour, and that straight colour premultiplied again.
    struct Case {
        float in[4], straight[4], again[4];
    };
    // Unpremultiplying keeps alpha as it is, even -2 or 2, and zeroes the colour when alpha is not
    // positive. Premultiplying then clamps alpha: 0.5 under alpha 2 becomes 0.25 straight, and
    // stays 0.25 when multiplied by the clamped alpha of 1.
    const Case cases[] = {
        {{0.25f, 0.5f, 0.1f, 0.5f}, {0.5f, 1, 0.2f, 0.5f}, {0.25f, 0.5f, 0.1f, 0.5f}},
        {{0.3f, 0.3f, 0.3f, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {{0.3f, 0.3f, 0.3f, -2}, {0, 0, 0, -2}, {0, 0, 0, 0}},
        {{0.5f, 0.5f, 0.5f, 2}, {0.25f, 0.25f, 0.25f, 2}, {0.25f, 0.25f, 0.25f, 1}},
    };
    std::vector<float> row;
    for (std::size_t p = 0; p < kPixels; ++p)
        row.insert(row.end(), cases[p % 4].in, cases[p % 4].in + 4);
    unpremultiplyRow(row.data(), row.data(), kPixels);
    for (std::size_t p = 0; p < kPixels; ++p) {
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(row[p * 4 + c], cases[p % 4].straight[c]) << p;
    }
    premultiplyRow(row.data(), kPixels);
    for (std::size_t p = 0; p < kPixels; ++p) {
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(row[p * 4 + c], cases[p % 4].again[c]) << p;
    }
    // NaN equals nothing, itself included, so it is tried apart from the table; premultiplying has
    // to turn it into a fully zero pixel.
    float straight[4] = {0.5f, 0.5f, 0.5f, nan};
    premultiplyRow(straight, 1);
    EXPECT_EQ(straight[3], 0.0f);
    EXPECT_EQ(straight[0], 0.0f);
}

TEST(PixelRows, OpaqueRunsAndRepremultiplyingKeepTheTwoPassResults) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Runs of opaque pixels (taken four, eight and sixteen at a time) broken by every kind of
    // alpha.
    const float alphas[] = {1, 1, 1, 1, 1, 1, 1, 1,     1,    1,   1, 1, 1, 0.3f, 1, 1, 1, 1,
                            1, 1, 1, 1, 1, 1, 1, 1,     1,    1,   1, 1, 1, 1,    1, 1, 1, 1,
                            1, 1, 1, 1, 0, 1, 1, 1, 1, -0.5f, 1.7f, nan, 1, 1,   1};
    // There are 51 pixels: the longest opaque run is 26, from index 14 to 39, and the odd count
    // leaves one pixel over after pairs.
    const std::size_t n = std::size(alphas);
    std::vector<float> row;
    for (std::size_t p = 0; p < n; ++p) {
        const float c = 0.1f + 0.07f * float(p);
        row.insert(row.end(), {c, 1.3f - c, -0.2f + c, alphas[p]});
    }
    std::vector<float> straight(row.size());
    unpremultiplyRow(row.data(), straight.data(), n);
    for (std::size_t p = 0; p < n; ++p) {
        const float a = row[4 * p + 3];
        // The colour is multiplied by the reciprocal, not divided by alpha. The two can differ in
        // the last bit, and the comparison below is exact. A NaN alpha fails a > 0 and so gives 0;
        // alpha itself is not compared, because a kept NaN could not equal itself.
        const float k = a > 0 ? 1.0f / a : 0.0f;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(straight[4 * p + c], row[4 * p + c] * k) << p;
    }
    // Premultiplying clamps alpha to 0...1 first (a NaN alpha counts as 0), pixel by pixel,
    // in pairs and in the odd one at the end alike.
    std::vector<float> premultiplied = row;
    premultiplyRow(premultiplied.data(), n);
    for (std::size_t p = 0; p < n; ++p) {
        const float a = row[4 * p + 3] > 0 ? std::min(row[4 * p + 3], 1.0f) : 0.0f;
        EXPECT_EQ(premultiplied[4 * p + 3], a) << p;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(premultiplied[4 * p + c], row[4 * p + c] * a) << p;
    }
    // One pass equals premultiplying and unpremultiplying, bit for bit.
    std::vector<float> twoPasses = row, onePass = row;
    premultiplyRow(twoPasses.data(), n);
    unpremultiplyRow(twoPasses.data(), twoPasses.data(), n);
    // For alpha 0.3 the colour is multiplied by 0.3 and then by its reciprocal, which need not
    // return the same float, so the single pass has to reproduce both roundings. Alpha 1.7 ends as
    // 1 with its colour unchanged; -0.5, 0 and NaN end as zero pixels.
    repremultiplyRow(onePass.data(), n);
    for (std::size_t i = 0; i < row.size(); ++i) EXPECT_EQ(onePass[i], twoPasses[i]) << i;
}

TEST(PixelRows, ColorMatrixOfPremultipliedPixelsIsTheThreeStepsInOnePass) {
    // Groups of sixteen, eight and four pixels share a division: every kind of alpha at every
    // place in a group, and a tail.
    const float alphas[] = {1, 0.3f, 0, -0.5f, 1.7f, 0.6f, 1, 0, 0.25f, 1, -1, 0.9f, 0.05f};
    // The 39 pixels split into two groups of sixteen, one of four and a tail of three. The 13
    // alphas repeat out of step with the groups, so an alpha moves to another place at each
    // repeat.
    const std::size_t n = 3 * std::size(alphas);
    std::vector<float> row;
    for (std::size_t p = 0; p < n; ++p) {
        const float c = 0.1f + 0.07f * float(p % 13), a = alphas[p % std::size(alphas)];
        // The third channel is left unmultiplied, which puts colour under zero and negative alphas
        // as well; unpremultiplying has to drop it.
        row.insert(row.end(), {c * a, (1.3f - c) * a, -0.2f + c, a});
    }
    const float columns[4][4] = {
        {0.9f, 0.1f, 0, 0}, {0.2f, 0.7f, 0.1f, 0}, {0, 0.3f, 1.2f, 0}, {0, 0, 0.05f, 0.8f}};
    const float bias[4] = {0.02f, -0.1f, 0, 0.1f};
    std::vector<float> threeSteps(row.size()), onePass(row.size());
    unpremultiplyRow(row.data(), threeSteps.data(), n);
    // The matrix has to see straight colour, so it stands between the two conversions. It also
    // changes alpha: 0 becomes 0.1 through the bias, so an empty input pixel can gain colour and
    // may not be skipped, while -1 becomes -0.7 and is clamped to 0 by the last step.
    colorMatrixRow(threeSteps.data(), n, columns, bias);
    premultiplyRow(threeSteps.data(), n);
    colorMatrixPremultipliedRow(row.data(), onePass.data(), n, columns, bias);
    for (std::size_t i = 0; i < row.size(); ++i) EXPECT_EQ(onePass[i], threeSteps[i]) << i;
}

TEST(PixelRows, ColorMatrixAndRampFollowTheirFormulas) {
    // The first index is the input channel and the second the output channel: columns[1] adds
    // input 1 to outputs 0 and 1. Nothing is clamped, so an input of 6/7 in channel 2 comes out as
    // 12/7.
    const float columns[4][4] = {{0.5f, 0, 0, 0}, {1, 1, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 0.5f}};
    const float bias[4] = {0.1f, 0, 0, 0.25f};
    std::vector<float> row(kPixels * 4);
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = float(i % 7) / 7;
    const std::vector<float> before = row;
    colorMatrixRow(row.data(), kPixels, columns, bias);
    for (std::size_t p = 0; p < kPixels; ++p) {
        const float* v = &before[p * 4];
        EXPECT_FLOAT_EQ(row[p * 4], 0.5f * v[0] + v[1] + 0.1f);
        EXPECT_FLOAT_EQ(row[p * 4 + 1], v[1]);
        EXPECT_FLOAT_EQ(row[p * 4 + 2], 2 * v[2]);
        EXPECT_FLOAT_EQ(row[p * 4 + 3], 0.5f * v[3] + 0.25f);
    }
    const float from[4] = {0, 0, 0, 1}, to[4] = {1, 0.5f, 0, 1};
    // The last two arguments are t at the first pixel and its step per pixel. The raw values run
    // from -0.25 to 1.25 and are held to 0...1, so the ends repeat the plain end colours.
    rampRow(row.data(), kPixels, from, to, -0.25, 0.25);  // t: 0, 0, 0.25, 0.5, 0.75, 1, 1
    const float ts[] = {0, 0, 0.25f, 0.5f, 0.75f, 1, 1};
    for (std::size_t p = 0; p < kPixels; ++p) {
        EXPECT_FLOAT_EQ(row[p * 4], ts[p]) << p;
        EXPECT_FLOAT_EQ(row[p * 4 + 1], ts[p] / 2) << p;
        EXPECT_FLOAT_EQ(row[p * 4 + 3], 1) << p;
    }
}

}  // namespace
}  // namespace pelmora
