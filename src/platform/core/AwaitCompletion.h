#pragma once
// Awaiting, inside a Task, an operation that reports once through a completion callback (an
// HTTP request, a cloud call, a timer), with the task's cancellation.
//
//   AwaitCompletion<HttpResponse> answer(
//       [&](AwaitCompletion<HttpResponse>::Done done) { ...start, return what stops it... },
//       cancel);
//   HttpResponse r = co_await answer;   // name the awaiter: see ExportTools.cpp on GCC 12
//
// - `start` runs when the task suspends; `done` may be called later on the main thread (or at
//   once, inside `start`: the task then goes on without suspending).
// - Cancelling the token calls the stopper `start` returned and ends the wait at the main
//   thread's next turn with TaskCancelled, whatever the operation does afterwards; a wait that
//   begins after cancellation ends at once.
// - When every copy of `done` is dropped uncalled (its owner was torn down), the wait ends at
//   the main thread's next turn with `OperationDropped`, so the task never hangs.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

#include "platform/core/Cancellation.h"
#include "platform/core/MainQueue.h"
#include "platform/core/Task.h"

namespace pelmora {

// The operation a task waited for ended without reporting (its owner was torn down).
class OperationDropped : public std::runtime_error {
public:
    OperationDropped() : std::runtime_error("The operation was abandoned") {}
};

template <class T>
class AwaitCompletion {
public:
    using Done = std::function<void(TaskResult<T>)>;
    using Stop = std::function<void()>;
    using Start = std::function<Stop(Done)>;

    explicit AwaitCompletion(Start start, CancelToken cancel = {})
        : start_(std::move(start)), cancel_(std::move(cancel)) {}

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> awaiting) {
        state_ = std::make_shared<State>();
        if (isCancelled(cancel_)) {
            state_->finish(cancelledResult(), false);
            return false;
        }
        Stop stop;
        {
            auto guard = std::make_shared<Guard>(state_);
            stop = start_([guard](TaskResult<T> result) { guard->finish(std::move(result)); });
        }
        if (state_->finished) return false;
        // Kept until the wait ends: what `start` made (a timer's handle) may live in it.
        state_->stop = std::move(stop);
        state_->awaiting = awaiting;
        if (cancel_) {
            cancel_->setHook([state = state_] {
                // Finished first: a completion that stopping drops then finds the wait over.
                Stop s = std::exchange(state->stop, nullptr);
                state->finish(cancelledResult(), true);
                if (s) s();
            });
        }
        return true;
    }

    T await_resume() {
        if (cancel_) cancel_->clearHook();
        return state_->result.get();
    }

private:
    struct State {
        std::coroutine_handle<> awaiting;
        TaskResult<T> result;
        bool finished = false;
        Stop stop;

        // Resumes the task with `r` unless the wait has ended already; `later` waits for the
        // main thread's next turn.
        void finish(TaskResult<T> r, bool later) {
            if (finished) return;
            finished = true;
            result = std::move(r);
            // Lets go of what the operation held; a completion dropped here finds it finished.
            Stop kept = std::exchange(stop, nullptr);
            kept = nullptr;
            std::coroutine_handle<> handle = std::exchange(awaiting, {});
            if (!handle) return;
            if (later) {
                runOnMain([handle] { handle.resume(); });
            } else {
                handle.resume();
            }
        }
    };
    // Shared by the copies of the completion only.
    struct Guard {
        std::shared_ptr<State> state;
        explicit Guard(std::shared_ptr<State> s) : state(std::move(s)) {}
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        void finish(TaskResult<T> r) { state->finish(std::move(r), false); }
        ~Guard() {
            TaskResult<T> dropped;
            dropped.outcome.template emplace<0>(std::make_exception_ptr(OperationDropped()));
            state->finish(std::move(dropped), true);
        }
    };

    static TaskResult<T> cancelledResult() {
        TaskResult<T> r;
        r.outcome.template emplace<0>(std::make_exception_ptr(TaskCancelled()));
        return r;
    }

    Start start_;
    CancelToken cancel_;
    std::shared_ptr<State> state_;
};

}  // namespace pelmora
