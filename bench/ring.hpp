// SPDX-License-Identifier: MIT
// The ring step of the threaded benchmarks, and the bare lists it is
// measured against.
//
// A step releases the oldest of a thread's 8 live 32-byte blocks and
// allocates a new one. Through a pool, the pool's lock guards the links and
// the heap call runs outside it. The bare rows take the same step on a
// circular list with a 16-byte header per block, as a pool's, behind the
// simplest good locks: a test-and-test-and-set spin lock (the uncontended
// ceiling: one atomic per hold) and the platform's mutex (a pthread mutex;
// an SRWLOCK on Windows), the contended reference. No design of the pool's
// lock has an excuse to do worse than these on the same step.
//
// Used by bench.cpp (Google Benchmark) and by ring_main.cpp, which needs no
// Google Benchmark and so runs where there is none (mingw under Wine).
#pragma once

#include <atomic>
#include <cstdlib>
#include <thread>

#include "tessrel.h"

#ifdef _WIN32
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  include <windows.h>
#else
#  include <pthread.h>
#endif

namespace tessrel::bench {

inline void cpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

class TtasLock {
public:
    void lock() noexcept {
        while (held_.exchange(true, std::memory_order_acquire))
            while (held_.load(std::memory_order_relaxed)) cpuRelax();
    }
    void unlock() noexcept { held_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> held_{false};
};

#ifdef _WIN32
class SrwLock {
public:
    void lock() noexcept { AcquireSRWLockExclusive(&lock_); }
    void unlock() noexcept { ReleaseSRWLockExclusive(&lock_); }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};
#else
class MutexLock {
public:
    void lock() noexcept { pthread_mutex_lock(&lock_); }
    void unlock() noexcept { pthread_mutex_unlock(&lock_); }

private:
    pthread_mutex_t lock_ = PTHREAD_MUTEX_INITIALIZER;
};
#endif

// A circular list with its lock and its sentinel on a line each, as a
// pool's record has them: the better layout for every lock here, since
// waiters then take only the lock's line from the holder (with the two on
// one line: the pthread mutex 5 to 10% slower, the spin lock 15%).
struct BareNode {
    BareNode *next;
    BareNode *prev;
};
template <class Lock>
struct alignas(64) BareList {
    Lock lock;
    alignas(64) BareNode head{&head, &head};
};

// ---------------------------------------------------------------- paths
// open() gives a thread its context, alloc and release one 32-byte block.

struct RingMalloc {
    static void *open() { return nullptr; }
    static void close(void *) {}
    static void *alloc(void *) { return std::malloc(32); }
    static void release(void *p, void *) { std::free(p); }
};
struct RingNull {
    static void *open() { return nullptr; }
    static void close(void *) {}
    static void *alloc(void *) { return DmiAlloc(32, nullptr, nullptr); }
    static void release(void *p, void *) { DmiFree(p, nullptr); }
};
struct RingOwnPool {
    static void *open() { return DmiCreatePool(); }
    static void close(void *pool) { DmiDestroyPool(pool); }
    static void *alloc(void *pool) { return DmiPoolAlloc(32, pool, nullptr); }
    static void release(void *p, void *pool) { DmiPoolFree(p, pool); }
};
// One pool of every thread's: made before any thread starts (makeSharedPool).
inline DmiPool g_sharedPool;
struct RingSharedPool : RingOwnPool {
    static void *open() { return g_sharedPool; }
    static void close(void *) {}
};
// A pool, made and used by another thread first, that threads share from
// the start: no thread has the maker's fast path.
inline DmiPool makeSharedPool() {
    g_sharedPool = DmiCreatePool();
    if (g_sharedPool) std::thread([] { DmiPoolFree(DmiPoolAlloc(32, g_sharedPool, nullptr), g_sharedPool); }).join();
    return g_sharedPool;
}

template <class Lock>
struct RingBare {
    static inline BareList<Lock> list;
    static void *open() { return &list; }
    static void close(void *) {}
    static void *alloc(void *) {
        auto *n = static_cast<BareNode *>(std::malloc(32 + sizeof(BareNode)));
        if (!n) return nullptr;
        list.lock.lock();
        n->next = &list.head;
        n->prev = list.head.prev;
        list.head.prev->next = n;
        list.head.prev = n;
        list.lock.unlock();
        return n + 1;
    }
    static void release(void *p, void *) {
        if (!p) return;
        BareNode *n = static_cast<BareNode *>(p) - 1;
        list.lock.lock();
        n->prev->next = n->next;
        n->next->prev = n->prev;
        list.lock.unlock();
        std::free(n);
    }
};
using RingTtas = RingBare<TtasLock>;
#ifdef _WIN32
using RingSrw = RingBare<SrwLock>;
#else
using RingMutex = RingBare<MutexLock>;
#endif

// One thread's 8 live blocks.
template <class Path>
class Ring {
public:
    Ring() : context_(Path::open()) {
        for (void *&p : live_) p = Path::alloc(context_);
    }
    ~Ring() {
        for (void *p : live_) Path::release(p, context_);
        Path::close(context_);
    }
    Ring(const Ring &) = delete;
    Ring &operator=(const Ring &) = delete;

    void *step() {
        i_ = (i_ + 1) & 7;
        Path::release(live_[i_], context_);
        return live_[i_] = Path::alloc(context_);
    }

private:
    void *context_;
    void *live_[8];
    unsigned i_ = 0;
};

}  // namespace tessrel::bench
