/*
 * Runs the memory pressure reader against a made-up proc folder, so the results don't depend on
 * the machine's real load. Each step writes the text the kernel would offer and then reads it back
 * as a level. The source is polled by hand after each write, which makes the sequence of reports
 * exact.
 */
#include "platform/core/MemoryPressure.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ScratchFolder.h"

namespace pelmora {
namespace {

using testing::ScratchFolder;

// Only the ten-second "some" figure varies; the others stay at zero, so the level can come from
// nowhere else.
void writePressure(const ScratchFolder& proc, double some) {
    proc.write("pressure/memory", "some avg10=" + std::to_string(some) +
                                      " avg60=0.00 avg300=0.00 total=12\n"
                                      "full avg10=0.00 avg60=0.00 avg300=0.00 total=3\n");
}

TEST(MemoryPressureTest, StallTimeOrAvailableMemoryAgainstTwoThresholds) {
    ScratchFolder proc;
    EXPECT_FALSE(readMemoryPressure(proc.path()).has_value());  // nothing to read

    struct Case {
        double some;
        MemoryPressureLevel level;
    };
    // Each threshold belongs to the higher level: 9.99 is still normal, 10 is a warning and 30 is
    // critical.
    for (const Case c :
         {Case{0, MemoryPressureLevel::normal}, Case{9.99, MemoryPressureLevel::normal},
          Case{10, MemoryPressureLevel::warning}, Case{29.5, MemoryPressureLevel::warning},
          Case{30, MemoryPressureLevel::critical}}) {
        writePressure(proc, c.some);
        EXPECT_EQ(readMemoryPressure(proc.path()), c.level) << c.some;
    }

    // Without pressure stall information: the share of memory still available.
    ScratchFolder old;
    struct Share {
        int availableKiB;
        MemoryPressureLevel level;
    };
    for (const Share s :
         {Share{500, MemoryPressureLevel::normal}, Share{100, MemoryPressureLevel::warning},
          Share{50, MemoryPressureLevel::critical}}) {
        // With a total of 1000, the rows stand for 50%, 10% and 5% available. MemFree stays at 1%,
        // so reading it by mistake would fail the normal row.
        old.write("meminfo", "MemTotal:        1000 kB\nMemFree:         10 kB\nMemAvailable:    " +
                                 std::to_string(s.availableKiB) + " kB\n");
        EXPECT_EQ(readMemoryPressure(old.path()), s.level) << s.availableKiB;
    }
}

TEST(MemoryPressureTest, TheSourceTellsEachRise) {
    ScratchFolder proc;
    std::vector<MemoryPressureLevel> told;
    // The handler writes to a vector declared before the source, so the vector outlives it.
    MemoryPressureSource source([&told](MemoryPressureLevel level) { told.push_back(level); },
                                proc.path());
    // Reports come at the first 15, the first 50 and the final 40. Repeats and falls are silent,
    // but a fall lowers the remembered level, so 40 after 0 is told again, as a single critical
    // with no warning before it.
    for (const double some : {0.0, 15.0, 15.0, 50.0, 50.0, 15.0, 0.0, 40.0}) {
        writePressure(proc, some);
        source.poll();
    }
    EXPECT_EQ(told, (std::vector<MemoryPressureLevel>{MemoryPressureLevel::warning,
                                                      MemoryPressureLevel::critical,
                                                      MemoryPressureLevel::critical}));
}

}  // namespace
}  // namespace pelmora
