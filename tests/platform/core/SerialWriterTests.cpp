#include "platform/core/SerialWriter.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace pelmora {
namespace {

// Work that records its turn; the first piece waits until the test lets it go.
class Turns {
public:
    std::function<void()> piece(int n) {
        return [this, n] {
            std::unique_lock lock(mutex_);
            ran_.push_back(n);
            threads_.push_back(std::this_thread::get_id());
            changed_.notify_all();
            changed_.wait(lock, [&] { return !held_; });
        };
    }
    void waitForStart() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !ran_.empty(); });
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    std::vector<int> ran() {
        std::lock_guard lock(mutex_);
        return ran_;
    }
    std::vector<std::thread::id> threads() {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> ran_;
    std::vector<std::thread::id> threads_;
    bool held_ = true;
};

TEST(SerialWriter, WorkQueuedBehindARunningPieceFoldsIntoTheNewest) {
    Turns turns;
    SerialWriter writer;
    EXPECT_TRUE(writer.isIdle());
    writer.submit(turns.piece(1));
    turns.waitForStart();
    for (int n = 2; n <= 5; ++n) writer.submit(turns.piece(n));
    EXPECT_FALSE(writer.isIdle());
    EXPECT_FALSE(writer.waitUntilIdle(std::chrono::milliseconds(0)));

    turns.release();
    EXPECT_TRUE(writer.waitUntilIdle(std::chrono::seconds(60)));
    EXPECT_EQ(turns.ran(), (std::vector<int>{1, 5}));
    for (const std::thread::id thread : turns.threads())
        EXPECT_NE(thread, std::this_thread::get_id());

    // Idle again: the next piece runs on its own.
    writer.submit(turns.piece(6));
    writer.waitUntilIdle();
    EXPECT_EQ(turns.ran(), (std::vector<int>{1, 5, 6}));
}

TEST(SerialWriter, AFailedPieceLetsTheNextRunAndTheEndWaitsForTheLast) {
    Turns turns;
    turns.release();
    std::vector<int> order;
    std::mutex mutex;
    {
        SerialWriter writer;
        writer.submit([] { throw std::runtime_error("disk full"); });
        writer.waitUntilIdle();
        writer.submit([&] {
            std::lock_guard lock(mutex);
            order.push_back(1);
        });
    }  // the writer's end waits for its last piece
    EXPECT_EQ(order, std::vector<int>{1});
}

}  // namespace
}  // namespace pelmora
