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
#if defined(__linux__)
#  include <linux/futex.h>
#  include <sys/syscall.h>
#  include <unistd.h>
#endif

#include <atomic>

#include "internal.h"
#include "platform/platform.h"

namespace tessrel::platform {
namespace {

// ---------------------------------------------------------------- lock
// g_lock's holds are a few pointer writes, contended across threads, except
// DmiDestroyPool, which holds it through a whole pool's frees. On Linux it
// is one word (0 free, 1 held, 2 held and a waiter may sleep): a free lock
// costs one compare-exchange; a waiter spins with exponential backoff and a
// per-thread jitter, so spinners do not retry in step, for a bounded budget
// (kSpinBudget pauses, some tens of microseconds), then sleeps on the futex.
// On the pool benchmark at 1-8 threads this beat glibc's plain and adaptive
// mutexes, uncontended and contended. Statically initialised: it works
// before process attach and needs no creation or deletion.
#if defined(__linux__)
constexpr uint32_t kSpinBudget = 1000;
constexpr uint32_t kMaxBackoff = 64;

inline void cpuRelax() noexcept {
#  if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#  elif defined(__aarch64__)
    asm volatile("yield");
#  endif
}

void futex(int op, uint32_t value) noexcept {
    syscall(SYS_futex, reinterpret_cast<uint32_t *>(&g_lockWord.value), op, value, nullptr, nullptr, 0);
}

bool tryTake() noexcept {
    uint32_t expected = 0;
    return g_lockWord.value.load(std::memory_order_relaxed) == 0 &&
           g_lockWord.value.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
}

void contended() noexcept {
    uint32_t backoff = 1;
    // Stacks differ between threads, and so does this.
    const auto jitter = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&backoff) >> 6);
    for (uint32_t spent = 0; spent < kSpinBudget;) {
        uint32_t n = backoff + (jitter & (backoff - 1));
        spent += n;
        while (n--) cpuRelax();
        if (backoff < kMaxBackoff) backoff *= 2;
        if (tryTake()) return;
    }
    // Sleep. Whoever takes the word from here on marks it 2, so that the
    // holder's release wakes the next sleeper.
    while (g_lockWord.value.exchange(2, std::memory_order_acquire) != 0) futex(FUTEX_WAIT_PRIVATE, 2);
}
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

#if defined(__linux__)
// A cache line of its own: contended writes to it slow no other global.
constinit LockWord g_lockWord;
void lockInit() noexcept {}
void lockContended() noexcept { contended(); }
void lockWake() noexcept { futex(FUTEX_WAKE_PRIVATE, 1); }
void lockDestroy() noexcept {}
#else
void lockInit() noexcept {}
void lockEnter() noexcept { pthread_mutex_lock(&g_mutex); }
void lockLeave() noexcept { pthread_mutex_unlock(&g_mutex); }
void lockDestroy() noexcept {}  // a statically initialised mutex needs none
#endif
// ------------------------------------------------------------ end of lock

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
