// SPDX-License-Identifier: MIT
// fork() while other threads are inside pool calls: long destructions of
// big pools, short allocation and release pairs on their own and on shared
// pools, slot tables and pool descriptors coming and going. Each child must
// find every lock free and the pools whole: it creates pools, allocates,
// parks a pool descriptor in a slot and reads it back, duplicates a record
// tree through it and releases it, destroys its pools and ends normally
// (half the children through exit(), which runs the library's shut-down,
// half through _exit()), reporting through a pipe. A child that hangs is
// killed and fails the test; the fork count is bounded. Then the window
// that random timing never hits, held open by a test seam: an owner inside
// its fast hold when fork() sets owners aside, which fork() must wait for.
// And the barrier's registration, which a child must still have. No fork
// on Windows.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#  include <signal.h>
#  include <sys/wait.h>
#  include <unistd.h>

#  include <atomic>
#  include <cstdio>
#  include <cstdlib>
#  include <chrono>
#  include <thread>
#  include <vector>

#  include "../../bench/reference_tree.h"
#  include "platform/platform.h"
#  include "support/fork.h"
#  include "support/timeout_scale.h"
#  include "tessrel.h"

namespace {

constexpr int kForks = 24;
const auto kChildTimeout = std::chrono::seconds(20) * tessrel::test::timeoutScale();

// Every block of a pool, counted by enumeration; -1 if it does not end.
long countBlocks(DmiPool pool) {
    long n = 0;
    for (void *b = DmiGetFirstPoolBlock(pool, nullptr); b; b = DmiGetNextPoolBlock(b, pool, nullptr))
        if (++n > 1000000) return -1;
    return n;
}

// What a child does; its exit status says which step failed (0: none).
// `busy` are the pools that the parent's threads were using at the fork.
int childWork(const DmiMultiRowData *source, const std::vector<DmiPool> &busy) {
    for (DmiPool p : busy) {
        const long before = countBlocks(p);
        void *b = DmiPoolAlloc(8, p, nullptr);
        if (!b || countBlocks(p) != before + 1) return 30;
        DmiPoolFree(b, p);
        if (countBlocks(p) != before) return 31;
    }
    DmiPool pools[4];
    for (DmiPool &p : pools) {
        p = DmiCreatePool();
        if (!p) return 10;
        for (uint32_t i = 0; i < 100; ++i)
            if (!DmiPoolAlloc(24 + i, p, nullptr)) return 11;
    }
    DmiStatus st = DmiErrOutOfMemory;
    DmiMemDsc *dsc = DmiCreatePoolMemDsc(nullptr, &st);
    if (!dsc || st != DmiErrNone) return 12;
    if (DmiSetMemDsc(dsc, 3) != DmiErrNone) return 13;
    if (DmiGetMemDsc(3, &st) != dsc || st != DmiErrNone) return 14;
    DmiMultiRowData *copy = nullptr;
    if (DmiDupMultiRowData(&copy, source, DmiGetMemDsc(3, nullptr)) != DmiErrNone || !copy) return 15;
    if (copy->count != source->count) return 16;
    if (DmiFreeMultiRowData(copy, dsc) != DmiErrNone) return 17;
    if (DmiGetFirstPoolBlock(dsc->context, &st) != nullptr || st != DmiErrNoMoreBlocks) return 18;
    if (DmiSetMemDsc(nullptr, 3) != DmiErrNone) return 19;
    if (DmiDestroyPoolMemDsc(dsc) != DmiErrNone) return 20;
    for (DmiPool p : pools)
        if (DmiDestroyPool(p) != DmiErrNone) return 21;
    return 0;
}

TEST(Fork, ChildUsesPoolsSlotsAndTreesWhileParentThreadsAreInPoolCalls) {
#  ifdef TESSREL_FORK_SANITIZED
    // support/fork.h says why; valgrind runs this test.
    GTEST_SKIP() << "the sanitizer's heap is not fork-safe with threads";
#  endif
    DmiMultiRowData *source = refTreeMake(20, DmiGetSysMemDsc(nullptr), nullptr);
    ASSERT_NE(source, nullptr);
    // The shared pool first, then one of each pair thread's own, made by
    // that thread: its holds are the owner's, which fork() must wait for.
    std::vector<DmiPool> busy(4);
    busy[0] = DmiCreatePool();
    ASSERT_NE(busy[0], nullptr);
    std::atomic<int> made{0};
    std::atomic<bool> stop{false};
    std::atomic<long> work{0};
    std::vector<std::thread> threads;

    // Long destructions: a pool of many blocks, destroyed whole.
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            while (!stop.load()) {
                DmiPool p = DmiCreatePool();
                for (int i = 0; p && i < 20000; ++i) DmiPoolAlloc(32, p, nullptr);
                DmiDestroyPool(p);
                ++work;
            }
        });
    // Short pairs, on a pool of the thread's own and on the shared one.
    for (int t = 1; t <= 3; ++t)
        threads.emplace_back([&, t] {
            DmiPool own = busy[t] = DmiCreatePool();
            made.fetch_add(1);
            while (own && !stop.load()) {
                for (DmiPool p : {own, busy[0]}) DmiPoolFree(DmiPoolAlloc(32, p, nullptr), p);
                ++work;
            }
        });
    // Slot tables and pool descriptors coming and going with their threads.
    threads.emplace_back([&] {
        while (!stop.load()) {
            std::thread([&] {
                DmiMemDsc *dsc = DmiCreatePoolMemDsc(nullptr, nullptr);
                DmiSetMemDsc(dsc, 0);
                for (int i = 0; i < 50; ++i) DmiAlloc(16, DmiGetMemDsc(0, nullptr), nullptr);
                DmiSetMemDsc(nullptr, 0);
                DmiDestroyPoolMemDsc(dsc);
            }).join();
            ++work;
        }
    });

    while (made.load() < 3) std::this_thread::yield();
    for (int t = 1; t <= 3; ++t) EXPECT_NE(busy[t], nullptr);
    for (int i = 0; i < kForks; ++i) {
        const long before = work.load();
        while (work.load() < before + 2) std::this_thread::yield();  // every fork lands among calls
        int result[2];
        ASSERT_EQ(pipe(result), 0);
        fflush(nullptr);  // a child that exit()s writes nothing twice
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const auto r = static_cast<unsigned char>(childWork(source, busy));
            if (write(result[1], &r, 1) != 1) _exit(2);
            if (i % 2) exit(0);
            _exit(0);
        }
        const int r = tessrel::test::awaitChild(child, result[0], kChildTimeout);
        close(result[0]);
        close(result[1]);
        // One failed child is enough: the rest would only add their bounds.
        if (r != 0) {
            ADD_FAILURE() << "fork " << i << ": " << r << " (-1: the child hung and was killed; -2: it crashed)";
            break;
        }
    }
    stop.store(true);
    for (auto &t : threads) t.join();
    for (DmiPool p : busy) EXPECT_EQ(DmiDestroyPool(p), DmiErrNone);
    DmiFreeMultiRowData(source, DmiGetSysMemDsc(nullptr));
}

using namespace tessrel::platform;

// The owner's hold that fork() finds under way: the owner has written half
// of a change (`a`) when the forking thread sets owners aside, and writes
// the other half (`b`) only once fork() waits for it, or, where fork() does
// not wait, once fork() has returned. A child copied from a process whose
// owner was still inside finds the change half done and `busy` set for
// ever: its first hold of that lock would wait for an owner it does not
// have.
struct HoldAtFork {
    PoolLock lock;
    std::atomic<int> a{0}, b{0};
    std::atomic<bool> inside{false}, forkWaits{false}, forked{false};
};
HoldAtFork *g_hold = nullptr;

void noteForkWaits(Seam at, PoolLock &lock) {
    if (at == Seam::kOwnerBusy && g_hold && &lock == &g_hold->lock) g_hold->forkWaits.store(true);
}

TEST(Fork, WaitsForTheHoldOfAnOwnerThatItFindsInside) {
    HoldAtFork h;
    ForkLink link;
    bool owned = false;
    g_hold = &h;
    g_seam.store(noteForkWaits);
    std::thread owner([&] {
        poolLockInit(h.lock, true);
        forkTrack(link, h.lock);
        owned = h.lock.owner.load() != 0;
        {
            PoolGuard guard(h.lock);
            h.a.store(1);
            h.inside.store(true);
            while (owned && !h.forkWaits.load() && !h.forked.load()) std::this_thread::yield();
            h.b.store(1);
        }
    });
    while (!h.inside.load()) std::this_thread::yield();
    if (!owned) {
        owner.join();
    }
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const unsigned char r = h.a.load() == h.b.load() && h.lock.busy.load() == 0 ? 0 : 1;
        if (write(result[1], &r, 1) != 1) _exit(2);
        _exit(0);
    }
    h.forked.store(true);
    if (owned) owner.join();
    const int r = tessrel::test::awaitChild(child, result[0], kChildTimeout);
    close(result[0]);
    close(result[1]);
    g_seam.store(nullptr);
    g_hold = nullptr;
    forkUntrack(link);
    if (!owned) GTEST_SKIP() << "no process-wide fence here: pools have no owner";
    EXPECT_EQ(r, 0) << "the child was copied while an owner was inside its hold";
}

// An owner that read itself as the owner just before fork() set it aside
// stores `busy`, finds the revocation and withdraws; its store can land
// after fork's wait and before the copy (the seam puts it there), and the
// parent's owner then clears it, but nobody does in the child: there the
// first hold of that lock would wait for ever.
struct BusyAtCopy {
    PoolLock lock;
    ForkLink link;
};
BusyAtCopy *g_busy = nullptr;

void busyAtCopy(Seam at, PoolLock &lock) {
    if (at == Seam::kForkCopy && g_busy && &lock == &g_busy->lock) lock.busy.store(1);
}

TEST(Fork, AChildFindsNoHoldUnderWay) {
    BusyAtCopy b;
    // The owner another thread (ended since): the child's hold revokes it,
    // and so waits for its `busy`.
    std::thread([&] { poolLockInit(b.lock, true); }).join();
    if (!b.lock.owner.load()) GTEST_SKIP() << "no process-wide fence here: pools have no owner";
    forkTrack(b.link, b.lock);
    g_busy = &b;
    g_seam.store(busyAtCopy);
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        { PoolGuard guard(b.lock); }
        const unsigned char r = b.lock.busy.load() == 0 ? 0 : 1;
        if (write(result[1], &r, 1) != 1) _exit(2);
        _exit(0);
    }
    g_seam.store(nullptr);
    g_busy = nullptr;
    b.lock.busy.store(0);  // the parent's owner withdraws
    const int r = tessrel::test::awaitChild(child, result[0], kChildTimeout);
    close(result[0]);
    close(result[1]);
    forkUntrack(b.link);
    EXPECT_EQ(r, 0) << "the child found a hold under way (-1: its first hold waited for ever)";
}

// The barrier's registration belongs to the process's memory map, which a
// child copies: a child's revocation fences without registering again.
TEST(Fork, AChildKeepsTheBarriersRegistration) {
    if (!processFenceReady()) GTEST_SKIP() << "no process-wide fence here";
    ASSERT_TRUE(processFence());  // registers, where nothing had yet
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const unsigned char r = processFence() ? 0 : 1;
        if (write(result[1], &r, 1) != 1) _exit(2);
        _exit(0);
    }
    EXPECT_EQ(tessrel::test::awaitChild(child, result[0], kChildTimeout), 0);
    close(result[0]);
    close(result[1]);
}

}  // namespace
#endif
