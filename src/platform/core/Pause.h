#pragma once
// A pause inside a Task, on the scheduler's clock (a manual clock in tests), that cancellation
// ends at once with TaskCancelled.
//
//   AwaitCompletion<void> wait = pause(scheduler, seconds(1.5), cancel);
//   co_await wait;

#include <memory>
#include <utility>

#include "platform/core/AwaitCompletion.h"
#include "platform/core/Cancellation.h"
#include "platform/core/Scheduler.h"

namespace pelmora {

// `scheduler` must outlive the wait.
inline AwaitCompletion<void> pause(Scheduler& scheduler, Scheduler::Clock::duration delay,
                                   CancelToken cancel = {}) {
    Scheduler* clock = &scheduler;
    return AwaitCompletion<void>(
        [clock, delay](AwaitCompletion<void>::Done done) -> AwaitCompletion<void>::Stop {
            std::shared_ptr<ScheduledTask> task =
                clock->after(delay, [done = std::move(done)] {
                    TaskResult<void> waited;
                    waited.outcome.emplace<1>();
                    done(std::move(waited));
                });
            return [task] { task->cancel(); };
        },
        std::move(cancel));
}

}  // namespace pelmora
