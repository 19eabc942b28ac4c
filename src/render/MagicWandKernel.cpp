#include "render/MagicWandKernel.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "render/KernelSupport.h"

namespace pelmora {

namespace {

struct StackEntry {
    std::int64_t x;
    std::int64_t y;
};

constexpr std::size_t kInitialStack = 4096;

// A pixel matches when each of its 4 bytes lies within the tolerance of the reference byte: for
// byte b, (b - low) mod 256 <= span. The same test as a table per byte serves the flood fill,
// where lookups beat the arithmetic; the single pass uses the arithmetic, which vectorises.
struct Matcher {
    std::uint8_t low[4];
    std::uint8_t span[4];
    bool none;  // a negative tolerance: nothing matches
    std::uint8_t accepts[4][256];

    void prepare() {
        for (int c = 0; c < 4; ++c)
            for (int v = 0; v < 256; ++v)
                accepts[c][v] = !none && std::uint8_t(v - low[c]) <= span[c];
    }
    bool operator()(const std::uint8_t* p) const {
        return accepts[0][p[0]] & accepts[1][p[1]] & accepts[2][p[2]] & accepts[3][p[3]];
    }
    bool computed(const std::uint8_t* p) const {
        return (std::uint8_t(p[0] - low[0]) <= span[0]) & (std::uint8_t(p[1] - low[1]) <= span[1]) &
               (std::uint8_t(p[2] - low[2]) <= span[2]) & (std::uint8_t(p[3] - low[3]) <= span[3]);
    }
};

// Eight mask bytes all selected (the fill writes only 0 and 255).
bool allSelected(const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word == ~std::uint64_t(0);
}

}  // namespace

std::int64_t magicWandKernel(const std::uint8_t* picture, std::int64_t width, std::int64_t height,
                             std::int64_t rowBytes, std::int64_t seedX, std::int64_t seedY,
                             std::int64_t sampleRadius, std::int32_t tolerance, bool contiguous,
                             std::uint8_t* mask) {
    if (width < 0 || height < 0) return -1;
    if (width == 0 || height == 0) return 0;
    if (!picture || !mask || sampleRadius < 0 ||
        !kernel::validGeometry(width, height, rowBytes, 4) ||
        !kernel::validGeometry(width, height, width, 1)) {
        return -1;
    }
    const std::int64_t w = width, h = height;
    if (seedX < 0 || seedY < 0 || seedX >= w || seedY >= h) {
        std::memset(mask, 0, std::size_t(w * h));
        return 0;
    }

    // Reference: rounded mean of the window around the seed, clipped to the picture.
    const std::int64_t left = sampleRadius >= seedX ? 0 : seedX - sampleRadius;
    const std::int64_t right = sampleRadius >= w - 1 - seedX ? w - 1 : seedX + sampleRadius;
    const std::int64_t top = sampleRadius >= seedY ? 0 : seedY - sampleRadius;
    const std::int64_t bottom = sampleRadius >= h - 1 - seedY ? h - 1 : seedY + sampleRadius;
    std::uint64_t sums[4] = {0, 0, 0, 0};
    for (std::int64_t y = top; y <= bottom; ++y) {
        const std::uint8_t* row = picture + y * rowBytes;
        for (std::int64_t x = left; x <= right; ++x) {
            for (int c = 0; c < 4; ++c) sums[c] += row[x * 4 + c];
        }
    }
    const std::uint64_t n = std::uint64_t(right - left + 1) * std::uint64_t(bottom - top + 1);
    Matcher matches;
    matches.none = tolerance < 0;
    for (int c = 0; c < 4; ++c) {
        const std::int64_t reference = std::int64_t((sums[c] + n / 2) / n);
        const std::int64_t lo = std::max<std::int64_t>(reference - tolerance, 0);
        const std::int64_t hi = std::min<std::int64_t>(reference + std::int64_t(tolerance), 255);
        matches.low[c] = std::uint8_t(lo);
        matches.span[c] = std::uint8_t(std::max<std::int64_t>(hi - lo, 0));
    }
    matches.prepare();

    std::int64_t count = 0;
    if (!contiguous) {
        // One branch-free pass that writes every byte of the mask.
        const bool any = !matches.none;
        for (std::int64_t y = 0; y < h; ++y) {
            const std::uint8_t* row = picture + y * rowBytes;
            std::uint8_t* out = mask + y * w;
            if (!any) {
                std::memset(out, 0, std::size_t(w));
                continue;
            }
            std::int64_t rowCount = 0;
            for (std::int64_t x = 0; x < w; ++x) {
                const bool match = matches.computed(row + x * 4);
                out[x] = std::uint8_t(-std::int32_t(match));
                rowCount += match;
            }
            count += rowCount;
        }
        return count;
    }

    std::memset(mask, 0, std::size_t(w * h));
    // Scanline fill: one stack entry per run of candidates in the rows above and below a span.
    std::size_t capacity = kInitialStack;
    auto* stack = static_cast<StackEntry*>(kernel::allocate(capacity * sizeof(StackEntry)));
    if (!stack) return -1;
    std::size_t size = 0;
    stack[size++] = {seedX, seedY};
    auto push = [&](std::int64_t x, std::int64_t y) {
        if (size == capacity) {
            std::size_t bytes = 0;
            if (!kernel::multiply(capacity * 2, sizeof(StackEntry), bytes)) return false;
            auto* grown = static_cast<StackEntry*>(kernel::reallocate(stack, bytes));
            if (!grown) return false;
            stack = grown;
            capacity *= 2;
        }
        stack[size++] = {x, y};
        return true;
    };
    while (size > 0) {
        const StackEntry top = stack[--size];
        const std::uint8_t* row = picture + top.y * rowBytes;
        std::uint8_t* out = mask + top.y * w;
        if (out[top.x] != 0 || !matches(row + top.x * 4)) continue;
        std::int64_t spanLeft = top.x, spanRight = top.x;
        while (spanLeft > 0 && out[spanLeft - 1] == 0 && matches(row + (spanLeft - 1) * 4)) {
            --spanLeft;
        }
        while (spanRight + 1 < w && out[spanRight + 1] == 0 && matches(row + (spanRight + 1) * 4)) {
            ++spanRight;
        }
        std::memset(out + spanLeft, 255, std::size_t(spanRight - spanLeft + 1));
        count += spanRight - spanLeft + 1;
        for (const std::int64_t y : {top.y - 1, top.y + 1}) {
            if (y < 0 || y >= h) continue;
            const std::uint8_t* nextRow = picture + y * rowBytes;
            const std::uint8_t* nextOut = mask + y * w;
            bool inRun = false;
            std::int64_t x = spanLeft;
            while (x <= spanRight) {
                if (nextOut[x] != 0) {
                    // Selected pixels end any run; the row the span grew from is mostly
                    // selected, so skip it eight bytes at a time.
                    inRun = false;
                    while (x + 8 <= spanRight + 1 && allSelected(nextOut + x)) x += 8;
                    while (x <= spanRight && nextOut[x] != 0) ++x;
                    continue;
                }
                if (!matches(nextRow + x * 4)) {
                    inRun = false;
                } else if (!inRun) {
                    if (!push(x, y)) {
                        kernel::release(stack);
                        return -1;
                    }
                    inRun = true;
                }
                ++x;
            }
        }
    }
    kernel::release(stack);
    return count;
}

}  // namespace pelmora
