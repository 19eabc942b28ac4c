/*
 * Supplies heap blocks and overflow-checked size arithmetic for the image kernels. The three
 * allocating functions first ask failNow, which counts down a per-thread counter that
 * ScopedAllocationFailure sets and later restores, so a failure armed on one thread leaves the
 * others alone.
 */
#include "render/KernelSupport.h"

#include <cstdlib>
#include <limits>

namespace pelmora::kernel {

namespace {

// Allocations still to pass before the armed failure; -1 when none is armed.
thread_local int failAfter = -1;
thread_local bool failureTriggered = false;

bool failNow() noexcept {
    if (failAfter < 0) return false;
    // The counter disarms itself as it fires, so a single request fails: armed with 2, two
    // requests pass (2, 1, 0) and the third gets nullptr.
    if (failAfter == 0) {
        failAfter = -1;
        failureTriggered = true;
        return true;
    }
    --failAfter;
    return false;
}

}  // namespace

void* allocate(std::size_t bytes) noexcept {
    if (failNow()) return nullptr;
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void* allocateZeroed(std::size_t bytes) noexcept {
    if (failNow()) return nullptr;
    return std::calloc(bytes == 0 ? 1 : bytes, 1);
}

void* reallocate(void* block, std::size_t bytes) noexcept {
    if (failNow()) return nullptr;
    // A size of 0 becomes 1, because realloc with size 0 may free the old block, and nullptr must
    // mean failure.
    return std::realloc(block, bytes == 0 ? 1 : bytes);
}

void release(void* block) noexcept {
    std::free(block);
}

ScopedAllocationFailure::ScopedAllocationFailure(int allocationsToPass) : previous_(failAfter) {
    failAfter = allocationsToPass < 0 ? 0 : allocationsToPass;
    failureTriggered = false;
}

ScopedAllocationFailure::~ScopedAllocationFailure() {
    failAfter = previous_;
}

bool ScopedAllocationFailure::triggered() const {
    return failureTriggered;
}

bool multiply(std::size_t a, std::size_t b, std::size_t& product) noexcept {
    return !__builtin_mul_overflow(a, b, &product);
}

bool validGeometry(std::int64_t width, std::int64_t height, std::int64_t rowBytes,
                   int bytesPerPixel) noexcept {
    if (width < 0 || height < 0 || rowBytes < 0 || bytesPerPixel <= 0) return false;
    std::int64_t lineBytes = 0;
    if (__builtin_mul_overflow(width, static_cast<std::int64_t>(bytesPerPixel), &lineBytes)) {
        return false;
    }
    if (rowBytes < lineBytes) return false;
    if (height == 0) return true;
    std::int64_t span = 0;
    if (__builtin_mul_overflow(rowBytes, height - 1, &span)) return false;
    // The last row needs only its pixels: 3 pixels of 4 bytes in 2 rows of 16 bytes span 16 + 12 =
    // 28.
    if (__builtin_add_overflow(span, lineBytes, &span)) return false;
    return static_cast<std::uint64_t>(span) <=
           static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());
}

}  // namespace pelmora::kernel
