// SPDX-License-Identifier: MIT
// The pool lock's process-wide fence, by a litmus test that fails without
// it: fresh pool locks, each made by one thread, which enters it at the
// moment another thread first does. Without the fence both can read the
// other's flag before their own store is visible (the store-buffer
// outcome) and be inside at once; a counter inside the hold shows it. The
// same source, built on a library whose fence does nothing
// (TESSREL_EXPECT_NO_FENCE), must see that happen.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "platform/platform.h"

namespace {

using namespace tessrel::platform;

constexpr int kTrials = 100000;

struct Litmus {
    PoolLock lock;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> ready{-1};    // the trial whose lock the owner made
    std::atomic<int> arrived{-1};  // the trial the other thread waits in
    std::atomic<int> owned{0};     // trials whose lock had an owner

    void hold(uint32_t spin) {
        if (inside.fetch_add(1, std::memory_order_relaxed) != 0) overlaps.fetch_add(1, std::memory_order_relaxed);
        for (uint32_t i = 0; i < spin; ++i) cpuRelax();
        inside.fetch_sub(1, std::memory_order_relaxed);
    }
};

// A delay of a few nanoseconds that differs from trial to trial, so that
// the two threads' entries meet at every distance around the moment the
// other thread's arrival reaches the owner.
void delay(uint32_t &seed, uint32_t base, uint32_t spread) {
    seed = seed * 1103515245u + 12345u;
    for (volatile uint32_t n = base + (seed >> 16) % spread; n; n = n - 1) {
    }
}
uint32_t g_base = 0, g_spread = 64, g_hold = 8;

int runLitmus(Litmus &t) {
    std::thread other([&] {
        uint32_t seed = 7;
        for (int trial = 0; trial < kTrials; ++trial) {
            while (t.ready.load(std::memory_order_acquire) != trial) cpuRelax();
            t.arrived.store(trial, std::memory_order_release);
            delay(seed, g_base, g_spread);
            PoolGuard guard(t.lock);  // the first use by another thread: a revocation
            t.hold(g_hold);
        }
    });
    uint32_t seed = 3;
    for (int trial = 0; trial < kTrials; ++trial) {
        t.lock.~PoolLock();
        new (&t.lock) PoolLock{};
        poolLockInit(t.lock, true);
        if (t.lock.owner.load(std::memory_order_relaxed)) t.owned.fetch_add(1, std::memory_order_relaxed);
        t.ready.store(trial, std::memory_order_release);
        while (t.arrived.load(std::memory_order_acquire) != trial) cpuRelax();
        delay(seed, 0, g_spread);
        PoolGuard guard(t.lock);  // the owner's fast hold, unless revoked already
        t.hold(g_hold);
    }
    other.join();
    return t.overlaps.load();
}

TEST(Fence, OwnerAndFirstOtherThreadAreNeverInsideAtOnce) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one CPU: the two threads never run at once";
    static Litmus t;
    if (getenv("LB")) g_base = atoi(getenv("LB"));
    if (getenv("LS")) g_spread = atoi(getenv("LS"));
    if (getenv("LH")) g_hold = atoi(getenv("LH"));
    const int overlaps = runLitmus(t);
#if defined(TESSREL_EXPECT_NO_FENCE)
    EXPECT_EQ(t.owned.load(), kTrials);
    printf("overlaps %d\n", overlaps);
    EXPECT_GT(overlaps, 0) << "without its fence the lock still kept the owner and the revoker apart: "
                              "the litmus test cannot catch a missing fence";
#else
    EXPECT_EQ(overlaps, 0) << "of " << kTrials << " trials, " << t.owned.load() << " with an owner";
#endif
}

}  // namespace
