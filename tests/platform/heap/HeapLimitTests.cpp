// The application's heap settings against the C library itself: many threads allocating at once
// share the few heaps allowed, and what they freed goes back to the system when asked. A program
// of its own: the limit holds only when set before any other thread allocates, so nothing may
// run before it.

#include <gtest/gtest.h>

#include <barrier>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Allocator.h"

namespace pelmora {
namespace {

// The process's private resident memory (RssAnon) in MiB, as the kernel counts it.
double anonymousMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("RssAnon:", 0) == 0) return std::atof(line.c_str() + 8) / 1024.0;
    }
    return 0;
}

TEST(HeapLimit, ManyBusyThreadsShareTheHeapsAndFreedPagesGoBack) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer has an allocator of its own";
#else
    // As main() does, first.
    keepFreedMemoryForReuse();
    limitHeapCount();
    const double before = anonymousMiB();

    // Frame-sized blocks (a 1080 x 1920 picture is 8 MiB), made and touched by many threads at
    // once, as an export's stages and the worker pool do, then freed.
    constexpr int kThreads = 32;
    constexpr int kBlocks = 4;
    constexpr std::size_t kBlock = 8u << 20;
    std::barrier allThere(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            allThere.arrive_and_wait();
            std::vector<void*> blocks;
            for (int b = 0; b < kBlocks; ++b) {
                blocks.push_back(std::malloc(kBlock));
                std::memset(blocks.back(), 1, kBlock);
            }
            allThere.arrive_and_wait();
            for (void* block : blocks) std::free(block);
        });
    }
    for (std::thread& thread : threads) thread.join();

    EXPECT_LE(heapCount(), kMaxHeaps);
    releaseFreeMemory();
    // The threads touched 1 GiB; at most a heap's last free stretch stays with each of the
    // other heaps (64 MiB each at most).
    EXPECT_LT(anonymousMiB() - before, (kMaxHeaps - 1) * 64.0 + 16)
        << "resident before " << before << " MiB, after " << anonymousMiB() << " MiB";
#endif
}

}  // namespace
}  // namespace pelmora
