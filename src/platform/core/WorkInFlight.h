#pragma once
// The end of the process: work handed to the worker pool is let finish before teardown.

#include <chrono>

namespace pelmora {

// Once the event loop has ended, on the main thread: waits for the worker pool's work and runs
// the calls it handed back to the main thread, round after round, until both are quiet or
// `limit` has passed. Otherwise a task suspended on the pool never resumes and its state is
// never freed.
void settleWorkInFlight(std::chrono::milliseconds limit);

}  // namespace pelmora
