// SPDX-License-Identifier: MIT
// tessrel_first_pool <threads>: the first DmiCreatePool of a process that
// has started <threads> idle threads, the second one, and the first use
// of the maker's pool by another thread (the maker's fast path revoked).
// Each needs a fresh process: bench/run starts one per measurement and
// prints the medians. Prints "first_us second_us revoke_us".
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
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return started == idle; });
    }

    auto t0 = Clock::now();
    DmiPool first = DmiCreatePool();
    const double firstUs = usSince(t0);
    t0 = Clock::now();
    DmiPool second = DmiCreatePool();
    const double secondUs = usSince(t0);
    if (!first || !second) return 1;
    DmiPoolFree(DmiPoolAlloc(32, first, nullptr), first);  // the maker's fast path in use

    double revokeUs = 0;
    std::thread([&] {
        const auto t1 = Clock::now();
        DmiPoolFree(DmiPoolAlloc(32, first, nullptr), first);
        revokeUs = usSince(t1);
    }).join();

    DmiDestroyPool(second);
    DmiDestroyPool(first);
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_all();
    for (auto &t : threads) t.join();
    std::printf("%.1f %.1f %.1f\n", firstUs, secondUs, revokeUs);
    return 0;
}
