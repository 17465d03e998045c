// SPDX-License-Identifier: MIT
// tessrel_ring [repetitions]: the threaded ring of bench.cpp without Google
// Benchmark, for where there is none (the mingw build under Wine): one
// shared pool beside the bare list behind a spin lock and the platform's
// mutex (an SRWLOCK on Windows), at 1, 2, 4 and 8 threads. Prints million
// pairs per second (all threads), the median of the repetitions, and the
// shared pool's ratio to each bare row.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "ring.hpp"

using namespace tessrel::bench;
using Clock = std::chrono::steady_clock;

namespace {

// Every thread steps its ring until told to stop; the count is all threads'.
template <class Path>
double mpairsPerSecond(unsigned threads) {
    std::atomic<bool> go{false}, stop{false};
    std::atomic<unsigned long long> steps{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            Ring<Path> r;
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            unsigned long long n = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                for (int k = 0; k < 256; ++k)
                    if (!r.step()) std::abort();
                n += 256;
            }
            steps += n;
        });
    const auto t0 = Clock::now();
    go.store(true, std::memory_order_release);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
    for (auto &t : pool) t.join();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    return double(steps.load()) / s / 1e6;
}

struct Row {
    const char *label;
    double (*run)(unsigned);
    double median[4];
};

}  // namespace

int main(int argc, char **argv) {
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (!makeSharedPool()) return 1;
    Row rows[] = {
        {"DmiPoolAlloc + DmiPoolFree, one shared pool", mpairsPerSecond<RingSharedPool>, {}},
        {"bare list + test-and-test-and-set spin lock", mpairsPerSecond<RingTtas>, {}},
#ifdef _WIN32
        {"bare list + SRWLOCK", mpairsPerSecond<RingSrw>, {}},
#else
        {"bare list + pthread mutex", mpairsPerSecond<RingMutex>, {}},
#endif
        {"malloc + free (no list)", mpairsPerSecond<RingMalloc>, {}},
    };
    const unsigned counts[4] = {1, 2, 4, 8};
    // Interleaved: drift spreads over every row.
    std::vector<double> runs[std::size(rows)][4];
    for (int rep = 0; rep < reps; ++rep)
        for (auto &row : rows)
            for (int c = 0; c < 4; ++c) runs[&row - rows][c].push_back(row.run(counts[c]));
    std::printf("32-byte blocks in a ring of 8: million pairs per second, medians of %d runs\n", reps);
    std::printf("%-46s %8s %8s %8s %8s\n", "", "1 thr", "2 thr", "4 thr", "8 thr");
    for (auto &row : rows) {
        std::printf("%-46s", row.label);
        for (int c = 0; c < 4; ++c) {
            auto &v = runs[&row - rows][c];
            std::sort(v.begin(), v.end());
            row.median[c] = v[v.size() / 2];
            std::printf(" %8.1f", row.median[c]);
        }
        std::printf("\n");
    }
    for (size_t b = 1; b + 1 < std::size(rows); ++b) {
        std::printf("shared pool / %-32s", rows[b].label + 12);
        for (int c = 0; c < 4; ++c) std::printf(" %7.2fx", rows[0].median[c] / rows[b].median[c]);
        std::printf("\n");
    }
    DmiDestroyPool(g_sharedPool);
    return 0;
}
