#pragma once

// Working memory and buffer-geometry checks shared by the native image kernels.

#include <cstddef>
#include <cstdint>

namespace pelmora::kernel {

// Plain heap memory for the kernels' working arrays. Every request goes through here so that the
// out-of-memory paths behave the same for a real failure and for one armed by a test.
void* allocate(std::size_t bytes) noexcept;
void* allocateZeroed(std::size_t bytes) noexcept;
// Like realloc: on failure the old block stays valid and nullptr is returned.
void* reallocate(void* block, std::size_t bytes) noexcept;
void release(void* block) noexcept;

// Makes one future allocation on the calling thread fail, as if memory had run out: the one after
// `allocationsToPass` successful ones. Restores normal allocation when it goes out of scope.
class ScopedAllocationFailure {
public:
    explicit ScopedAllocationFailure(int allocationsToPass);
    ~ScopedAllocationFailure();
    ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
    ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;
    // True once the armed failure has been handed out.
    bool triggered() const;

private:
    int previous_;
};

// a × b without overflow; false when the product does not fit.
bool multiply(std::size_t a, std::size_t b, std::size_t& product) noexcept;

// True when a buffer of `height` rows of `rowBytes` bytes, each holding `width` pixels of
// `bytesPerPixel` bytes, can be addressed: non-negative sizes, rows wide enough, and the
// whole span (rowBytes × (height - 1) + width × bytesPerPixel) representable.
bool validGeometry(std::int64_t width, std::int64_t height, std::int64_t rowBytes,
                   int bytesPerPixel) noexcept;

}  // namespace pelmora::kernel
