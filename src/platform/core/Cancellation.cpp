#include "platform/core/Cancellation.h"

#include <condition_variable>
#include <list>
#include <mutex>

namespace pelmora {
namespace {

struct Registry {
    std::mutex mutex;
    std::condition_variable ended;
    std::list<std::shared_ptr<Cancellation>> running;
};

Registry& registry() {
    // Never destroyed: work may end on a worker thread while the process exits.
    static Registry* const instance = new Registry;
    return *instance;
}

}  // namespace

StoppableWork::Handle StoppableWork::track(std::shared_ptr<Cancellation> cancellation) {
    Registry& r = registry();
    std::list<std::shared_ptr<Cancellation>>::iterator entry;
    {
        std::lock_guard lock(r.mutex);
        entry = r.running.insert(r.running.end(), std::move(cancellation));
    }
    return Handle(static_cast<void*>(nullptr), [entry](void*) {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        r.running.erase(entry);
        r.ended.notify_all();
    });
}

bool StoppableWork::stopAll(std::chrono::milliseconds limit) {
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    for (const auto& cancellation : r.running) cancellation->cancel();
    return r.ended.wait_for(lock, limit, [&r] { return r.running.empty(); });
}

std::size_t StoppableWork::running() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.running.size();
}

}  // namespace pelmora
