#include "platform/core/CostCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace pelmora {
namespace {

using Cache = CostCache<std::string, int>;

TEST(CostCacheTest, LeastRecentlyUsedGoFirstOnceALimitIsPassed) {
    Cache cache({.totalCost = 100});
    cache.put("a", 1, 40);
    cache.put("b", 2, 40);
    EXPECT_EQ(cache.get("a"), 1);  // a is now the most recently used
    cache.put("c", 3, 40);         // 120 > 100: b goes
    EXPECT_FALSE(cache.contains("b"));
    EXPECT_TRUE(cache.contains("a"));
    EXPECT_EQ(cache.totalCost(), 80u);

    cache.put("a", 10, 10);  // replacing an entry replaces its cost
    EXPECT_EQ(cache.get("a"), 10);
    EXPECT_EQ(cache.totalCost(), 50u);

    cache.put("huge", 4, 101);  // costlier than the whole limit: not kept, nothing else lost
    EXPECT_FALSE(cache.contains("huge"));
    EXPECT_EQ(cache.count(), 2u);

    Cache counted({.count = 2});
    counted.put("x", 1, 1000);
    counted.put("y", 2, 1000);
    counted.put("z", 3, 1000);
    EXPECT_FALSE(counted.contains("x"));
    EXPECT_EQ(counted.count(), 2u);
    counted.trimToCount(1);
    EXPECT_TRUE(counted.contains("z"));
    EXPECT_EQ(counted.count(), 1u);

    cache.remove("a");
    EXPECT_FALSE(cache.get("a").has_value());
    cache.removeAll();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.totalCost(), 0u);
}

// A one-off job lets go of what it stored itself: entries stored or stored again after the
// mark go, those from before stay even when read meanwhile, and the books follow.
TEST(CostCacheTest, EntriesStoredSinceAMarkGoTogether) {
    Cache cache({.totalCost = 1000});
    cache.put("before", 1, 10);
    cache.put("replaced", 2, 20);
    const std::uint64_t mark = cache.mark();
    EXPECT_EQ(cache.get("before"), 1);
    cache.put("replaced", 3, 30);
    cache.put("during", 4, 40);
    EXPECT_GT(cache.mark(), mark);
    cache.removeStoredSince(mark);
    EXPECT_EQ(cache.get("before"), 1);
    EXPECT_FALSE(cache.contains("replaced"));
    EXPECT_FALSE(cache.contains("during"));
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.totalCost(), 10u);
    cache.removeStoredSince(cache.mark());  // nothing since: nothing goes
    EXPECT_EQ(cache.count(), 1u);
    cache.put("later", 5, 50);  // the cache goes on as before
    EXPECT_EQ(cache.totalCost(), 60u);
}

TEST(CostCacheTest, ManyThreadsAtOnceKeepTheBooksRight) {
    Cache cache({.totalCost = 1000, .count = 64});
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&cache, &wrong, t] {
            for (int i = 0; i < 4000; ++i) {
                const std::string key = std::to_string((i * 7 + t) % 200);
                if (const auto value = cache.get(key); value && *value != std::stoi(key)) ++wrong;
                cache.put(key, std::stoi(key), static_cast<std::size_t>(i % 50));
                if (i % 500 == 0) cache.removeAll();
                if (i % 333 == 0) cache.trimToCount(10);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(cache.totalCost(), 1000u);
    EXPECT_LE(cache.count(), 64u);
}

}  // namespace
}  // namespace pelmora
