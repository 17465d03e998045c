// SPDX-License-Identifier: MIT
// POSIX services of the checking descriptor library (check/os.h).
#ifndef _GNU_SOURCE
#  define _GNU_SOURCE 1
#endif
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include <new>

#include "check/os.h"
#include "tessrel_list.hpp"

namespace tessrel::check::os {

using tessrel::detail::ListNode;

// Every lock is on a list while it lives, so that fork() can take them all.
struct Lock : ListNode {
    pthread_mutex_t mutex;
    std::atomic<uint64_t> holder;  // threadId() of the holder, or 0; written under the mutex
};

namespace {

pthread_mutex_t g_registry = PTHREAD_MUTEX_INITIALIZER;
// The list of every checker's lock, under g_locks. The order is the
// registry, then g_locks, then the checkers' locks: no holder of a later one
// waits for an earlier one.
pthread_mutex_t g_locks = PTHREAD_MUTEX_INITIALIZER;
ListNode g_lockList = {&g_lockList, &g_lockList};  // oldest first
pthread_once_t g_forkOnce = PTHREAD_ONCE_INIT;

// fn(lock's mutex) for every lock, newest first.
template <class Fn>
void eachLock(Fn fn) {
    for (ListNode *n = ListLast(&g_lockList); n; n = ListPrev(&g_lockList, n)) fn(&static_cast<Lock *>(n)->mutex);
}

// A child of fork() has one thread: a lock another thread of the parent
// held would stay held in it for ever (a child's first checked allocation
// would hang). The forking thread takes every lock before the fork, so that
// no checker is halfway through a change, and lets them go on both sides;
// the child, whose one thread holds them all, makes them new.
void forkPrepare() {
    pthread_mutex_lock(&g_registry);
    pthread_mutex_lock(&g_locks);
    eachLock(pthread_mutex_lock);
}
void forkParent() {
    eachLock(pthread_mutex_unlock);
    pthread_mutex_unlock(&g_locks);
    pthread_mutex_unlock(&g_registry);
}
void forkChild() {
    eachLock([](pthread_mutex_t *m) { pthread_mutex_init(m, nullptr); });
    pthread_mutex_init(&g_locks, nullptr);
    pthread_mutex_init(&g_registry, nullptr);
}
// glibc forgets a shared object's handlers when it is unloaded, and a new
// load registers them again.
void registerForkHandlers() { pthread_atfork(forkPrepare, forkParent, forkChild); }

}  // namespace

Lock *lockCreate() noexcept {
    pthread_once(&g_forkOnce, registerForkHandlers);
    auto *lock = static_cast<Lock *>(std::malloc(sizeof(Lock)));
    if (lock && pthread_mutex_init(&lock->mutex, nullptr) != 0) {
        std::free(lock);
        return nullptr;
    }
    if (!lock) return nullptr;
    new (&lock->holder) std::atomic<uint64_t>(0);
    pthread_mutex_lock(&g_locks);
    ListAddTail(&g_lockList, lock);
    pthread_mutex_unlock(&g_locks);
    return lock;
}

void lockDestroy(Lock *lock) noexcept {
    if (!lock) return;
    pthread_mutex_lock(&g_locks);
    ListRemove(&g_lockList, lock);
    pthread_mutex_unlock(&g_locks);
    pthread_mutex_destroy(&lock->mutex);
    std::free(lock);
}

// Relaxed: only the holder's own thread can find its id there, and it
// wrote it itself.
void lockEnter(Lock *lock) noexcept {
    pthread_mutex_lock(&lock->mutex);
    lock->holder.store(threadId(), std::memory_order_relaxed);
}
void lockLeave(Lock *lock) noexcept {
    lock->holder.store(0, std::memory_order_relaxed);
    pthread_mutex_unlock(&lock->mutex);
}
bool lockHeld(const Lock *lock) noexcept { return lock->holder.load(std::memory_order_relaxed) == threadId(); }

void registryEnter() noexcept { pthread_mutex_lock(&g_registry); }
void registryLeave() noexcept { pthread_mutex_unlock(&g_registry); }

// pthread_t is an integer or a pointer, depending on the C library.
uint64_t threadId() noexcept {
    const pthread_t self = pthread_self();
    uint64_t id = 0;
    std::memcpy(&id, &self, sizeof self < sizeof id ? sizeof self : sizeof id);
    return id;
}

void threadName(char *out, size_t size) noexcept {
    if (!size) return;
    out[0] = '\0';
#if defined(__GLIBC__)
    if (pthread_getname_np(pthread_self(), out, size) != 0) out[0] = '\0';
#endif
}

uint64_t processCookie() noexcept {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t x = static_cast<uint64_t>(ts.tv_nsec) ^ (static_cast<uint64_t>(ts.tv_sec) << 30) ^
                 (static_cast<uint64_t>(getpid()) << 40) ^ reinterpret_cast<uintptr_t>(&g_registry);
    // splitmix64 finaliser: every input bit reaches every output bit.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace tessrel::check::os
