#pragma once
// Running tasks and waiting for other threads from a test's main thread: the event loop turns
// while the test waits, so work that hops to the main thread gets there.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QCoreApplication>
#include <QEventLoop>

#include "platform/core/Task.h"
#include "state/DataFolderTest.h"

namespace pelmora::testing {

// Fixed as the program starts: the tool tests outside the data-folder fixture reach the data
// folder too, and the first to reach it would fix it at the user's own.
inline const bool dataFolderFixedAtStart = !dataFolder().empty();

// Turns the event loop until `done()` holds (at most 120 s, a bound for a busy machine, then
// fails the test).
template <typename Done>
bool pumpUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "timed out waiting for the main thread's work";
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Runs a task to its end on this (main) thread and gives its outcome.
template <typename T>
TaskResult<T> runTask(Task<T> task) {
    // Shared: a task that ends after the wait gave up still writes where it may.
    const auto result = std::make_shared<std::optional<TaskResult<T>>>();
    startTask(std::move(task), std::function<void(TaskResult<T>)>(
                                   [result](TaskResult<T> r) { *result = std::move(r); }));
    pumpUntil([&] { return result->has_value(); });
    if (*result) return std::move(**result);
    return TaskResult<T>{std::make_exception_ptr(std::runtime_error("the task did not finish in time"))};
}

// Runs `work` on another thread while the event loop turns here; gives its result.
template <typename F>
auto whileServing(F work) {
    auto future = std::async(std::launch::async, std::move(work));
    pumpUntil(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return future.get();
}

}  // namespace pelmora::testing
