// SPDX-License-Identifier: MIT
// A pool's lock: mutual exclusion among threads that sleep at once when
// they find it taken (a holder that keeps it for milliseconds, as a pool's
// destruction does, or a few stores), sleepers of different locks woken
// each by its own lock's release, and the owner's fast path against its
// revokers, the owner's narrowest window held open by a test seam. Bounded
// by counts; a lost wake-up would hang and be caught by the test's timeout.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "memory/batch.h"
#include "platform/platform.h"
#include "tessrel.h"

namespace {

using namespace tessrel::platform;

TEST(Lock, ExcludesShortAndLongHolders) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;  // per thread
    constexpr int kLongHolds = 5;
    Lock lock;             // zeroed: free, with no creation
    uint64_t counter = 0;  // guarded by the lock only
    std::atomic<bool> go{false};
    std::atomic<int> done{0};

    auto longHold = [&](std::atomic<bool> *release) {
        LockGuard guard(lock);
        uint64_t seen = counter;
        if (release) release->store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        EXPECT_EQ(counter, seen) << "another thread ran while the lock was held";
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kRounds; ++i) {
                LockGuard guard(lock);
                uint64_t seen = counter;
                counter = seen + 1;
            }
            done.fetch_add(1);
        });
    // The first hold starts the workers: they all arrive while it lasts and
    // sleep. Later holds race the workers' own rounds.
    longHold(&go);
    for (int i = 1; i < kLongHolds && done.load() < kThreads; ++i) longHold(nullptr);
    for (auto &t : threads) t.join();

    LockGuard guard(lock);
    EXPECT_EQ(counter, uint64_t{kThreads} * kRounds);
}

// Locks whose sleepers may share a parking place (every 64 bytes over a
// span of 16 lines and more): each held for milliseconds while a waiter on
// it sleeps, then released in turn. Every waiter must get its
// own lock however the places are shared; a wake-up lost to a sleeper of
// another lock hangs here.
TEST(Lock, SleepersOfManyLocksAreEachWoken) {
    constexpr int kLocks = 40;
    struct alignas(64) Padded {
        Lock lock;
    };
    std::vector<Padded> locks(kLocks);
    std::atomic<int> started{0};
    std::vector<int> took(kLocks, 0);
    for (auto &p : locks) lockEnter(p.lock);
    std::vector<std::thread> waiters;
    for (int i = 0; i < kLocks; ++i)
        waiters.emplace_back([&, i] {
            started.fetch_add(1);
            LockGuard guard(locks[i].lock);
            took[i] = 1;  // guarded by locks[i]
        });
    while (started.load() < kLocks) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Released from the last to the first, so that places shared by
    // several sleepers are woken while others stay asleep on them.
    for (int i = kLocks - 1; i >= 0; --i) {
        lockLeave(locks[i].lock);
        if (i % 8 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto &t : waiters) t.join();
    for (int i = 0; i < kLocks; ++i) {
        LockGuard guard(locks[i].lock);
        EXPECT_EQ(took[i], 1) << i;
    }
}

// A pool's lock: its maker's fast holds against other threads, which take
// the fast path away for good when they first come. The second thread
// starts at a different point of the owner's run in each round, the first
// round inside a long fast hold, so the revoker has to sleep until it ends.
TEST(PoolLock, OwnerAndOthersExcludeEachOther) {
    constexpr int kRounds = 50;
    constexpr int kOwnerHolds = 20000;
    constexpr int kOtherHolds = 2000;
    for (int round = 0; round < kRounds; ++round) {
        PoolLock lock;
        uint64_t counter = 0;  // guarded by the lock only
        std::atomic<int> started{0};
        std::thread owner([&] {
            poolLockInit(lock, true);
            for (int i = 0; i < kOwnerHolds; ++i) {
                PoolGuard guard(lock);
                const uint64_t seen = counter;
                if (i == round * 100) started.store(1);
                if (round == 0 && i == 0) {
                    // The other thread arrives during this hold.
                    while (started.load() < 2) std::this_thread::yield();
                    std::this_thread::sleep_for(std::chrono::milliseconds(3));
                }
                counter = seen + 1;
            }
        });
        std::thread other([&] {
            while (started.load() == 0) std::this_thread::yield();
            started.store(2);
            for (int i = 0; i < kOtherHolds; ++i) {
                PoolGuard guard(lock);
                counter = counter + 1;
            }
        });
        owner.join();
        other.join();
        EXPECT_EQ(counter, uint64_t{kOwnerHolds} + kOtherHolds) << "round " << round;
        if (processFenceReady()) {
            EXPECT_GE(lock.revocations, 1u) << "another thread used the lock and left the maker its fast path";
        }
    }
}

// The owner's window: it has read `owner` as itself and not yet set `busy`
// when a revoker takes the word, clears `owner`, fences and finds `busy`
// clear, so the revoker goes in. Only the owner's second look at `owner`,
// after its `busy` store, keeps it out now. The seam holds the owner in
// that window until the revoker is inside; the revoker then stays until
// the owner is inside too (the fault) or sleeps on the word (its way).
struct OwnerWindow {
    PoolLock *lock = nullptr;
    std::atomic<uintptr_t> owner{0};
    std::atomic<bool> armed{true};
    std::atomic<int> atWindow{0}, revoker{0};  // revoker: 1 inside, 2 gone
    std::atomic<bool> ownerInside{false};
    int data = 0;  // guarded by the lock only: ThreadSanitizer checks the holds' edges
};
OwnerWindow *g_window = nullptr;

void holdOwnerInWindow(Seam at, PoolLock &lock) {
    OwnerWindow *w = g_window;
    if (at != Seam::kOwnerWindow || !w || &lock != w->lock || threadSelf() != w->owner.load()) return;
    if (!w->armed.exchange(false)) return;
    w->atWindow.store(1);
    while (w->revoker.load() == 0) std::this_thread::yield();
}

TEST(PoolLock, AnOwnerBetweenItsCheckAndItsBusyFlagStaysOutOfARevokersHold) {
    PoolLock lock;
    OwnerWindow w;
    w.lock = &lock;
    g_window = &w;
    g_seam.store(holdOwnerInWindow);
    bool together = false;
    std::atomic<bool> fast{true};
    std::thread owner([&] {
        poolLockInit(lock, true);
        w.owner.store(threadSelf());
        if (lock.owner.load() == 0) {  // no fast path here: no window
            fast.store(false);
            return;
        }
        {
            w.armed.store(false);
            PoolGuard before(lock);  // a fast hold that the revoker must be ordered after
            w.data = 0;
            w.armed.store(true);
        }
        PoolGuard guard(lock);
        w.ownerInside.store(true);
        together = w.revoker.load() == 1;
        w.data = w.data + 1;  // after the revoker's: ordered by the word
    });
    std::thread revoker([&] {
        while (!w.atWindow.load())
            if (!fast.load()) return;
        PoolGuard guard(lock);
        w.revoker.store(1);
        w.data = w.data + 1;  // after the owner's last hold: ordered by the revocation
        while (!w.ownerInside.load() && lock.word.word.load() != 2) std::this_thread::yield();
        w.revoker.store(2);
    });
    owner.join();
    revoker.join();
    g_seam.store(nullptr);
    g_window = nullptr;
    if (!fast.load()) GTEST_SKIP() << "no process-wide fence here: pools have no fast path";
    EXPECT_FALSE(together) << "the owner took its fast hold while a revoker held the word";
    EXPECT_EQ(w.data, 2);
}

// The other window: the owner is inside its fast hold when a revoker comes,
// and the revoker must wait for that hold to end before it goes in (the
// seam says when it waits); what the owner wrote in the hold is then the
// revoker's to read.
std::atomic<PoolLock *> g_waitedFor{nullptr};
std::atomic<bool> g_revokerWaits{false};
void noteRevokerWaits(Seam at, PoolLock &lock) {
    if (at == Seam::kOwnerBusy && &lock == g_waitedFor.load()) g_revokerWaits.store(true);
}

TEST(PoolLock, ARevokerWaitsForTheOwnersHoldUnderWay) {
    PoolLock lock;
    poolLockInit(lock, true);
    if (lock.owner.load() == 0) GTEST_SKIP() << "no process-wide fence here: pools have no fast path";
    int data = 0;  // guarded by the lock only
    int seen = -1;
    g_waitedFor.store(&lock);
    g_revokerWaits.store(false);
    g_seam.store(noteRevokerWaits);
    std::atomic<bool> inside{false};
    std::thread revoker;
    {
        PoolGuard guard(lock);  // the maker's fast hold
        inside.store(true);
        revoker = std::thread([&] {
            PoolGuard other(lock);
            seen = data;
        });
        while (!g_revokerWaits.load()) std::this_thread::yield();
        data = 1;
    }
    revoker.join();
    g_seam.store(nullptr);
    g_waitedFor.store(nullptr);
    EXPECT_EQ(seen, 1) << "the revoker went in while the owner was inside";
}

// A lock that only its maker takes keeps the fast path, and a guard that
// does not revoke leaves it too: a pool's destruction on another thread.
TEST(PoolLock, OwnerAloneAndDestructionKeepTheFastPath) {
    PoolLock lock;
    poolLockInit(lock, true);
    if (!processFenceReady()) GTEST_SKIP() << "no process-wide fence here: pools have no fast path";
    for (int i = 0; i < 1000; ++i) PoolGuard guard(lock);
    std::thread([&] { PoolGuard guard(lock, false); }).join();
    EXPECT_EQ(lock.owner.load(), threadSelf());
    EXPECT_EQ(lock.word.word.load(), 0u);
    std::thread([&] { PoolGuard guard(lock); }).join();
    EXPECT_EQ(lock.owner.load(), 0u);
}

// The fast path follows the pool's user: a thread that keeps using a pool
// alone becomes its owner, whichever thread made it; the maker that comes
// back takes it away again. Threads that take turns hold by hold never
// become owners, and each revocation makes the next adoption wait twice as
// long, so the pool changes hands a bounded number of times.
TEST(PoolLock, TheFastPathFollowsTheThreadThatUsesThePoolAlone) {
    PoolLock lock;
    poolLockInit(lock, true);
    if (!processFenceReady()) GTEST_SKIP() << "no process-wide fence here: pools have no fast path";
    const uintptr_t maker = threadSelf();
    uintptr_t user = 0;
    std::thread([&] {
        user = threadSelf();
        for (uint32_t i = 0; i <= 2 * kAdoptAfter; ++i) PoolGuard guard(lock);
    }).join();
    EXPECT_EQ(lock.owner.load(), user) << "the thread that used the pool alone did not become its owner";
    EXPECT_EQ(lock.revocations, 1u);
    for (uint32_t i = 0; i <= 8 * kAdoptAfter; ++i) PoolGuard guard(lock);
    EXPECT_EQ(lock.owner.load(), maker) << "the maker, alone again, did not get the pool back";
    EXPECT_EQ(lock.revocations, 2u);

    // Two threads in turns, one hold each: nobody keeps the pool. A waiter
    // sleeps until its turn: one that spun or yielded would keep or give
    // away the core its turn needs for a time slice, at each of the 40000
    // turns, wherever threads outnumber free cores (a loaded machine: minutes).
    std::mutex m;
    std::condition_variable turned;
    int turn = 0;
    auto alternate = [&](int me) {
        for (int i = 0; i < 20000; ++i) {
            {
                std::unique_lock<std::mutex> hold(m);
                turned.wait(hold, [&] { return turn == me; });
            }
            { PoolGuard guard(lock); }
            {
                std::lock_guard<std::mutex> hold(m);
                turn = 1 - me;
            }
            turned.notify_one();
        }
    };
    std::thread a(alternate, 0), b(alternate, 1);
    a.join();
    b.join();
    EXPECT_LE(lock.revocations, 3u) << "threads taking turns kept revoking each other";
}

// The rule that no pool lock is held while the heap or a descriptor's
// function runs, asserted at every such call in debug builds: a heap call
// under a hold (here by hand) ends the process.
TEST(PoolLockDeathTest, NoHeapOrDescriptorCallUnderAPoolLock) {
#if defined(NDEBUG) || !defined(__ELF__)
    GTEST_SKIP() << "the rule is asserted in debug builds on ELF";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            PoolLock lock;
            poolLockInit(lock, false);
            PoolGuard guard(lock);
            DmiFree(DmiAlloc(8, nullptr, nullptr), nullptr);
        },
        "t_poolLocksHeld");
    // Outside a hold the same calls are fine.
    DmiFree(DmiAlloc(8, nullptr, nullptr), nullptr);
#endif
}

// Code that relies on its caller's hold asserts it in debug builds: a
// change of a pool's links without the pool's lock ends the process, and
// the same change under a hold is fine.
TEST(PoolLockDeathTest, APoolsLinksChangeOnlyUnderItsLock) {
#if defined(NDEBUG)
    GTEST_SKIP() << "the hold is asserted in debug builds";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using tessrel::detail::ListNode;
    DmiPool pool = DmiCreatePool();
    ASSERT_NE(pool, nullptr);
    ListNode node{nullptr, nullptr};
    EXPECT_DEATH(tessrel::detail::poolLink(pool, &node), "held");
    EXPECT_DEATH(
        {
            ListNode chain;
            chain.next = chain.prev = &chain;
            tessrel::detail::poolSplice(pool, &chain);
        },
        "held");
    void *block = DmiPoolAlloc(8, pool, nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_DEATH(tessrel::detail::poolDrop(
                     pool, reinterpret_cast<ListNode *>(static_cast<char *>(block) - tessrel::detail::kPoolHeader)), "held");
    EXPECT_EQ(DmiPoolFree(block, pool), DmiErrNone);
    EXPECT_EQ(DmiDestroyPool(pool), DmiErrNone);
#endif
}

}  // namespace
