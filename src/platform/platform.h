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

#include "list/list.h"
#include "platform/base.h"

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
// takes the word: wordWait waits while the word reads 2 and wordWake wakes
// such a sleeper (a futex on Linux; elsewhere a parking place of a mutex or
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

// Sleeps while `word` reads `value`; wordWake wakes one sleeper of it, or
// all. A futex on Linux; elsewhere a parking place of a mutex or SRW lock
// and a condition variable (posix.cpp and win32.cpp).
void wordWait(std::atomic<uint32_t> &word, uint32_t value) noexcept;
void wordWake(std::atomic<uint32_t> &word, bool all) noexcept;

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
    while (lock.word.exchange(2, std::memory_order_acquire) != 0) wordWait(lock.word, 2);
}

inline void lockEnter(Lock &lock) noexcept {
    uint32_t expected = 0;
    if (!lock.word.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
        lockContended(lock);
}
inline void lockLeave(Lock &lock) noexcept {
    if (lock.word.exchange(0, std::memory_order_release) == 2) wordWake(lock.word, false);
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

// ----------------------------------------------------------- pool lock
// A pool's lock: the word above, and a fast path for the thread that made
// the pool, the pool's use per thread (a thread's own slots) that the word
// alone made 5 times slower than malloc + free for a block's pair: its four
// locked instructions cost more than the heap calls (bench/bench.cpp
// Alloc32/pool). The owner's hold is a plain store and two loads on the way
// in and out, no atomic read-modify-write; the first other thread to enter
// revokes the fast path for good, under the word, and pays for it with a
// processFence (some microseconds): afterwards every thread, the owner
// too, takes the word. So a pool shared between threads pays once, and
// a pool kept by its maker never.
//
// The owner marks `busy` and then reads `owner` again; the revoker clears
// `owner`, fences every thread of the process, then waits for `busy` to
// clear. The fence stands in for the owner's missing store-load fence:
// either the owner's mark is visible to the revoker after it, or the
// owner's read sees the revocation. fork() sets every owner aside the same
// way, and puts it back afterwards (posix.cpp).
struct PoolLock {
    Lock word;
    std::atomic<uint32_t> busy{0};     // the owner is inside a fast hold
    std::atomic<uintptr_t> owner{0};   // threadSelf() of the maker; 0 once revoked
    uintptr_t setAside = 0;            // the owner while fork() holds the pool
};

// The calling thread's identity, unique among live threads: the address of
// its thread control block, one load where the ABI puts it there.
uintptr_t threadSelfCall() noexcept;
inline uintptr_t threadSelf() noexcept {
    uintptr_t self;
#if defined(_WIN64) && defined(__x86_64__)
    asm("movq %%gs:0x30, %0" : "=r"(self));  // the TEB's own address
#elif defined(_WIN32) && defined(__i386__)
    asm("movl %%fs:0x18, %0" : "=r"(self));
#elif defined(__linux__) && defined(__x86_64__)
    asm("movq %%fs:0, %0" : "=r"(self));  // the TLS ABI's thread pointer
#elif defined(__linux__) && defined(__i386__)
    asm("movl %%gs:0, %0" : "=r"(self));
#else
    self = threadSelfCall();
#endif
    return self;
}

// Whether processFence works here (Linux membarrier, registered at the
// first call; Windows FlushProcessWriteBuffers). Without it a pool has no
// owner.
bool processFenceReady() noexcept;
// A full memory barrier on every running thread of the process.
void processFence() noexcept;

// `owned` false makes a lock that every thread takes by its word from the
// start: for a pool that is shared by design.
inline void poolLockInit(PoolLock &lock, bool owned) noexcept {
    lock.owner.store(owned && processFenceReady() ? threadSelf() : 0, std::memory_order_relaxed);
}

// The owner's way out of a fast hold; a revoker or fork() may wait for it.
// True when one may: ownerWakeRevoker then wakes it.
inline bool ownerLeaveQuiet(PoolLock &lock) noexcept {
    lock.busy.store(0, std::memory_order_release);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return lock.owner.load(std::memory_order_relaxed) != threadSelf();
}
[[gnu::noinline]] inline void ownerWakeRevoker(PoolLock &lock) noexcept { wordWake(lock.busy, true); }
inline void ownerLeave(PoolLock &lock) noexcept {
    if (ownerLeaveQuiet(lock)) ownerWakeRevoker(lock);
}

inline bool ownerEnter(PoolLock &lock) noexcept {
    const uintptr_t self = threadSelf();
    if (lock.owner.load(std::memory_order_relaxed) != self) return false;
    lock.busy.store(1, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);  // a revoker's processFence is the fence
    if (lock.owner.load(std::memory_order_acquire) == self) return true;
    ownerLeave(lock);
    return false;
}

// Waits for the owner's fast hold to end: a few stores, unless the owner
// was preempted inside it, so a short spin and then a sleep.
[[gnu::noinline]] inline void ownerWait(PoolLock &lock) noexcept {
    for (uint32_t spent = 0; lock.busy.load(std::memory_order_acquire); ++spent) {
        if (spent < 1000)
            cpuRelax();
        else
            wordWait(lock.busy, 1);
    }
}

// The word, and the revocation when a thread other than the owner finds
// the pool still owned. `revoke` false leaves the owner its fast path: for a
// pool's destruction, which nobody else may use meanwhile.
[[gnu::noinline]] inline void poolLockSlow(PoolLock &lock, bool revoke) noexcept {
    lockEnter(lock.word);
    const uintptr_t owner = lock.owner.load(std::memory_order_relaxed);
    if (revoke && owner && owner != threadSelf()) {
        lock.owner.store(0, std::memory_order_relaxed);
        processFence();
        ownerWait(lock);
    }
}

class PoolGuard {
public:
    explicit PoolGuard(PoolLock &lock, bool revoke = true) noexcept : lock_(lock), fast_(ownerEnter(lock)) {
        if (!fast_) poolLockSlow(lock_, revoke);
    }
    ~PoolGuard() {
        if (fast_)
            ownerLeave(lock_);
        else
            lockLeave(lock_.word);
    }
    PoolGuard(const PoolGuard &) = delete;
    PoolGuard &operator=(const PoolGuard &) = delete;

private:
    PoolLock &lock_;
    const bool fast_;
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
inline void forkTrack(ForkLink &, PoolLock &) noexcept {}
inline void forkUntrack(ForkLink &) noexcept {}
#else
// Neighbouring links are written as locks come and go: a line of its own
// keeps that off the line of the lock it tracks.
struct alignas(kCacheLine) ForkLink {
    detail::ListNode node;
    PoolLock *lock;
    unsigned shard;
};
void forkTrack(ForkLink &link, PoolLock &lock) noexcept;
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
