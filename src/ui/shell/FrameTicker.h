#pragma once
// The frame schedule of the animated previews: calls back about 30 times a second while it
// runs and not at all while it is stopped, so an idle preview costs nothing. It waits on the
// scheduler seam, so tests move its time by hand.

#include <chrono>
#include <functional>
#include <memory>

#include "platform/core/Scheduler.h"

namespace pelmora {

class FrameTicker {
public:
    static constexpr std::chrono::milliseconds interval{33};
    using Frame = std::function<void(Scheduler::Clock::time_point now)>;

    FrameTicker(Scheduler& scheduler, Frame onFrame);
    FrameTicker(const FrameTicker&) = delete;
    FrameTicker& operator=(const FrameTicker&) = delete;

    // Starts ticking (the first frame one interval from now); harmless while running.
    void start();
    // No frame follows until the next start.
    void stop();
    bool isRunning() const { return next_ != nullptr; }

private:
    void schedule();

    Scheduler& scheduler_;
    Frame onFrame_;
    std::unique_ptr<ScheduledTask> next_;
};

}  // namespace pelmora
