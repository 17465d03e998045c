// SPDX-License-Identifier: MIT
// Thread stress, bounded by iteration counts (never by time), for TSan and
// valgrind as much as for the plain build:
//  - shared pools: concurrent allocation, release and enumeration, pools
//    made and destroyed meanwhile, record trees through one shared
//    pool-backed descriptor;
//  - the process default swapped between two live descriptors while other
//    threads allocate through null: every block goes back to the descriptor
//    that made it, no allocation uses a default older than one it has
//    already seen replaced, and each of the two makes blocks (forced with
//    latches, not left to the scheduler);
//  - per-thread slots in waves of threads that start and end: each sees
//    only its own slots, and every table goes back at thread exit.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "internal.h"
#include "support/sync.h"
#include "support/trees.h"

namespace {

using namespace tessrel::test;

constexpr int kThreads = 8;

void runThreads(int n, const std::function<void(int)> &body) {
    std::vector<std::thread> threads;
    for (int t = 0; t < n; ++t) threads.emplace_back(body, t);
    for (auto &th : threads) th.join();
}

// A block's tag: who made it and its place in that thread's sequence.
struct Tag {
    uint32_t thread;
    uint32_t seq;
};

// ---------------------------------------------------------------- pools

// Threads allocate into and release from two shared pools, append to a
// third that they enumerate while others append (blocks joining the tail
// meanwhile is allowed; releasing one under an enumeration is not), and
// make and destroy pools of their own, which holds the lock throughout.
TEST(Stress, SharedPools) {
    constexpr int kIterations = 1500;
    DmiPool churn[2] = {DmiCreatePool(), DmiCreatePool()};
    DmiPool append = DmiCreatePool();
    ASSERT_TRUE(churn[0] && churn[1] && append);
    std::vector<std::vector<Tag *>> kept(kThreads);
    std::atomic<int> failures{0};

    runThreads(kThreads, [&](int t) {
        std::vector<Tag *> &mine = kept[t];
        std::vector<void *> appended;  // ours, oldest first
        std::unordered_set<void *> ours;
        for (int i = 0; i < kIterations; ++i) {
            DmiStatus st = 1;
            auto *tag = static_cast<Tag *>(DmiPoolAlloc(sizeof(Tag), churn[i % 2], &st));
            if (!tag || st != DmiErrNone) {
                ++failures;
                return;
            }
            *tag = {uint32_t(t), uint32_t(i)};
            mine.push_back(tag);
            if (i % 3 == 2) {  // release an older block of ours, from wherever it stands
                const size_t at = (i * 7u) % mine.size();
                Tag *victim = mine[at];
                mine.erase(mine.begin() + long(at));
                DmiPoolFree(victim, churn[victim->seq % 2]);
            }
            if (i % 4 == 0) {
                void *a = DmiPoolAlloc(sizeof(Tag), append, nullptr);
                *static_cast<Tag *>(a) = {uint32_t(t), uint32_t(appended.size())};
                appended.push_back(a);
                ours.insert(a);
            }
            if (i % 50 == 0) {
                // Our own appends are all met, in the order we made them.
                // Other threads' blocks may still be unwritten: only their
                // addresses are looked at.
                size_t next = 0;
                for (void *b = DmiGetFirstPoolBlock(append, nullptr); b; b = DmiGetNextPoolBlock(b, append, nullptr))
                    if (ours.count(b) && (next >= appended.size() || appended[next++] != b)) ++failures;
                if (next != appended.size()) ++failures;
            }
            if (i % 100 == 0) {
                DmiPool own = DmiCreatePool();
                for (int k = 0; k < 10; ++k) DmiPoolAlloc(32, own, nullptr);
                DmiDestroyPool(own);
            }
        }
    });
    EXPECT_EQ(failures.load(), 0);

    // What is left in the churn pools is exactly what was not released.
    std::unordered_set<const void *> expected;
    for (auto &mine : kept)
        for (Tag *tag : mine) expected.insert(tag);
    size_t found = 0;
    for (DmiPool pool : churn) {
        for (void *b : poolBlocks(pool)) {
            EXPECT_TRUE(expected.count(b));
            const Tag *tag = static_cast<Tag *>(b);
            EXPECT_EQ(tag->seq % 2, pool == churn[0] ? 0u : 1u);
            ++found;
        }
    }
    EXPECT_EQ(found, expected.size());
    // The append pool: every thread's blocks, each thread's in its order.
    std::vector<int64_t> last(kThreads, -1);
    size_t appendedTotal = 0;
    for (void *b : poolBlocks(append)) {
        const Tag *tag = static_cast<Tag *>(b);
        ASSERT_LT(tag->thread, uint32_t(kThreads));
        EXPECT_EQ(int64_t(tag->seq), last[tag->thread] + 1);
        last[tag->thread] = tag->seq;
        ++appendedTotal;
    }
    EXPECT_EQ(appendedTotal, size_t(kThreads) * (kIterations / 4));
    for (DmiPool pool : churn) EXPECT_EQ(DmiDestroyPool(pool), DmiErrNone);
    EXPECT_EQ(DmiDestroyPool(append), DmiErrNone);
}

// Record trees duplicated and released by every thread through one shared
// pool-backed descriptor; at the end the pool is empty again.
TEST(Stress, TreesThroughASharedPoolDescriptor) {
    constexpr int kIterations = 60;
    DmiMemDsc *sys = DmiGetSysMemDsc(nullptr);
    TreeBuilder builder(sys);
    DmiMultiRowData *rows = builder.build<DmiMultiRowData>(4);
    DmiAttributeList *attributes = builder.build<DmiAttributeList>(4);
    ASSERT_TRUE(rows && attributes);
    DmiStatus st = 1;
    DmiMemDsc *shared = DmiCreatePoolMemDsc(nullptr, &st);
    ASSERT_NE(shared, nullptr);
    std::atomic<int> failures{0};

    runThreads(kThreads, [&](int t) {
        for (int i = 0; i < kIterations; ++i) {
            DmiMultiRowData *r = nullptr;
            DmiAttributeList *a = nullptr;
            if (DmiDupMultiRowData(&r, rows, shared) != DmiErrNone || !deepEqual(rows, r)) ++failures;
            if (DmiDupAttributeList(&a, attributes, shared) != DmiErrNone || !deepEqual(attributes, a)) ++failures;
            if ((i + t) % 2) {
                DmiFreeMultiRowData(r, shared);
                DmiFreeAttributeList(a, shared);
            } else {
                DmiFreeAttributeList(a, shared);
                DmiFreeMultiRowData(r, shared);
            }
            // Each thread's own pool descriptor, made and destroyed with a tree in it.
            if (i % 10 == 0) {
                DmiMemDsc *own = DmiCreatePoolMemDsc(nullptr, nullptr);
                DmiMultiRowData *kept = nullptr;
                if (!own || DmiDupMultiRowData(&kept, rows, own) != DmiErrNone) ++failures;
                if (own) DmiDestroyPoolMemDsc(own);
            }
        }
    });
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(poolBlocks(shared->context).empty());
    EXPECT_EQ(DmiDestroyPoolMemDsc(shared), DmiErrNone);
    DmiFreeMultiRowData(rows, sys);
    DmiFreeAttributeList(attributes, sys);
}

// ------------------------------------------------------ the default swap

// A thread-safe descriptor whose blocks carry their maker in a header, so
// that a block allocated through null can be given back to the right one.
class Owned {
public:
    Owned() : dsc{allocateFn, releaseFn, nullptr, this} {}
    DmiMemDsc dsc;
    std::atomic<uint64_t> allocations{0}, releases{0}, foreign{0};

    static Owned *ownerOf(void *block) { return *reinterpret_cast<Owned **>(static_cast<char *>(block) - kHeader); }

private:
    static constexpr size_t kHeader = 16;
    static void *allocateFn(uint32_t size, void *context, DmiStatus *status) {
        auto *raw = static_cast<char *>(std::malloc(size + kHeader));
        if (!raw) {
            *status = DmiErrOutOfMemory;
            return nullptr;
        }
        *reinterpret_cast<Owned **>(raw) = static_cast<Owned *>(context);
        static_cast<Owned *>(context)->allocations.fetch_add(1, std::memory_order_relaxed);
        return raw + kHeader;
    }
    static DmiStatus releaseFn(void *block, void *context) {
        auto *self = static_cast<Owned *>(context);
        if (ownerOf(block) != self) self->foreign.fetch_add(1, std::memory_order_relaxed);
        self->releases.fetch_add(1, std::memory_order_relaxed);
        std::free(static_cast<char *>(block) - kHeader);
        return DmiErrNone;
    }
};

TEST(Stress, DefaultSwappedWhileThreadsAllocateThroughNull) {
    constexpr int kIterations = 4000;
    constexpr int kKept = 16;  // blocks each thread holds across swaps
    Owned a, b;
    Owned *const byEpoch[2] = {&a, &b};
    // Even: stable, the default is byEpoch[(epoch / 2) % 2]; odd: changing.
    std::atomic<uint64_t> epoch{0};
    DmiSetDefaultMemDsc(&a.dsc);
    std::atomic<int> running{kThreads - 1};
    std::atomic<int> stale{0}, failures{0};
    // Each default makes blocks whatever the scheduler does (one core runs
    // the threads one after another): the swapper waits until every
    // allocator has had a block of a; each allocator, half-way, waits until
    // b is published, and b stays the default until it has made one.
    Latch allFirst(kThreads - 1), bPublished(1), bUsed(1);
    std::atomic<bool> bSeen{false};

    runThreads(kThreads, [&](int t) {
        if (t == 0) {  // the swapper, while the others allocate
            allFirst.wait();
            uint64_t e = 0;
            epoch.store(++e, std::memory_order_release);
            DmiSetDefaultMemDsc(&b.dsc);
            epoch.store(++e, std::memory_order_release);
            bPublished.count_down();
            bUsed.wait();
            while (running.load(std::memory_order_acquire) > 0) {
                epoch.store(++e, std::memory_order_release);
                DmiSetDefaultMemDsc(&byEpoch[(e + 1) / 2 % 2]->dsc);
                epoch.store(++e, std::memory_order_release);
                std::this_thread::yield();
            }
            return;
        }
        std::vector<void *> held;
        for (int i = 0; i < kIterations; ++i) {
            if (i == kIterations / 2) bPublished.wait();
            const uint64_t before = epoch.load(std::memory_order_acquire);
            DmiStatus st = 1;
            void *p = i % 2 ? DmiAlloc(24, nullptr, &st) : DmiAllocZeroed(24, nullptr, &st);
            const uint64_t after = epoch.load(std::memory_order_acquire);
            if (!p || st != DmiErrNone) {
                ++failures;
                // Nobody waits for ever on a thread that gave up.
                if (i == 0) allFirst.count_down();
                if (!bSeen.exchange(true)) bUsed.count_down();
                break;
            }
            Owned *owner = Owned::ownerOf(p);
            if (owner != &a && owner != &b) ++failures;
            if (i == 0) allFirst.count_down();
            if (owner == &b && !bSeen.exchange(true)) bUsed.count_down();
            // No swap began around the call: the default it used is the one
            // published before it.
            if (before == after && before % 2 == 0 && owner != byEpoch[before / 2 % 2]) ++stale;
            held.push_back(p);
            if (held.size() > kKept) {
                void *old = held.front();
                held.erase(held.begin());
                if (DmiFree(old, &Owned::ownerOf(old)->dsc) != DmiErrNone) ++failures;
            }
        }
        for (void *p : held) DmiFree(p, &Owned::ownerOf(p)->dsc);
        running.fetch_sub(1, std::memory_order_release);
    });
    DmiSetDefaultMemDsc(DmiGetSysMemDsc(nullptr));

    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(stale.load(), 0);
    for (Owned *o : byEpoch) {
        EXPECT_EQ(o->foreign.load(), 0u);
        EXPECT_EQ(o->allocations.load(), o->releases.load());
    }
    EXPECT_GT(a.allocations.load(), 0u);
    EXPECT_GT(b.allocations.load(), 0u);
    EXPECT_EQ(a.allocations.load() + b.allocations.load(), uint64_t(kThreads - 1) * kIterations);
}

// ------------------------------------------------------------ the slots

size_t slotTables() { return poolBlocks(tessrel::detail::threadSlotPool()).size(); }

// Waves of threads that park descriptors and end; some never make a table.
// While all of a wave live, each sees only its own slots; once they are
// joined, every table is back in the slot pool.
TEST(Stress, SlotsOfThreadsThatStartAndEnd) {
    constexpr int kWaves = 25;
    const size_t baseline = slotTables();
    std::vector<DmiMemDsc> marks(size_t(kThreads) * 16);  // distinct addresses to park
    std::atomic<int> failures{0};

    for (int wave = 0; wave < kWaves; ++wave) {
        tessrel::test::Barrier sync(kThreads);
        runThreads(kThreads, [&](int t) {
            DmiStatus st = 1;
            for (uint32_t s = 0; s < 16; ++s)
                if (DmiGetMemDsc(s, &st) != nullptr || st != DmiErrNone) ++failures;  // a new thread has none
            const bool parks = (t + wave) % 4 != 3;
            if (parks) {
                for (uint32_t s = 0; s < 16; ++s)
                    if (DmiSetMemDsc(&marks[size_t(t) * 16 + s], s) != DmiErrNone) ++failures;
            }
            if (DmiSetMemDsc(&marks[0], 16) != DmiErrBadSlot) ++failures;
            sync.arrive_and_wait();  // every thread of the wave has parked its own
            for (uint32_t s = 0; s < 16; ++s) {
                DmiMemDsc *want = parks ? &marks[size_t(t) * 16 + s] : nullptr;
                if (DmiGetMemDsc(s, &st) != want || st != DmiErrNone) ++failures;
            }
            sync.arrive_and_wait();
            if (parks && t % 2) DmiSetMemDsc(nullptr, 3);  // a table with a null slot goes back too
        });
        ASSERT_EQ(failures.load(), 0) << "wave " << wave;
        ASSERT_EQ(slotTables(), baseline) << "tables left after wave " << wave;
    }
}

}  // namespace
