/*
 * Keeps callbacks under one mutex but calls them from copies, so a callback may itself register,
 * replace or run others without deadlock. One just cleared can still run from a copy taken
 * earlier, so what it captured must outlive that call.
 */
#include "platform/core/CachePurges.h"

namespace pelmora {

CachePurges& CachePurges::shared() {
    // Held by pointer: no destructor runs at exit, so calls from other statics' destructors still
    // find a live mutex.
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
        // An extra added while these run waits for the next call.
        purges = extras_;
    }
    for (const Purge& purge : purges)
        if (purge) purge(level);
}

void CachePurges::addLimit(LimitShare setShare) {
    double share = 1;
    {
        std::lock_guard lock(mutex_);
        // Under the same lock as the read of the share: a concurrent setLimitShare has either
        // stored its value already or finds this setter listed.
        limits_.push_back(setShare);
        share = share_;
    }
    if (setShare) setShare(share);
}

void CachePurges::setLimitShare(double share) {
    std::vector<LimitShare> limits;
    {
        std::lock_guard lock(mutex_);
        share_ = share;
        limits = limits_;
    }
    for (const LimitShare& setShare : limits)
        if (setShare) setShare(share);
}

double CachePurges::limitShare() const {
    std::lock_guard lock(mutex_);
    return share_;
}

}  // namespace pelmora
