// SPDX-License-Identifier: MIT
// A library that knows nothing of tessrel and is finalised after it at
// exit(): its destructor keeps the process alive for half a second, so that
// other threads still run while every library has been finalised.
#include <chrono>
#include <thread>

namespace {
__attribute__((destructor)) void linger() { std::this_thread::sleep_for(std::chrono::milliseconds(500)); }
}  // namespace

extern "C" __attribute__((visibility("default"))) int exit_sleeper_linked() { return 1; }
