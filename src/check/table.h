// The checker's truth about its live blocks: an open-addressing table keyed
// by the address handed out, whose entries also carry the live list (oldest
// first) as links by address. Nothing here reads a block: an address that is
// not in the table is never dereferenced, and a block header overwritten by
// an underrun cannot mislead the checker's own bookkeeping.
//
// Linear probing with backward-shift deletion (no tombstones); the capacity
// is a power of two kept at most half full. Memory comes from the C heap,
// never from the wrapped descriptor.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tessrel::check::detail {

struct Entry {
    const void *address;  // null: an empty slot
    const void *prev;     // the live block allocated just before, or null
    const void *next;     // ... just after, or null
    uint64_t sequence;
    uint64_t thread;
    uint32_t size;
};

class Table {
public:
    bool init(uint32_t capacity) noexcept {
        slots_ = static_cast<Entry *>(std::calloc(capacity, sizeof(Entry)));
        capacity_ = slots_ ? capacity : 0;
        return slots_ != nullptr;
    }
    void destroy() noexcept {
        std::free(slots_);
        slots_ = nullptr;
        capacity_ = count_ = 0;
        head_ = tail_ = nullptr;
    }

    uint64_t count() const noexcept { return count_; }
    const void *head() const noexcept { return head_; }
    const void *tail() const noexcept { return tail_; }

    Entry *find(const void *address) noexcept {
        if (!address || !capacity_) return nullptr;
        for (uint32_t i = home(address);; i = (i + 1) & (capacity_ - 1)) {
            if (slots_[i].address == address) return &slots_[i];
            if (!slots_[i].address) return nullptr;
        }
    }

    // Room for one more entry; false when the heap refuses a larger table.
    bool reserve() noexcept {
        if ((count_ + 1) * 2 <= capacity_) return true;
        Table bigger;
        if (!bigger.init(capacity_ * 2)) return false;
        for (uint32_t i = 0; i < capacity_; ++i)
            if (slots_[i].address) *bigger.slot(slots_[i].address) = slots_[i];
        bigger.count_ = count_;
        bigger.head_ = head_;
        bigger.tail_ = tail_;
        std::free(slots_);
        *this = bigger;
        return true;
    }

    // A new entry at the list's tail; reserve() must have succeeded.
    void append(const Entry &e) noexcept {
        Entry *slot = this->slot(e.address);
        *slot = e;
        slot->prev = tail_;
        slot->next = nullptr;
        if (tail_)
            find(tail_)->next = e.address;
        else
            head_ = e.address;
        tail_ = e.address;
        ++count_;
    }

    // Unlink and drop an entry found by find().
    void remove(Entry *e) noexcept {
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
        for (uint32_t i = (hole + 1) & (capacity_ - 1); slots_[i].address; i = (i + 1) & (capacity_ - 1)) {
            const uint32_t want = home(slots_[i].address);
            // Movable when its home is not in (hole, i], cyclically.
            if (((i - want) & (capacity_ - 1)) >= ((i - hole) & (capacity_ - 1))) {
                slots_[hole] = slots_[i];
                hole = i;
            }
        }
        slots_[hole] = Entry{};
        --count_;
    }

private:
    uint32_t home(const void *address) const noexcept {
        // Neighbouring blocks get neighbouring slots (the low bits, without
        // the alignment, are kept as they are): a tree made and released in
        // order walks the table in order, not at random. The high bits are
        // scrambled in, so regions far apart do not pile onto one run.
        const uint64_t a = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address));
        const uint64_t key = (a >> 4) + ((a >> 24) * 0x9E3779B97F4A7C15ull >> 20);
        return static_cast<uint32_t>(key) & (capacity_ - 1);
    }
    // The slot an entry for `address` goes to (the address is not present).
    Entry *slot(const void *address) noexcept {
        uint32_t i = home(address);
        while (slots_[i].address) i = (i + 1) & (capacity_ - 1);
        return &slots_[i];
    }

    Entry *slots_ = nullptr;
    uint32_t capacity_ = 0;
    uint64_t count_ = 0;
    const void *head_ = nullptr;
    const void *tail_ = nullptr;
};

}  // namespace tessrel::check::detail
