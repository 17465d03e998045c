// A pool's lock: mutual exclusion among threads that spin, and
// among threads that outlast the spin budget and sleep (a holder that keeps
// it for milliseconds, as a pool's destruction does). Bounded by counts; a
// lost wake-up would hang and be caught by the test's timeout.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

using namespace tessrel::platform;

TEST(Lock, ExcludesSpinnersAndSleepers) {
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
    // The first hold starts the workers: they all arrive while it lasts, run
    // out of spins and sleep. Later holds race the workers' own rounds.
    longHold(&go);
    for (int i = 1; i < kLongHolds && done.load() < kThreads; ++i) longHold(nullptr);
    for (auto &t : threads) t.join();

    LockGuard guard(lock);
    EXPECT_EQ(counter, uint64_t{kThreads} * kRounds);
}

}  // namespace
