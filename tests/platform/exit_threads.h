// SPDX-License-Identifier: MIT
// The threads of the helpers that call exit() while slot tables made before
// main are in use (exit_early_helper, exit_dlopen_helper): each parks a
// descriptor of its own in every slot in turn and reads it back, until the
// process is gone, and counts each round with the sleeper that holds the
// process open (exit_sleeper.cpp). A slot that answers with anything else
// ends the process with status 3. Programs of their own: no GoogleTest, no
// internals.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include <unistd.h>

#include "tessrel.h"

extern "C" void exit_sleeper_round();

namespace tessrel::test::exit_threads {

constexpr int kThreads = 4;
inline DmiMemDsc own[kThreads] = {};  // parked only, never called
inline std::atomic<int> started{0};

// Thread n's loop, through the library's DmiSetMemDsc and DmiGetMemDsc (by
// address: a program that loaded it by dlopen has nothing else), with
// `more` after every slot. It counts as started once round every slot.
template <class More>
[[noreturn]] void park(int n, decltype(&DmiSetMemDsc) set, decltype(&DmiGetMemDsc) get, More more) {
    bool counted = false;
    for (uint32_t i = 0;; ++i) {
        const uint32_t slot = i % 16;
        DmiStatus st = DmiErrNone;
        if (set(&own[n], slot) != DmiErrNone || get(slot, &st) != &own[n] || st != DmiErrNone) _exit(3);
        more();
        if (slot != 15) continue;
        exit_sleeper_round();
        if (!counted) {
            counted = true;
            started.fetch_add(1);
        }
    }
}

// Starts the threads, `work(n)` each, and calls exit() once all have started.
template <class Work>
[[noreturn]] void exitWhileParking(Work work) {
    for (int i = 0; i < kThreads; ++i) std::thread(work, i).detach();
    while (started.load() < kThreads) std::this_thread::yield();
    std::exit(0);
}

}  // namespace tessrel::test::exit_threads
