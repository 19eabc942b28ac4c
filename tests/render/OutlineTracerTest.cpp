/*
 * Checks the tracer that turns a mask into closed outlines running along pixel corners. Small
 * drawn shapes fix the exact points, their order and their direction; random masks are then
 * rebuilt from their outlines through signed area and winding number. The remaining tests cover
 * the edge limit, refused sizes and failed allocations, where the output lists must come back
 * empty. Most tests go through one helper that runs the tracer and cuts its flat point list into
 * separate contours.
 */
#include "render/OutlineTracer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "render/KernelSupport.h"
#include "render/KernelTestImages.h"

namespace pelmora {
namespace {

using test::Mask;
using TracedContour = std::vector<OutlinePoint>;

// The tracer stores the points of all contours back to back, and the lengths say where to cut:
// lengths 4 and 4 give the ranges 0 to 4 and 4 to 8. The closing check catches lengths that don't
// add up to the point count.
std::vector<TracedContour> contoursOf(const OutlineLists& lists) {
    std::vector<TracedContour> result;
    std::int64_t at = 0;
    for (std::int64_t i = 0; i < lists.contourCount; ++i) {
        const std::int32_t n = lists.contourLengths[i];
        result.emplace_back(lists.points.get() + at, lists.points.get() + at + n);
        at += n;
    }
    EXPECT_EQ(at, lists.pointCount);
    return result;
}

std::vector<TracedContour> trace(const Mask& m, int expectedResult = kTraceDone) {
    OutlineLists lists;
    EXPECT_EQ(traceOutlineKernel(m.bytes.data(), m.width, m.height, lists), expectedResult);
    return contoursOf(lists);
}

// Twice the signed area with y downwards: positive for clockwise on the screen.
std::int64_t doubleArea(const TracedContour& c) {
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const OutlinePoint& a = c[i];
        const OutlinePoint& b = c[(i + 1) % c.size()];
        // Shoelace sum; the modulo above brings in the edge from the last point back to the first.
        // For the pixel at (1, 1) the terms are -1, 2, 2 and -1, which makes 2, twice its area of
        // 1. The 64-bit cast comes before the product so that large coordinates don't overflow.
        sum += std::int64_t(a.x) * b.y - std::int64_t(b.x) * a.y;
    }
    return sum;
}

// The first row sets the width, so there must be at least one row and none may be shorter than it.
// Marked pixels get 200 rather than 255, which shows that the tracer doesn't depend on full
// selection.
Mask fromRows(const std::vector<std::string>& rows) {
    Mask m(std::int32_t(rows[0].size()), std::int32_t(rows.size()));
    for (std::int32_t y = 0; y < m.height; ++y)
        for (std::int32_t x = 0; x < m.width; ++x) m.at(x, y) = rows[y][x] == '#' ? 200 : 0;
    return m;
}

TEST(TraceOutlineKernel, WorkedShapes) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<TracedContour> expected;
    };
    // Points are pixel corners, so pixel (1, 1) spans (1, 1) to (2, 2). The comparison is exact:
    // each contour starts at its topmost row's leftmost corner, and pixels that meet only at a
    // corner give two contours, not one that crosses itself.
    const std::vector<Case> cases = {
        {"one pixel", {"...", ".#.", "..."}, {{{1, 1}, {2, 1}, {2, 2}, {1, 2}}}},
        {"2 x 1 block", {"##"}, {{{0, 0}, {2, 0}, {2, 1}, {0, 1}}}},
        {"touching at a corner",
         {"#.", ".#"},
         {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}}},
        {"empty", {"....", "...."}, {}},
        {"ring",
         {"###", "#.#", "###"},
         {{{0, 0}, {3, 0}, {3, 3}, {0, 3}}, {{1, 1}, {1, 2}, {2, 2}, {2, 1}}}},
        {"L shape", {"#.", "##"}, {{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {0, 2}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TracedContour> contours = trace(fromRows(c.rows));
        ASSERT_EQ(contours.size(), c.expected.size());
        for (std::size_t i = 0; i < contours.size(); ++i) EXPECT_EQ(contours[i], c.expected[i]);
    }
    const std::vector<TracedContour> ring = trace(fromRows({"###", "#.#", "###"}));
    EXPECT_GT(doubleArea(ring[0]), 0);  // outer clockwise
    EXPECT_LT(doubleArea(ring[1]), 0);  // hole counter-clockwise
}

// Winding number of the pixel centre (x + 0.5, y + 0.5): vertical edges right of it, downward +1.
int winding(const std::vector<TracedContour>& contours, std::int32_t x, std::int32_t y) {
    int wind = 0;
    for (const TracedContour& c : contours) {
        for (std::size_t i = 0; i < c.size(); ++i) {
            const OutlinePoint& a = c[i];
            const OutlinePoint& b = c[(i + 1) % c.size()];
            // Horizontal edges never cross the ray. Coordinates are whole numbers, so a.x > x
            // already means right of the centre at x + 0.5.
            if (a.x != b.x || a.x <= x) continue;
            // The half-open test counts an edge once per row: one running from y = 0 down to y = 3
            // counts for rows 0, 1 and 2, but not for row 3.
            if (a.y <= y && b.y > y) ++wind;
            if (b.y <= y && a.y > y) --wind;
        }
    }
    return wind;
}

TEST(TraceOutlineKernel, ClosedCornerOnlyOutlinesThatReproduceTheMask) {
    struct Case {
        std::int32_t w, h;
        int percent;
    };
    for (const Case& c : {Case{1, 1, 100}, Case{1, 5, 60}, Case{5, 1, 60}, Case{4, 4, 50},
                          Case{37, 23, 55}, Case{30, 30, 85}, Case{25, 19, 15}, Case{90, 40, 97},
                          Case{64, 9, 100}, Case{70, 12, 2}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        Mask m(c.w, c.h);
        // The seed comes from the size, so each case draws the same mask on every run.
        test::TestRandom random(std::uint32_t(c.w * 131 + c.h));
        for (std::uint8_t& b : m.bytes)
            b = random.below(100) < c.percent ? 1 + random.below(255) : 0;

        const std::vector<TracedContour> contours = trace(m);
        std::int64_t area = 0;
        for (const TracedContour& contour : contours) {
            ASSERT_GE(contour.size(), 4u);
            // Horizontal and vertical edges alternate around a closed contour, so the number of
            // corners has to be even.
            EXPECT_EQ(contour.size() % 2, 0u);
            for (std::size_t i = 0; i < contour.size(); ++i) {
                const OutlinePoint& a = contour[i];
                const OutlinePoint& b = contour[(i + 1) % contour.size()];
                const OutlinePoint& next = contour[(i + 2) % contour.size()];
                // Closed: every step, the last one back to the start included, is axis-aligned;
                // and every vertex is a turn.
                EXPECT_TRUE((a.x == b.x) != (a.y == b.y));
                EXPECT_TRUE((a.x == b.x) != (b.x == next.x));
                EXPECT_TRUE(a.x >= 0 && a.x <= c.w && a.y >= 0 && a.y <= c.h);
            }
            area += doubleArea(contour);
        }
        // Holes run the other way and subtract themselves, so the sum is twice the number of
        // selected pixels.
        EXPECT_EQ(area, 2 * m.count());
        // Outer rings clockwise and holes counter-clockwise: the winding number is 1 exactly on
        // the mask and 0 elsewhere.
        for (std::int32_t y = 0; y < c.h; ++y)
            for (std::int32_t x = 0; x < c.w; ++x)
                ASSERT_EQ(winding(contours, x, y), m.at(x, y) ? 1 : 0) << x << "," << y;
    }
}

TEST(TraceOutlineKernel, EdgeBudget) {
    // Stripes one pixel high, 3999 long, on every other row: 8000 edges each, 1000 stripes.
    Mask m(3999, 2000);
    // The stripes add up to 8,000,000 unit edges, which is still accepted. Each one shrinks to
    // four corners, hence only 4000 points.
    for (std::int32_t y = 0; y < 2000; y += 2) m.rect(0, y, 3999, y + 1);
    OutlineLists lists;
    ASSERT_EQ(traceOutlineKernel(m.bytes.data(), m.width, m.height, lists), kTraceDone);
    EXPECT_EQ(lists.contourCount, 1000);
    EXPECT_EQ(lists.pointCount, 4000);

    m.at(10, 1999) = 1;  // three sides more, one side fewer: two edges over the budget
    // The lists still hold the previous result, and the count is set to a wrong value on purpose:
    // a refused run has to clear what it was handed.
    lists.contourCount = 5;
    EXPECT_EQ(traceOutlineKernel(m.bytes.data(), m.width, m.height, lists), kTraceTooManyEdges);
    EXPECT_EQ(lists.contourCount, 0);
    EXPECT_EQ(lists.pointCount, 0);
    EXPECT_FALSE(lists.points);
}

TEST(TraceOutlineKernel, RefusesSizesItCannotTrace) {
    // The oversized cases point at this single byte, so the tracer must turn them down before it
    // reads any pixels.
    const std::uint8_t one = 255;
    struct Case {
        const char* name;
        std::int64_t w, h;
        const std::uint8_t* mask;
        int expected;
    };
    const std::vector<Case> cases = {
        {"width 0", 0, 5, &one, kTraceDone},
        {"height 0", 5, 0, nullptr, kTraceDone},
        {"width above 2147483646", 2147483647, 1, &one, kTraceFailed},
        {"height above 2147483646", 1, 2147483647, &one, kTraceFailed},
        {"negative", -1, 1, &one, kTraceFailed},
        {"no mask", 1, 1, nullptr, kTraceFailed},
        {"single pixel", 1, 1, &one, kTraceDone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutlineLists lists;
        EXPECT_EQ(traceOutlineKernel(c.mask, c.w, c.h, lists), c.expected);
        // Wrapping one side in std::string compares the text; two bare char pointers would compare
        // addresses.
        EXPECT_EQ(lists.contourCount, c.name == std::string("single pixel") ? 1 : 0);
    }
}

TEST(TraceOutlineKernel, OutOfMemoryLeavesTheOutputsEmpty) {
    // 300 separate pixels: the point list (1024) and the length list (256) both have to grow.
    Mask m(40, 30);
    // 20 columns by 15 rows give 300 contours of four points: 1200 points and 300 lengths, both
    // past the first capacities.
    for (std::int32_t y = 0; y < 30; y += 2)
        for (std::int32_t x = 0; x < 40; x += 2) m.at(x, y) = 255;
    for (int failing = 0; failing < 5; ++failing) {
        SCOPED_TRACE(failing);
        // Each turn makes a different allocation fail, and triggered() proves that the run got
        // that far. The guard ends with the turn, so the trace after the loop can allocate
        // normally.
        kernel::ScopedAllocationFailure failure(failing);
        OutlineLists lists;
        EXPECT_EQ(traceOutlineKernel(m.bytes.data(), m.width, m.height, lists), kTraceFailed);
        EXPECT_TRUE(failure.triggered());
        EXPECT_FALSE(lists.points);
        EXPECT_FALSE(lists.contourLengths);
        EXPECT_EQ(lists.pointCount + lists.contourCount, 0);
    }
    OutlineLists lists;
    ASSERT_EQ(traceOutlineKernel(m.bytes.data(), m.width, m.height, lists), kTraceDone);
    EXPECT_EQ(lists.contourCount, 300);
    EXPECT_EQ(lists.pointCount, 1200);
}

}  // namespace
}  // namespace pelmora
