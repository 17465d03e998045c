// SPDX-License-Identifier: MIT
// exit() by a thread that never touched a slot, two ways.
//
// Built twice. With exit_ctor_lib (TESSREL_EXIT_CTOR): tessrel was loaded by another library's constructor before main
// (exit_ctor_lib), where the main thread made its table. main keeps parking
// descriptors in its slots and reading them back while a worker, which
// makes no tessrel call at all, calls exit().
//
// Without it: main never loads tessrel; a worker thread loads it by dlopen and
// alone makes slot tables, parking and reading back, while main calls exit().
//
// A library loaded after tessrel, and so finalised after it at exit (the
// sleeper), holds the process while the parking thread still runs and
// counts its rounds with it. Until the process is gone every slot
// answers with what the thread parked: anything else ends the process with
// status 3; under ASan a use of freed memory is a report.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "tessrel.h"
#include "../platform/exit_tsan.h"

#if defined(TESSREL_EXIT_CTOR)
extern "C" void *exit_ctor_handle();
#endif

namespace {

std::atomic<int> rounds{0};
DmiMemDsc own = {};  // parked only, never called

[[noreturn]] void park(void *lib) {
    auto set = reinterpret_cast<decltype(&DmiSetMemDsc)>(dlsym(lib, "DmiSetMemDsc"));
    auto get = reinterpret_cast<decltype(&DmiGetMemDsc)>(dlsym(lib, "DmiGetMemDsc"));
    // Loaded already (by exit_ctor_lib or the worker), RTLD_LOCAL.
    void *sleeper = dlopen(TESSREL_SLEEPER, RTLD_NOW | RTLD_NOLOAD);
    auto round = reinterpret_cast<void (*)()>(sleeper ? dlsym(sleeper, "exit_sleeper_round") : nullptr);
    if (!set || !get || !round) _exit(2);
    for (uint32_t i = 0;; ++i) {
        const uint32_t slot = i % 16;
        DmiStatus st = DmiErrThreadStorage;
        if (set(&own, slot) != DmiErrNone || get(slot, &st) != &own || st != DmiErrNone) _exit(3);
        if (slot != 15) continue;
        round();
        rounds.fetch_add(1);
    }
}

// Until the parking thread has gone round its slots a few times.
void waitForRounds(int n) {
    while (rounds.load() < n) std::this_thread::yield();
}

}  // namespace

int main() {
#if defined(TESSREL_EXIT_CTOR)
    void *lib = exit_ctor_handle();
    if (!lib) return 2;
    std::thread([] {
        waitForRounds(4);
        std::exit(0);
    }).detach();
    park(lib);
#else
    std::thread([] {
        void *lib = dlopen(TESSREL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!lib || !dlopen(TESSREL_SLEEPER, RTLD_NOW | RTLD_LOCAL)) _exit(2);
        park(lib);
    }).detach();
    waitForRounds(4);
    std::exit(0);
#endif
}
