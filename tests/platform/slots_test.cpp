// SPDX-License-Identifier: MIT
// Per-thread descriptor slots: the table is made on the first park, read
// without making one, private to its thread and given back when the thread
// ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "slot_helpers.h"
#include "support/recording.h"
#include "support/sync.h"

using namespace tessrel::test;

namespace {

DmiMemDsc parked[16] = {};  // distinct addresses to park; never called
constexpr uint32_t kBadSlots[] = {16, 17, 0x80000000u, 0xFFFFFFFFu};

}  // namespace

TEST(Slots, FreshThreadReadsNullAndMakesNoTable) {
    const auto before = slotTables();
    onFreshThread([] {
        for (uint32_t i = 0; i < 16; ++i) {
            DmiStatus st = 0xDEAD;
            EXPECT_EQ(DmiGetMemDsc(i, &st), nullptr) << "slot " << i;
            EXPECT_EQ(st, DmiErrNone) << "slot " << i;
        }
        EXPECT_EQ(DmiGetMemDsc(0, nullptr), nullptr);
        for (uint32_t i : kBadSlots) {
            DmiStatus st = 0xDEAD;
            EXPECT_EQ(DmiSetMemDsc(&parked[0], i), DmiErrBadSlot) << i;
            EXPECT_EQ(DmiSetMemDsc(nullptr, i), DmiErrBadSlot) << i;
            EXPECT_EQ(DmiGetMemDsc(i, &st), nullptr) << i;
            EXPECT_EQ(st, DmiErrBadSlot) << i;
        }
        EXPECT_EQ(ownTable(), nullptr);
    });
    EXPECT_EQ(slotTables(), before);
}

TEST(Slots, EachSlotHoldsOnlyWhatWasParkedThere) {
    onFreshThread([] {
        const auto before = slotTables();
        for (uint32_t k = 0; k < 16; ++k) {
            ASSERT_EQ(DmiSetMemDsc(&parked[k], k), DmiErrNone) << k;
            for (uint32_t i = 0; i < 16; ++i) {
                DmiStatus st = 0xDEAD;
                EXPECT_EQ(DmiGetMemDsc(i, &st), i == k ? &parked[k] : nullptr) << "set " << k << ", read " << i;
                EXPECT_EQ(st, DmiErrNone);
            }
            ASSERT_EQ(DmiSetMemDsc(nullptr, k), DmiErrNone);
        }
        // One table for the whole thread, a block of the slot pool.
        const auto after = slotTables();
        ASSERT_EQ(after.size(), before.size() + 1);
        EXPECT_TRUE(contains(after, ownTable()));
        // A bad index leaves what is parked alone.
        ASSERT_EQ(DmiSetMemDsc(&parked[15], 15), DmiErrNone);
        EXPECT_EQ(DmiSetMemDsc(&parked[0], 16), DmiErrBadSlot);
        EXPECT_EQ(DmiGetMemDsc(15, nullptr), &parked[15]);
        EXPECT_EQ(DmiGetMemDsc(0, nullptr), nullptr);
    });
}

TEST(Slots, ParkingNullMakesTheTable) {
    onFreshThread([] {
        const auto before = slotTables();
        ASSERT_EQ(DmiSetMemDsc(nullptr, 7), DmiErrNone);
        DmiThreadSlots *table = ownTable();
        ASSERT_NE(table, nullptr);
        for (DmiMemDsc *d : *table) EXPECT_EQ(d, nullptr);
        EXPECT_EQ(slotTables().size(), before.size() + 1);
        // Later parks store into the same table.
        ASSERT_EQ(DmiSetMemDsc(&parked[3], 3), DmiErrNone);
        EXPECT_EQ(ownTable(), table);
        EXPECT_EQ((*table)[3], &parked[3]);
        EXPECT_EQ(slotTables().size(), before.size() + 1);
    });
}

TEST(Slots, ThreadsSeeOnlyTheirOwnSlots) {
    // Both threads are alive together, each with a table, at every step.
    tessrel::test::Barrier sync(2);
    auto worker = [&](uint32_t mine, uint32_t other) {
        EXPECT_EQ(DmiSetMemDsc(&parked[mine], mine), DmiErrNone);
        sync.arrive_and_wait();
        EXPECT_EQ(DmiGetMemDsc(other, nullptr), nullptr);
        EXPECT_EQ(DmiGetMemDsc(mine, nullptr), &parked[mine]);
        sync.arrive_and_wait();
        // The other thread overwrites its own copy of my slot.
        EXPECT_EQ(DmiSetMemDsc(&parked[other], mine), DmiErrNone);
        sync.arrive_and_wait();
        EXPECT_EQ(DmiGetMemDsc(mine, nullptr), &parked[other]);
        EXPECT_EQ(DmiGetMemDsc(other, nullptr), nullptr);
    };
    std::thread a(worker, 2u, 9u), b(worker, 9u, 2u);
    a.join();
    b.join();
    EXPECT_EQ(DmiGetMemDsc(2, nullptr), nullptr);  // nor the main thread
    EXPECT_EQ(DmiGetMemDsc(9, nullptr), nullptr);
}

TEST(Slots, ParkedDescriptorsDoNotSteerTheDefault) {
    RecordingDsc deflt, park;
    DmiMemDsc *sys = DmiGetSysMemDsc(nullptr);
    onFreshThread([&] {
        for (uint32_t i = 0; i < 16; ++i) ASSERT_EQ(DmiSetMemDsc(park, i), DmiErrNone);
        // The system default: a heap block, the parked descriptor untouched.
        void *p = DmiAlloc(24, nullptr, nullptr);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(DmiFree(p, sys), DmiErrNone);
        // A default of the caller's: that one serves, still not the parked one.
        DmiSetDefaultMemDsc(deflt);
        DmiStatus st = 0xDEAD;
        void *q = DmiAlloc(40, nullptr, &st);
        EXPECT_EQ(st, DmiErrNone);
        EXPECT_TRUE(deflt.isLive(q));
        EXPECT_EQ(DmiFree(q, nullptr), DmiErrNone);
        DmiSetDefaultMemDsc(sys);
        EXPECT_EQ(DmiGetMemDsc(0, nullptr), park.dsc());
    });
    EXPECT_EQ(deflt.allocations(), 1u);
    EXPECT_EQ(park.allocations(), 0u);
    EXPECT_TRUE(park.calls().empty());
}

TEST(Slots, EndedThreadsGiveTheirTablesBack) {
    // Every thread holds its table until all have made one, so the tables
    // are distinct blocks while they coexist.
    constexpr int kThreads = 64;
    const auto before = slotTables();
    std::vector<void *> tables(kThreads);
    tessrel::test::Barrier parkedAll(kThreads + 1), done(kThreads + 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            EXPECT_EQ(DmiSetMemDsc(&parked[i % 16], static_cast<uint32_t>(i % 16)), DmiErrNone);
            tables[i] = ownTable();
            parkedAll.arrive_and_wait();
            done.arrive_and_wait();
        });
    }
    parkedAll.arrive_and_wait();
    auto live = slotTables();
    EXPECT_EQ(live.size(), before.size() + kThreads);
    for (void *t : tables) EXPECT_TRUE(contains(live, t));
    done.arrive_and_wait();
    for (auto &t : threads) t.join();
    // Thread exit runs the hook before join returns.
    auto after = slotTables();
    EXPECT_EQ(after, before);
    for (void *t : tables) EXPECT_FALSE(contains(after, t));
}
