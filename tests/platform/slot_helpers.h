// SPDX-License-Identifier: MIT
// Helpers for the start-up and slot tests: the slot pool's blocks as the
// enumeration yields them, and running a check on a thread of its own.
#pragma once

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "internal.h"

namespace tessrel::test {

inline std::vector<void *> poolBlocks(DmiPool pool) {
    std::vector<void *> blocks;
    DmiStatus st = DmiErrNone;
    for (void *b = DmiGetFirstPoolBlock(pool, &st); b; b = DmiGetNextPoolBlock(b, pool, &st)) blocks.push_back(b);
    EXPECT_EQ(st, DmiErrNoMoreBlocks);
    return blocks;
}

inline std::vector<void *> slotTables() { return poolBlocks(tessrel::detail::threadSlotPool()); }

inline bool contains(const std::vector<void *> &blocks, const void *p) {
    for (void *b : blocks)
        if (b == p) return true;
    return false;
}

inline DmiThreadSlots *ownTable() { return DmiGetThreadSlots(nullptr); }

// A thread that starts without a table; it has ended when this returns.
template <class Fn>
void onFreshThread(Fn &&fn) {
    std::thread t(std::forward<Fn>(fn));
    t.join();
}

}  // namespace tessrel::test
