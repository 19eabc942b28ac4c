#pragma once
// Awaiting an editor operation that reports its end through a callback (`done`). The operation
// may end at once, before it returns: then the task goes on without suspending. An editor torn
// down meanwhile (the project was closed) drops its callback uncalled: the last copy's end then
// resumes the task at the main thread's next turn, with nothing, so the call still answers.
//
// Keep the awaiter in a named local: g++ 12 destroys the temporaries of a co_await expression
// twice, and a lambda's copy of the editor with them.
//
//   EditorCompletion<> merging([editor, ids](auto done) { editor->mergeLayers(ids, "Merge layers", std::move(done)); });
//   const bool ended = co_await merging;
//   EditorCompletion<std::optional<double>> detecting(
//       [editor, id](auto done) { editor->detectBeats(id, std::move(done)); });
//   std::optional<std::optional<double>> bpm = co_await detecting;

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/core/MainQueue.h"

namespace pelmora {

namespace detail {

template <class T>
struct CompletionState {
    std::coroutine_handle<> awaiting;
    bool finished = false;
    std::optional<T> value;
};

template <>
struct CompletionState<void> {
    std::coroutine_handle<> awaiting;
    bool finished = false;
};

template <class T>
struct CompletionCallback {
    using type = std::function<void(T)>;
};
template <>
struct CompletionCallback<void> {
    using type = std::function<void()>;
};

// Owned by the callback's copies only.
template <class T>
struct CompletionGuard {
    std::shared_ptr<CompletionState<T>> state;

    explicit CompletionGuard(std::shared_ptr<CompletionState<T>> s) : state(std::move(s)) {}
    CompletionGuard(const CompletionGuard&) = delete;
    CompletionGuard& operator=(const CompletionGuard&) = delete;
    void finished() {
        state->finished = true;
        if (state->awaiting) std::exchange(state->awaiting, {}).resume();
    }
    ~CompletionGuard() {
        // Dropped uncalled while the task waits: resume it at the main thread's next turn.
        if (state->awaiting)
            runOnMain([handle = std::exchange(state->awaiting, {})] { handle.resume(); });
    }
};

}  // namespace detail

// T is what the callback passes (void for none). Awaiting gives whether the callback ran (void)
// or what it passed, none when it was dropped uncalled.
template <class T = void>
class EditorCompletion {
public:
    using Done = typename detail::CompletionCallback<T>::type;
    using Start = std::function<void(Done)>;

    explicit EditorCompletion(Start start) : start_(std::move(start)) {}

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> awaiting) {
        state_ = std::make_shared<detail::CompletionState<T>>();
        auto guard = std::make_shared<detail::CompletionGuard<T>>(state_);
        if constexpr (std::is_void_v<T>) {
            start_([guard] {
                if (!guard->state->finished) guard->finished();
            });
        } else {
            start_([guard](T value) {
                if (guard->state->finished) return;
                guard->state->value = std::move(value);
                guard->finished();
            });
        }
        if (state_->finished) return false;
        state_->awaiting = awaiting;
        return true;
    }
    auto await_resume() {
        if constexpr (std::is_void_v<T>)
            return state_->finished;
        else
            return std::move(state_->value);
    }

private:
    Start start_;
    std::shared_ptr<detail::CompletionState<T>> state_;
};

}  // namespace pelmora
