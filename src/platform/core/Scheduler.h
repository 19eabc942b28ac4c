#pragma once
// Delayed work on the main thread and the continuous clock it is measured on.
//
// The debounced save, the end of a timed gesture, the removal of a toast and the cache purge
// all wait on this clock. The application runs them on QTimers; tests and scripted runs
// move time by hand with ManualScheduler, so every delay is exact and nothing sleeps.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pelmora {

// One piece of delayed work. Destroying the handle cancels the work, so an owner's pending
// work never outlives the owner.
class ScheduledTask {
public:
    virtual ~ScheduledTask() = default;
    // Stops the work from running; harmless after it ran, and from inside the work itself.
    virtual void cancel() = 0;
    virtual bool isCancelled() const = 0;
    // Neither run nor cancelled yet.
    virtual bool isPending() const = 0;
};

class Scheduler {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~Scheduler() = default;

    // Continuous time: never goes back, whatever the wall clock does.
    virtual Clock::time_point now() const = 0;
    // Runs `action` on the main thread once `delay` has passed, unless the handle is
    // cancelled or destroyed first.
    [[nodiscard]] virtual std::unique_ptr<ScheduledTask> after(Clock::duration delay,
                                                               std::function<void()> action) = 0;

    // The application's scheduler: precise single-shot QTimers on the main thread.
    static Scheduler& main();
};

// QTimers on the thread that calls `after` (the main thread), measured on the steady clock.
class TimerScheduler final : public Scheduler {
public:
    Clock::time_point now() const override { return Clock::now(); }
    std::unique_ptr<ScheduledTask> after(Clock::duration delay,
                                         std::function<void()> action) override;
};

// Time that moves only when told to: `advance` runs every task that falls due, in the order
// of their due times (ties in the order they were scheduled), with `now` set to each one's
// due time while it runs. Work scheduled while advancing runs too when it falls due in time.
class ManualScheduler final : public Scheduler {
public:
    ManualScheduler();
    ~ManualScheduler() override;

    Clock::time_point now() const override { return now_; }
    std::unique_ptr<ScheduledTask> after(Clock::duration delay,
                                         std::function<void()> action) override;

    void advance(Clock::duration step);
    // Seconds as a number, for readable tests and scripts.
    void advanceSeconds(double seconds);
    // Tasks that are neither run nor cancelled.
    std::size_t countPending() const;

private:
    struct State;
    struct Entry {
        Clock::time_point due;
        std::uint64_t order = 0;
        std::shared_ptr<State> state;
    };
    class Handle;

    Clock::time_point now_;
    std::uint64_t nextOrder_ = 0;
    std::vector<Entry> queue_;
};

// Seconds as a clock duration.
constexpr Scheduler::Clock::duration seconds(double s) {
    return std::chrono::duration_cast<Scheduler::Clock::duration>(std::chrono::duration<double>(s));
}

}  // namespace pelmora
