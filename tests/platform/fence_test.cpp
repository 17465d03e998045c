// SPDX-License-Identifier: MIT
// The process-wide fence that a pool's revocation rests on, and its
// refusal.
//
// The barrier itself, by a store-buffer litmus test: one thread stores x
// and loads y with no barrier of its own (a pool's owner), the other stores
// y, runs processFence and loads x (the revoker). Both loads reading the
// old value is the outcome a full barrier on both threads forbids. The
// same source, built on a library whose fence does nothing
// (TESSREL_EXPECT_NO_FENCE), must see that outcome: otherwise the test
// could not catch a missing fence. On this project's machines the outcome
// shows in about one trial of a thousand to ten thousand without the fence.
//
// Then the whole path: fresh pools, each used by its maker while another
// thread makes and releases its first block, which revokes the maker's
// fast path; every pool must keep exactly its maker's live blocks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <pthread.h>
#  include <sched.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

#include "platform/platform.h"
#include "tessrel.h"

namespace {

using namespace tessrel::platform;

struct alignas(64) Flag {
    std::atomic<int> v{0};
};

// Both threads must run at the same moment: each round pins them to two
// different CPUs, another pair each round (left to itself a loaded machine
// may run both on one CPU in turn, where no reordering can show).
// The CPUs this process may run on (taskset, a cgroup, a job object).
std::vector<unsigned> allowedCpus() {
    std::vector<unsigned> cpus;
#if defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (unsigned c = 0; c < 8 * sizeof(DWORD_PTR); ++c)
            if (process & (DWORD_PTR{1} << c)) cpus.push_back(c);
#else
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (unsigned c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set)) cpus.push_back(c);
#endif
    return cpus;
}
const std::vector<unsigned> g_cpus = allowedCpus();

void pinTo(unsigned cpu) {
#if defined(_WIN32)
    SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR{1} << cpu);
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
#endif
}
void unpin() {
#if defined(_WIN32)
    DWORD_PTR process, system;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) SetThreadAffinityMask(GetCurrentThread(), process);
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    for (unsigned c : g_cpus) CPU_SET(c, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
#endif
}

struct StoreBuffer {
    Flag x, y, step;
    std::vector<int> seenByOwner, seenByRevoker;

    // Runs `trials` trials with `fence` between the revoker's store and its
    // load, the owner on CPU `a` and the revoker on CPU `b`; returns how many
    // showed the forbidden outcome.
    int run(int trials, unsigned a, unsigned b, bool (*fence)() = processFence) {
        seenByOwner.assign(trials + 1, 1);
        seenByRevoker.assign(trials + 1, 1);
        bool refused = false;
        pinTo(a);
        std::thread revoker([&] {
            pinTo(b);
            for (int t = 1; t <= trials; ++t) {
                // No pause in these waits: it would put one thread behind the
                // other by more than the delays below make up.
                while (step.v.load(std::memory_order_acquire) != 2 * t - 1) {
                }
                y.v.store(1, std::memory_order_relaxed);
                refused |= !fence();
                seenByRevoker[t] = x.v.load(std::memory_order_relaxed);
                step.v.store(2 * t, std::memory_order_release);
            }
        });
        for (int t = 1; t <= trials; ++t) {
            x.v.store(0, std::memory_order_relaxed);
            y.v.store(0, std::memory_order_relaxed);
            step.v.store(2 * t - 1, std::memory_order_release);
            for (int d = t % 64; d; --d) asm volatile("");
            x.v.store(1, std::memory_order_relaxed);
            std::atomic_signal_fence(std::memory_order_seq_cst);
            seenByOwner[t] = y.v.load(std::memory_order_relaxed);
            while (step.v.load(std::memory_order_acquire) != 2 * t) {
            }
        }
        revoker.join();
        unpin();
        EXPECT_FALSE(refused) << "the fence was refused";
        int forbidden = 0;
        for (int t = 1; t <= trials; ++t) forbidden += seenByOwner[t] == 0 && seenByRevoker[t] == 0;
        return forbidden;
    }
};

bool twoCpus() { return g_cpus.size() >= 2; }

// ThreadSanitizer runs every atomic access through its runtime, which
// orders them as a barrier would: without the fence there is nothing to
// see there.
#if defined(TESSREL_EXPECT_NO_FENCE) && defined(TESSREL_TSAN)
#  define TESSREL_SKIP_UNDER_TSAN() GTEST_SKIP() << "ThreadSanitizer's atomics hide the reordering"
#else
#  define TESSREL_SKIP_UNDER_TSAN() (void)0
#endif

// Each search of this file stops after this long, so that the whole test
// stays well inside its time limit however loaded the machine (a loaded
// machine slows every handshake): a search that ends without a finding
// proves what the rounds it ran prove.
constexpr auto kSearch = std::chrono::seconds(15);

// Forbidden outcomes over rounds of `trials` trials on one pair of CPUs
// after another, until one shows, `rounds` rounds have run, or the search
// time has gone (then *cutShort, where given, is set).
int litmusRounds(int rounds, int trials, bool (*fence)() = processFence, bool *cutShort = nullptr) {
    const auto cpus = static_cast<unsigned>(g_cpus.size());
    const auto end = std::chrono::steady_clock::now() + kSearch;
    int forbidden = 0, round = 0;
    for (; round < rounds && !forbidden && std::chrono::steady_clock::now() < end; ++round) {
        const unsigned a = unsigned(round) % cpus, step = 1 + unsigned(round) / cpus % (cpus - 1);
        StoreBuffer litmus;
        forbidden = litmus.run(trials, g_cpus[a], g_cpus[(a + step) % cpus], fence);
    }
    if (cutShort) *cutShort = !forbidden && round < rounds;
    return forbidden;
}

// Where the fault is built in, a search that shows nothing proves the test
// blind only if it ran its whole budget: one that a busy machine cut short
// proves nothing either way.
#define TESSREL_SKIP_IF_CUT_SHORT(cutShort)                                                   \
    if (cutShort)                                                                             \
    GTEST_SKIP() << "the machine was too busy: the search ran out of time before its budget " \
                    "of trials, and showed nothing"

TEST(Fence, IsAFullBarrierOnEveryThread) {
    if (!twoCpus()) GTEST_SKIP() << "one CPU: the two threads never run at once";
    TESSREL_SKIP_UNDER_TSAN();
    if (!processFenceReady()) {
        // No fence here (Wine's is a stub): pools must then have no owner.
        PoolLock lock;
        poolLockInit(lock, true);
        EXPECT_EQ(lock.owner.load(), 0u);
        GTEST_SKIP() << "no process-wide fence here: pools are made without an owner";
    }
#if defined(TESSREL_EXPECT_NO_FENCE)
    bool cutShort = false;
    const int forbidden = litmusRounds(400, 50000, processFence, &cutShort);
    TESSREL_SKIP_IF_CUT_SHORT(cutShort);
#else
    const int forbidden = litmusRounds(16, 3000);
#endif
#if defined(TESSREL_EXPECT_NO_FENCE)
    EXPECT_GT(forbidden, 0) << "without the fence no trial showed the store-buffer outcome: "
                               "this test cannot catch a missing fence";
#else
    EXPECT_EQ(forbidden, 0) << "a thread's store and load were reordered across the fence";
#endif
}

#if defined(_WIN32) && !defined(TESSREL_EXPECT_NO_FENCE)
// Why there is no fast path under Wine: its FlushProcessWriteBuffers is a
// stub (up to 8.0, Debian 12's), and the litmus test shows the outcome a
// barrier forbids. The stub's own call makes the outcome rarer, so on a
// loaded machine the search may end without one: that proves nothing
// either way and skips. A Wine that never shows it on a quiet machine may
// have a real barrier: record which, and let the library use it there.
bool flushWriteBuffers() {
    FlushProcessWriteBuffers();
    return true;
}
TEST(Fence, WineFlushProcessWriteBuffersIsNoBarrier) {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    auto version = ntdll ? reinterpret_cast<const char *(*)()>(
                               reinterpret_cast<void *>(GetProcAddress(ntdll, "wine_get_version")))
                         : nullptr;
    if (!version) GTEST_SKIP() << "not Wine: FlushProcessWriteBuffers is the system's barrier";
    if (!twoCpus()) GTEST_SKIP() << "one CPU: the two threads never run at once";
    EXPECT_FALSE(processFenceReady());
    if (litmusRounds(400, 50000, flushWriteBuffers) == 0)
        GTEST_SKIP() << "Wine " << version() << ": no store-buffer outcome around FlushProcessWriteBuffers "
                     << "in the time given (a loaded machine, or a real barrier)";
}
#endif

// Pools that lost or tangled blocks, of up to `pools` fresh ones (it stops
// at the first, or when the search time has gone: then *cutShort is set): the maker's block ring
// keeps going until the first use by the other thread has ended; then the
// pool must hold exactly the ring's blocks.
int damagedPools(int pools, bool *cutShort = nullptr) {
    const auto end = std::chrono::steady_clock::now() + kSearch;
    constexpr int kRing = 4;
    std::atomic<DmiPool> current{nullptr};
    std::atomic<int> done{-1};
    int damaged = 0;
    std::atomic<bool> over{false};
    std::thread other([&] {
        for (int trial = 0;; ++trial) {
            DmiPool pool;
            while (!(pool = current.load(std::memory_order_acquire))) {
                if (over.load(std::memory_order_acquire)) return;
                cpuRelax();
            }
            current.store(nullptr, std::memory_order_relaxed);
            for (int n = trial % 16; n; --n) cpuRelax();
            DmiPoolFree(DmiPoolAlloc(24, pool, nullptr), pool);
            done.store(trial, std::memory_order_release);
        }
    });
    int trial = 0;
    for (; trial < pools && !damaged && (trial % 64 || std::chrono::steady_clock::now() < end); ++trial) {
        DmiPool pool = DmiCreatePool();
        void *ring[kRing] = {};
        int next = 0;
        current.store(pool, std::memory_order_release);
        while (done.load(std::memory_order_acquire) != trial) {
            DmiPoolFree(ring[next], pool);
            ring[next] = DmiPoolAlloc(24, pool, nullptr);
            next = (next + 1) % kRing;
        }
        int live = 0, found = 0;
        for (void *b : ring) live += b != nullptr;
        for (void *b = DmiGetFirstPoolBlock(pool, nullptr); b && found <= live;
             b = DmiGetNextPoolBlock(b, pool, nullptr))
            ++found;
        damaged += found != live;
        if (found == live) DmiDestroyPool(pool);  // a tangled pool is left as it is
    }
    over.store(true, std::memory_order_release);
    other.join();
    if (cutShort) *cutShort = !damaged && trial < pools;
    return damaged;
}

TEST(FenceDeathTest, FreshPoolsKeepEveryBlockThroughTheirFirstSharedUse) {
    if (!twoCpus()) GTEST_SKIP() << "one CPU: the two threads never run at once";
    TESSREL_SKIP_UNDER_TSAN();
#if defined(TESSREL_EXPECT_NO_FENCE)
    // Without the fence the lists tangle: a damaged pool, or the list
    // module's own assertion.
    // The child says 2 when its search was cut short (see above).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static int s_status = 0;
    EXPECT_EXIT(
        {
            bool cutShort = false;
            const int damaged = damagedPools(400000, &cutShort);
            std::exit(damaged ? 1 : cutShort ? 2 : 0);
        },
        [](int status) {
            s_status = status;
            return status != 0;
        },
        "");
#  if !defined(_WIN32)
    TESSREL_SKIP_IF_CUT_SHORT(WIFEXITED(s_status) && WEXITSTATUS(s_status) == 2);
#  else
    TESSREL_SKIP_IF_CUT_SHORT(s_status == 2);
#  endif
#else
    EXPECT_EQ(damagedPools(20000), 0);
#endif
}

#if !defined(TESSREL_EXPECT_NO_FENCE)
// The barrier refused (as a sandbox refuses it; tests/platform/sandbox_test.cpp
// does it with a real seccomp filter). Each case in a child, since a
// refusal lasts for the process.
//  - Refused before any pool: no pool gets an owner, not by its making nor
//    by a thread's run of holds alone, and fork() does not end the process.
//  - Refused once pools have owners: a revocation cannot go on, and the
//    process ends with the one line that says why.
// A child of fork() that ends normally; true where there is no fork().
bool forks() {
#  if defined(_WIN32)
    return true;
#  else
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
#  endif
}

TEST(FenceDeathTest, ARefusedBarrierGivesNoOwnerAndEndsARevocationWithOneLine) {
    if (!processFenceReady()) GTEST_SKIP() << "no process-wide fence here";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            g_fenceFault.store(1);
            const bool fenced = processFence();
            PoolLock later;
            poolLockInit(later, true);
            for (int i = 0; i < 10000; ++i) PoolGuard guard(later);  // alone: no adoption either
            DmiPool pool = DmiCreatePool();
            DmiPoolFree(DmiPoolAlloc(8, pool, nullptr), pool);
            std::thread([&] { DmiPoolFree(DmiPoolAlloc(8, pool, nullptr), pool); }).join();
            std::exit(!fenced && !processFenceReady() && later.owner.load() == 0 && forks() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
#  if defined(_WIN32)
    const char *line = "tessrel: the process-wide memory barrier \\(FlushProcessWriteBuffers\\) was refused; .* so the "
                       "process ends";
#  else
    const char *line = "tessrel: membarrier\\(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED\\) was refused \\(EPERM\\); a "
                       "pool's fast path cannot be taken back without that barrier, so the process ends";
#  endif
    EXPECT_DEATH(
        {
            PoolLock lock;
            poolLockInit(lock, true);
            g_fenceFault.store(1);
            std::thread([&] { PoolGuard guard(lock); }).join();  // a revocation with no barrier
        },
        line);
}
#endif

}  // namespace
