// SPDX-License-Identifier: MIT
// tessrel_first_pool <idle> [busy]: the first DmiCreatePool of a process
// that has started <idle> idle threads and <busy> threads that spin, the
// second one, the first use of the maker's pool by another thread (the
// maker's fast path revoked: the barrier's registration and its first
// call), and the same for a second pool (the barrier alone). Each needs a
// fresh process: bench/run starts one per measurement and prints the
// medians. Prints "first_us second_us revoke_us next_revoke_us".
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "tessrel.h"

using Clock = std::chrono::steady_clock;

namespace {
double usSince(Clock::time_point t0) { return std::chrono::duration<double, std::micro>(Clock::now() - t0).count(); }
}  // namespace

int main(int argc, char **argv) {
    const int idle = argc > 1 ? std::atoi(argv[1]) : 0;
    const int busy = argc > 2 ? std::atoi(argv[2]) : 0;
    std::atomic<bool> spinning{true};
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    int started = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < idle; ++i)
        threads.emplace_back([&] {
            std::unique_lock<std::mutex> lock(m);
            ++started;
            cv.notify_all();
            cv.wait(lock, [&] { return done; });
        });
    for (int i = 0; i < busy; ++i)
        threads.emplace_back([&] {
            {
                std::lock_guard<std::mutex> lock(m);
                ++started;
            }
            cv.notify_all();
            while (spinning.load(std::memory_order_relaxed)) {
            }
        });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return started == idle + busy; });
    }

    auto t0 = Clock::now();
    DmiPool first = DmiCreatePool();
    const double firstUs = usSince(t0);
    t0 = Clock::now();
    DmiPool second = DmiCreatePool();
    const double secondUs = usSince(t0);
    if (!first || !second) return 1;
    DmiPoolFree(DmiPoolAlloc(32, first, nullptr), first);  // the maker's fast path in use

    DmiPoolFree(DmiPoolAlloc(32, second, nullptr), second);

    // Timed from the other thread's start, so its creation is left out.
    auto revocation = [](DmiPool pool) {
        double us = 0;
        std::thread([&] {
            const auto t1 = Clock::now();
            DmiPoolFree(DmiPoolAlloc(32, pool, nullptr), pool);
            us = usSince(t1);
        }).join();
        return us;
    };
    const double revokeUs = revocation(first);
    const double nextRevokeUs = revocation(second);

    DmiDestroyPool(second);
    DmiDestroyPool(first);
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    spinning.store(false);
    cv.notify_all();
    for (auto &t : threads) t.join();
    std::printf("%.1f %.1f %.1f %.1f\n", firstUs, secondUs, revokeUs, nextRevokeUs);
    return 0;
}
