#include "render/HealKernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "render/KernelSupport.h"
#include "render/KernelTestImages.h"

namespace pelmora {
namespace {

using test::Mask;
using test::Picture;
using test::Rgba;

constexpr double kInf = std::numeric_limits<double>::infinity();

int heal(Picture& p, Mask& m, std::uint32_t seed = 1234, float strength = 1.0f) {
    return healKernel(p.data(), m.data(), p.width, p.height, p.rowBytes, seed, strength);
}

// Premultiplied noise: every colour byte at most its alpha.
Picture premultipliedNoise(std::int32_t w, std::int32_t h, std::uint32_t seed) {
    Picture p(w, h);
    test::TestRandom random(seed);
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            const int a = 1 + random.below(255);
            p.set(x, y,
                  {std::uint8_t(random.below(a + 1)), std::uint8_t(random.below(a + 1)),
                   std::uint8_t(random.below(a + 1)), std::uint8_t(a)});
        }
    }
    return p;
}

// True when every byte outside the mask (row padding included) is as before.
bool untouchedOutside(const Picture& after, const Picture& before, const Mask& m) {
    for (std::size_t i = 0; i < after.bytes.size(); ++i) {
        const std::int64_t y = std::int64_t(i) / after.rowBytes;
        const std::int64_t x = (std::int64_t(i) % after.rowBytes) / 4;
        if (x < after.width && m.at(std::int32_t(x), std::int32_t(y))) continue;
        if (after.bytes[i] != before.bytes[i]) return false;
    }
    return true;
}

bool colourWithinAlpha(const Picture& p) {
    for (std::int32_t y = 0; y < p.height; ++y) {
        for (std::int32_t x = 0; x < p.width; ++x) {
            const Rgba c = p.get(x, y);
            if (c[0] > c[3] || c[1] > c[3] || c[2] > c[3]) return false;
        }
    }
    return true;
}

TEST(MaskBoundingBox, IsTheHalfOpenBoxOfSetBytes) {
    struct Case {
        const char* name;
        std::int32_t w, h;
        std::vector<std::pair<int, int>> set;
        MaskBox expected;
    };
    const std::vector<Case> cases = {
        {"empty", 6, 5, {}, {0, 0, 0, 0}},
        {"one pixel", 6, 5, {{3, 2}}, {3, 2, 4, 3}},
        {"corners", 6, 5, {{0, 4}, {5, 0}}, {0, 0, 6, 5}},
        {"scattered", 6, 5, {{1, 3}, {4, 1}, {2, 2}}, {1, 1, 5, 4}},
        {"zero width", 0, 5, {}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Padded rows whose padding is set must not count.
        const std::int64_t rowBytes = c.w + 3;
        std::vector<std::uint8_t> mask(std::size_t(rowBytes * c.h), 0);
        for (std::int32_t y = 0; y < c.h; ++y)
            for (std::int64_t x = c.w; x < rowBytes; ++x) mask[y * rowBytes + x] = 255;
        for (auto [x, y] : c.set) mask[y * rowBytes + x] = 7;
        EXPECT_EQ(maskBoundingBox(mask.data(), c.w, c.h, rowBytes), c.expected);
    }
}

TEST(HealKernel, FlatSurroundingsHealToTheirColour) {
    struct Case {
        const char* name;
        std::int32_t size;
        std::int32_t x0, y0, x1, y1;  // brushed area
        Rgba flat;
        bool blotch;
    };
    const std::vector<Case> cases = {
        {"clean area nearby", 64, 27, 27, 37, 37, {40, 80, 120, 255}, true},
        {"translucent, clean area nearby", 64, 5, 40, 15, 52, {20, 40, 60, 128}, true},
        // The brushed area leaves no room for a clean copy: membrane fill from the border, with
        // grain measured on the border (which sees into the brushed area, so that stays flat).
        {"no clean area", 20, 2, 2, 18, 18, {40, 80, 120, 255}, false},
        {"large membrane", 90, 3, 3, 87, 87, {200, 10, 70, 255}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p(c.size, c.size, c.flat);
        Mask m(c.size, c.size);
        m.rect(c.x0, c.y0, c.x1, c.y1);
        for (std::int32_t y = c.y0; y < c.y1 && c.blotch; ++y)
            for (std::int32_t x = c.x0; x < c.x1; ++x) p.set(x, y, {250, 3, 9, 255});
        ASSERT_EQ(heal(p, m), kHealDone);
        const Picture expected(c.size, c.size, c.flat);
        EXPECT_EQ(p.bytes, expected.bytes);
    }
}

TEST(HealKernel, CoverageWeightsTheMove) {
    Picture p(64, 64, {40, 80, 120, 255});
    Mask m(64, 64);
    m.rect(30, 30, 34, 34, 128);
    const Rgba blotch = {200, 10, 160, 255};
    for (std::int32_t y = 30; y < 34; ++y)
        for (std::int32_t x = 30; x < 34; ++x) p.set(x, y, blotch);
    ASSERT_EQ(heal(p, m), kHealDone);
    const Rgba flat = {40, 80, 120, 255};
    for (int c = 0; c < 4; ++c) {
        const float d = blotch[c], v = flat[c];
        const float expected = std::round(d + (v - d) * (128.0f / 255.0f));
        EXPECT_EQ(p.get(31, 32)[c], expected) << "byte " << c;
        EXPECT_NEAR(p.get(31, 32)[c], (d + v) / 2, 1.0);
    }
}

TEST(HealKernel, KeepsPremultipliedBytesAndTouchesOnlyTheMask) {
    struct Case {
        const char* name;
        std::int32_t size;
        std::int32_t x0, y0, x1, y1;
    };
    const std::vector<Case> cases = {
        {"with source", 60, 22, 25, 34, 33},
        {"without source", 24, 2, 2, 22, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p = premultipliedNoise(c.size, c.size, 99);
        Mask m(c.size, c.size);
        m.rect(c.x0, c.y0, c.x1, c.y1);
        m.at(c.x0, c.y0) = 64;
        const Picture before = p;
        ASSERT_EQ(heal(p, m), kHealDone);
        EXPECT_TRUE(colourWithinAlpha(p));
        EXPECT_TRUE(untouchedOutside(p, before, m));
        EXPECT_NE(p.bytes, before.bytes);
    }
}

TEST(HealKernel, GrainMatchesTheBorderWhenThereIsNoSource) {
    const std::int32_t size = 48;
    Picture p(size, size);
    test::TestRandom random(5);
    for (std::int32_t y = 0; y < size; ++y)
        for (std::int32_t x = 0; x < size; ++x)
            p.set(x, y,
                  {std::uint8_t(108 + random.below(41)), std::uint8_t(60 + random.below(21)), 120,
                   255});
    Mask m(size, size);
    m.rect(2, 2, size - 2, size - 2);

    // Border deviation from the mean of the in-picture neighbours, as the heal measures it.
    double squares[3] = {0, 0, 0};
    int ring = 0;
    for (std::int32_t y = 0; y < size; ++y) {
        for (std::int32_t x = 0; x < size; ++x) {
            if (m.at(x, y)) continue;
            ++ring;
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                int n = 0;
                if (x > 0) sum += p.get(x - 1, y)[c], ++n;
                if (x + 1 < size) sum += p.get(x + 1, y)[c], ++n;
                if (y > 0) sum += p.get(x, y - 1)[c], ++n;
                if (y + 1 < size) sum += p.get(x, y + 1)[c], ++n;
                const double d = p.get(x, y)[c] - sum / n;
                squares[c] += d * d;
            }
        }
    }

    Picture again = p, otherSeed = p;
    ASSERT_EQ(heal(p, m, 77), kHealDone);
    ASSERT_EQ(heal(again, m, 77), kHealDone);
    ASSERT_EQ(heal(otherSeed, m, 78), kHealDone);
    EXPECT_EQ(p.bytes, again.bytes);
    EXPECT_NE(p.bytes, otherSeed.bytes);

    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const double sigma = std::sqrt(squares[c] / ring) * 0.9;
        // The interior's spread around its local smooth level follows the border's grain.
        double sum = 0, sumSquares = 0;
        int n = 0;
        for (std::int32_t y = 8; y < size - 8; ++y) {
            for (std::int32_t x = 8; x < size - 8; ++x) {
                const double v = p.get(x, y)[c];
                sum += v;
                sumSquares += v * v;
                ++n;
            }
        }
        const double spread = std::sqrt(sumSquares / n - (sum / n) * (sum / n));
        if (c == 2) {
            EXPECT_EQ(sigma, 0);
            EXPECT_LT(spread, 0.5);
        } else {
            EXPECT_GT(spread, sigma * 0.94);
            EXPECT_LT(spread, sigma * 1.06);
        }
    }
    for (std::int32_t y = 0; y < size; ++y)
        for (std::int32_t x = 0; x < size; ++x) ASSERT_EQ(p.get(x, y)[3], 255);
}

TEST(HealKernel, GrainIsTheSeededNormalScaledToTheBorder) {
    // A flat border around a differently coloured hole that leaves no room for a source. The
    // membrane stays exactly at the border colour; only the 24 border pixels beside the hole
    // deviate from their neighbours' mean, by a quarter of the difference, so
    // sigma = |border - hole| / 4 × sqrt(24 / 64) × 0.9 per colour byte. Each healed byte is the
    // border colour plus that sigma times the normal number hashed from seed 77 and the pixel's
    // index; byte 2, where the colours agree, and alpha get no grain.
    const Rgba border = {100, 120, 140, 255}, blotch = {180, 60, 140, 255};
    Picture p(10, 10, border);
    Mask m(10, 10);
    m.rect(2, 2, 8, 8);
    for (std::int32_t y = 2; y < 8; ++y)
        for (std::int32_t x = 2; x < 8; ++x) p.set(x, y, blotch);
    ASSERT_EQ(heal(p, m, 77), kHealDone);
    struct Case {
        std::int32_t x, y;
        Rgba healed;  // normal numbers 1.2122, 1.4534, -0.5056, -1.3942, 1.6475
    };
    for (const Case& c : {Case{2, 2, {113, 130, 140, 255}}, Case{5, 3, {116, 132, 140, 255}},
                          Case{7, 7, {94, 116, 140, 255}}, Case{3, 6, {85, 108, 140, 255}},
                          Case{6, 2, {118, 134, 140, 255}}}) {
        EXPECT_EQ(p.get(c.x, c.y), c.healed) << c.x << "," << c.y;
    }
}

TEST(HealKernel, CopiesTheCleanAreaFoundOnTheRings) {
    // A 16 × 8 brushed area in noise: margin 2, so the region is 20 × 12. The region's
    // surroundings recur exactly 13 rows lower, round(1.05 × 12) straight down (first ring,
    // quarter turn), with a flat patch where the brushed area falls. That copy matches the border
    // exactly, so the heal reproduces the patch with no correction.
    Picture p = premultipliedNoise(60, 60, 21);
    for (std::int32_t y = 8; y < 20; ++y)
        for (std::int32_t x = 8; x < 28; ++x) p.set(x, y + 13, p.get(x, y));
    const Rgba patch = {30, 90, 60, 200};
    for (std::int32_t y = 10; y < 18; ++y)
        for (std::int32_t x = 10; x < 26; ++x) p.set(x, y + 13, patch);
    Mask m(60, 60);
    m.rect(10, 10, 26, 18);
    Picture expected = p;
    for (std::int32_t y = 10; y < 18; ++y)
        for (std::int32_t x = 10; x < 26; ++x) expected.set(x, y, patch);
    ASSERT_EQ(heal(p, m), kHealDone);
    EXPECT_EQ(p.bytes, expected.bytes);
}

TEST(HealKernel, BothByteOrdersHealAlike) {
    for (std::int32_t size : {60, 24}) {
        SCOPED_TRACE(size);
        const Picture original = premultipliedNoise(size, size, 17);
        Mask m(size, size);
        m.rect(size / 2 - 8, size / 2 - 6, size / 2 + 6, size / 2 + 7);
        Picture rgba = original, bgra = original.swappedOrder();
        ASSERT_EQ(heal(rgba, m), kHealDone);
        ASSERT_EQ(heal(bgra, m), kHealDone);
        EXPECT_EQ(bgra.bytes, rgba.swappedOrder().bytes);
    }
}

TEST(HealKernel, TinyAndFullyCoveredPictures) {
    struct Case {
        const char* name;
        std::int32_t w, h;
        std::vector<std::pair<int, int>> set;
        bool wholePicture;
    };
    const std::vector<Case> cases = {
        {"1 x 1 covered", 1, 1, {{0, 0}}, true},  {"1 x 1 clear", 1, 1, {}, false},
        {"2 x 1", 2, 1, {{1, 0}}, false},         {"1 x 3", 1, 3, {{0, 1}}, false},
        {"4 x 4", 4, 4, {{1, 1}, {2, 2}}, false}, {"3 x 2 covered", 3, 2, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p = premultipliedNoise(c.w, c.h, 3);
        Mask m(c.w, c.h, c.wholePicture ? 255 : 0);
        for (auto [x, y] : c.set) m.at(x, y) = 255;
        const Picture before = p;
        EXPECT_EQ(heal(p, m), kHealDone);
        EXPECT_TRUE(colourWithinAlpha(p));
        EXPECT_TRUE(untouchedOutside(p, before, m));
        // No ring around a fully covered picture: nothing to heal from.
        if (c.wholePicture) {
            EXPECT_EQ(p.bytes, before.bytes);
        }
    }
}

TEST(HealKernel, RefusesBuffersItCannotAddress) {
    Picture p = premultipliedNoise(16, 16, 4);
    Mask m(16, 16);
    m.rect(5, 5, 9, 9);
    const Picture before = p;
    struct Bad {
        const char* name;
        std::int32_t w, h;
        std::int64_t rowBytes;
        float strength;
    };
    const std::vector<Bad> cases = {
        // A one-byte-per-pixel (mask) bitmap handed in as the picture.
        {"mask bitmap as picture", 16, 16, 16, 1.0f},
        {"rows one pixel short", 16, 16, 60, 1.0f},
        {"negative width", -16, 16, p.rowBytes, 1.0f},
        {"negative row bytes", 16, 16, -p.rowBytes, 1.0f},
        {"overflowing span", 16, 16, std::numeric_limits<std::int64_t>::max() / 2, 1.0f},
        {"strength not a number", 16, 16, p.rowBytes, std::nanf("")},
        {"infinite strength", 16, 16, p.rowBytes, std::numeric_limits<float>::infinity()},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(healKernel(p.data(), m.data(), c.w, c.h, c.rowBytes, 1, c.strength), kHealFailed);
        EXPECT_EQ(p.bytes, before.bytes);
    }
    EXPECT_EQ(healKernel(nullptr, m.data(), 16, 16, p.rowBytes, 1, 1), kHealFailed);
    EXPECT_EQ(healKernel(nullptr, nullptr, 0, 16, 0, 1, 1), kHealDone);
    Mask empty(16, 16);
    EXPECT_EQ(heal(p, empty), kHealDone);
    EXPECT_EQ(p.bytes, before.bytes);
}

TEST(HealKernel, OutOfMemory) {
    const Picture original = premultipliedNoise(80, 80, 8);
    Mask m(80, 80);
    m.rect(20, 20, 60, 60);  // no clean area; a region large enough for a coarse membrane grid
    for (int failing = 0; failing < 4; ++failing) {
        SCOPED_TRACE(failing);
        Picture p = original;
        kernel::ScopedAllocationFailure failure(failing);
        EXPECT_EQ(heal(p, m), kHealFailed);
        EXPECT_TRUE(failure.triggered());
        EXPECT_EQ(p.bytes, original.bytes);
    }
    // Without its coarse grid the membrane relaxes longer from a rougher start: nearly the same.
    Picture multigrid = original, single = original;
    ASSERT_EQ(heal(multigrid, m), kHealDone);
    kernel::ScopedAllocationFailure failure(4);
    EXPECT_EQ(heal(single, m), kHealDone);
    EXPECT_TRUE(failure.triggered());
    EXPECT_NE(single.bytes, original.bytes);
    int worst = 0;
    for (std::size_t i = 0; i < single.bytes.size(); ++i)
        worst = std::max(worst, std::abs(int(single.bytes[i]) - int(multigrid.bytes[i])));
    EXPECT_LE(worst, 3);
}

TEST(HealOffsetScore, RejectsOverlapAndOutsideAndScoresTheRing) {
    Picture p(30, 20, {10, 20, 30, 255});
    for (std::int32_t y = 0; y < 20; ++y)
        for (std::int32_t x = 20; x < 30; ++x) p.set(x, y, {13, 16, 30, 200});
    const PixelRegion region{5, 5, 6, 4};
    std::vector<std::uint8_t> state(24, kHealRing);
    state[8] = kHealHole;
    auto score = [&](PixelRegion r, std::int64_t dx, std::int64_t dy) {
        return healOffsetScore(p.data(), p.rowBytes, state.data(), r, {dx, dy}, 30, 20);
    };
    EXPECT_EQ(score(region, 5, 3), kInf);   // overlaps
    EXPECT_EQ(score(region, -6, 0), kInf);  // leaves the picture
    EXPECT_EQ(score(region, 0, 12), kInf);  // leaves the picture
    EXPECT_EQ(score({5, 5, 6, 0}, 6, 0), kInf);
    EXPECT_DOUBLE_EQ(score(region, 6, 0), 0);
    EXPECT_DOUBLE_EQ(score(region, 0, -4), 0);
    EXPECT_DOUBLE_EQ(score(region, 15, 0), 9 + 16 + 0 + 55 * 55);
    std::fill(state.begin(), state.end(), kHealHole);
    EXPECT_EQ(score(region, 6, 0), kInf);  // no ring pixel
}

TEST(SolveMembrane, InterpolatesALinearBorder) {
    // Border cells hold a plane; the relaxed interior follows it, exactly on a grid too small to
    // coarsen, and within 2 % of the plane's range on coarse-to-fine grids (their coarse levels
    // see the border half a cell off).
    for (auto [w, h] : {std::pair{6, 5}, std::pair{40, 40}, std::pair{120, 70}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        std::vector<std::uint8_t> state(std::size_t(w * h), kHealHole);
        std::vector<float> grid(std::size_t(w * h) * 4, 0.0f);
        auto plane = [](int x, int y, int c) { return float((c + 1) * (x * 0.5 + y * 0.25)); };
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (x > 0 && y > 0 && x + 1 < w && y + 1 < h) continue;
                state[y * w + x] = kHealRing;
                for (int c = 0; c < 4; ++c) grid[(y * w + x) * 4 + c] = plane(x, y, c);
            }
        }
        solveMembrane(grid.data(), state.data(), w, h, 0);
        double worst = 0;
        for (int y = 1; y + 1 < h; ++y)
            for (int x = 1; x + 1 < w; ++x)
                for (int c = 0; c < 4; ++c)
                    worst = std::max<double>(worst,
                                             std::abs(grid[(y * w + x) * 4 + c] - plane(x, y, c)) /
                                                 plane(w - 1, h - 1, c));
        EXPECT_LT(worst, w < 33 ? 1e-4 : 0.02);
    }
}

// The membrane written out plainly: a coarse grid of 2 × 2 cells (ring before hole, the mean of
// the cells of that state) solved first while both sides are at least 33 and the depth at most
// 15, its hole values handed down to fine hole cells, then 40 sweeps (300 without a coarse
// start), each in raster order and in place.
void plainMembrane(std::vector<float>& grid, const std::vector<std::uint8_t>& state, int w, int h,
                   int depth) {
    int sweeps = 300;
    if (w >= 33 && h >= 33 && depth <= 15) {
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        std::vector<float> coarse(std::size_t(cw * ch) * 4, 0.0f);
        std::vector<std::uint8_t> coarseState(std::size_t(cw * ch), kHealOutside);
        for (int j = 0; j < ch; ++j) {
            for (int i = 0; i < cw; ++i) {
                for (std::uint8_t wanted : {kHealRing, kHealHole}) {
                    float sum[4] = {0, 0, 0, 0};
                    int n = 0;
                    for (auto [x, y] :
                         {std::pair{2 * i, 2 * j}, std::pair{2 * i + 1, 2 * j},
                          std::pair{2 * i, 2 * j + 1}, std::pair{2 * i + 1, 2 * j + 1}}) {
                        if (x >= w || y >= h || state[y * w + x] != wanted) continue;
                        for (int c = 0; c < 4; ++c) sum[c] += grid[(y * w + x) * 4 + c];
                        ++n;
                    }
                    if (n == 0) continue;
                    coarseState[j * cw + i] = wanted;
                    for (int c = 0; c < 4; ++c) coarse[(j * cw + i) * 4 + c] = sum[c] / float(n);
                    break;
                }
            }
        }
        plainMembrane(coarse, coarseState, cw, ch, depth + 1);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int cell = (y / 2) * cw + x / 2;
                if (state[y * w + x] != kHealHole || coarseState[cell] != kHealHole) continue;
                for (int c = 0; c < 4; ++c) grid[(y * w + x) * 4 + c] = coarse[cell * 4 + c];
            }
        }
        sweeps = 40;
    }
    for (int sweep = 0; sweep < sweeps; ++sweep) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int i = y * w + x;
                if (state[i] != kHealHole) continue;
                float sum[4] = {0, 0, 0, 0};
                int n = 0;
                for (int q : {x > 0 ? i - 1 : -1, x + 1 < w ? i + 1 : -1, y > 0 ? i - w : -1,
                              y + 1 < h ? i + w : -1}) {
                    if (q < 0 || state[q] == kHealOutside) continue;
                    for (int c = 0; c < 4; ++c) sum[c] += grid[q * 4 + c];
                    ++n;
                }
                if (n == 0) continue;
                for (int c = 0; c < 4; ++c) {
                    float& v = grid[i * 4 + c];
                    v = v + 1.8f * (sum[c] / float(n) - v);
                }
            }
        }
    }
}

TEST(SolveMembrane, MatchesThePlainCoarseToFineRelaxation) {
    // Bit for bit, on grids too small to coarsen, on one and two coarse levels, and where the
    // depth limit stops the coarsening.
    struct Case {
        int w, h, depth;
    };
    for (const Case& c : {Case{1, 1, 0}, Case{7, 3, 0}, Case{3, 19, 0}, Case{32, 21, 0},
                          Case{33, 40, 0}, Case{70, 67, 0}, Case{70, 67, 15}, Case{40, 40, 16}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " from depth " +
                     std::to_string(c.depth));
        test::TestRandom random(std::uint32_t(c.w * 100 + c.h));
        std::vector<std::uint8_t> state(std::size_t(c.w * c.h));
        std::vector<float> grid(std::size_t(c.w * c.h) * 4);
        for (std::size_t i = 0; i < state.size(); ++i) {
            const int pick = random.below(10);
            state[i] = pick < 2 ? kHealOutside : pick < 4 ? kHealRing : kHealHole;
            for (int k = 0; k < 4; ++k) grid[i * 4 + k] = float(random.below(512)) - 256.0f;
        }
        std::vector<float> expected = grid;
        plainMembrane(expected, state, c.w, c.h, c.depth);
        solveMembrane(grid.data(), state.data(), c.w, c.h, c.depth);
        EXPECT_EQ(grid, expected);
    }
}

}  // namespace
}  // namespace pelmora
