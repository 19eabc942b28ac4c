#pragma once
// Stopping a long task from outside: the owner keeps a `CancelToken` and calls `cancel()`; the
// task hands the token to each wait it makes (a request, a pause), and the wait under way ends
// at once with `TaskCancelled`. Main thread only.

#include <functional>
#include <memory>
#include <stdexcept>

namespace pelmora {

// The failure of a task that was cancelled.
class TaskCancelled : public std::runtime_error {
public:
    TaskCancelled() : std::runtime_error("Cancelled") {}
};

class Cancellation {
public:
    // Marks the task cancelled and ends the wait under way, if any. Later calls do nothing.
    void cancel();
    bool isCancelled() const { return cancelled_; }

    // What ends the wait under way when `cancel` is called; one at a time, replaced by the
    // next wait. Not called when already cancelled.
    void setHook(std::function<void()> hook);
    void clearHook() { hook_ = nullptr; }

private:
    bool cancelled_ = false;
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

}  // namespace pelmora
