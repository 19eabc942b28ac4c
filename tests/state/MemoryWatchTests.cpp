/*
 * Checks which caches are purged, at which level and in what order, when memory runs short or a
 * project closes. The fixture puts a recorder in the slots of the shared CachePurges, so a call to
 * MemoryWatch becomes a list of texts such as "meshes:warning". The slots outlive a single test
 * and must be emptied after it.
 */
#include "state/MemoryWatch.h"

#include "platform/core/Allocator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmora {
namespace {

// Every slot records its name and the level it was asked for.
class MemoryWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The position in this array is the number of the slot, so the names must follow the order
        // of CacheSlot, and there must be at least kCacheSlotCount of them.
        const char* names[] = {"meshes", "shatter", "context",    "textures",   "bitmaps",
                               "layers", "assets",  "filmstrips", "composition", "speech", "translation"};
        for (std::size_t i = 0; i < kCacheSlotCount; ++i) {
            // The callback owns its name as a string and keeps a pointer to the fixture, whose
            // call list it extends.
            CachePurges::shared().fill(static_cast<CacheSlot>(i),
                                       [this, name = std::string(names[i])](PurgeLevel level) {
                                           calls.push_back(name + ":" + text(level));
                                       });
        }
    }
    // The callbacks point to this fixture, which is destroyed after the test; one left in a shared
    // slot would write into a dead object.
    void TearDown() override {
        for (std::size_t i = 0; i < kCacheSlotCount; ++i) {
            CachePurges::shared().fill(static_cast<CacheSlot>(i), {});
        }
    }

    static std::string text(PurgeLevel level) {
        switch (level) {
            case PurgeLevel::warning:
                return "warning";
            case PurgeLevel::critical:
                return "critical";
            case PurgeLevel::close:
                return "close";
        }
        return "";
    }

    std::vector<std::string> calls;
};

// Each purge ends by handing the freed heap back to the system.
TEST_F(MemoryWatchTest, AWarningTrimsAndACriticalEventEmptiesInOrder) {
    // The counter runs on for the whole process, so only the difference is compared.
    const int releases = freeMemoryReleases();
    MemoryWatch::handleEvent(MemoryPressureLevel::warning);
    // Seven caches are purged but the heap is released once, at the end of the event.
    EXPECT_EQ(freeMemoryReleases(), releases + 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"speech:warning", "translation:warning", "meshes:warning", "shatter:warning",
                                               "context:warning", "textures:warning",
                                               "filmstrips:warning"}));
    // Cleared so that the critical list is compared alone. A critical event adds bitmaps, layers
    // and assets to the seven of a warning; composition is left to the closing of a project.
    calls.clear();
    MemoryWatch::handleEvent(MemoryPressureLevel::critical);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"speech:critical", "translation:critical", "meshes:critical", "shatter:critical",
                                        "context:critical",
                                        "textures:critical", "bitmaps:critical", "layers:critical",
                                        "assets:critical", "filmstrips:critical"}));
    EXPECT_EQ(freeMemoryReleases(), releases + 2);
}

TEST_F(MemoryWatchTest, AClosedProjectEmptiesTheCachesInTheCloseOrder) {
    const int releases = freeMemoryReleases();
    // Closing has an order of its own, beginning with bitmaps, and leaves out meshes, shatter,
    // context, speech and translation.
    MemoryWatch::purgeAfterClose();
    EXPECT_EQ(freeMemoryReleases(), releases + 1);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"bitmaps:close", "textures:close", "layers:close",
                                        "assets:close", "filmstrips:close", "composition:close"}));
}

TEST_F(MemoryWatchTest, StartingTwiceMakesOneSource) {
    // Holds only while nothing in this process has started the watch before, so a test that calls
    // start cannot run ahead of this one.
    EXPECT_EQ(MemoryWatch::source(), nullptr);
    MemoryWatch::start("/nonexistent-proc");
    const MemoryPressureSource* first = MemoryWatch::source();
    ASSERT_NE(first, nullptr);
    // The second start must keep the first source: the pointer is the same, and starting purges
    // nothing by itself.
    MemoryWatch::start("/nonexistent-proc");
    EXPECT_EQ(MemoryWatch::source(), first);
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace pelmora
