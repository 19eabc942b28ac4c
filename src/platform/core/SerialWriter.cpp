#include "platform/core/SerialWriter.h"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "platform/core/MainQueue.h"

namespace pelmora {

struct SerialWriter::State {
    std::mutex mutex;
    std::condition_variable idle;
    std::function<void()> waiting;
    bool running = false;

    // Runs the queued work one piece after the other until none is left.
    static void drain(const std::shared_ptr<State>& state) {
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard lock(state->mutex);
                if (!state->waiting) {
                    state->running = false;
                    state->idle.notify_all();
                    return;
                }
                work = std::exchange(state->waiting, nullptr);
            }
            try {
                work();
            } catch (...) {
                // A failed write leaves the file as it was; the next one still runs.
            }
        }
    }
};

SerialWriter::SerialWriter() : state_(std::make_shared<State>()) {}

SerialWriter::~SerialWriter() {
    waitUntilIdle();
}

void SerialWriter::submit(std::function<void()> work) {
    if (!work) return;
    std::lock_guard lock(state_->mutex);
    state_->waiting = std::move(work);  // an older state still waiting is not written
    if (state_->running) return;
    state_->running = true;
    runOnWorker([state = state_] { State::drain(state); });
}

bool SerialWriter::waitUntilIdle(Clock::duration limit) {
    std::unique_lock lock(state_->mutex);
    return state_->idle.wait_for(lock, limit, [&] { return !state_->running; });
}

void SerialWriter::waitUntilIdle() {
    std::unique_lock lock(state_->mutex);
    state_->idle.wait(lock, [&] { return !state_->running; });
}

bool SerialWriter::isIdle() const {
    std::lock_guard lock(state_->mutex);
    return !state_->running;
}

}  // namespace pelmora
