// The measures and report lines of the perf, context and sound scenes: the CPU share and its
// line, the footprint, the stroke's points, and each field's format.

#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "automation/PerfSampling.h"
#include "automation/SceneReports.h"

namespace pelmora {
namespace {

TEST(PerfSampling, TheShareIsProcessorTimeOverElapsedTimeWithNoDecimals) {
    EXPECT_EQ(Shots::formatPerfLine("home, idle", 1.2, 6, 312),
              "PERF home, idle: 20% CPU \u00B7 312 MB");
    // Several busy threads pass one core.
    EXPECT_EQ(Shots::formatPerfLine("two threads", 1.5, 1, 40),
              "PERF two threads: 150% CPU \u00B7 40 MB");
    // 0.49 % is printed as 0, and a footprint of -1 goes through unchanged.
    EXPECT_EQ(Shots::formatPerfLine("rounded", 0.0049, 1, -1), "PERF rounded: 0% CPU \u00B7 -1 MB");
    // No elapsed time gives 0 % instead of a division by zero.
    EXPECT_EQ(Shots::formatPerfLine("no time", 1, 0, 1), "PERF no time: 0% CPU \u00B7 1 MB");
}

// The process's time covers every thread: what two busy threads spend on their own clocks all
// shows in the process's figure.
TEST(PerfSampling, ProcessorTimeCountsEveryThread) {
    std::atomic<double> spent[2] = {0.0, 0.0};
    // Taken before the threads start, so that the difference holds all of their work.
    const double before = Shots::cpuSeconds();
    auto spin = [&](int index) {
        timespec start{}, now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        // volatile keeps the compiler from dropping a loop whose sum nobody reads.
        volatile double sink = 0;
        // Runs until the thread has used 0.3 s on its own clock, so a busy machine makes the test
        // longer but not the work smaller.
        do {
            for (int i = 0; i < 100000; ++i) sink = sink + i;
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        } while ((now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9 < 0.3);
        spent[index] = (now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9;
    };
    std::thread first(spin, 0), second(spin, 1);
    first.join();
    second.join();
    const double used = Shots::cpuSeconds() - before;
    // getrusage counts in whole microseconds per thread: a little slack.
    EXPECT_GE(used, spent[0] + spent[1] - 0.01);
    // Twice 0.3 s less the slack of 0.01.
    EXPECT_GE(used, 0.59);
}

TEST(PerfSampling, TheFootprintIsTheResidentMemoryInMebibytes) {
    const int mb = Shots::footprintMB();
    EXPECT_GT(mb, 0);
    // 64 GiB, a bound that shows up a wrong unit: 100 MB given in kilobytes would be 102400.
    EXPECT_LT(mb, 64 * 1024);
}

TEST(PerfSampling, TheStrokeRunsAcrossTheRectangleAndStopsShortOfItsRightEdge) {
    const Rect rect{{100, 200}, {600, 400}};
    const Point first = Shots::perfStrokePoint(rect, 0);
    EXPECT_DOUBLE_EQ(first.x, 100);
    // Half the height below the top, 200 + 200, as the wave starts at zero.
    EXPECT_DOUBLE_EQ(first.y, 400);
    const Point last = Shots::perfStrokePoint(rect, 59);
    // Step 59 of 60 ends at x = 690, 10 short of the right edge.
    EXPECT_DOUBLE_EQ(last.x, 100 + 59.0 / 60 * 600);
    EXPECT_NEAR(last.y, 400 + std::sin(9 * 59.0 / 60) * 80, 1e-9);
    const BrushSettings brush = Shots::perfBrush();
    EXPECT_EQ(brush.size, 60);
    EXPECT_EQ(brush.hardness, 0.7);
    EXPECT_EQ(brush.opacity, 1);
}

TEST(SceneReports, TheMarkLineReadsTheFirstMark) {
    EXPECT_EQ(Shots::formatMarkReport({}),
              "PERF context: 0 mark after a real drag (0 points), at -1.0 s");
    AgentMark first;
    first.points = {{0.1, 0.7}, {0.5, 0.71}, {0.9, 0.72}};
    first.time = 1.5;
    AgentMark second;
    second.points = {{0.2, 0.2}};
    second.time = 3.25;
    // The count covers both marks, but the points and the time are the first one's.
    EXPECT_EQ(Shots::formatMarkReport({first, second}),
              "PERF context: 2 mark after a real drag (3 points), at 1.5 s");
    first.time.reset();
    EXPECT_EQ(Shots::formatMarkReport({first}),
              "PERF context: 1 mark after a real drag (3 points), at -1.0 s");
}

TEST(SceneReports, KilobytesAreRoundedDown) {
    // 1536 bytes are 1.5 KB and print as 1.
    EXPECT_EQ(Shots::formatKilobytesLine("/shots/26a.jpg", 1536), "SHOT /shots/26a.jpg 1 KB");
    EXPECT_EQ(Shots::formatKilobytesLine("/shots/26a.jpg", 1023), "SHOT /shots/26a.jpg 0 KB");
}

TEST(SceneReports, TheSoundLineCutsTheSharesAndShowsAMissingLoudness) {
    SoundProfile speech;
    speech.speechShare = 0.999;
    speech.musicShare = 0.016;
    speech.loudness = -23.04;
    const std::string line = Shots::formatSoundLine("Voice", speech);
    // Shares are cut and not rounded: 0.999 gives 99 and 0.016 gives 1. The part between the name
    // and the loudness is not compared here.
    EXPECT_TRUE(line.starts_with("SOUND Voice: ")) << line;
    EXPECT_TRUE(line.ends_with(", -23.0 LUFS, speech 99 %, music 1 %")) << line;
    SoundProfile quiet;
    EXPECT_TRUE(Shots::formatSoundLine("?", quiet).ends_with(", - LUFS, speech 0 %, music 0 %"));
}

TEST(SceneReports, ThePlaybackLineEndsWithTheErrorAfterOneBlank) {
    // The position is rounded to two decimals, and the blank after the status stays even when the
    // error is empty.
    EXPECT_EQ(Shots::formatPlaybackLine(4.526, true, 1, 1, ""),
              "SOUND played to 4.53 s, playing true, rate 1.0, status 1 ");
    EXPECT_EQ(Shots::formatPlaybackLine(1.5, false, 0, -1, ""),
              "SOUND played to 1.50 s, playing false, rate 0.0, status -1 ");
    EXPECT_EQ(Shots::formatPlaybackLine(1.5, false, 0, 2, "The file is damaged"),
              "SOUND played to 1.50 s, playing false, rate 0.0, status 2 The file is damaged");
}

}  // namespace
}  // namespace pelmora
