/*
 * Checks blendPixel and blendRow in two stages. Reference functions working in double on straight
 * colours give the value that blendPixel must come near, and blendPixel's own output then becomes
 * the reference for blendRow. Pixels handed to the tested functions are four premultiplied floats
 * with alpha last, source before backdrop, while the reference helpers take the backdrop colour b
 * before the source colour s. Soft light gets a further test on pseudo-random pixels, including a
 * call whose output overwrites its backdrop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/imaging/BlendOp.h"

namespace pelmora {
namespace {

using Colour = std::array<double, 3>;

// The W3C Compositing and Blending Level 1 blend functions, written out independently.
double separable(BlendOp op, double b, double s) {
    switch (op) {
        case BlendOp::darken:
            return std::min(b, s);
        case BlendOp::multiply:
            return b * s;
        case BlendOp::colorBurn:
            // The order of the tests matters: a white backdrop stays 1 even under a source of 0,
            // and only then does a zero source give 0, which also keeps the division away from
            // zero.
            return b == 1 ? 1 : s == 0 ? 0 : 1 - std::min(1.0, (1 - b) / s);
        case BlendOp::linearBurn:
            return b + s - 1;
        case BlendOp::lighten:
            return std::max(b, s);
        case BlendOp::screen:
            return 1 - (1 - b) * (1 - s);
        case BlendOp::colorDodge:
            // Mirrors the burn: a black backdrop stays 0 even when the source is 1, the value that
            // would make the divisor zero.
            return b == 0 ? 0 : s == 1 ? 1 : std::min(1.0, b / (1 - s));
        case BlendOp::linearDodge:
            return b + s;
        case BlendOp::hardLight:
            return s <= 0.5 ? 2 * s * b : 1 - (1 - b) * (1 - (2 * s - 1));
        case BlendOp::overlay:
            // Overlay is hard light with the two roles swapped, so the backdrop picks the branch
            // instead of the source.
            return separable(BlendOp::hardLight, s, b);
        case BlendOp::softLight: {
            if (s <= 0.5) return b - (1 - 2 * s) * b * (1 - b);
            // The two curves meet at b = 0.25, where both give 0.5, so the result has no jump
            // there.
            const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
            return b + (2 * s - 1) * (d - b);
        }
        case BlendOp::difference:
            return std::abs(b - s);
        case BlendOp::exclusion:
            return b + s - 2 * b * s;
        case BlendOp::subtract:
            return b - s;
        case BlendOp::divide:
            return s == 0 ? (b > 0 ? 1 : 0) : b / s;
        default:
            return s;
    }
}

double lum(const Colour& c) {
    return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}

// Pulls channels back into range by scaling their distance from the luminosity l, which keeps l
// unchanged. With {-0.2, 0.5, 0.5}, l is 0.29 and the lowest channel becomes 0.29 - 0.49 * 0.29 /
// 0.49 = 0. The three measures are taken before the loops because the loops overwrite the
// channels.
Colour clip(Colour c) {
    const double l = lum(c), n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
    for (double& v : c) {
        if (n < 0) v = l + (v - l) * l / (l - n);
    }
    for (double& v : c) {
        if (x > 1) v = l + (v - l) * (1 - l) / (x - l);
    }
    return c;
}

// The weights in lum add up to 1, so adding d to each channel moves the luminosity by exactly d.
// The shift can push a channel out of range, hence the clip.
Colour withLum(const Colour& c, double l) {
    const double d = l - lum(c);
    return clip({c[0] + d, c[1] + d, c[2] + d});
}

double sat(const Colour& c) {
    return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}

// Stretches the channels so that the lowest becomes 0 and the highest s, with the middle one in
// proportion: {0.2, 0.5, 0.9} with s = 0.35 gives {0, 0.15, 0.35}. A grey has no spread to divide
// by and becomes black; withLum then restores its lightness.
Colour withSat(const Colour& c, double s) {
    const double lo = std::min({c[0], c[1], c[2]}), hi = std::max({c[0], c[1], c[2]});
    Colour out{};
    for (int k = 0; k < 3; ++k) out[k] = hi > lo ? (c[k] - lo) * s / (hi - lo) : 0;
    return out;
}

// The four cases here mix the channels with one another, so they need whole colours; the other ops
// go channel by channel. Three of them keep the backdrop's luminosity, and luminosity takes the
// source's.
Colour blendColour(BlendOp op, const Colour& b, const Colour& s) {
    switch (op) {
        case BlendOp::hue:
            return withLum(withSat(s, sat(b)), lum(b));
        case BlendOp::saturation:
            return withLum(withSat(b, sat(s)), lum(b));
        case BlendOp::color:
            return withLum(s, lum(b));
        case BlendOp::luminosity:
            return withLum(b, lum(s));
        default:
            return {separable(op, b[0], s[0]), separable(op, b[1], s[1]),
                    separable(op, b[2], s[2])};
    }
}

// Straight colours and alphas in; the premultiplied result of the general formula.
std::array<double, 4> expected(BlendOp op, const Colour& cs, double as, const Colour& cb,
                               double ab) {
    const Colour mixed = op == BlendOp::sourceOver ? cs : blendColour(op, cb, cs);
    std::array<double, 4> out{};
    for (int k = 0; k < 3; ++k) {
        out[k] = as * (1 - ab) * cs[k] + ab * (1 - as) * cb[k] + as * ab * mixed[k];
    }
    out[3] = as + ab * (1 - as);
    return out;
}

TEST(BlendOpTest, EveryModeFollowsItsFormulaOnAGridOfColoursAndAlphas) {
    const std::array<Colour, 6> colours = {Colour{0, 0, 0},       Colour{1, 1, 1},
                                           Colour{0.2, 0.5, 0.9}, Colour{0.9, 0.1, 0.3},
                                           Colour{0.5, 0.5, 0.5}, Colour{0.25, 0.75, 0}};
    const std::array<double, 4> alphas = {0, 0.3, 0.75, 1};
    // Relies on the enumerators being contiguous from 0 with luminosity last; an op placed after
    // it would not be visited.
    for (int m = 0; m <= static_cast<int>(BlendOp::luminosity); ++m) {
        const auto op = static_cast<BlendOp>(m);
        // The whole grid as one row too, so the row's vector loop meets every case.
        std::vector<float> sources, backdrops, wanted;
        for (const Colour& cs : colours)
            for (const Colour& cb : colours)
                for (double as : alphas)
                    for (double ab : alphas) {
                        const auto want = expected(op, cs, as, cb, ab);
                        // Premultiplying by a zero alpha loses the colour, which is harmless to
                        // the comparison because the formula gives that colour zero weight too.
                        const Pixel4 s{float(cs[0] * as), float(cs[1] * as), float(cs[2] * as),
                                       float(as)};
                        const Pixel4 b{float(cb[0] * ab), float(cb[1] * ab), float(cb[2] * ab),
                                       float(ab)};
                        const Pixel4 got = blendPixel(op, s, b);
                        for (int k = 0; k < 4; ++k) {
                            ASSERT_NEAR(got[k], want[k], 1.0 / 255)
                                << "mode " << m << " channel " << k << " source (" << cs[0] << ","
                                << cs[1] << "," << cs[2] << "," << as << ") backdrop (" << cb[0]
                                << "," << cb[1] << "," << cb[2] << "," << ab << ")";
                        }
                        sources.insert(sources.end(), s.begin(), s.end());
                        backdrops.insert(backdrops.end(), b.begin(), b.end());
                        // Stores what blendPixel gave, not the formula's value, so the row check
                        // below can be far tighter than 1/255.
                        wanted.insert(wanted.end(), got.begin(), got.end());
                    }
        std::vector<float> row(wanted.size());
        blendRow(op, sources.data(), backdrops.data(), row.data(), row.size() / 4);
        // Lighten, darken and screen run their own vector loop with the pixel formula's very
        // steps.
        const bool exact = op == BlendOp::lighten || op == BlendOp::darken || op == BlendOp::screen;
        for (std::size_t i = 0; i < row.size(); ++i)
            ASSERT_NEAR(row[i], wanted[i], exact ? 0 : 1e-6) << "mode " << m << " value " << i;
    }
}

TEST(BlendOpTest, DivisionByZeroAndValuesAboveOneAreDefined) {
    const Pixel4 black{0, 0, 0, 1}, grey{0.5f, 0.5f, 0.5f, 1};
    EXPECT_EQ(blendPixel(BlendOp::divide, black, grey)[0], 1);
    EXPECT_EQ(blendPixel(BlendOp::divide, black, black)[0], 0);
    // Unclamped: a linear dodge may exceed 1 and a subtract may go below 0.
    EXPECT_FLOAT_EQ(blendPixel(BlendOp::linearDodge, grey, Pixel4{0.75f, 0, 0, 1})[0], 1.25f);
    EXPECT_FLOAT_EQ(blendPixel(BlendOp::subtract, grey, Pixel4{0.25f, 0, 0, 1})[0], -0.25f);
}

// Soft light has a vector row of its own: bit for bit what the pixel function gives, over
// both branches of the formula, clear, partial and opaque alphas (a run of opaque backdrops
// skips a division), and colours below 0 and above 1.
TEST(BlendOpTest, SoftLightRowGivesThePixelFunctionsBits) {
    std::vector<float> sources, backdrops;
    std::uint32_t state = 12345;
    // A generator with a fixed start, so each run sees the same pixels. Dropping the low 8 bits
    // leaves 24, which a float holds exactly, and the fraction stays below 1.
    auto next = [&](float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(state >> 8) / float(1u << 24);
    };
    // The odd count leaves a remainder for any even number of pixels per vector step.
    for (int i = 0; i < 4001; ++i) {
        const bool opaqueRun = i >= 2000 && i < 2100;
        const float as = i % 11 == 0 ? 0.0f : next(0, 1);
        // Backdrop alphas may exceed 1 here, up to about 1.2. The opaque run is tested first, so
        // multiples of 13 do not break it with a clear pixel.
        const float ab = opaqueRun ? 1.0f : i % 13 == 0 ? 0.0f : next(0, 1.2f);
        for (int k = 0; k < 3; ++k) {
            sources.push_back(as * next(-0.2f, 1.3f));
            backdrops.push_back(ab * next(-0.2f, 1.3f));
        }
        sources.push_back(as);
        backdrops.push_back(ab);
    }
    std::vector<float> row(sources.size());
    blendRow(BlendOp::softLight, sources.data(), backdrops.data(), row.data(), row.size() / 4);
    for (std::size_t i = 0; i < row.size() / 4; ++i) {
        const float* s = sources.data() + 4 * i;
        const float* b = backdrops.data() + 4 * i;
        const Pixel4 want = blendPixel(BlendOp::softLight, {s[0], s[1], s[2], s[3]},
                                       {b[0], b[1], b[2], b[3]});
        for (int k = 0; k < 4; ++k) ASSERT_EQ(row[4 * i + k], want[k]) << "pixel " << i;
    }
    // In place over the backdrop, as layers are drawn.
    std::vector<float> inPlace = backdrops;
    // Source and output differ but backdrop and output are one buffer, so a backdrop pixel
    // overwritten before it is read would change the result.
    blendRow(BlendOp::softLight, sources.data(), inPlace.data(), inPlace.data(), row.size() / 4);
    EXPECT_EQ(inPlace, row);
}

}  // namespace
}  // namespace pelmora
