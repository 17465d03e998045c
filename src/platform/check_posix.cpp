// POSIX services of the checking descriptor library (platform/check.h).
#ifndef _GNU_SOURCE
#  define _GNU_SOURCE 1
#endif
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/check.h"

namespace tessrel::platform::check {

// Pthread mutexes back the checking library's locks, one allocated per Lock and one static for the
// registry; the rest identifies the calling thread and mixes a per-process value. The mutexes have
// default attributes, so a thread must leave one before entering it again.
struct Lock {
    pthread_mutex_t mutex;
};

Lock *lockCreate() noexcept {
    auto *lock = static_cast<Lock *>(std::malloc(sizeof(Lock)));
    // Only an initialised mutex may reach lockDestroy, so a failed init ends in null, just as a
    // failed malloc does.
    if (lock && pthread_mutex_init(&lock->mutex, nullptr) != 0) {
        std::free(lock);
        return nullptr;
    }
    return lock;
}

void lockDestroy(Lock *lock) noexcept {
    if (!lock) return;
    pthread_mutex_destroy(&lock->mutex);
    std::free(lock);
}

void lockEnter(Lock *lock) noexcept { pthread_mutex_lock(&lock->mutex); }
void lockLeave(Lock *lock) noexcept { pthread_mutex_unlock(&lock->mutex); }

namespace {
// Initialised statically, so registryEnter needs no set-up call before it.
pthread_mutex_t g_registry = PTHREAD_MUTEX_INITIALIZER;
}

void registryEnter() noexcept { pthread_mutex_lock(&g_registry); }
void registryLeave() noexcept { pthread_mutex_unlock(&g_registry); }

// pthread_t is an integer or a pointer, depending on the C library.
uint64_t threadId() noexcept {
    const pthread_t self = pthread_self();
    uint64_t id = 0;
    // At most eight bytes are copied; a narrower pthread_t leaves the rest of id zero.
    std::memcpy(&id, &self, sizeof self < sizeof id ? sizeof self : sizeof id);
    return id;
}

void threadName(char *out, size_t size) noexcept {
    if (!size) return;
    out[0] = '\0';
#if defined(__GLIBC__)
    // glibc refuses a buffer under 16 bytes; the name then reads empty.
    if (pthread_getname_np(pthread_self(), out, size) != 0) out[0] = '\0';
#endif
}

uint64_t processCookie() noexcept {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Nanoseconds stay below 2^30, so the shifted seconds start just above them.
    uint64_t x = static_cast<uint64_t>(ts.tv_nsec) ^ (static_cast<uint64_t>(ts.tv_sec) << 30) ^
                 (static_cast<uint64_t>(getpid()) << 40) ^ reinterpret_cast<uintptr_t>(&g_registry);
    // splitmix64 finaliser: every input bit reaches every output bit.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace tessrel::platform::check
