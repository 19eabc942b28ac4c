#pragma once
// A list with value semantics whose copies share their elements until one is changed.
//
// The editor keeps up to 200 whole-project snapshots for undo and copies the project on every
// edit; with the pages, layers, tracks and clips in CowVectors a copy of the project costs one
// pointer copy per list, and changing one clip copies that clip and the list of pointers only.
// Elements are immutable while shared: reads go through const references, writes through
// `edit` / `mutableAt`, which first make the touched element (and the list) unshared.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "model/JsonRecord.h"

namespace pelmora {

template <class T>
class CowVector {
    using Slot = std::shared_ptr<const T>;
    using Slots = std::vector<Slot>;

public:
    using value_type = T;
    using size_type = std::size_t;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        explicit const_iterator(typename Slots::const_iterator it) : it_(it) {}
        reference operator*() const { return **it_; }
        pointer operator->() const { return it_->get(); }
        reference operator[](difference_type n) const { return *it_[n]; }
        const_iterator& operator++() { return ++it_, *this; }
        const_iterator operator++(int) { return const_iterator(it_++); }
        const_iterator& operator--() { return --it_, *this; }
        const_iterator operator--(int) { return const_iterator(it_--); }
        const_iterator& operator+=(difference_type n) { return it_ += n, *this; }
        const_iterator& operator-=(difference_type n) { return it_ -= n, *this; }
        friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
        friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
        friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return a.it_ - b.it_;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) = default;
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
            return a.it_ <=> b.it_;
        }

    private:
        typename Slots::const_iterator it_;
    };
    using iterator = const_iterator;

    CowVector() = default;
    CowVector(std::initializer_list<T> items) { assign(items.begin(), items.end()); }
    CowVector(const std::vector<T>& items) { assign(items.begin(), items.end()); }  // NOLINT
    CowVector(std::vector<T>&& items) {                                             // NOLINT
        auto cells = std::make_shared<Slots>();
        cells->reserve(items.size());
        for (auto& e : items) cells->push_back(std::make_shared<const T>(std::move(e)));
        slots_ = std::move(cells);
    }
    template <class It>
    CowVector(It first, It last) {
        assign(first, last);
    }

    size_type size() const { return slots_ ? slots_->size() : 0; }
    bool empty() const { return size() == 0; }
    const T& operator[](size_type i) const { return *(*slots_)[i]; }
    const T& at(size_type i) const {
        if (i >= size()) throw std::out_of_range("CowVector index out of range");
        return (*this)[i];
    }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const {
        return slots_ ? const_iterator(slots_->cbegin()) : const_iterator();
    }
    const_iterator end() const {
        return slots_ ? const_iterator(slots_->cend()) : const_iterator();
    }

    // A writable reference to element i, unshared first. Valid until the next change of the list.
    T& mutableAt(size_type i) {
        Slots& cells = ownSlots();
        Slot& slot = cells[i];
        if (slot.use_count() > 1) slot = std::make_shared<const T>(*slot);
        return const_cast<T&>(*slot);
    }
    template <class F>
    void edit(size_type i, F&& change) {
        change(mutableAt(i));
    }
    void set(size_type i, T value) { ownSlots()[i] = std::make_shared<const T>(std::move(value)); }

    void push_back(T value) { ownSlots().push_back(std::make_shared<const T>(std::move(value))); }
    void insert(size_type at, T value) {
        Slots& cells = ownSlots();
        cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(at),
                     std::make_shared<const T>(std::move(value)));
    }
    void erase(size_type at) {
        Slots& cells = ownSlots();
        cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(at));
    }
    void erase(size_type first, size_type last) {
        Slots& cells = ownSlots();
        cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(first),
                    cells.begin() + static_cast<std::ptrdiff_t>(last));
    }
    // Removes the elements for which pred holds; shares the rest.
    template <class Pred>
    size_type eraseIf(Pred&& pred) {
        if (empty()) return 0;
        Slots& cells = ownSlots();
        auto it = std::remove_if(cells.begin(), cells.end(),
                                 [&](const Slot& s) { return pred(static_cast<const T&>(*s)); });
        size_type removed = static_cast<size_type>(cells.end() - it);
        cells.erase(it, cells.end());
        return removed;
    }
    void pop_back() { ownSlots().pop_back(); }
    void clear() { slots_.reset(); }
    void reserve(size_type n) { ownSlots().reserve(n); }
    // Moves element `from` to index `to` (as erase then insert).
    void move(size_type from, size_type to) {
        Slots& cells = ownSlots();
        Slot s = std::move(cells[from]);
        cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(from));
        cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(to), std::move(s));
    }
    // Reorders by a comparator on the elements, sharing them.
    template <class Less>
    void stableSort(Less&& less) {
        if (size() < 2) return;
        Slots& cells = ownSlots();
        std::stable_sort(cells.begin(), cells.end(),
                         [&](const Slot& a, const Slot& b) { return less(*a, *b); });
    }
    void swap(size_type a, size_type b) {
        Slots& cells = ownSlots();
        std::swap(cells[a], cells[b]);
    }

    std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

    // Element-wise; shared elements are equal without a look inside.
    friend bool operator==(const CowVector& a, const CowVector& b) {
        if (a.slots_ == b.slots_) return true;
        if (a.size() != b.size()) return false;
        for (size_type i = 0; i < a.size(); ++i) {
            const Slot& x = (*a.slots_)[i];
            const Slot& y = (*b.slots_)[i];
            if (x != y && !(*x == *y)) return false;
        }
        return true;
    }

    // Whether element i is the same object in both lists (for tests and caches).
    bool sharesElement(const CowVector& other, size_type i) const {
        return (*slots_)[i] == (*other.slots_)[i];
    }

private:
    template <class It>
    void assign(It first, It last) {
        auto cells = std::make_shared<Slots>();
        for (; first != last; ++first) cells->push_back(std::make_shared<const T>(*first));
        slots_ = std::move(cells);
    }

    Slots& ownSlots() {
        if (!slots_) {
            slots_ = std::make_shared<Slots>();
        } else if (slots_.use_count() > 1) {
            slots_ = std::make_shared<Slots>(*slots_);
        }
        return *slots_;
    }

    std::shared_ptr<Slots> slots_;
};

template <class T>
void hashInto(Hasher& h, const CowVector<T>& v) {
    h.combine(static_cast<std::uint64_t>(v.size()));
    for (const auto& e : v) hashMember(h, e);
}

// Coded as a JSON array (defined in model/CowVectorJson.h).
namespace json {
template <class T>
struct Codec<CowVector<T>>;
}  // namespace json

}  // namespace pelmora
