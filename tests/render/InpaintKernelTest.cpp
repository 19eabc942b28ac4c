/*
 * Runs the patch-based hole filler on small pictures and checks both the pixels and the returned
 * status. A test usually paints the hole with a marker colour, keeps a copy, and calls fill, which
 * edits the picture in place wherever the mask is nonzero. Comparing whole byte buffers afterwards
 * also covers row padding. Further tests pin down repeatability, refused arguments, failed
 * allocations and the patch distance used to rank candidates.
 */
#include "render/InpaintKernel.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "render/KernelSupport.h"
#include "render/KernelTestImages.h"

namespace pelmora {
namespace {

using test::Mask;
using test::Picture;
using test::Rgba;

constexpr Rgba kMarker = {255, 0, 255, 255};

// Opaque texture of stripes and noise that never produces the marker colour.
Picture texture(std::int32_t w, std::int32_t h, std::uint32_t seed = 7) {
    // The seed fixes the noise, so the same size and seed give the same picture in each run.
    Picture p(w, h);
    test::TestRandom random(seed);
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            // Stripes are three pixels wide and slant two pixels left per row: in row 0, x = 0 to
            // 2 gives 60 and x = 3 to 5 gives 180.
            const std::uint8_t stripe = ((x + 2 * y) / 3) % 2 ? 180 : 60;
            // Braces evaluate their elements left to right, which keeps the order of the random
            // draws fixed. Blue stays within 100 to 129, so the marker's 255 cannot occur.
            p.set(x, y,
                  {std::uint8_t(stripe + random.below(20)), std::uint8_t(random.below(40)),
                   std::uint8_t(100 + random.below(30)), 255});
        }
    }
    return p;
}

// The radius is inclusive: radius 7 around x = 20 covers columns 13 to 27.
Mask disk(std::int32_t w, std::int32_t h, int cx, int cy, int radius) {
    Mask m(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) m.at(x, y) = 255;
    return m;
}

// Mask rows have no padding, so the mask's width doubles as its row bytes, while the picture
// passes its own padded row size.
int fill(Picture& p, Mask& m) {
    return inpaintKernel(p.data(), p.rowBytes, m.data(), m.width, p.width, p.height);
}

TEST(InpaintKernel, FillsEveryHolePixelFromTheRestAndLeavesOthersAlone) {
    Picture p = texture(48, 36);
    Mask m = disk(48, 36, 20, 17, 7);
    // Collects the colours left outside the hole, the only ones a filled pixel may take.
    std::set<Rgba> outside;
    for (std::int32_t y = 0; y < p.height; ++y) {
        for (std::int32_t x = 0; x < p.width; ++x) {
            if (m.at(x, y)) {
                p.set(x, y, kMarker);
            } else {
                outside.insert(p.get(x, y));
            }
        }
    }
    // Copied after the marker is painted, so outside the hole this is exactly what the kernel
    // received.
    const Picture before = p;

    ASSERT_EQ(fill(p, m), kInpaintFilled);
    for (std::int32_t y = 0; y < p.height; ++y) {
        for (std::int32_t x = 0; x < p.width; ++x) {
            if (m.at(x, y)) {
                EXPECT_NE(p.get(x, y), kMarker) << x << "," << y;
                // Membership in the set demands an exact copy of an existing pixel; an averaged
                // colour would most likely be missing from it.
                EXPECT_TRUE(outside.count(p.get(x, y))) << x << "," << y;
            }
        }
    }
    // Outside the hole nothing changed, row padding included.
    for (std::size_t i = 0; i < p.bytes.size(); ++i) {
        // Turns a byte index back into a pixel. Rows here take 48 * 4 + 12 = 204 bytes, so byte
        // 200 gives y = 0 and x = 50, which is padding. The x < p.width test below must come
        // first, because the mask has no such column.
        const std::int64_t y = std::int64_t(i) / p.rowBytes, x = (std::int64_t(i) % p.rowBytes) / 4;
        if (x < p.width && m.at(std::int32_t(x), std::int32_t(y))) continue;
        ASSERT_EQ(p.bytes[i], before.bytes[i]) << "byte " << i;
    }
}

TEST(InpaintKernel, MatchesTheSurroundingRegion) {
    // Left half red, right half blue; a hole deep inside the red half comes back red.
    Picture p(80, 40, {200, 0, 0, 255});
    for (std::int32_t y = 0; y < 40; ++y)
        for (std::int32_t x = 40; x < 80; ++x) p.set(x, y, {0, 0, 200, 255});
    Mask m(80, 40);
    // The end coordinates are exclusive, so the hole spans columns 12 to 21 and 18 red columns
    // separate it from the blue half.
    m.rect(12, 14, 22, 26);
    for (std::int32_t y = 14; y < 26; ++y)
        for (std::int32_t x = 12; x < 22; ++x) p.set(x, y, kMarker);
    ASSERT_EQ(fill(p, m), kInpaintFilled);
    for (std::int32_t y = 14; y < 26; ++y)
        for (std::int32_t x = 12; x < 22; ++x) EXPECT_EQ(p.get(x, y), (Rgba{200, 0, 0, 255}));
}

TEST(InpaintKernel, IsRepeatableAndIndependentOfIndexWidthAndByteOrder) {
    const Picture original = texture(40, 30, 3);
    Mask m = disk(40, 30, 25, 12, 6);
    // Adds a second hole apart from the disk, so the order in which separate holes are worked on
    // must be repeatable too.
    m.rect(3, 20, 9, 27);

    Picture first = original, second = original, wide = original;
    ASSERT_EQ(fill(first, m), kInpaintFilled);
    ASSERT_EQ(fill(second, m), kInpaintFilled);
    // Calls the wide-index variant directly, since a picture this small gives no reason to need
    // it. Its bytes must equal those of the normal entry point.
    ASSERT_EQ(detail::inpaintKernelWideIndex(wide.data(), wide.rowBytes, m.data(), m.width,
                                             wide.width, wide.height),
              kInpaintFilled);
    EXPECT_EQ(first.bytes, second.bytes);
    EXPECT_EQ(first.bytes, wide.bytes);

    // Swapping and then filling must equal filling and then swapping, which holds only if red and
    // blue carry the same weight when patches are compared.
    Picture swapped = original.swappedOrder();
    ASSERT_EQ(fill(swapped, m), kInpaintFilled);
    EXPECT_EQ(swapped.bytes, first.swappedOrder().bytes);
}

TEST(InpaintKernel, HoleBehindSemiTransparentPixelsIsStillFilled) {
    // A hole pixel whose only neighbours are half transparent is reached after the front.
    Picture p(15, 15, {90, 90, 90, 255});
    // This loop also writes the centre pixel, so the marker has to be set after it.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) p.set(7 + dx, 7 + dy, {40, 40, 40, 128});
    p.set(7, 7, kMarker);
    Mask m(15, 15);
    m.at(7, 7) = 255;
    const Picture before = p;
    ASSERT_EQ(fill(p, m), kInpaintFilled);
    // The fill is the opaque grey from farther out, not the half-transparent colour right beside
    // the hole.
    EXPECT_EQ(p.get(7, 7), (Rgba{90, 90, 90, 255}));
    // Putting the marker back lets one full comparison prove that no other byte changed.
    p.set(7, 7, kMarker);
    EXPECT_EQ(p.bytes, before.bytes);
}

TEST(InpaintKernel, SinglePixelPatchesFollowTheFixedRandomSequence) {
    // Single-pixel patches on a 4 × 4 picture: a hole pixel's own window is never known, so every
    // candidate is equally far and the first that counts is taken. With no origins around, that
    // is the first random pick, source list entry 53002960 mod (number of sources); the next hole
    // pixel then takes its left neighbour's source moved one step to the right.
    struct Case {
        const char* name;
        std::vector<int> hole;        // pixel indices
        std::vector<int> copiedFrom;  // the source index each hole pixel ends up with
    };
    // Worked through: 53002960 mod 15 is 10, and with pixel 0 in the hole the sources are 1 to 15,
    // so entry 10 is pixel 11. With pixels 0 and 1 in the hole, the value mod 14 is again 10, the
    // sources start at 2, and the pick is pixel 12; its right neighbour 13 then fills pixel 1.
    const std::vector<Case> cases = {
        {"one hole pixel, 15 sources", {0}, {11}},
        {"two hole pixels, 14 sources", {0, 1}, {12, 13}},
    };
    // For indices 0 to 15 nothing wraps in a byte and no two colours match, so a colour identifies
    // the pixel it was copied from.
    auto colourOf = [](int i) {
        return Rgba{std::uint8_t(10 * i), std::uint8_t(200 - 10 * i), std::uint8_t(i), 255};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p(4, 4);
        for (int i = 0; i < 16; ++i) p.set(i % 4, i / 4, colourOf(i));
        Mask m(4, 4);
        for (int i : c.hole) {
            m.at(i % 4, i / 4) = 255;
            p.set(i % 4, i / 4, kMarker);
        }
        ASSERT_EQ(fill(p, m), kInpaintFilled);
        for (std::size_t k = 0; k < c.hole.size(); ++k) {
            EXPECT_EQ(p.get(c.hole[k] % 4, c.hole[k] / 4), colourOf(c.copiedFrom[k])) << k;
        }
    }
}

// The picture is one flat colour outside the hole, so the expected fill does not depend on which
// source is chosen.
struct SmallCase {
    const char* name;
    std::int32_t w, h;
    Rgba colour;
    std::vector<std::pair<int, int>> hole;
    int expected;
};

TEST(InpaintKernel, SmallAndDegeneratePictures) {
    const std::vector<SmallCase> cases = {
        {"empty mask", 10, 10, {9, 9, 9, 255}, {}, kInpaintFilled},
        {"transparent picture", 10, 10, {0, 0, 0, 0}, {{5, 5}}, kInpaintNoSource},
        {"one pixel, no hole", 1, 1, {9, 9, 9, 255}, {}, kInpaintFilled},
        {"one pixel, all hole", 1, 1, {9, 9, 9, 255}, {{0, 0}}, kInpaintNoSource},
        {"two pixels", 2, 1, {9, 9, 9, 255}, {{1, 0}}, kInpaintFilled},
        // Four wide: single-pixel patches, so a source exists.
        {"4 x 100", 4, 100, {9, 9, 9, 255}, {{1, 50}, {2, 50}}, kInpaintFilled},
        {"100 x 4", 100, 4, {9, 9, 9, 255}, {{50, 0}, {50, 3}}, kInpaintFilled},
        // Every 5 × 5 window of a 6 × 6 picture touches its centre pixels.
        {"no whole 5 x 5 patch", 6, 6, {9, 9, 9, 255}, {{2, 2}, {3, 3}}, kInpaintNoSource},
    };
    for (const SmallCase& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p(c.w, c.h, c.colour);
        Mask m(c.w, c.h);
        for (auto [x, y] : c.hole) {
            m.at(x, y) = 255;
            p.set(x, y, kMarker);
        }
        // Holds the marker in the hole, so a kInpaintNoSource result must leave even the hole
        // pixels as they were.
        const Picture before = p;
        EXPECT_EQ(fill(p, m), c.expected);
        if (c.expected == kInpaintFilled) {
            for (auto [x, y] : c.hole) EXPECT_EQ(p.get(x, y), c.colour);
        } else {
            EXPECT_EQ(p.bytes, before.bytes);
        }
    }
}

TEST(InpaintKernel, RefusesBuffersItCannotAddress) {
    Picture p = texture(8, 8);
    Mask m(8, 8);
    m.rect(2, 2, 5, 5);
    const Picture before = p;
    struct Bad {
        const char* name;
        std::int64_t rowBytes, maskRowBytes;
        std::int32_t w, h;
        bool nullPixels;
    };
    // A quarter of the 64-bit maximum is valid as a single row size, but multiplied by the rows of
    // an 8-high picture it exceeds the range.
    const std::int64_t big = std::numeric_limits<std::int64_t>::max() / 4;
    // The real layout needs 32 bytes per picture row and 8 per mask row; 31 and 7 miss by one, to
    // test the exact limits.
    const std::vector<Bad> cases = {
        {"negative width", p.rowBytes, 8, -1, 8, false},
        {"negative height", p.rowBytes, 8, 8, -1, false},
        {"one byte per pixel", 8, 8, 8, 8, false},
        {"rows shorter than width", 31, 8, 8, 8, false},
        {"mask rows too short", p.rowBytes, 7, 8, 8, false},
        {"negative row bytes", -p.rowBytes, 8, 8, 8, false},
        {"span overflows", big, 8, 8, 8, false},
        {"no pixels", p.rowBytes, 8, 8, 8, true},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inpaintKernel(c.nullPixels ? nullptr : p.data(), c.rowBytes, m.data(),
                                c.maskRowBytes, c.w, c.h),
                  kInpaintFailed);
        EXPECT_EQ(p.bytes, before.bytes);
    }
    // Zero width means there is nothing to fill, so null buffers and zero row sizes count as
    // success.
    EXPECT_EQ(inpaintKernel(nullptr, 0, nullptr, 0, 0, 5), kInpaintFilled);
}

TEST(InpaintKernel, OutOfMemoryLeavesThePictureUntouched) {
    const Picture original = texture(20, 20);
    Mask m = disk(20, 20, 10, 10, 3);
    for (int failing = 0; failing < 7; ++failing) {
        SCOPED_TRACE(failing);
        Picture p = original;
        // Created after the picture is copied, so the copy's own allocation cannot be the one that
        // fails.
        kernel::ScopedAllocationFailure failure(failing);
        EXPECT_EQ(fill(p, m), kInpaintFailed);
        // Shows that the failure was really injected, so kInpaintFailed did not come from some
        // other refusal.
        EXPECT_TRUE(failure.triggered());
        EXPECT_EQ(p.bytes, original.bytes);
    }
}

TEST(InpaintKernel, PatchDistanceCountsOnlyKnownTargetsInside) {
    Picture p(3, 1);
    p.set(0, 0, {10, 0, 0, 255});
    p.set(1, 0, {20, 0, 0, 255});
    p.set(2, 0, {40, 0, 0, 200});
    std::vector<std::uint8_t> known = {1, 1, 1};
    // Captures known by reference, so the later edits to the flags take effect in the following
    // calls.
    auto distance = [&](std::int64_t target, std::int64_t candidate, int r) {
        return patchDistance(p.data(), p.rowBytes, known.data(), 3, 1, target, candidate, r);
    };
    EXPECT_DOUBLE_EQ(distance(0, 2, 1), 900 + 55 * 55);  // only offset 0 fits
    // Offset -1 compares 10 with 20 (100), and offset 0 compares 20 with 40 plus alpha 255 with
    // 200 (400 + 55 * 55). Offset +1 puts the candidate outside, so the sum is divided by 2, not
    // 3.
    EXPECT_DOUBLE_EQ(distance(1, 2, 1), (100 + (400 + 55 * 55)) / 2.0);
    EXPECT_DOUBLE_EQ(distance(1, 1, 1), 0);
    known[0] = 0;
    // With pixel 0 unknown, offset -1 drops out of both the sum and the divisor.
    EXPECT_DOUBLE_EQ(distance(1, 2, 1), 400 + 55 * 55);
    // With no comparable pixel the distance is the largest double, so it can never beat a real
    // match.
    known = {0, 0, 0};
    const double none = std::numeric_limits<double>::max();
    EXPECT_EQ(distance(1, 2, 1), none);
    EXPECT_EQ(distance(5, 1, 1), none);  // target outside the picture
    // A row of three pixels needs 12 bytes, so a row size of 3 is turned down with the same
    // largest value.
    EXPECT_EQ(patchDistance(p.data(), 3, known.data(), 3, 1, 0, 1, 1), none);
}

}  // namespace
}  // namespace pelmora
