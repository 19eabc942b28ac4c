#pragma once
// A frame executor that holds frame work until the test lets it run (on the calling thread),
// so a frame stays in flight for as long as a test needs.

#include <functional>
#include <vector>

#include "render/CanvasFrame.h"
#include "support/EventLoopWait.h"

namespace pelmora::testing {

class HeldFrames {
public:
    FrameExecutor executor() {
        return [this](std::function<void()> work) { jobs_.push_back(std::move(work)); };
    }
    std::size_t held() const { return jobs_.size(); }
    // Runs the held work; its completions arrive through the event loop.
    void release() {
        std::vector<std::function<void()>> jobs;
        jobs.swap(jobs_);
        for (auto& job : jobs) job();
    }

private:
    std::vector<std::function<void()>> jobs_;
};

}  // namespace pelmora::testing
