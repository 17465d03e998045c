// SPDX-License-Identifier: MIT
// The POSIX platform layer's loader hooks and thread-local storage. The
// rest lives a job a file: posix_sleep.cpp (the lock word's sleep),
// posix_fence.cpp (the process-wide fence), posix_fork.cpp (the pool locks
// across fork()), elf_linkmap.cpp (whether the library came with the
// program).
//
// The loader's notifications: a module constructor and destructor deliver
// process attach and detach to TessrelMain's work (through its hidden twin,
// so that each copy of the library in a process starts and ends itself),
// and the destructor of the one pthread key delivers thread detach on the
// ending thread. The C runtime's per-module start-up is the loader's own on
// ELF, so runtimeStep has nothing to do.
#include <pthread.h>
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 32)
#  include <sys/single_threaded.h>
#endif

#include "platform/base.h"
#include "platform/platform.h"
#include "platform/posix.h"

namespace tessrel::platform {

namespace {

// The key that TessrelMain's index stands for; the exit hook needs it.
constinit pthread_key_t g_key = 0;

void threadExit(void *value) {
    // POSIX has already cleared the value; put it back so that thread
    // detach finds the table and returns it to the slot pool.
    pthread_setspecific(g_key, value);
    detail::loaderEntry(nullptr, kThreadDetach, nullptr);
}

// The library's own module came with the program (elf_linkmap.cpp): its
// destructor then runs only as the process ends.
constinit bool g_withProgram = false;

__attribute__((constructor)) void moduleLoad() {
    g_withProgram = cameWithProgram(&g_withProgram);
    detail::loaderEntry(nullptr, kProcessAttach, nullptr);
}
__attribute__((destructor)) void moduleUnload() {
    int ending = 1;
    detail::loaderEntry(nullptr, kProcessDetach, g_withProgram ? &ending : nullptr);
}

}  // namespace

// pthread_t is an integer or a pointer, depending on the system.
uintptr_t threadSelfCall() noexcept { return (uintptr_t)pthread_self(); }

#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 32)
// glibc clears it at the first pthread_create and never sets it again.
bool everMultiThreaded() noexcept { return !__libc_single_threaded; }
#else
bool everMultiThreaded() noexcept { return true; }
#endif

TlsIndex tlsAlloc() noexcept {
    pthread_key_t key;
    if (pthread_key_create(&key, threadExit) != 0) return kNoTlsIndex;
    g_key = key;
    return static_cast<TlsIndex>(key);
}

void *tlsGet(TlsIndex index) noexcept { return pthread_getspecific(static_cast<pthread_key_t>(index)); }

bool tlsSet(TlsIndex index, void *value) noexcept {
    return pthread_setspecific(static_cast<pthread_key_t>(index), value) == 0;
}

void tlsFree(TlsIndex index) noexcept {
    // Deleting the key keeps a late thread exit from calling into an
    // unloaded library.
    pthread_key_delete(static_cast<pthread_key_t>(index));
}

int runtimeStep(void *, uint32_t, void *) noexcept { return 1; }

}  // namespace tessrel::platform
