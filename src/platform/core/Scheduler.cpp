/*
 * Gives delayed work two clocks behind the same handle interface. With real time each handle owns
 * a single-shot QTimer whose timeout runs the action. With manual time the handle and a queue
 * entry share one state, and nothing runs until advance moves the clock and takes the due entries
 * out of the queue one by one.
 */
#include "platform/core/Scheduler.h"

#include <algorithm>
#include <utility>

#include <QPointer>
#include <QTimer>

namespace pelmora {
namespace {

class TimerTask final : public ScheduledTask {
public:
    TimerTask(Scheduler::Clock::duration delay, std::function<void()> action) : timer_(new QTimer) {
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay);
        // Rounded up so the work never comes early: 1.2 ms waits 2 ms. A negative delay counts as
        // 0.
        timer_->setInterval(std::max<std::chrono::milliseconds>(ms, std::chrono::milliseconds(0)));
        // The lambda keeps its own share of the running flag, because the action may destroy this
        // object and the flag is still written afterwards.
        QObject::connect(timer_, &QTimer::timeout, timer_,
                         [this, running = running_, action = std::move(action)] {
                             fired_ = true;
                             *running = true;
                             action();  // may destroy this handle, but not the timer
                             *running = false;
                         });
        timer_->start();
    }
    ~TimerTask() override {
        // The QPointer turns null if the timer was destroyed elsewhere.
        if (!timer_) return;
        timer_->stop();
        // A timer cannot be deleted inside its own timeout.
        if (*running_) {
            timer_->deleteLater();
        } else {
            delete timer_;
        }
    }

    void cancel() override {
        // Work that has begun counts as fired, so cancelling it from inside its own action does
        // not mark it cancelled.
        if (!fired_) cancelled_ = true;
        if (timer_) timer_->stop();
    }
    bool isCancelled() const override { return cancelled_; }
    bool isPending() const override { return !fired_ && !cancelled_; }

private:
    QPointer<QTimer> timer_;
    std::shared_ptr<bool> running_ = std::make_shared<bool>(false);
    bool fired_ = false;
    bool cancelled_ = false;
};

}  // namespace

Scheduler& Scheduler::main() {
    static TimerScheduler scheduler;
    return scheduler;
}

std::unique_ptr<ScheduledTask> TimerScheduler::after(Clock::duration delay,
                                                     std::function<void()> action) {
    return std::make_unique<TimerTask>(delay, std::move(action));
}

// --- Manual time ---------------------------------------------------------------------------

struct ManualScheduler::State {
    std::function<void()> action;
    bool fired = false;
    bool cancelled = false;
};

// Cancelling marks the shared state only; the queue entry stays until the next advance drops it.
class ManualScheduler::Handle final : public ScheduledTask {
public:
    explicit Handle(std::shared_ptr<State> state) : state_(std::move(state)) {}
    ~Handle() override { cancel(); }

    void cancel() override {
        if (state_->fired || state_->cancelled) return;
        state_->cancelled = true;
        state_->action = nullptr;  // lets go of what the work holds
    }
    bool isCancelled() const override { return state_->cancelled; }
    bool isPending() const override { return !state_->fired && !state_->cancelled; }

private:
    std::shared_ptr<State> state_;
};

ManualScheduler::ManualScheduler() : now_(Clock::time_point{} + std::chrono::hours(1)) {}

ManualScheduler::~ManualScheduler() = default;

std::unique_ptr<ScheduledTask> ManualScheduler::after(Clock::duration delay,
                                                      std::function<void()> action) {
    auto state = std::make_shared<State>();
    state->action = std::move(action);
    // A negative delay is due at the current time. The rising order number settles ties between
    // equal due times.
    queue_.push_back({now_ + std::max(delay, Clock::duration::zero()), nextOrder_++, state});
    return std::make_unique<Handle>(std::move(state));
}

// With tasks due in 1 s and 3 s, an advance of 2 s runs the first with now at 1 s, then leaves now
// at 2 s. The queue is searched afresh on each turn because an action may add or cancel entries;
// one that keeps scheduling itself with no delay would never let this return.
void ManualScheduler::advance(Clock::duration step) {
    const Clock::time_point end = now_ + std::max(step, Clock::duration::zero());
    for (;;) {
        std::erase_if(queue_, [](const Entry& e) { return e.state->cancelled; });
        auto next =
            std::min_element(queue_.begin(), queue_.end(), [](const Entry& a, const Entry& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
        if (next == queue_.end() || next->due > end) break;
        // Held here because the erase below invalidates the iterator and drops the queue's share.
        const std::shared_ptr<State> state = next->state;
        now_ = std::max(now_, next->due);
        queue_.erase(next);
        // Set before the action runs, so destroying or cancelling its own handle from inside
        // changes nothing.
        state->fired = true;
        std::function<void()> action = std::move(state->action);
        state->action = nullptr;
        if (action) action();
    }
    now_ = end;
}

void ManualScheduler::advanceSeconds(double s) {
    advance(seconds(s));
}

std::size_t ManualScheduler::countPending() const {
    return static_cast<std::size_t>(std::count_if(queue_.begin(), queue_.end(), [](const Entry& e) {
        return !e.state->cancelled && !e.state->fired;
    }));
}

}  // namespace pelmora
