// SPDX-License-Identifier: MIT
// The operating-system services the memory layer needs, and nothing else:
// a lock per pool, keeping those locks sound across fork(), one thread-local
// storage index, and the C runtime's per-module start-up and shut-down.
// posix.cpp and win32.cpp implement it; no other source includes an OS
// header.
//
// Loader notifications are the implementations' business too: on ELF a
// module constructor/destructor and a thread-exit hook, on Windows the DLL
// entry point, all of which end in TessrelMain.
#pragma once

#include <atomic>
#include <cstdint>

#include "memory/list/list.h"

namespace tessrel::platform {

// ---------------------------------------------------------------- lock
// Each pool has a lock of its own (memory/pool.cpp says why). Its holds are
// a few pointer writes; it is never entered recursively, and a zeroed Lock
// is a free one, so a lock needs no creation and works before start-up.
//
// One word: 0 free, 1 held, 2 held and a waiter may sleep. The uncontended
// enter and leave are one atomic instruction each, inline in every pool
// operation. A waiter spins with exponential backoff and a per-thread
// jitter, so spinners do not retry in step, for a bounded budget
// (kSpinBudget pauses, some tens of microseconds), then sleeps until it
// takes the word: lockSleep waits while the word reads 2 and lockWake wakes
// such sleepers (a futex on Linux; elsewhere a parking place of a mutex or
// SRW lock and a condition variable, posix.cpp and win32.cpp). A sleeper
// is woken, never polls. On the pool benchmark at 1-8 threads this beat
// glibc's plain and adaptive mutexes, uncontended and contended.
//
// Under contention the word's sleeps are not what limits a shared pool: 8
// threads on one pool did 3.7 million 32-byte pairs per second with this
// budget and 4.9 with one 100 times longer, which keeps every waiter
// spinning (27 on one thread; bench/bench.cpp Threads/shared_pool, a busy
// machine). perf on 8 threads puts 41% of the cycles in lockContended's
// spin and most of DmiPoolAlloc's and DmiPoolFree's own on the instructions
// after the enter's compare-exchange and the leave's exchange (the word's
// line, pulled to each core in turn); the link stores take about a tenth.
struct Lock {
    std::atomic<uint32_t> word{0};
};
void lockSleep(Lock &lock) noexcept;
void lockWake(Lock &lock) noexcept;

inline void cpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

[[gnu::noinline]] inline void lockContended(Lock &lock) noexcept {
    constexpr uint32_t kSpinBudget = 1000;
    constexpr uint32_t kMaxBackoff = 64;
    uint32_t backoff = 1;
    // Stacks differ between threads, and so does this.
    const auto jitter = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&backoff) >> 6);
    for (uint32_t spent = 0; spent < kSpinBudget;) {
        uint32_t n = backoff + (jitter & (backoff - 1));
        spent += n;
        while (n--) cpuRelax();
        if (backoff < kMaxBackoff) backoff *= 2;
        uint32_t expected = 0;
        if (lock.word.load(std::memory_order_relaxed) == 0 &&
            lock.word.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
    }
    // Whoever takes the word from here on marks it 2, so that the holder's
    // release wakes the next sleeper.
    while (lock.word.exchange(2, std::memory_order_acquire) != 0) lockSleep(lock);
}

inline void lockEnter(Lock &lock) noexcept {
    uint32_t expected = 0;
    if (!lock.word.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
        lockContended(lock);
}
inline void lockLeave(Lock &lock) noexcept {
    if (lock.word.exchange(0, std::memory_order_release) == 2) lockWake(lock);
}

class LockGuard {
public:
    explicit LockGuard(Lock &lock) noexcept : lock_(lock) { lockEnter(lock_); }
    ~LockGuard() { lockLeave(lock_); }
    LockGuard(const LockGuard &) = delete;
    LockGuard &operator=(const LockGuard &) = delete;

private:
    Lock &lock_;
};

// ---------------------------------------------------------------- fork
// A child of fork() has one thread, and a lock that another thread of the
// parent held is held in it for ever. Every lock that lives across calls is
// tracked while it lives: before a fork the forking thread takes them all,
// so that no structure is halfway through a change, and afterwards releases
// them in the parent and frees them in the child. forkTrack and forkUntrack
// take no process-wide lock (posix.cpp). Windows has no fork: nothing to do.
#if defined(_WIN32)
struct ForkLink {};
inline void forkTrack(ForkLink &, Lock &) noexcept {}
inline void forkUntrack(ForkLink &) noexcept {}
#else
// Neighbouring links are written as locks come and go: a line of its own
// keeps that off the line of the lock it tracks.
struct alignas(64) ForkLink {
    detail::ListNode node;
    Lock *lock;
    unsigned shard;
};
void forkTrack(ForkLink &link, Lock &lock) noexcept;
void forkUntrack(ForkLink &link) noexcept;
#endif

// ----------------------------------------------------------------- tls
using TlsIndex = uint32_t;
inline constexpr TlsIndex kNoTlsIndex = 0xFFFFFFFFu;

// A new index under which every thread's value reads null; kNoTlsIndex when
// none is left. On ELF the index carries the thread-exit hook.
TlsIndex tlsAlloc() noexcept;
void *tlsGet(TlsIndex index) noexcept;
bool tlsSet(TlsIndex index, void *value) noexcept;
void tlsFree(TlsIndex index) noexcept;

// The C runtime's per-module work for a loader reason; nonzero for success.
int runtimeStep(void *module, uint32_t reason, void *reserved) noexcept;

}  // namespace tessrel::platform
