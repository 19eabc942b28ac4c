#pragma once
// The process's block scenes: built once per distinct block and shared. About 96 scenes are
// kept; an entry is found by the block's hash and used only when its block compares equal
// (another block with the same hash replaces it). Safe from any thread; two threads that miss
// at once may both build, and the later store wins (builders are pure). The memory watch
// empties it.

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <functional>
#include <memory>

#include "blocks/BlockScene.h"
#include "model/BlockContent.h"
#include "platform/core/CostCache.h"

namespace pelmora::Blocks {

// A block and the scene built from it: the value the cache keeps.
struct Kept {
    BlockContent block;
    std::shared_ptr<const Scene> scene;

    // The block's scene from the process's cache, built and stored on a miss.
    static std::shared_ptr<const Scene> fetchScene(const BlockContent& block);
};

class SceneCache {
public:
    static constexpr std::size_t kCount = 96;
    using Hash = std::function<std::uint64_t(const BlockContent&)>;

    // `hash` keys the entries (the block's own hash unless a test gives another).
    explicit SceneCache(Hash hash = {}, std::size_t count = kCount);

    std::shared_ptr<const Scene> fetchScene(const BlockContent& block);
    void removeAll() { cache_.removeAll(); }
    std::size_t count() const { return cache_.count(); }
    // Scenes built since the cache was made (misses).
    std::size_t builds() const { return builds_; }

    // The process's cache; made on first use, which also fills its purge slot.
    static SceneCache& shared();

private:
    Hash hash_;
    CostCache<std::uint64_t, std::shared_ptr<const Kept>> cache_;
    std::atomic<std::size_t> builds_{0};
};

}  // namespace pelmora::Blocks
