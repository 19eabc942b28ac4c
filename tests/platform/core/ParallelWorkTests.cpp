// Pieces of one job shared out over the worker pool.

#include <gtest/gtest.h>

#include <QThreadPool>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/ParallelWork.h"

namespace pelmora {
namespace {

TEST(ParallelWork, EveryPieceRunsOnceAndTheFirstFailureIsRethrown) {
    for (std::size_t threads : {1, 3, 64}) {
        std::vector<std::atomic<int>> runs(500);
        forEachInParallel(runs.size(), threads, [&](std::size_t i) { ++runs[i]; });
        for (std::size_t i = 0; i < runs.size(); ++i)
            ASSERT_EQ(runs[i], 1) << i << " with " << threads;

        // Two pieces fail: the lower one's exception comes out, whichever failed first.
        std::atomic<int> ran{0};
        try {
            forEachInParallel(200, threads, [&](std::size_t i) {
                ++ran;
                if (i == 40 || i == 7) throw std::runtime_error(std::to_string(i));
            });
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "7") << threads;
        }
        // One after another, nothing after the failing piece starts.
        if (threads == 1) {
            EXPECT_EQ(ran, 8);
        }
    }
    forEachInParallel(0, 4, [](std::size_t) { ADD_FAILURE() << "nothing to run"; });
}

// A caller on a pool with no thread free does the work alone, never waiting for one.
TEST(ParallelWork, ABusyPoolLeavesTheWorkToTheCaller) {
    QThreadPool* pool = QThreadPool::globalInstance();
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> holding{0};
    for (int k = 0; k < pool->maxThreadCount(); ++k) {
        pool->start([released, &holding] {
            ++holding;
            released.wait();
        });
    }
    while (holding < pool->maxThreadCount()) std::this_thread::yield();
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> elsewhere{0};
    forEachInParallel(50, 8, [&](std::size_t) {
        if (std::this_thread::get_id() != caller) ++elsewhere;
    });
    EXPECT_EQ(elsewhere, 0);
    release.set_value();
    pool->waitForDone();
}

}  // namespace
}  // namespace pelmora
