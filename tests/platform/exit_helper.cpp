// SPDX-License-Identifier: MIT
// A process that calls exit() while other threads are inside the library:
// parking and reading descriptors in their slots, allocating and releasing
// through pools of their own, and threads that start, make a slot table and
// end (so their tables are given back while exit() runs). It links the
// shared library as a program would. Under ASan any use of what the
// library's teardown freed is a report and a non-zero exit status.
//
// exit_helper <seed>: the seed picks how long the threads run first.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "tessrel.h"
#include "exit_tsan.h"

namespace {

constexpr int kWorkers = 6;
constexpr int kChurners = 2;

DmiMemDsc parked = {};  // parked only, never called
std::atomic<int> started{0};

// Every slot set and read back, and a pool block made and released, over and
// over until exit() ends the process.
void work(uint32_t seed) {
    DmiMemDsc *pool = DmiCreatePoolMemDsc(nullptr, nullptr);
    started.fetch_add(1);
    for (uint32_t i = seed;; ++i) {
        const uint32_t slot = i % 16;
        DmiSetMemDsc(i & 1 ? &parked : pool, slot);
        DmiMemDsc *dsc = DmiGetMemDsc(slot, nullptr);
        if (pool && dsc == pool) DmiFree(DmiAlloc(16 + slot, pool, nullptr), pool);
    }
}

// Short threads, each ending with a table: thread exits race exit() too.
void churn() {
    started.fetch_add(1);
    for (;;) {
        std::thread([] {
            DmiSetMemDsc(&parked, 3);
            DmiGetMemDsc(3, nullptr);
        }).join();
    }
}

}  // namespace

int main(int argc, char **argv) {
    const uint32_t seed = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 0;
    DmiSetMemDsc(&parked, 0);  // the main thread has a table too
    for (int i = 0; i < kWorkers; ++i) std::thread(work, seed * 31 + static_cast<uint32_t>(i)).detach();
    for (int i = 0; i < kChurners; ++i) std::thread(churn).detach();
    while (started.load() < kWorkers + kChurners) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::microseconds(200 * (seed % 8)));
    std::exit(0);
}
