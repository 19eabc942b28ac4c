#pragma once
// Blocking work of the command-line jobs runs on a worker thread while the main thread keeps
// taking its events (the editor's timers, work posted to the main queue); the job resumes
// with the result or the work's exception.

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <QCoreApplication>
#include <QEventLoop>

#include "platform/core/MainQueue.h"

namespace pelmora::Headless {

template <class Work>
auto awaitOffMain(Work work) -> std::invoke_result_t<Work> {
    using Result = std::invoke_result_t<Work>;
    struct State {
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
        std::exception_ptr error;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    runOnWorker([state, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
            } else {
                state->value.emplace(work());
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        // The flag is set on the main thread, so the waiting loop below reads it safely.
        runOnMain([state] { state->done = true; });
    });
    while (!state->done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (state->error) std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<Result>) return std::move(*state->value);
}

}  // namespace pelmora::Headless
