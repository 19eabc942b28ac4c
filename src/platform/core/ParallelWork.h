#pragma once
// Independent pieces of one job shared out over the worker pool: the calling thread works too,
// and only threads the pool has free join it, so a caller that is itself on the pool never
// waits for a thread that cannot come.

#include <cstddef>
#include <functional>

namespace pelmora {

// Runs body(0) ... body(count - 1), each once, on the calling thread and on idle threads of the
// shared worker pool, at most `maxThreads` at once (the caller counted), and returns when all
// have run. Pieces are taken in index order. When a piece throws, the pieces after it that have
// not started are skipped and, once the others are done, the exception of the lowest index is
// rethrown: what the same loop run one piece after another would throw.
void forEachInParallel(std::size_t count, std::size_t maxThreads,
                       const std::function<void(std::size_t)>& body);

}  // namespace pelmora
