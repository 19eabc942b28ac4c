#pragma once
// Asking long work to stop. The one who may ask and the work share a `Cancellation`; the work
// looks at it at each step (a frame, a chunk) and ends by throwing when it is set. A
// cancellation made with a parent is also set whenever the parent is: a tool call stops when
// its client gives up, and when the whole request is dropped.
//
// A task that waits (a request, a pause) hands its token to the wait, which sets a hook: a
// direct `cancel()` then ends the wait under way at once with `TaskCancelled`. The hook runs on
// the cancelling thread, so a token handed to a wait is cancelled on the main thread.
//
// Work that quitting the application must stop (an export) also registers while it runs, so
// that quitting can cancel it and wait for it to end instead of waiting for it to finish.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace pelmora {

// The failure of a task that was cancelled.
class TaskCancelled : public std::runtime_error {
public:
    TaskCancelled() : std::runtime_error("Cancelled") {}
};

class Cancellation {
public:
    Cancellation() = default;
    explicit Cancellation(std::shared_ptr<const Cancellation> parent) : parent_(std::move(parent)) {}
    Cancellation(const Cancellation&) = delete;
    Cancellation& operator=(const Cancellation&) = delete;

    // Any thread. The first call also runs the hook of the wait under way, on this thread.
    void cancel() noexcept;
    bool isCancelled() const noexcept {
        return cancelled_.load(std::memory_order_relaxed) || (parent_ && parent_->isCancelled());
    }

    // What ends the wait under way when `cancel` is called; one at a time, replaced by the
    // next wait. Not kept when already cancelled.
    void setHook(std::function<void()> hook);
    void clearHook();

private:
    std::atomic<bool> cancelled_{false};
    std::shared_ptr<const Cancellation> parent_;
    std::mutex hookMutex_;
    std::function<void()> hook_;
};

// Shared by the task and whoever may cancel it; an empty token can't be cancelled.
using CancelToken = std::shared_ptr<Cancellation>;

inline CancelToken makeCancelToken() {
    return std::make_shared<Cancellation>();
}

inline bool isCancelled(const CancelToken& token) {
    return token && token->isCancelled();
}

// Throws TaskCancelled when the token was cancelled.
inline void throwIfCancelled(const CancelToken& token) {
    if (isCancelled(token)) throw TaskCancelled();
}

// Work that quitting stops. `track` registers a cancellation until the returned handle is
// dropped (when the work has ended, on whatever thread). Thread-safe.
class StoppableWork {
public:
    using Handle = std::shared_ptr<void>;
    static Handle track(std::shared_ptr<Cancellation> cancellation);
    // Cancels every registered work. From then on `ended` (thread-safe) is called, on whatever
    // thread, each time a registered work ends, so that a waiter can sleep until `running` is 0.
    static void cancelAll(std::function<void()> ended);
    static std::size_t running();
};

}  // namespace pelmora
