/*
 * Marks each exposed pixel side as a direction bit at the corner it leaves, then walks from corner
 * to corner, clearing the bits as it follows them, until the grid is empty. The corner grid
 * carries all the state between the two passes. Vertices and contour lengths gather in two growing
 * lists that reach the result only after the whole walk succeeds, so an early return leaves the
 * result empty.
 */
#include "render/OutlineTracer.h"

#include <cstring>

#include "render/KernelSupport.h"

namespace pelmora {

namespace {

// Outgoing boundary edges of a pixel corner.
constexpr std::uint8_t kRight = 1, kDown = 2, kLeft = 4, kUp = 8;
// A corner coordinate can equal the side itself, so this bound keeps both coordinates and the
// corners per row within 32 bits, and the corner count well within 64.
constexpr std::int64_t kLargestSide = 2147483646;

// A list that doubles its capacity when full, on the kernels' heap.
template <class T>
struct GrowingList {
    T* items = nullptr;
    std::int64_t size = 0;
    std::int64_t capacity = 0;

    // Must succeed once before the first append, because append doubles the capacity and doubling
    // 0 makes no room.
    bool reserve(std::int64_t initial) {
        items = static_cast<T*>(kernel::allocate(std::size_t(initial) * sizeof(T)));
        capacity = items ? initial : 0;
        return items != nullptr;
    }
    bool append(const T& item) {
        if (size == capacity) {
            std::size_t bytes = 0;
            if (!kernel::multiply(std::size_t(capacity) * 2, sizeof(T), bytes)) return false;
            T* grown = static_cast<T*>(kernel::reallocate(items, bytes));
            // On failure items still points to the old block, which the destructor releases.
            if (!grown) return false;
            items = grown;
            capacity *= 2;
        }
        items[size++] = item;
        return true;
    }
    ~GrowingList() { kernel::release(items); }
    // Ownership passes to the caller; items is cleared so that the destructor does not release the
    // same block.
    T* handOver() {
        T* result = items;
        items = nullptr;
        return result;
    }
};

// Isolates the lowest set bit, or gives 0 for 0: kDown and kUp together (10) give kDown (2).
std::uint8_t lowestBit(std::uint8_t bits) {
    return bits & std::uint8_t(-bits);
}

// Subtracting 1 from a zero byte sets its high bit, while ~word masks out bytes that had it set
// already. Borrows start only at a zero byte, so a word without one is never misjudged.
bool noZeroByte(const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    return ((word - ones) & ~word & highs) == 0;
}

bool zeroWord(const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word == 0;
}

}  // namespace

void OutlineListFree::operator()(void* block) const noexcept {
    kernel::release(block);
}

int traceOutlineKernel(const std::uint8_t* mask, std::int64_t width, std::int64_t height,
                       OutlineLists& out) {
    out = OutlineLists{};
    if (width < 0 || height < 0) return kTraceFailed;
    if (width == 0 || height == 0) return kTraceDone;
    if (width > kLargestSide || height > kLargestSide || !mask) return kTraceFailed;
    const std::int64_t w = width, h = height;
    const std::int64_t stride = w + 1;  // corners per row
    const std::int64_t corners = stride * (h + 1);
    auto* grid = static_cast<std::uint8_t*>(kernel::allocateZeroed(std::size_t(corners)));
    if (!grid) return kTraceFailed;
    struct GridOwner {
        std::uint8_t* grid;
        ~GridOwner() { kernel::release(grid); }
    } gridOwner{grid};

    // Each exposed side of an inside pixel, directed clockwise around the inside.
    std::int64_t edges = 0;
    for (std::int64_t y = 0; y < h; ++y) {
        const std::uint8_t* row = mask + y * w;
        const std::uint8_t* above = y > 0 ? row - w : nullptr;
        const std::uint8_t* below = y + 1 < h ? row + w : nullptr;
        std::uint8_t* top = grid + y * stride;
        std::uint8_t* bottom = top + stride;
        for (std::int64_t x = 0; x < w; ++x) {
            if (row[x] == 0) {
                // Outside pixels mark nothing: pass over them a word at a time.
                while (x + 9 <= w && zeroWord(row + x + 1)) x += 8;
                continue;
            }
            // The four sides follow one another: a lone pixel at (0, 0) leaves kRight at (0, 0),
            // kDown at (1, 0), kLeft at (1, 1) and kUp at (0, 1). Bits are or-ed in because pixels
            // touching diagonally share a corner.
            if (!above || above[x] == 0) top[x] |= kRight, ++edges;
            if (x + 1 == w || row[x + 1] == 0) top[x + 1] |= kDown, ++edges;
            if (!below || below[x] == 0) bottom[x + 1] |= kLeft, ++edges;
            if (x == 0 || row[x - 1] == 0) bottom[x] |= kUp, ++edges;
            // Inside pixels with inside neighbours all round mark nothing either.
            while (above && below && x + 10 <= w && row[x + 9] != 0 && noZeroByte(row + x + 1) &&
                   noZeroByte(above + x + 1) && noZeroByte(below + x + 1)) {
                // This skips x + 1 to x + 8. The current pixel is inside to their left and row[x +
                // 9] to their right, so none of them has an exposed side.
                x += 8;
            }
        }
        // Tested once per row, before any list is allocated, so the count may pass the budget by
        // up to one row's edges.
        if (edges > kTraceEdgeBudget) return kTraceTooManyEdges;
    }

    GrowingList<OutlinePoint> points;
    GrowingList<std::int32_t> lengths;
    if (!points.reserve(1024) || !lengths.reserve(256)) return kTraceFailed;

    for (std::int64_t startCorner = 0; startCorner < corners; ++startCorner) {
        if (grid[startCorner] == 0) {
            while (startCorner + 9 <= corners && zeroWord(grid + startCorner + 1)) startCorner += 8;
            continue;
        }
        while (grid[startCorner] != 0) {
            const std::int64_t contourStart = points.size;
            std::uint8_t previous = 0, first = 0;
            std::int64_t c = startCorner;
            do {
                const std::uint8_t bits = grid[c];
                std::uint8_t go = 0;
                if (previous == 0) {
                    go = lowestBit(bits);
                } else {
                    // Right turn first: corners where pixels touch diagonally stay apart.
                    const std::uint8_t right = previous == kUp ? kRight : previous * 2;
                    // The direction bits run clockwise, so doubling turns right and halving turns
                    // left, with a wrap between kUp and kRight. Heading kDown (2), right is kLeft
                    // (4) and left is kRight (1).
                    const std::uint8_t left = previous == kRight ? kUp : previous / 2;
                    if (bits & right) {
                        go = right;
                    } else if (bits & previous) {
                        go = previous;
                    } else if (bits & left) {
                        go = left;
                    } else {
                        go = lowestBit(bits);
                    }
                }
                if (go == 0) break;
                // Clearing the edge puts it in exactly one contour and guarantees that the walk
                // ends.
                grid[c] &= std::uint8_t(~go);
                // A vertex is stored only where the direction changes; previous is 0 at the start,
                // so the first corner is always stored. A row of three pixels gives 4 vertices,
                // not 8.
                if (go != previous &&
                    !points.append({std::int32_t(c % stride), std::int32_t(c / stride)})) {
                    return kTraceFailed;
                }
                if (first == 0) first = go;
                switch (go) {
                    case kRight:
                        c += 1;
                        break;
                    case kDown:
                        c += stride;
                        break;
                    case kLeft:
                        c -= 1;
                        break;
                    default:
                        c -= stride;
                        break;
                }
                previous = go;
            } while (c != startCorner);
            // The walk started in the middle of a straight side: its first point is no corner.
            if (previous == first && points.size > contourStart) {
                // Only this contour's points move down; earlier contours lie before contourStart
                // and keep their places.
                std::memmove(points.items + contourStart, points.items + contourStart + 1,
                             std::size_t(points.size - contourStart - 1) * sizeof(OutlinePoint));
                --points.size;
            }
            // Taken after the first point may have been dropped, so that the lengths add up to
            // pointCount.
            if (!lengths.append(std::int32_t(points.size - contourStart))) return kTraceFailed;
        }
    }

    // Nothing can fail from here on, and the counts are set together with the lists they describe.
    out.pointCount = points.size;
    out.contourCount = lengths.size;
    out.points.reset(points.handOver());
    out.contourLengths.reset(lengths.handOver());
    return kTraceDone;
}

}  // namespace pelmora
