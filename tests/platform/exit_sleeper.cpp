// SPDX-License-Identifier: MIT
// A library that knows nothing of tessrel and is finalised after it at
// exit(): its destructor keeps the process alive while other threads still
// make slot calls, after every library before it has been finalised. It
// lingers until the threads have counted kRounds more rounds of their slots
// (exit_sleeper_round) since it began, each of which met whatever tessrel's
// finaliser left behind, or for a second at most: threads that count
// nothing, or that a busy machine does not run, get the whole of it.
//
// Built with TESSREL_SLEEPER_THREAD, its constructor also starts a thread
// that only sleeps: the libraries initialised after it (tessrel among them)
// then attach in a process that already has two threads.
#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr unsigned kRounds = 64;
constexpr auto kLongest = std::chrono::seconds(1);
std::atomic<unsigned> g_rounds{0};

__attribute__((destructor)) void linger() {
    const unsigned from = g_rounds.load();
    const auto deadline = std::chrono::steady_clock::now() + kLongest;
    while (g_rounds.load() - from < kRounds && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

#ifdef TESSREL_SLEEPER_THREAD
__attribute__((constructor)) void startThread() {
    std::thread([] {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }).detach();
}
#endif

}  // namespace

extern "C" __attribute__((visibility("default"))) int exit_sleeper_linked() { return 1; }
extern "C" __attribute__((visibility("default"))) void exit_sleeper_round() {
    g_rounds.fetch_add(1, std::memory_order_relaxed);
}
