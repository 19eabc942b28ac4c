/*
 * Stops running work through a flag and an optional hook. cancel() sets the flag once and runs the
 * hook it takes out, while track() lists a Cancellation in a process-wide registry until its
 * handle is dropped. cancelAll() goes through that list, and each later drop calls `ended`.
 */
#include "platform/core/Cancellation.h"

#include <list>
#include <mutex>
#include <utility>

namespace pelmora {
namespace {

struct Registry {
    std::mutex mutex;
    std::function<void()> ended;
    std::list<std::shared_ptr<Cancellation>> running;
};

Registry& registry() {
    // Never destroyed: work may end on a worker thread while the process exits.
    static Registry* const instance = new Registry;
    return *instance;
}

}  // namespace

void Cancellation::cancel() noexcept {
    if (cancelled_.exchange(true, std::memory_order_relaxed)) return;
    std::function<void()> hook;
    {
        std::lock_guard lock(hookMutex_);
        // Whichever side locks first, no hook is lost: one stored before this is taken here, and a
        // later setHook sees the flag already set and keeps nothing. The hook runs after the lock
        // is released, so it may call setHook or clearHook itself.
        hook = std::exchange(hook_, nullptr);
    }
    if (!hook) return;
    try {
        hook();
    } catch (...) {
        // Ending a wait never fails the one who asks to stop.
    }
}

void Cancellation::setHook(std::function<void()> hook) {
    std::lock_guard lock(hookMutex_);
    if (!cancelled_.load(std::memory_order_relaxed)) hook_ = std::move(hook);
}

void Cancellation::clearHook() {
    std::lock_guard lock(hookMutex_);
    hook_ = nullptr;
}

StoppableWork::Handle StoppableWork::track(std::shared_ptr<Cancellation> cancellation) {
    Registry& r = registry();
    std::list<std::shared_ptr<Cancellation>>::iterator entry;
    {
        std::lock_guard lock(r.mutex);
        entry = r.running.insert(r.running.end(), std::move(cancellation));
    }
    // A shared_ptr runs its deleter even for a null pointer, so the last copy dropped unregisters
    // the work. The list iterator stays valid while other entries come and go.
    return Handle(static_cast<void*>(nullptr), [entry](void*) {
        Registry& r = registry();
        std::function<void()> ended;
        {
            std::lock_guard lock(r.mutex);
            r.running.erase(entry);
            ended = r.ended;
        }
        // Called outside the lock so that `ended` can call running().
        if (ended) ended();
    });
}

void StoppableWork::cancelAll(std::function<void()> ended) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Set before cancelling, so work that ends because of the loop below already finds it.
    r.ended = std::move(ended);
    for (const auto& cancellation : r.running) cancellation->cancel();
}

std::size_t StoppableWork::running() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.running.size();
}

}  // namespace pelmora
