#pragma once
// Asking long work to stop. The one who may ask and the work share a `Cancellation`; the work
// looks at it at each step (a frame, a chunk) and ends by throwing when it is set. A
// cancellation made with a parent is also set whenever the parent is: a tool call stops when
// its client gives up, and when the whole request is dropped.
//
// Work that quitting the application must stop (an export) also registers while it runs, so
// that quitting can cancel it and wait for it to end instead of waiting for it to finish.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

namespace pelmora {

class Cancellation {
public:
    Cancellation() = default;
    explicit Cancellation(std::shared_ptr<const Cancellation> parent) : parent_(std::move(parent)) {}
    Cancellation(const Cancellation&) = delete;
    Cancellation& operator=(const Cancellation&) = delete;

    // Any thread.
    void cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }
    bool isCancelled() const noexcept {
        return cancelled_.load(std::memory_order_relaxed) || (parent_ && parent_->isCancelled());
    }

private:
    std::atomic<bool> cancelled_{false};
    std::shared_ptr<const Cancellation> parent_;
};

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
