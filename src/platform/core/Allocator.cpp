/*
 * Tunes glibc's malloc through mallopt and gives free heap pages back through malloc_trim, with
 * atomic counters that threads can share.
 */
#include "platform/core/Allocator.h"

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace pelmora {

void keepFreedMemoryForReuse() {
    // Setting either one also stops glibc from moving the mmap threshold by itself.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

namespace {

std::atomic<int> releaseCount{0};

}  // namespace

void releaseFreeMemory() {
    malloc_trim(0);
    ++releaseCount;
}

int freeMemoryReleases() {
    return releaseCount.load();
}

void limitHeapCount() {
    // The static's initialiser runs once, even with concurrent callers.
    static const int done = mallopt(M_ARENA_MAX, 2);
    (void)done;
}

namespace {

std::atomic<int> runningJobs{0};
std::atomic<int> trimCount{0};
std::atomic<std::int64_t> lastTrim{0};  // steady clock, milliseconds

}  // namespace

HeapReturningJob::HeapReturningJob() {
    ++runningJobs;
}

HeapReturningJob::~HeapReturningJob() {
    if (--runningJobs != 0) return;
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    std::int64_t last = lastTrim.load();
    // The count can reach zero on several threads in turn; the exchange lets one of them through.
    // With lastTrim at 5000, a last job ending at 5600 leaves the heap alone, and no later retry
    // is scheduled.
    if (now - last < 1000 || !lastTrim.compare_exchange_strong(last, now)) return;
    releaseFreeMemory();
    ++trimCount;
}

int HeapReturningJob::trims() {
    return trimCount.load();
}

}  // namespace pelmora
