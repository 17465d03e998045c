// SPDX-License-Identifier: MIT
// Win32 services of the checking descriptor library (check/os.h).
#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>

#include "check/os.h"

namespace tessrel::check::os {

struct Lock {
    SRWLOCK lock;
    volatile DWORD holder;  // the holder's thread id, or 0; written under the lock
};

Lock *lockCreate() noexcept {
    auto *lock = static_cast<Lock *>(std::malloc(sizeof(Lock)));
    if (lock) {
        InitializeSRWLock(&lock->lock);
        lock->holder = 0;
    }
    return lock;
}

void lockDestroy(Lock *lock) noexcept { std::free(lock); }
void lockEnter(Lock *lock) noexcept {
    AcquireSRWLockExclusive(&lock->lock);
    lock->holder = GetCurrentThreadId();
}
void lockLeave(Lock *lock) noexcept {
    lock->holder = 0;
    ReleaseSRWLockExclusive(&lock->lock);
}
// Only the holder's own thread can find its id there.
bool lockHeld(const Lock *lock) noexcept { return lock->holder == GetCurrentThreadId(); }

namespace {
SRWLOCK g_registry = SRWLOCK_INIT;
}

void registryEnter() noexcept { AcquireSRWLockExclusive(&g_registry); }
void registryLeave() noexcept { ReleaseSRWLockExclusive(&g_registry); }

uint64_t threadId() noexcept { return GetCurrentThreadId(); }

// Thread descriptions need Windows 10 and are not read here.
void threadName(char *out, size_t size) noexcept {
    if (size) out[0] = '\0';
}

uint64_t processCookie() noexcept {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    uint64_t x = static_cast<uint64_t>(t.QuadPart) ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 40) ^
                 reinterpret_cast<uintptr_t>(&g_registry);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace tessrel::check::os
