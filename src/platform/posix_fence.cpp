// SPDX-License-Identifier: MIT
// The process-wide fence on POSIX (platform.h, "fence"): on Linux,
// membarrier's private expedited command, the kernel's documented barrier
// on every running thread of the process, and nothing else. Other POSIX
// systems promise none, so their pools get no owner.
//
// Asked, then registered:
//  - Whether the kernel has the commands is asked at the first pool, with
//    MEMBARRIER_CMD_QUERY, which registers nothing and costs one system
//    call beside any number of threads. Where the kernel lacks them or
//    refuses the call (an old kernel, a sandbox from the start),
//    processFenceReady is false and no pool gets an owner: every hold takes
//    the word, nothing ever revokes, and nothing here can end the process.
//  - Registration waits for the first revocation: beside other threads it
//    waits for the kernel's grace period (tessrel_first_pool's revocation
//    columns), and a process that never revokes never pays it. It belongs
//    to the process's memory map, which a child of fork() copies, so the
//    child is registered too (tests/platform/fork_test.cpp checks it);
//    exec starts afresh, with a new copy of this library.
//
// THE RULE, where the barrier is refused after pools got owners (a sandbox
// installed later): those owners take their holds with plain stores, and
// only the barrier keeps a revoker from changing the list beside one of
// them. The kernel promises no other barrier, so the revocation cannot go
// on, and waiting would hang the caller for ever: the revoker writes one
// line to standard error, saying what was refused and why the library
// stops, and ends the process (fenceRefused). From the first refusal on
// processFenceReady is false, so no later pool gets an owner; a process
// whose pools have no owner never revokes and never ends for this, at a
// fork or anywhere else. The README's section on threads says so too.
#ifndef _GNU_SOURCE
#  define _GNU_SOURCE 1
#endif
#include <unistd.h>
#if defined(__linux__)
#  include <linux/membarrier.h>
#  include <sys/syscall.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace tessrel::platform {

#if defined(TESSREL_TESTING)
constinit std::atomic<int> g_fenceFault{0};
constinit std::atomic<SeamFn> g_seam{nullptr};
#endif

namespace {

// What the fence is in this process. Each state is a fact of the kernel's
// answer, and the states only move forward (unknown, then ready or
// refused; ready, then registered or refused; registered, then refused).
enum : int { kUnknown, kReady, kRegistered, kRefused };
[[maybe_unused]] constinit std::atomic<int> g_fence{kUnknown};
// The refused call and its errno, for the line of fenceRefused.
[[maybe_unused]] constinit std::atomic<const char *> g_refusedCall{nullptr};
[[maybe_unused]] constinit std::atomic<int> g_refusedErrno{0};

#if defined(__linux__) && !defined(TESSREL_NO_FENCE)
long membarrier(int command) noexcept {
#  if defined(TESSREL_TESTING)
    // A refusal as a seccomp filter gives it.
    if (g_fenceFault.load(std::memory_order_relaxed)) {
        errno = EPERM;
        return -1;
    }
#  endif
    return syscall(SYS_membarrier, command, 0, 0);
}

// Relaxed, here and in the loads below: g_fence publishes no data of ours,
// only the kernel's answer, which the kernel holds itself (a thread that
// reads kRegistered calls the barrier, and the kernel finds the
// registration that the registering thread's call completed before its
// store). Each transition is a compare-exchange, so that a refusal is never
// overwritten by a late success of another thread.
int advance(int from, int to) noexcept {
    return g_fence.compare_exchange_strong(from, to, std::memory_order_relaxed) ? to : from;
}

int refuse(int from, const char *call) noexcept {
    g_refusedErrno.store(errno, std::memory_order_relaxed);
    g_refusedCall.store(call, std::memory_order_relaxed);
    for (int state = from; state != kRefused;)
        if (g_fence.compare_exchange_weak(state, kRefused, std::memory_order_relaxed)) break;
    return kRefused;
}

int query() noexcept {
    constexpr long kNeeded = MEMBARRIER_CMD_PRIVATE_EXPEDITED | MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED;
    const long commands = membarrier(MEMBARRIER_CMD_QUERY);
    if (commands < 0) return refuse(kUnknown, "membarrier(MEMBARRIER_CMD_QUERY)");
    if ((commands & kNeeded) != kNeeded) {
        errno = ENOSYS;
        return refuse(kUnknown, "membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED), missing from this kernel,");
    }
    return advance(kUnknown, kReady);
}

int state() noexcept {
    const int s = g_fence.load(std::memory_order_relaxed);
    return s == kUnknown ? query() : s;
}
#endif

}  // namespace

#if defined(TESSREL_NO_FENCE)
// The variant that the fence's test must catch: a fence that does nothing.
bool processFenceReady() noexcept { return true; }
bool processFence() noexcept { return true; }
#elif defined(__linux__)
bool processFenceReady() noexcept {
    const int s = state();
    return s == kReady || s == kRegistered;
}

bool processFence() noexcept {
    int s = state();
    if (s == kReady) {
        // Registering twice is harmless: two first revocations of two pools
        // may both get here.
        if (membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) != 0) {
            refuse(s, "membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED)");
            return false;
        }
        s = advance(kReady, kRegistered);
    }
    if (s != kRegistered) return false;
    if (membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) return true;
    refuse(s, "membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED)");
    return false;
}
#else
bool processFenceReady() noexcept { return false; }
bool processFence() noexcept {
    errno = ENOSYS;
    g_refusedCall.store("a process-wide memory barrier, which this system does not give,", std::memory_order_relaxed);
    g_refusedErrno.store(ENOSYS, std::memory_order_relaxed);
    return false;
}
#endif

void fenceRefused() noexcept {
    const char *call = g_refusedCall.load(std::memory_order_relaxed);
    if (!call) call = "the process-wide memory barrier";
    const int err = g_refusedErrno.load(std::memory_order_relaxed);
    const char *name = err == EPERM ? "EPERM" : err == ENOSYS ? "ENOSYS" : err == EINVAL ? "EINVAL" : "an error";
    // One line, written whole with write(2): no stdio lock, which another
    // thread (or fork()'s caller) may hold.
    char line[512];
    const char *parts[] = {"tessrel: ", call, " was refused (", name,
                           "); a pool's fast path cannot be taken back without that barrier, so the process ends\n"};
    size_t n = 0;
    for (const char *p : parts)
        for (size_t len = std::strlen(p); len && n < sizeof line - 1; --len) line[n++] = *p++;
    if (line[n - 1] != '\n') line[n++] = '\n';
    for (size_t done = 0; done < n;) {
        const ssize_t w = write(STDERR_FILENO, line + done, n - done);
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    std::abort();
}

}  // namespace tessrel::platform
