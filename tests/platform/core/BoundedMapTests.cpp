#include "platform/core/BoundedMap.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace pelmora {
namespace {

// Items that start, wait at their own gate until the test opens it, and record how many ran
// at once. No clock: the test waits for what it needs to see, then opens the gates.
class Gates {
public:
    explicit Gates(std::size_t count) : open_(count, false) {}

    int pass(int item) {
        std::unique_lock<std::mutex> hold(lock_);
        started_.push_back(item);
        ++inFlight_;
        most_ = std::max(most_, inFlight_);
        changed_.notify_all();
        changed_.wait(hold, [&] { return bool(open_[std::size_t(item)]); });
        --inFlight_;
        finished_.push_back(item);
        changed_.notify_all();
        return item * 10;
    }
    void open(int item) {
        const std::lock_guard<std::mutex> hold(lock_);
        open_[std::size_t(item)] = true;
        changed_.notify_all();
    }
    void waitForInFlight(int count) {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return inFlight_ == count; });
    }
    void waitForFinished(std::size_t count) {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return finished_.size() == count; });
    }
    std::vector<int> started() {
        const std::lock_guard<std::mutex> hold(lock_);
        return started_;
    }
    std::vector<int> finished() {
        const std::lock_guard<std::mutex> hold(lock_);
        return finished_;
    }
    int most() {
        const std::lock_guard<std::mutex> hold(lock_);
        return most_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<bool> open_;
    std::vector<int> started_;
    std::vector<int> finished_;
    int inFlight_ = 0;
    int most_ = 0;
};

std::vector<int> itemsUpTo(int count) {
    std::vector<int> items;
    for (int i = 0; i < count; ++i) items.push_back(i);
    return items;
}

TEST(BoundedMap, ResultsKeepTheItemsOrderWhateverOrderTheyFinishIn) {
    Gates gates(6);
    std::vector<int> results;
    std::thread caller([&] {
        results = boundedMap(itemsUpTo(6), 3, [&](const int& item) { return gates.pass(item); });
    });
    gates.waitForInFlight(3);
    std::vector<int> first = gates.started();
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<int>{0, 1, 2}));
    // The last started finishes first, the first last.
    gates.open(2);
    gates.waitForFinished(1);
    gates.open(1);
    gates.waitForFinished(2);
    gates.open(0);
    for (int item = 3; item < 6; ++item) gates.open(item);
    caller.join();
    EXPECT_EQ(results, (std::vector<int>{0, 10, 20, 30, 40, 50}));
    EXPECT_EQ(gates.finished()[0], 2);
    EXPECT_EQ(gates.most(), 3);
}

// Widths that are too small or larger than the list: every item still gets its result, never
// more than the width run at once.
TEST(BoundedMap, WidthsAtTheEdges) {
    struct Case {
        int width;
        int items;
        int most;
    };
    for (const Case& c : {Case{0, 4, 1}, Case{-2, 3, 1}, Case{1, 4, 1}, Case{10, 3, 3}}) {
        SCOPED_TRACE(c.width);
        Gates gates(std::size_t(c.items));
        std::vector<int> results;
        std::thread caller([&] {
            results = boundedMap(itemsUpTo(c.items), c.width,
                                 [&](const int& item) { return gates.pass(item); });
        });
        gates.waitForInFlight(c.most);
        for (int item = 0; item < c.items; ++item) gates.open(item);
        caller.join();
        ASSERT_EQ(results.size(), std::size_t(c.items));
        for (int item = 0; item < c.items; ++item) EXPECT_EQ(results[std::size_t(item)], item * 10);
        EXPECT_EQ(gates.most(), c.most);
        // One at a time means strictly in list order.
        if (c.most == 1) {
            EXPECT_EQ(gates.started(), itemsUpTo(c.items));
        }
    }
}

TEST(BoundedMap, AnEmptyListRunsNothing) {
    int calls = 0;
    const std::vector<int> results =
        boundedMap(std::vector<int>{}, 4, [&](const int&) { return ++calls; });
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace pelmora
