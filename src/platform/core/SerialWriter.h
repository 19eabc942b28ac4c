#pragma once
// Writes of one file done in order off the main thread, where only the newest state matters.
//
// Each piece of work runs on the worker pool after the one running before it, never beside
// it. Work queued while another runs waits; newer work queued behind it replaces it, since it
// carries a newer state of the same file. So a burst of changes costs the write running now
// and one more, with the last state, and no write overtakes an earlier one.

#include <chrono>
#include <functional>
#include <memory>

namespace pelmora {

class SerialWriter {
public:
    using Clock = std::chrono::steady_clock;

    SerialWriter();
    // Waits for the work running or queued, so the last state reaches the disk.
    ~SerialWriter();
    SerialWriter(const SerialWriter&) = delete;
    SerialWriter& operator=(const SerialWriter&) = delete;

    // Queues `work` behind the work running now, in place of any work still waiting. Any
    // thread; `work` runs on a thread of the worker pool.
    void submit(std::function<void()> work);
    // Blocks until nothing runs or waits, for at most `limit`; true when that was reached.
    bool waitUntilIdle(Clock::duration limit);
    void waitUntilIdle();
    bool isIdle() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace pelmora
