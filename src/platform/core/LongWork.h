#pragma once
// Work that may hold a thread for long (a 3D frame drawn by the software renderer) runs on a
// pool of its own: the shared worker pool, which Qt's own painting also waits on, never queues
// behind it. At the process's end the pool is ended: what has not started is dropped, what runs
// is waited for within a bound, and nothing starts after.

#include <chrono>
#include <functional>

namespace pelmora {

// Runs `work` on a thread of the long-work pool; dropped once the pool has ended.
void runLongWork(std::function<void()> work);

// Waits until the pool has nothing queued or running (a test letting the 3D views' frames
// land). True when it is idle.
bool waitForLongWork(std::chrono::milliseconds limit);
// Whether any long work is queued or running.
bool isLongWorkBusy();

// Drops the work not started, waits up to `limit` for the work running, and ends the pool (later
// work is dropped). True when nothing was running any more at the end.
bool endLongWork(std::chrono::milliseconds limit);

}  // namespace pelmora
