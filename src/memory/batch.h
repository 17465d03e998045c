// SPDX-License-Identifier: MIT
// One tree operation (a construction, copy, duplicate, clear or release)
// through a library pool descriptor: the pool's lock is held once per
// bounded batch instead of once per block. Only pool.cpp makes one, from
// runBatched (internal.h); the record layer never sees it.
//
// The operation runs through a descriptor of the batch's own (the same
// onError). Blocks it makes come from the heap outside the lock and wait in
// a private chain, in their allocation order; the end of the operation
// links the chain to the pool's tail with one hold (a splice, whatever its
// length), so a failed operation, which gives back every block it made,
// never links them. Blocks it releases are unlinked under one hold per
// kHold blocks and freed after it, in the order they were released, and
// always before the next block is made: the heap sees the same calls in the
// same order as block by block. On a pool that the running thread owns,
// whose holds take no atomic instruction, each released block is unlinked
// and freed at once instead, while the walk has its lines at hand
// (bench/bench.cpp Tree_pool_walk_destroy). An unlink under the pool's
// lock is sound for a block of the chain as for one of the pool, so a
// release needs to know neither.
//
// Any other descriptor, one that copies the pool's functions with another
// context included, is called block by block as before.
#pragma once

#include "internal.h"
#include "list/list.h"

namespace tessrel::detail {

// A pool's block links, changed by a holder of the pool's lock only: debug
// builds assert the hold (platform::held). `chain` is a sentinel whose
// blocks join the pool's tail, leaving it empty.
TESSREL_HIDDEN void poolLink(DmiPool pool, ListNode *node) noexcept;
TESSREL_HIDDEN void poolDrop(DmiPool pool, ListNode *node) noexcept;
TESSREL_HIDDEN void poolSplice(DmiPool pool, ListNode *chain) noexcept;

class PoolBatch {
public:
    // Released blocks per hold: bounds how long other threads wait for one
    // (bench/bench.cpp Threads/shared_pool).
    static constexpr uint32_t kHold = 256;

    TESSREL_HIDDEN explicit PoolBatch(const DmiMemDsc *pool) noexcept;
    ~PoolBatch() { finish(); }
    PoolBatch(const PoolBatch &) = delete;
    PoolBatch &operator=(const PoolBatch &) = delete;

    DmiMemDsc *dsc() noexcept { return &dsc_; }

private:
    TESSREL_HIDDEN static void *allocate(uint32_t size, void *context, DmiStatus *status) noexcept;
    TESSREL_HIDDEN static DmiStatus release(void *block, void *context) noexcept;
    // Unlinks the released blocks, links the chain too when asked, then
    // frees the released blocks.
    TESSREL_HIDDEN void settle(bool link) noexcept;
    void finish() noexcept {
        if (released_ || made_.next != &made_) settle(true);
    }

    DmiMemDsc dsc_;
    DmiPool pool_;
    bool mine_;  // the pool's owner runs the operation: releases go at once
    ListNode made_;  // sentinel of the chain of blocks made
    uint32_t released_ = 0;
    ListNode *gone_[kHold];
};

}  // namespace tessrel::detail
