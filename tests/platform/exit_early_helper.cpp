// SPDX-License-Identifier: MIT
// exit() in a program whose first slot table was made before main, by the
// constructor of a library it is linked with (exit_early_lib), while four
// threads park and read back descriptors, and while a library finalised
// after tessrel (exit_sleeper) holds the process for half a second. Until
// the process is gone every slot answers with what its thread parked: a
// thread that reads anything else ends the process with status 3, and
// under ASan a use of anything the library freed is a report.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include <unistd.h>

#include "tessrel.h"

extern "C" DmiMemDsc *exit_early_parked();
extern "C" int exit_sleeper_linked();

namespace {

constexpr int kThreads = 4;
DmiMemDsc own[kThreads] = {};  // parked only, never called
std::atomic<int> started{0};

void work(int n) {
    bool counted = false;
    for (uint32_t i = 0;; ++i) {
        const uint32_t slot = i % 16;
        DmiStatus st = DmiErrNone;
        if (DmiSetMemDsc(&own[n], slot) != DmiErrNone || DmiGetMemDsc(slot, &st) != &own[n] || st != DmiErrNone)
            _exit(3);
        if (!counted && slot == 15) {
            counted = true;
            started.fetch_add(1);
        }
    }
}

}  // namespace

extern "C" const char *__tsan_default_options() { return "report_thread_leaks=0"; }

int main() {
    if (!exit_sleeper_linked() || DmiGetMemDsc(0, nullptr) != exit_early_parked()) return 2;
    for (int i = 0; i < kThreads; ++i) std::thread(work, i).detach();
    while (started.load() < kThreads) std::this_thread::yield();
    std::exit(0);
}
