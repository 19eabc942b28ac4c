#include "platform/core/Scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace pelmora {
namespace {

TEST(ManualScheduler, RunsDueWorkInTimeOrderWithTheClockAtItsDueTime) {
    ManualScheduler clock;
    const auto start = clock.now();
    std::vector<std::string> ran;
    auto late = clock.after(seconds(2), [&] { ran.push_back("late"); });
    auto early = clock.after(seconds(1), [&] {
        ran.push_back("early");
        EXPECT_EQ(clock.now() - start, seconds(1));
    });
    auto tie = clock.after(seconds(1), [&] { ran.push_back("tie"); });
    std::unique_ptr<ScheduledTask> chained;
    auto chain = clock.after(seconds(0.5), [&] {
        // Work scheduled while time moves runs when it falls due within the same step.
        chained = clock.after(seconds(1), [&] { ran.push_back("chained"); });
    });

    clock.advanceSeconds(1.5);
    EXPECT_EQ(ran, (std::vector<std::string>{"early", "tie", "chained"}));
    EXPECT_TRUE(late->isPending());
    EXPECT_FALSE(early->isPending());
    EXPECT_EQ(clock.countPending(), 1u);
    EXPECT_EQ(clock.now() - start, seconds(1.5));
}

TEST(ManualScheduler, CancelledOrDroppedWorkNeverRuns) {
    ManualScheduler clock;
    int runs = 0;
    auto cancelled = clock.after(seconds(1), [&] { ++runs; });
    cancelled->cancel();
    EXPECT_TRUE(cancelled->isCancelled());
    clock.after(seconds(1), [&] { ++runs; }).reset();  // the handle goes at once
    std::unique_ptr<ScheduledTask> self;
    self = clock.after(seconds(1), [&] {
        ++runs;
        self->cancel();  // from inside: no effect on what already runs
        self.reset();
    });
    clock.advanceSeconds(10);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(clock.countPending(), 0u);
}

// The application's timers, with short real delays.
TEST(TimerScheduler, FiresOnTheEventLoopUnlessCancelled) {
    Scheduler& scheduler = Scheduler::main();
    const auto before = scheduler.now();
    int fired = 0;
    int cancelledRuns = 0;
    auto task = scheduler.after(std::chrono::milliseconds(20), [&] { ++fired; });
    auto cancelled = scheduler.after(std::chrono::milliseconds(10), [&] { ++cancelledRuns; });
    cancelled->cancel();
    std::unique_ptr<ScheduledTask> dropped =
        scheduler.after(std::chrono::milliseconds(10), [&] { ++cancelledRuns; });
    dropped.reset();

    // Work that lets go of its own handle while it runs.
    std::unique_ptr<ScheduledTask> self;
    self = scheduler.after(std::chrono::milliseconds(5), [&] {
        ++fired;
        self.reset();
    });

    QElapsedTimer waited;
    waited.start();
    while (fired < 2 && waited.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(self, nullptr);
    EXPECT_EQ(cancelledRuns, 0);
    EXPECT_FALSE(task->isPending());
    EXPECT_TRUE(cancelled->isCancelled());
    EXPECT_GE(scheduler.now() - before, std::chrono::milliseconds(20));
}

}  // namespace
}  // namespace pelmora
