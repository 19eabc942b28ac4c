#include "platform/core/CachePurges.h"

namespace pelmora {

CachePurges& CachePurges::shared() {
    static CachePurges* registry = new CachePurges;  // used until the process ends
    return *registry;
}

void CachePurges::fill(CacheSlot slot, Purge purge) {
    std::lock_guard lock(mutex_);
    slots_[static_cast<std::size_t>(slot)] = std::move(purge);
}

void CachePurges::run(CacheSlot slot, PurgeLevel level) const {
    Purge purge;
    {
        std::lock_guard lock(mutex_);
        purge = slots_[static_cast<std::size_t>(slot)];
    }
    if (purge) purge(level);
}

void CachePurges::addExtra(Purge purge) {
    std::lock_guard lock(mutex_);
    extras_.push_back(std::move(purge));
}

void CachePurges::runExtras(PurgeLevel level) const {
    std::vector<Purge> purges;
    {
        std::lock_guard lock(mutex_);
        purges = extras_;
    }
    for (const Purge& purge : purges)
        if (purge) purge(level);
}

}  // namespace pelmora
