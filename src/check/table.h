// SPDX-License-Identifier: MIT
// The checker's truth about its live blocks: an open-addressing table keyed
// by the address handed out, whose entries also carry the live list (oldest
// first) as links by address. Nothing here reads a block: an address that is
// not in the table is never dereferenced, and a block header overwritten by
// an underrun cannot mislead the checker's own bookkeeping.
//
// Linear probing with backward-shift deletion (no tombstones); the capacity
// is a power of two kept at most half full. Memory comes from the C heap,
// never from the wrapped descriptor.
//
// Invariants, asserted in debug builds: a key is in the table exactly when
// its entry is on the list; head has no prev and tail no next, each link's
// far end links back; count entries fill at most half the slots.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tessrel::check::detail {

// The checker's own memory (tables, snapshots): the C heap, through a
// pointer that the tests point at a refusing heap.
using OwnMalloc = void *(*)(size_t bytes) noexcept;
extern OwnMalloc g_ownMalloc;

struct Entry {
    const void *address;
    const void *prev;     // the live block allocated just before, or null
    const void *next;     // ... just after, or null
    uint64_t sequence;
    uint64_t thread;
    uint32_t size;
};

class Table {
public:
    bool init(uint32_t capacity) noexcept {
        assert(capacity && (capacity & (capacity - 1)) == 0);
        keys_ = static_cast<const void **>(g_ownMalloc(size_t(capacity) * sizeof(void *)));
        slots_ = static_cast<Entry *>(g_ownMalloc(size_t(capacity) * sizeof(Entry)));
        if (!keys_ || !slots_) {
            destroy();
            return false;
        }
        std::memset(static_cast<void *>(keys_), 0, size_t(capacity) * sizeof(void *));
        capacity_ = capacity;
        return true;
    }
    void destroy() noexcept {
        std::free(keys_);
        std::free(slots_);
        keys_ = nullptr;
        slots_ = nullptr;
        capacity_ = 0;
        count_ = 0;
        head_ = tail_ = nullptr;
    }

    uint64_t count() const noexcept { return count_; }
    const void *head() const noexcept { return head_; }
    const void *tail() const noexcept { return tail_; }

    Entry *find(const void *address) noexcept {
        if (!address || !capacity_) return nullptr;
        for (uint32_t i = home(address);; i = (i + 1) & (capacity_ - 1)) {
            if (keys_[i] == address) return &slots_[i];
            if (!keys_[i]) return nullptr;
        }
    }

    // Room for one more entry; false when the heap refuses a larger table.
    bool reserve() noexcept {
        if ((count_ + 1) * 2 <= capacity_) return true;
        Table bigger;
        if (!bigger.init(capacity_ * 2)) return false;
        for (uint32_t i = 0; i < capacity_; ++i)
            if (keys_[i]) bigger.put(slots_[i]);
        bigger.count_ = count_;
        bigger.head_ = head_;
        bigger.tail_ = tail_;
        destroy();
        *this = bigger;
        return true;
    }

    // A new entry at the list's tail; reserve() must have succeeded.
    void append(const Entry &e) noexcept {
        assert(e.address && !find(e.address) && (count_ + 1) * 2 <= capacity_);
        Entry *slot = put(e);
        slot->prev = tail_;
        slot->next = nullptr;
        if (tail_) {
            Entry *last = find(tail_);
            assert(last && !last->next);
            last->next = e.address;
        } else {
            assert(!head_ && count_ == 0);
            head_ = e.address;
        }
        tail_ = e.address;
        ++count_;
    }

    // Unlink and drop an entry found by find().
    void remove(Entry *e) noexcept {
        assert(count_ && e == find(e->address));
        assert(e->prev ? find(e->prev) && find(e->prev)->next == e->address : head_ == e->address);
        assert(e->next ? find(e->next) && find(e->next)->prev == e->address : tail_ == e->address);
        if (e->prev)
            find(e->prev)->next = e->next;
        else
            head_ = e->next;
        if (e->next)
            find(e->next)->prev = e->prev;
        else
            tail_ = e->prev;
        // Backward shift: pull later members of the probe run into the hole.
        uint32_t hole = static_cast<uint32_t>(e - slots_);
        for (uint32_t i = (hole + 1) & (capacity_ - 1); keys_[i]; i = (i + 1) & (capacity_ - 1)) {
            const uint32_t want = home(keys_[i]);
            // Movable when its home is not in (hole, i], cyclically.
            if (((i - want) & (capacity_ - 1)) >= ((i - hole) & (capacity_ - 1))) {
                keys_[hole] = keys_[i];
                slots_[hole] = slots_[i];
                hole = i;
            }
        }
        keys_[hole] = nullptr;
        --count_;
    }

private:
    uint32_t home(const void *address) const noexcept {
        // Neighbouring blocks get neighbouring slots (the low bits, without
        // the alignment, are kept as they are): a tree made and released in
        // order walks the table in order, not at random. The high bits are
        // scrambled in, so regions far apart do not pile onto one run. The
        // keys sit apart from the entries, so a probe run reads 8 per cache
        // line.
        const uint64_t a = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address));
        const uint64_t key = (a >> 4) + ((a >> 24) * 0x9E3779B97F4A7C15ull >> 20);
        return static_cast<uint32_t>(key) & (capacity_ - 1);
    }
    // Store an entry whose address is not present; returns its slot.
    Entry *put(const Entry &e) noexcept {
        uint32_t i = home(e.address);
        while (keys_[i]) i = (i + 1) & (capacity_ - 1);
        keys_[i] = e.address;
        slots_[i] = e;
        return &slots_[i];
    }

    const void **keys_ = nullptr;  // null: an empty slot
    Entry *slots_ = nullptr;
    uint32_t capacity_ = 0;
    uint64_t count_ = 0;
    const void *head_ = nullptr;
    const void *tail_ = nullptr;
};

}  // namespace tessrel::check::detail
