// SPDX-License-Identifier: MIT
// The process-wide fence on POSIX (platform.h, "fence").
#ifndef _GNU_SOURCE
#  define _GNU_SOURCE 1
#endif
#include <sys/mman.h>
#include <unistd.h>
#if defined(__linux__)
#  include <linux/membarrier.h>
#  include <sys/syscall.h>
#endif

#include <atomic>

#include "platform/platform.h"

namespace tessrel::platform {

#if defined(TESSREL_TESTING)
constinit std::atomic<int> g_fenceFault{0};
#  define TESSREL_FENCE_FAULT(level) (g_fenceFault.load(std::memory_order_relaxed) >= (level))
#else
#  define TESSREL_FENCE_FAULT(level) false
#endif

namespace {

// The page-protection fence: a page of the process's own, written and then
// made read-only. Taking a write permission away makes the kernel shoot
// down the page's TLB entry on every CPU that runs a thread of the process,
// by an interrupt, which serialises each of them; a CPU that runs none
// switched the thread out through the scheduler's own barriers. It needs no
// registration, so the first pool of a process with threads does not wait
// for the kernel's grace period that membarrier's expedited registration
// costs, and the first revocation pays one fence, some microseconds
// (bench/bench.cpp FirstPool). One fence at a time: the page's protection
// is shared.
//
// Every call's result is checked. Where mprotect is refused (a sandbox
// installed later), membarrier's global command, which needs no
// registration either, is the fallback barrier, and no later pool gets an
// owner (the rule in platform.h).
constinit Lock g_fenceLock;
constinit void *g_fencePage = nullptr;
[[maybe_unused]] constinit std::atomic<bool> g_fenceFailed{false};

[[maybe_unused]] bool pageFence() noexcept {
    LockGuard guard(g_fenceLock);
    const auto size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    if (TESSREL_FENCE_FAULT(1)) return false;
    if (!g_fencePage) {
        void *page = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED) return false;
        g_fencePage = page;
    } else if (mprotect(g_fencePage, size, PROT_READ | PROT_WRITE) != 0) {
        return false;
    }
    // Dirty, so that the entry is present and writable in this CPU's TLB
    // and the kernel cannot skip the shootdown.
    __atomic_fetch_add(static_cast<int *>(g_fencePage), 1, __ATOMIC_SEQ_CST);
    return mprotect(g_fencePage, size, PROT_READ) == 0;
}

[[maybe_unused]] bool fallbackFence() noexcept {
#if defined(__linux__)
    return !TESSREL_FENCE_FAULT(2) && syscall(SYS_membarrier, MEMBARRIER_CMD_GLOBAL, 0, 0) == 0;
#else
    return false;
#endif
}

}  // namespace

#if defined(TESSREL_NO_FENCE)
// The variant that the fence's test must catch: a fence that does nothing.
bool processFenceReady() noexcept { return true; }
bool processFence() noexcept { return true; }
#else
bool processFenceReady() noexcept { return !g_fenceFailed.load(std::memory_order_relaxed); }
bool processFence() noexcept {
    if (pageFence()) return true;
    g_fenceFailed.store(true, std::memory_order_relaxed);
    return fallbackFence();
}
#endif

}  // namespace tessrel::platform
