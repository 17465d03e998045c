// SPDX-License-Identifier: MIT
// The sleep of a lock word on POSIX (wordWait and wordWake, platform.h):
// Linux sleeps on the word itself with a private futex; other systems park
// on the places of parking.h, each a pthread mutex and condition variable.
#ifndef _GNU_SOURCE
#  define _GNU_SOURCE 1
#endif
#include <pthread.h>
// TESSREL_NO_FUTEX builds the other systems' sleep on Linux, for its tests.
#if defined(__linux__) && !defined(TESSREL_NO_FUTEX)
#  define TESSREL_FUTEX 1
#  include <linux/futex.h>
#  include <sys/syscall.h>
#  include <unistd.h>
#endif

#include <atomic>
#include <climits>

#include "platform/parking.h"
#include "platform/platform.h"
#include "platform/posix.h"

namespace tessrel::platform {

#if defined(TESSREL_FUTEX)
namespace {
// A wait's result needs no check: whatever woke it (a wake, a signal, a
// word that no longer read `value`), its caller looks at the word again.
void futex(std::atomic<uint32_t> &word, int op, uint32_t value) noexcept {
    syscall(SYS_futex, reinterpret_cast<uint32_t *>(&word), op, value, nullptr, nullptr, 0);
}
}  // namespace

void wordWait(std::atomic<uint32_t> &word, uint32_t value) noexcept { futex(word, FUTEX_WAIT_PRIVATE, value); }
void wordWake(std::atomic<uint32_t> &word, bool all) noexcept { futex(word, FUTEX_WAKE_PRIVATE, all ? INT_MAX : 1); }

void sleepForkPrepare() noexcept {}
void sleepForkParent() noexcept {}
void sleepForkChild() noexcept {}
#else
namespace {
struct PthreadMutexCond {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t wake = PTHREAD_COND_INITIALIZER;
    void lock() noexcept { pthread_mutex_lock(&mutex); }
    void unlock() noexcept { pthread_mutex_unlock(&mutex); }
    void sleep() noexcept { pthread_cond_wait(&wake, &mutex); }
    void wakeAll() noexcept { pthread_cond_broadcast(&wake); }
};
ParkingPlaces<PthreadMutexCond> g_parking;
}  // namespace

void wordWait(std::atomic<uint32_t> &word, uint32_t value) noexcept { g_parking.wait(word, value); }
void wordWake(std::atomic<uint32_t> &word, bool) noexcept { g_parking.wake(word); }

// A place's mutex held by another thread at fork() would be held for ever
// in the child: the fork handlers take them all too.
void sleepForkPrepare() noexcept {
    g_parking.each([](PthreadMutexCond &p) { p.lock(); });
}
void sleepForkParent() noexcept {
    g_parking.each([](PthreadMutexCond &p) { p.unlock(); });
}
void sleepForkChild() noexcept {
    g_parking.each([](PthreadMutexCond &p) {
        pthread_mutex_init(&p.mutex, nullptr);
        pthread_cond_init(&p.wake, nullptr);
    });
}
#endif

}  // namespace tessrel::platform
