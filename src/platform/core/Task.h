#pragma once
// The one asynchronous task type of the application: a C++20 coroutine that runs on the main
// thread, may suspend while work runs elsewhere, and always resumes on the main thread.
//
//   Task<ToolOutput> run(nlohmann::json args) {
//       std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
//       QImage frame = co_await onWorker([project = editor->getProject()] { return render(project);
//       });
//       // Back on the main thread. The project may have changed meanwhile: find the clip again
//       // by its id before touching it; `editor` is still alive (shared ownership) even when
//       // the user closed the project, so ask whether it is still the open one.
//       co_return ToolOutput::text("Done.");
//   }
//
// Rules every task follows:
// - A task starts when it is awaited (`co_await task`) or handed to `startTask`; until then it
//   does nothing. Awaiting it runs it at once, on the awaiting thread, up to its first suspension.
// - Everything a task uses after a suspension is owned by its frame: parameters by value,
//   `std::shared_ptr` for shared objects. Never a reference, a raw pointer or a lambda capture
//   (a coroutine lambda's captures die with the lambda object, not with the frame).
// - Objects found before a suspension (clips, layers, pages) are found again by id after it:
//   other main-thread work, another tool call included, may change the project in between.
// - Failures are exceptions; they travel to whoever awaits the task.
// - `onWorker` runs a function on the worker pool and resumes on the main thread with its
//   result (or its exception). The function must not touch main-thread state: give it copies.
// - A task may carry a cancellation (`startTask(task, done, cancellation)`, or
//   `std::move(task).cancelledBy(c)`); a task it awaits that has none of its own inherits it.
//   Long work reads it with `co_await currentCancellation()` and stops when it is set.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/core/Cancellation.h"
#include "platform/core/MainQueue.h"

namespace pelmora {

template <typename T = void>
class Task;

namespace detail {

// Hands control back to whoever awaits the finished task.
struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    template <typename Promise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> done) noexcept {
        std::coroutine_handle<> next = done.promise().continuation;
        return next ? next : std::noop_coroutine();
    }
    void await_resume() const noexcept {}
};

struct PromiseBase {
    std::coroutine_handle<> continuation;
    std::exception_ptr error;
    std::shared_ptr<Cancellation> cancellation;

    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <typename T>
struct Promise : PromiseBase {
    std::optional<T> value;
    Task<T> get_return_object() noexcept;
    template <typename U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
    T take() {
        if (error) std::rethrow_exception(error);
        return std::move(*value);
    }
};

template <>
struct Promise<void> : PromiseBase {
    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
    void take() {
        if (error) std::rethrow_exception(error);
    }
};

}  // namespace detail

template <typename T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle handle) : handle_(handle) {}
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    bool isValid() const { return static_cast<bool>(handle_); }

    // Awaiting runs the task and gives its value or throws its failure.
    bool await_ready() const noexcept { return false; }
    template <typename AwaitingPromise>
    std::coroutine_handle<> await_suspend(
        std::coroutine_handle<AwaitingPromise> awaiting) noexcept {
        auto& promise = handle_.promise();
        promise.continuation = awaiting;
        if constexpr (std::is_base_of_v<detail::PromiseBase, AwaitingPromise>) {
            if (!promise.cancellation) promise.cancellation = awaiting.promise().cancellation;
        }
        return handle_;
    }
    T await_resume() { return handle_.promise().take(); }

    // The task with `cancellation` as its own.
    Task cancelledBy(std::shared_ptr<Cancellation> cancellation) && {
        if (handle_) handle_.promise().cancellation = std::move(cancellation);
        return std::move(*this);
    }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }

    Handle handle_;
};

namespace detail {

template <typename T>
Task<T> Promise<T>::get_return_object() noexcept {
    return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}

inline Task<void> Promise<void>::get_return_object() noexcept {
    return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}

// A coroutine that starts at once and frees itself when it ends.
struct Detached {
    struct promise_type {
        Detached get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
};

}  // namespace detail

// What a finished task gave: its value, or the failure it ended with.
template <typename T>
struct TaskResult {
    // The failure first, so that a value type needs no default constructor.
    std::variant<std::exception_ptr, std::conditional_t<std::is_void_v<T>, std::monostate, T>>
        outcome;

    bool failed() const { return outcome.index() == 0; }
    std::exception_ptr error() const { return failed() ? std::get<0>(outcome) : nullptr; }
    // The value, or the failure thrown again.
    decltype(auto) get() {
        if (failed()) std::rethrow_exception(std::get<0>(outcome));
        if constexpr (!std::is_void_v<T>) return std::move(std::get<1>(outcome));
    }
};

namespace detail {

template <typename T>
Detached runDetached(Task<T> task, std::function<void(TaskResult<T>)> done) {
    TaskResult<T> result;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            result.outcome.template emplace<1>();
        } else {
            result.outcome.template emplace<1>(co_await task);
        }
    } catch (...) {
        result.outcome.template emplace<0>(std::current_exception());
    }
    if (done) done(std::move(result));
}

}  // namespace detail

// Runs a task from ordinary code (an event handler, a request from another thread once it is on
// the main thread): it starts at once and `done` receives its outcome on the main thread when it
// ends. Nobody needs to keep anything: the task owns itself until it ends.
template <typename T>
void startTask(Task<T> task, std::function<void(TaskResult<T>)> done = {},
               std::shared_ptr<Cancellation> cancellation = {}) {
    if (cancellation) task = std::move(task).cancelledBy(std::move(cancellation));
    detail::runDetached(std::move(task), std::move(done));
}

// Awaiting `currentCancellation()` in a task gives the cancellation it carries (possibly none)
// without suspending.
struct CurrentCancellation {
    std::shared_ptr<Cancellation> found;
    bool await_ready() const noexcept { return false; }
    template <typename P>
    bool await_suspend(std::coroutine_handle<P> awaiting) noexcept {
        static_assert(std::is_base_of_v<detail::PromiseBase, P>, "only inside a Task");
        found = awaiting.promise().cancellation;
        return false;
    }
    std::shared_ptr<Cancellation> await_resume() noexcept { return std::move(found); }
};

inline CurrentCancellation currentCancellation() {
    return {};
}

// Keeps work from acting for an owner that is gone: the owner holds a token, the work a
// `watch()` of it, and asks `isAlive()` before acting on the owner. Copying a token makes a new
// owner; destroying the last copy ends every watch of it.
class AliveToken {
public:
    AliveToken() : alive_(std::make_shared<char>()) {}
    AliveToken(const AliveToken&) : AliveToken() {}
    AliveToken& operator=(const AliveToken&) { return *this; }

    class Watch {
    public:
        bool isAlive() const { return !alive_.expired(); }

    private:
        friend class AliveToken;
        explicit Watch(std::weak_ptr<char> alive) : alive_(std::move(alive)) {}
        std::weak_ptr<char> alive_;
    };

    Watch watch() const { return Watch(alive_); }

private:
    std::shared_ptr<char> alive_;
};

// Awaiting `onWorker(f)` runs `f()` on the worker pool and resumes on the main thread with what
// it returned, or throws what it threw.
template <typename F>
class WorkerAwaiter {
public:
    using Result = std::invoke_result_t<F&>;

    explicit WorkerAwaiter(F work) : work_(std::move(work)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) {
        runOnWorker([this, awaiting] {
            try {
                if constexpr (std::is_void_v<Result>) {
                    work_();
                    result_.outcome.template emplace<1>();
                } else {
                    result_.outcome.template emplace<1>(work_());
                }
            } catch (...) {
                result_.outcome.template emplace<0>(std::current_exception());
            }
            runOnMain([awaiting] { awaiting.resume(); });
        });
    }
    decltype(auto) await_resume() { return result_.get(); }

private:
    F work_;
    TaskResult<Result> result_;
};

template <typename F>
WorkerAwaiter<std::decay_t<F>> onWorker(F&& work) {
    return WorkerAwaiter<std::decay_t<F>>(std::forward<F>(work));
}

// Awaiting `toMain()` continues on the main thread at its next turn; from another thread it
// moves there, on the main thread it lets other queued work run first.
struct MainThreadHop {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) const {
        runOnMain([awaiting] { awaiting.resume(); });
    }
    void await_resume() const noexcept {}
};

inline MainThreadHop toMain() {
    return {};
}

}  // namespace pelmora
