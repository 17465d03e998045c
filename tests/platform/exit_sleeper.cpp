// SPDX-License-Identifier: MIT
// A library that knows nothing of tessrel and is finalised after it at
// exit(): its destructor keeps the process alive for half a second, so that
// other threads still run while every library has been finalised
// (TESSREL_LINGER_MS milliseconds for a shorter build of it).
#include <chrono>
#include <thread>

#ifndef TESSREL_LINGER_MS
#  define TESSREL_LINGER_MS 500
#endif

namespace {
__attribute__((destructor)) void linger() { std::this_thread::sleep_for(std::chrono::milliseconds(TESSREL_LINGER_MS)); }
}  // namespace

extern "C" __attribute__((visibility("default"))) int exit_sleeper_linked() { return 1; }
