#pragma once

// Outline tracing: turns a byte mask into closed polygons along the pixel boundaries, a vertex at
// every corner. Outer boundaries run clockwise on the screen (y downwards), holes
// counter-clockwise, so either fill rule reproduces the mask.

#include <cstdint>
#include <memory>

namespace pelmora {

inline constexpr int kTraceDone = 0;
inline constexpr int kTraceFailed = -1;        // side above 2147483646, bad buffer, or no memory
inline constexpr int kTraceTooManyEdges = -2;  // more than kTraceEdgeBudget boundary edges
inline constexpr std::int64_t kTraceEdgeBudget = 8000000;

// A pixel corner: (x, y) with y downwards.
struct OutlinePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const OutlinePoint&, const OutlinePoint&) = default;
};

struct OutlineListFree {
    void operator()(void* block) const noexcept;
};

// The traced contours: every contour's vertices back to back in `points`, and the number of
// vertices of each contour in `contourLengths`, in the order the contours were found. The lists
// belong to this value.
struct OutlineLists {
    std::unique_ptr<OutlinePoint[], OutlineListFree> points;
    std::int64_t pointCount = 0;
    std::unique_ptr<std::int32_t[], OutlineListFree> contourLengths;
    std::int64_t contourCount = 0;
};

// Traces `mask` (width × height bytes, rows of exactly `width` bytes; any non-zero byte is
// inside) into `out`, which is emptied first and stays empty on failure. Returns kTraceDone,
// kTraceFailed or kTraceTooManyEdges.
int traceOutlineKernel(const std::uint8_t* mask, std::int64_t width, std::int64_t height,
                       OutlineLists& out);

}  // namespace pelmora
