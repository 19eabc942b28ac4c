/*
 * Deals out the indices 0 to count - 1 from one atomic counter: the caller and the helpers it gets
 * from Qt's global pool run the same loop. The caller then waits for its helpers, which keeps the
 * borrowed body valid while they use it, and rethrows the recorded failure.
 */
#include "platform/core/ParallelWork.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>

namespace pelmora {

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// What the caller and its helpers share; the helpers hold it, so it outlives a late helper.
struct SharedPieces {
    std::size_t count = 0;
    const std::function<void(std::size_t)>* body = nullptr;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> failedAt{kNone};
    std::mutex lock;
    std::condition_variable finished;
    std::size_t helpers = 0;  // started and not yet done
    std::exception_ptr failure;

    void work() {
        // Claims go up in order, so when piece 5 throws, 0 to 4 are already claimed and still run;
        // a failure among them replaces that of 5.
        for (std::size_t i = next++; i < count && i < failedAt.load(); i = next++) {
            try {
                (*body)(i);
            } catch (...) {
                const std::lock_guard<std::mutex> guard(lock);
                if (i < failedAt.load()) {
                    failedAt = i;
                    failure = std::current_exception();
                }
            }
        }
    }
};

}  // namespace

void forEachInParallel(std::size_t count, std::size_t maxThreads,
                       const std::function<void(std::size_t)>& body) {
    if (count == 0) return;
    auto shared = std::make_shared<SharedPieces>();
    shared->count = count;
    shared->body = &body;
    QThreadPool* pool = QThreadPool::globalInstance();
    // The caller is one of the threads: 3 pieces with maxThreads 8 ask for 2 helpers, while
    // maxThreads 0 counts as 1 and asks for none.
    const std::size_t wanted = std::min(count, std::max<std::size_t>(maxThreads, 1)) - 1;
    for (std::size_t k = 0; k < wanted; ++k) {
        {
            // Counted before the start: a quick helper could otherwise finish first and take the
            // unsigned count below zero.
            const std::lock_guard<std::mutex> guard(shared->lock);
            ++shared->helpers;
        }
        const bool started = pool->tryStart([shared] {
            shared->work();
            const std::lock_guard<std::mutex> guard(shared->lock);
            --shared->helpers;
            shared->finished.notify_all();
        });
        if (!started) {
            const std::lock_guard<std::mutex> guard(shared->lock);
            --shared->helpers;
            break;
        }
    }
    shared->work();
    std::unique_lock<std::mutex> guard(shared->lock);
    shared->finished.wait(guard, [&] { return shared->helpers == 0; });
    if (shared->failure) std::rethrow_exception(shared->failure);
}

}  // namespace pelmora
