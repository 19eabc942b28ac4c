#include "blocks/BlockSceneCache.h"

#include <cmath>

#include "blocks/BlockMaker.h"
#include "model/Hashing.h"
#include "platform/core/CachePurges.h"

namespace pelmora::Blocks {

std::shared_ptr<const Scene> Kept::fetchScene(const BlockContent& block) {
    return SceneCache::shared().fetchScene(block);
}

SceneCache::SceneCache(Hash hash, std::size_t count)
    : hash_(hash ? std::move(hash)
                 : Hash([](const BlockContent& block) { return hashValue(block); })),
      cache_({.totalCost = 0, .count = count}) {}

namespace {

// A number that is not a number never equals itself, so a block carrying one would miss the
// cache and be built again on every frame. Such a unit builds nothing and such a width fits
// nothing: 0 stands for both alike.
BlockContent normalized(const BlockContent& block) {
    BlockContent same = block;
    if (std::isnan(same.unit)) same.unit = 0;
    if (std::isnan(same.maxWidth)) same.maxWidth = 0;
    return same;
}

}  // namespace

std::shared_ptr<const Scene> SceneCache::fetchScene(const BlockContent& given) {
    const BlockContent block = normalized(given);
    const std::uint64_t key = hash_(block);
    if (const std::optional<std::shared_ptr<const Kept>> found = cache_.get(key);
        found && *found && (*found)->block == block)
        return (*found)->scene;
    // A miss, or another block under the same hash: build and replace.
    auto kept = std::make_shared<Kept>();
    kept->block = block;
    kept->scene = std::make_shared<const Scene>(Maker{block}.makeScene());
    builds_.fetch_add(1, std::memory_order_relaxed);
    std::shared_ptr<const Scene> scene = kept->scene;
    cache_.put(key, std::move(kept), 1);
    return scene;
}

SceneCache& SceneCache::shared() {
    static SceneCache* const instance = [] {
        auto* made = new SceneCache();  // used until the process ends
        CachePurges::shared().addExtra([made](PurgeLevel) { made->removeAll(); });
        return made;
    }();
    return *instance;
}

}  // namespace pelmora::Blocks
