// POSIX platform layer.
//
// The loader's notifications: a module constructor and destructor deliver
// process attach and detach to TessrelMain, and the destructor of the one
// pthread key delivers thread detach on the ending thread. The C runtime's
// per-module start-up is the loader's own on ELF, so runtimeStep has nothing
// to do.
#ifndef _GNU_SOURCE
#  define _GNU_SOURCE 1
#endif
#include <pthread.h>

#include "internal.h"
#include "platform/platform.h"

namespace tessrel::platform {
namespace {

// Statically initialised, so the lock works before process attach. The
// adaptive kind spins briefly before it sleeps: holds are a few pointer
// writes, except a pool's destruction.
#ifdef PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP
constinit pthread_mutex_t g_mutex = PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP;
#else
constinit pthread_mutex_t g_mutex = PTHREAD_MUTEX_INITIALIZER;
#endif

// The key that TessrelMain's index stands for; the exit hook needs it.
constinit pthread_key_t g_key = 0;

void threadExit(void *value) {
    // POSIX has already cleared the value; put it back so that thread
    // detach finds the table and returns it to the slot pool.
    pthread_setspecific(g_key, value);
    TessrelMain(nullptr, 3, nullptr);
}

__attribute__((constructor)) void moduleLoad() { TessrelMain(nullptr, 1, nullptr); }
__attribute__((destructor)) void moduleUnload() { TessrelMain(nullptr, 0, nullptr); }

}  // namespace

void lockInit() noexcept {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
#ifdef PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
#endif
    pthread_mutex_init(&g_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

void lockEnter() noexcept { pthread_mutex_lock(&g_mutex); }
void lockLeave() noexcept { pthread_mutex_unlock(&g_mutex); }
void lockDestroy() noexcept { pthread_mutex_destroy(&g_mutex); }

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
