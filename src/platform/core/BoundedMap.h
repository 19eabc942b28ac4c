#pragma once
// Per-item media work (frame grabs, text reading, cut-outs) spread over the worker pool with a
// fixed number of items in flight, the results in the order of the items whatever order they
// finish in. The caller blocks until every item is done and works as one of the lanes itself,
// so the map finishes even when every other thread of the pool is busy (a study already runs
// on one of them).

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/MainQueue.h"

namespace pelmora {

namespace boundedmap_detail {

template <typename T, typename R, typename F>
struct MapState {
    MapState(std::vector<T> taken, F work)
        : items(std::move(taken)), transform(std::move(work)), outcomes(items.size()) {}

    std::vector<T> items;
    F transform;
    std::vector<std::optional<R>> outcomes;
    std::mutex lock;
    std::condition_variable finished;
    std::size_t next = 0;
    std::size_t done = 0;

    // Takes items one after another until none is left; each outcome is written by its lane.
    void runLane() {
        for (;;) {
            std::size_t index;
            {
                const std::lock_guard<std::mutex> hold(lock);
                if (next == items.size()) return;
                index = next++;
            }
            R result = transform(items[index]);
            const std::lock_guard<std::mutex> hold(lock);
            outcomes[index].emplace(std::move(result));
            if (++done == items.size()) finished.notify_all();
        }
    }
};

}  // namespace boundedmap_detail

// `transform` applied to every item, at most `width` at once (a width below 1 counts as 1, so
// every item still gets its result), results in item order. The transform runs on several
// threads at once and must not throw. Blocks the calling thread; not for the main thread.
template <typename T, typename F, typename R = std::decay_t<std::invoke_result_t<F&, const T&>>>
std::vector<R> boundedMap(std::vector<T> items, int width, F transform) {
    if (items.empty()) return {};
    const std::size_t lanes = std::min(std::size_t(std::max(width, 1)), items.size());
    auto state = std::make_shared<boundedmap_detail::MapState<T, R, F>>(std::move(items),
                                                                        std::move(transform));
    // A helper lane that starts only after the items are gone finds nothing to do; it keeps
    // the state alive through its own reference.
    for (std::size_t lane = 1; lane < lanes; ++lane) runOnWorker([state] { state->runLane(); });
    state->runLane();
    std::unique_lock<std::mutex> hold(state->lock);
    state->finished.wait(hold, [&] { return state->done == state->items.size(); });
    std::vector<R> results;
    results.reserve(state->outcomes.size());
    for (auto& slot : state->outcomes) results.push_back(std::move(*slot));
    return results;
}

}  // namespace pelmora
