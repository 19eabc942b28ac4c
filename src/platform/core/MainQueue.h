#pragma once
// The main thread's queue: the thread of the Qt application object, whose event loop runs the
// shared state (the application model, the editor, the tools). Other threads hand work to it
// here; nothing else of theirs may touch that state.

#include <functional>

namespace pelmora {

// Runs `work` on the main thread at its next turn of the event loop, also when called from the
// main thread itself (never inline, so a caller's state is settled before it runs). Work posted
// once the application object is gone is dropped.
void runOnMain(std::function<void()> work);

// Whether the calling thread is the main thread (false when there is no application object).
bool isMainThread();

// Runs `work` on a thread of the shared worker pool.
void runOnWorker(std::function<void()> work);

}  // namespace pelmora
