#pragma once
// The one bounded cache of the application: thread-safe, least recently used entries go first
// once the total cost or the count passes its limit, and it can be emptied at any time (the
// memory watch does so under pressure, and lowers the limits while the pressure lasts). Values are handed out by copy, so keep them cheap to
// copy (implicitly shared pictures, shared pointers).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace pelmora {

template <class Key, class Value, class Hash = std::hash<Key>>
class CostCache {
public:
    struct Limits {
        std::size_t totalCost = 0;  // 0: no cost limit
        std::size_t count = 0;      // 0: no count limit
    };

    explicit CostCache(Limits limits) : limits_(limits), effective_(limits) {}
    CostCache(const CostCache&) = delete;
    CostCache& operator=(const CostCache&) = delete;

    // The value under `key`, which becomes the most recently used; none when absent.
    std::optional<Value> get(const Key& key) {
        std::lock_guard lock(mutex_);
        const auto found = index_.find(key);
        if (found == index_.end()) return std::nullopt;
        entries_.splice(entries_.begin(), entries_, found->second);
        return found->second->value;
    }

    bool contains(const Key& key) const {
        std::lock_guard lock(mutex_);
        return index_.count(key) != 0;
    }

    // Stores `value` (replacing any value under `key`) as the most recently used entry, then
    // lets the least recently used go until both limits hold. An entry that alone costs more
    // than the cost limit is not kept.
    void put(const Key& key, Value value, std::size_t cost) {
        std::lock_guard lock(mutex_);
        if (const auto found = index_.find(key); found != index_.end()) {
            total_ -= found->second->cost;
            entries_.erase(found->second);
            index_.erase(found);
        }
        if (effective_.totalCost != 0 && cost > effective_.totalCost) return;
        entries_.push_front(Entry{key, std::move(value), cost, ++stored_});
        index_.emplace(key, entries_.begin());
        total_ += cost;
        fitLimits();
    }

    // Lets the cache fill only `share` (0 < share <= 1) of its limits from now on, dropping the
    // least recently used entries until it fits; a share of 1 gives the full limits back. A
    // limit never falls below one entry's worth of count.
    void setLimitShare(double share) {
        std::lock_guard lock(mutex_);
        share = share > 0 && share < 1 ? share : 1;
        effective_.totalCost = static_cast<std::size_t>(static_cast<double>(limits_.totalCost) * share);
        if (limits_.totalCost != 0 && effective_.totalCost == 0) effective_.totalCost = 1;
        effective_.count = static_cast<std::size_t>(static_cast<double>(limits_.count) * share);
        if (limits_.count != 0 && effective_.count == 0) effective_.count = 1;
        fitLimits();
    }

    void remove(const Key& key) {
        std::lock_guard lock(mutex_);
        if (const auto found = index_.find(key); found != index_.end()) {
            total_ -= found->second->cost;
            entries_.erase(found->second);
            index_.erase(found);
        }
    }

    // Keeps only the `count` most recently used entries.
    void trimToCount(std::size_t count) {
        std::lock_guard lock(mutex_);
        while (entries_.size() > count) evictOldest();
    }

    // A point in the cache's history: the entries stored after it can be let go together, as a
    // one-off job (an export) does with what it drew at its own size, keeping what was there
    // before it began.
    std::uint64_t mark() const {
        std::lock_guard lock(mutex_);
        return stored_;
    }
    // Removes the entries stored (or stored again) since `mark`.
    void removeStoredSince(std::uint64_t mark) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->serial <= mark) {
                ++it;
                continue;
            }
            total_ -= it->cost;
            index_.erase(it->key);
            it = entries_.erase(it);
        }
    }

    void removeAll() {
        std::lock_guard lock(mutex_);
        entries_.clear();
        index_.clear();
        total_ = 0;
    }

    std::size_t totalCost() const {
        std::lock_guard lock(mutex_);
        return total_;
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }
    // The limits it was made with, and those that hold now (lower under memory pressure).
    Limits limits() const { return limits_; }
    Limits effectiveLimits() const {
        std::lock_guard lock(mutex_);
        return effective_;
    }

private:
    struct Entry {
        Key key;
        Value value;
        std::size_t cost = 0;
        std::uint64_t serial = 0;  // which store made it, counting from 1
    };

    void evictOldest() {
        const Entry& last = entries_.back();
        total_ -= last.cost;
        index_.erase(last.key);
        entries_.pop_back();
    }

    void fitLimits() {
        while ((effective_.totalCost != 0 && total_ > effective_.totalCost) ||
               (effective_.count != 0 && entries_.size() > effective_.count)) {
            evictOldest();
        }
    }

    const Limits limits_;
    Limits effective_;
    mutable std::mutex mutex_;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<Key, typename std::list<Entry>::iterator, Hash> index_;
    std::size_t total_ = 0;
    std::uint64_t stored_ = 0;  // stores so far
};

}  // namespace pelmora
