#pragma once
// Runs a task from a test on the main thread's event loop and hands back what it ended with.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/core/Task.h"
#include "support/EventLoopWait.h"

namespace pelmora::testing {

template <class T>
TaskResult<T> runTask(Task<T> task, std::shared_ptr<Cancellation> cancellation = {}) {
    std::optional<TaskResult<T>> result;
    startTask(std::move(task),
              std::function<void(TaskResult<T>)>([&](TaskResult<T> r) { result = std::move(r); }),
              std::move(cancellation));
    EXPECT_TRUE(runEventsUntil([&] { return result.has_value(); }));
    if (!result) {
        TaskResult<T> none;
        none.outcome.template emplace<0>(std::make_exception_ptr(std::runtime_error("no end")));
        return none;
    }
    return std::move(*result);
}

// The text of the exception the task failed with, or "" when it gave a value.
template <class T>
std::string thrownText(const TaskResult<T>& result) {
    if (!result.failed()) return {};
    try {
        std::rethrow_exception(result.error());
    } catch (const std::exception& e) {
        return e.what();
    }
}

}  // namespace pelmora::testing
