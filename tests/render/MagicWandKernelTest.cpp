#include "render/MagicWandKernel.h"

#include <gtest/gtest.h>

#include <deque>

#include "render/KernelSupport.h"
#include "render/KernelTestImages.h"

namespace pelmora {
namespace {

using test::Mask;
using test::Picture;
using test::Rgba;

std::int64_t wand(const Picture& p, Mask& out, std::int64_t x, std::int64_t y, int tolerance,
                  bool contiguous, std::int64_t radius = 1) {
    return magicWandKernel(p.bytes.data(), p.width, p.height, p.rowBytes, x, y, radius, tolerance,
                           contiguous, out.data());
}

Rgba grey(std::uint8_t v) {
    return {v, v, v, 255};
}

// Two 3 × 3 squares of one colour on another, separated by a background column.
Picture twoRegions() {
    Picture p(12, 7, {20, 40, 200, 255});
    for (std::int32_t y = 2; y < 5; ++y) {
        for (std::int32_t x = 1; x < 4; ++x) p.set(x, y, {220, 30, 30, 255});
        for (std::int32_t x = 7; x < 10; ++x) p.set(x, y, {225, 28, 33, 255});
    }
    return p;
}

TEST(MagicWandKernel, ContiguousSelectsOneRegionAndGlobalBoth) {
    const Picture p = twoRegions();
    for (const Picture& picture : {p, p.swappedOrder()}) {
        Mask contiguous(12, 7, 9), global(12, 7, 9);
        EXPECT_EQ(wand(picture, contiguous, 2, 3, 8, true), 9);
        EXPECT_EQ(wand(picture, global, 2, 3, 8, false), 18);
        for (std::int32_t y = 0; y < 7; ++y) {
            for (std::int32_t x = 0; x < 12; ++x) {
                const bool inFirst = y >= 2 && y < 5 && x >= 1 && x < 4;
                const bool inSecond = y >= 2 && y < 5 && x >= 7 && x < 10;
                EXPECT_EQ(contiguous.at(x, y), inFirst ? 255 : 0) << x << "," << y;
                EXPECT_EQ(global.at(x, y), inFirst || inSecond ? 255 : 0) << x << "," << y;
            }
        }
        // A tolerance below the regions' difference keeps the second region out.
        EXPECT_EQ(wand(picture, global, 2, 3, 4, false), 9);
    }
}

TEST(MagicWandKernel, ReferenceIsTheRoundedWindowMean) {
    // The seed pixel (100) differs from its 3 × 3 mean (20): tolerance 0 selects only pixels
    // equal to that mean, so nothing contiguous and the lone 20s globally.
    Picture p(9, 9, grey(10));
    p.set(4, 4, grey(100));
    p.set(0, 8, grey(20));
    p.set(8, 0, grey(20));
    Mask out(9, 9);
    EXPECT_EQ(wand(p, out, 4, 4, 0, true), 0);
    EXPECT_EQ(out.count(), 0);
    EXPECT_EQ(wand(p, out, 4, 4, 0, false), 2);
    EXPECT_EQ(out.at(0, 8), 255);
    EXPECT_EQ(out.at(8, 0), 255);

    // At a corner the window is clipped to 2 × 2; the mean rounds half up.
    struct Case {
        std::uint8_t corner[4];
        std::uint8_t reference;
    };
    for (const Case& c : {Case{{0, 0, 0, 2}, 1}, Case{{0, 0, 0, 1}, 0}, Case{{1, 2, 2, 2}, 2},
                          Case{{9, 9, 9, 10}, 9}}) {
        Picture q(5, 5, grey(200));
        q.set(0, 0, grey(c.corner[0]));
        q.set(1, 0, grey(c.corner[1]));
        q.set(0, 1, grey(c.corner[2]));
        q.set(1, 1, grey(c.corner[3]));
        q.set(4, 4, grey(c.reference));  // a probe with exactly the reference colour
        Mask m(5, 5);
        wand(q, m, 0, 0, 0, false);
        EXPECT_EQ(m.at(4, 4), 255) << int(c.reference);
    }

    // A radius reaching past the picture averages the whole picture.
    Picture r(2, 1, grey(0));
    r.set(1, 0, grey(255));
    Mask m(2, 1);
    EXPECT_EQ(wand(r, m, 0, 0, 127, false, 1000000), 1);  // mean 128: only 255 is within 127
    EXPECT_EQ(m.at(1, 0), 255);
}

TEST(MagicWandKernel, FillIsFourConnectedAndComparesAlpha) {
    // Diagonal neighbours of the seed region stay out.
    Picture p(6, 6, grey(0));
    for (std::int32_t i = 0; i < 6; ++i) p.set(i, i, grey(200));
    Mask out(6, 6);
    EXPECT_EQ(wand(p, out, 0, 0, 10, true, 0), 1);

    // Same colour, different alpha: the selection stops where alpha differs by more than the
    // tolerance.
    Picture q(8, 1, {50, 50, 50, 50});
    q.set(5, 0, {50, 50, 50, 80});
    Mask m(8, 1);
    EXPECT_EQ(wand(q, m, 0, 0, 20, true, 0), 5);
    EXPECT_EQ(wand(q, m, 0, 0, 30, true, 0), 8);
}

// Every pixel 4-connected to the seed through matching pixels, by breadth-first search over the
// global selection.
Mask connectedTo(const Mask& global, std::int32_t sx, std::int32_t sy) {
    Mask result(global.width, global.height);
    if (!global.at(sx, sy)) return result;
    std::deque<std::pair<std::int32_t, std::int32_t>> open = {{sx, sy}};
    result.at(sx, sy) = 255;
    while (!open.empty()) {
        auto [x, y] = open.front();
        open.pop_front();
        const std::pair<int, int> steps[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (auto [dx, dy] : steps) {
            const std::int32_t nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= global.width || ny >= global.height) continue;
            if (!global.at(nx, ny) || result.at(nx, ny)) continue;
            result.at(nx, ny) = 255;
            open.push_back({nx, ny});
        }
    }
    return result;
}

TEST(MagicWandKernel, ContiguousIsTheSeedsComponentOfTheGlobalSelection) {
    struct Case {
        std::int32_t w, h;
        std::uint32_t seed;
    };
    for (const Case& c :
         {Case{37, 23, 1}, Case{64, 64, 2}, Case{1, 40, 3}, Case{40, 1, 4}, Case{3, 3, 5}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        // Few levels, so that regions are large and winding.
        Picture p(c.w, c.h);
        test::TestRandom random(c.seed);
        for (std::int32_t y = 0; y < c.h; ++y)
            for (std::int32_t x = 0; x < c.w; ++x)
                p.set(x, y, grey(std::uint8_t(random.below(100) < 62 ? 100 : 160)));
        for (int k = 0; k < 6; ++k) {
            const std::int32_t sx = random.below(c.w), sy = random.below(c.h);
            Mask global(c.w, c.h), contiguous(c.w, c.h);
            const std::int64_t globalCount = wand(p, global, sx, sy, 30, false);
            EXPECT_EQ(globalCount, global.count());
            const Mask expected = connectedTo(global, sx, sy);
            EXPECT_EQ(wand(p, contiguous, sx, sy, 30, true), expected.count());
            EXPECT_EQ(contiguous.bytes, expected.bytes);
        }
    }
}

TEST(MagicWandKernel, EmptyPicturesSeedsOutsideAndBadBuffers) {
    Picture p(4, 4, grey(9));
    Mask out(4, 4, 7);
    EXPECT_EQ(magicWandKernel(p.bytes.data(), 0, 4, p.rowBytes, 0, 0, 1, 5, true, out.data()), 0);
    EXPECT_EQ(out.bytes, Mask(4, 4, 7).bytes);  // untouched

    for (auto [x, y] : {std::pair{4, 0}, std::pair{0, 4}, std::pair{-1, 2}}) {
        Mask cleared(4, 4, 7);
        EXPECT_EQ(wand(p, cleared, x, y, 5, true), 0);
        EXPECT_EQ(cleared.count(), 0);
    }

    struct Bad {
        const char* name;
        std::int64_t w, h, rowBytes, radius;
    };
    const std::vector<Bad> cases = {
        {"one byte per pixel", 4, 4, 4, 1},
        {"negative width", -4, 4, p.rowBytes, 1},
        {"negative row bytes", 4, 4, -p.rowBytes, 1},
        {"negative radius", 4, 4, p.rowBytes, -1},
        {"overflowing size", std::int64_t(1) << 40, std::int64_t(1) << 40, std::int64_t(1) << 42,
         1},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        Mask untouched(4, 4, 7);
        EXPECT_EQ(magicWandKernel(p.bytes.data(), c.w, c.h, c.rowBytes, 1, 1, c.radius, 5, true,
                                  untouched.data()),
                  -1);
        EXPECT_EQ(untouched.bytes, Mask(4, 4, 7).bytes);
    }
    Mask m(1, 1);
    EXPECT_EQ(wand(Picture(1, 1, grey(3)), m, 0, 0, 0, true), 1);
    // A negative tolerance admits nothing, not even the seed's own colour.
    for (bool contiguous : {true, false}) {
        Mask none(4, 4, 7);
        EXPECT_EQ(wand(p, none, 1, 1, -1, contiguous), 0);
        EXPECT_EQ(none.count(), 0);
    }
}

TEST(MagicWandKernel, OutOfMemoryKeepsTheSpansSetSoFar) {
    // A full middle row between two combs: every other pixel above and below starts a run, so
    // the stack outgrows its first 4096 entries.
    const std::int32_t w = 10000;
    Picture p(w, 3, grey(0));
    for (std::int32_t x = 0; x < w; ++x) {
        p.set(x, 1, grey(200));
        if (x % 2 == 0) {
            p.set(x, 0, grey(200));
            p.set(x, 2, grey(200));
        }
    }
    Mask out(w, 3);
    EXPECT_EQ(wand(p, out, 0, 1, 10, true, 0), 2 * w);
    {
        kernel::ScopedAllocationFailure failure(0);
        EXPECT_EQ(wand(p, out, 0, 1, 10, true, 0), -1);
        EXPECT_TRUE(failure.triggered());
        EXPECT_EQ(out.count(), 0);
    }
    {
        kernel::ScopedAllocationFailure failure(1);
        EXPECT_EQ(wand(p, out, 0, 1, 10, true, 0), -1);
        EXPECT_TRUE(failure.triggered());
        for (std::int32_t x = 0; x < w; ++x) ASSERT_EQ(out.at(x, 1), 255);
    }
}

}  // namespace
}  // namespace pelmora
