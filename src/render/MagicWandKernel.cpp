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

// A pixel matches when every byte b has (b - low) mod 256 <= span, i.e. lies within the tolerance
// of the reference; `none` when the tolerance is negative and nothing can match.
struct Matcher {
    std::uint8_t low[4];
    std::uint8_t span[4];
    bool none;
    bool operator()(const std::uint8_t* p) const {
        return !none & (std::uint8_t(p[0] - low[0]) <= span[0]) &
               (std::uint8_t(p[1] - low[1]) <= span[1]) & (std::uint8_t(p[2] - low[2]) <= span[2]) &
               (std::uint8_t(p[3] - low[3]) <= span[3]);
    }
};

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
                const bool match = matches(row + x * 4);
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
            for (std::int64_t x = spanLeft; x <= spanRight; ++x) {
                if (nextOut[x] != 0 || !matches(nextRow + x * 4)) {
                    inRun = false;
                } else if (!inRun) {
                    if (!push(x, y)) {
                        kernel::release(stack);
                        return -1;
                    }
                    inRun = true;
                }
            }
        }
    }
    kernel::release(stack);
    return count;
}

}  // namespace pelmora
