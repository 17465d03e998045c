// SPDX-License-Identifier: MIT
// The operating-system services the memory layer needs, and nothing else:
// a lock per pool, keeping those locks sound across fork(), one thread-local
// storage index, and the C runtime's per-module start-up and shut-down.
// The posix*.cpp files (one job each; posix.cpp lists them) and win32.cpp
// implement it; no other source includes an OS header.
//
// Loader notifications are the implementations' business too: on ELF a
// module constructor/destructor and a thread-exit hook, on Windows the DLL
// entry point, all of which end in TessrelMain.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "list/list.h"
#include "platform/base.h"

namespace tessrel::platform {

// ---------------------------------------------------------------- lock
// Each pool has a lock of its own (memory/pool.cpp says why). Its holds are
// a few pointer writes; it is never entered recursively, and a zeroed Lock
// is a free one, so a lock needs no creation and works before start-up.
//
// The word is the classic three-state futex mutex: 0 free, 1 held, 2 held
// and a waiter may sleep. Uncontended, enter is one compare-exchange and
// leave one exchange. A waiter sleeps until it takes the word: wordWait
// sleeps while the word reads 2 and wordWake wakes such a sleeper (a futex
// on Linux; elsewhere a parking place, parking.h). A sleeper is woken,
// never polls.
struct Lock {
    std::atomic<uint32_t> word{0};
};

// Pauses a revoker spins, waiting for the owner's fast hold of a few
// stores to end, before it sleeps.
inline constexpr uint32_t kSpinBudget = 1000;

// Sleeps while `word` reads `value`; wordWake wakes one sleeper of it, or
// all.
void wordWait(std::atomic<uint32_t> &word, uint32_t value) noexcept;
void wordWake(std::atomic<uint32_t> &word, bool all) noexcept;

inline void cpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Contended: whoever takes the word from here on marks it 2, so that the
// holder's release wakes the next sleeper. No spin first: on holds of a few
// stores, a waiter that sleeps at once lets the holder run on with the
// lines in its cache, where spinners pull them away from it
// (bench/bench.cpp Threads/shared_pool beside Threads/bare_mutex and
// Threads/bare_ttas).
[[gnu::noinline]] inline void lockContended(Lock &lock) noexcept {
    // Acquire: the holder's changes, published by its release, are ours.
    while (lock.word.exchange(2, std::memory_order_acquire) != 0) wordWait(lock.word, 2);
}

inline void lockEnter(Lock &lock) noexcept {
    uint32_t expected = 0;
    // Acquire pairs with lockLeave's release.
    if (!lock.word.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
        lockContended(lock);
}
inline void lockLeave(Lock &lock) noexcept {
    // Release: the hold's changes before the word reads free.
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

// --------------------------------------------------------------- fence
// A full memory barrier on every running thread of the process: each one
// either passes a barrier before it returns, or is not running and passed
// one when it was switched out. Only the system's documented barrier will
// do (posix_fence.cpp, win32.cpp). Where there is none, or the system
// refuses it, processFenceReady is false and pools are made without an
// owner.
//
// THE RULE: no revocation goes on without a fence that returned success.
// processFence returns false when the system refused its barrier, and
// processFenceReady is false from then on, so that no later pool gets an
// owner. fenceOrAbort is what a revocation calls: with no barrier, going
// on would let two threads change one list at once, and waiting would
// never end, so fenceRefused writes one line to standard error, saying
// what was refused and why, and ends the process. A process whose pools
// have no owner never revokes, so never gets there.
bool processFenceReady() noexcept;
[[nodiscard]] bool processFence() noexcept;
[[noreturn]] void fenceRefused() noexcept;
#if defined(TESSREL_TESTING)
// For the tests of refusals: nonzero refuses the barrier from then on, as
// a sandbox does.
extern std::atomic<int> g_fenceFault;
#endif
[[gnu::noinline]] inline void fenceOrAbort() noexcept {
    if (!processFence()) fenceRefused();
}

// ----------------------------------------------------------- pool lock
// A pool's lock: the word above, and a fast path for one thread, the
// pool's owner, which takes and leaves its holds with plain stores and
// loads, no atomic read-modify-write: the pool a thread keeps for itself
// (its slots' pools) costs about what its heap calls cost
// (bench/bench.cpp Alloc32/pool).
//
// It is an asymmetric Dekker. The owner stores `busy` and then loads
// `owner`; any other thread takes the word, stores `owner` = 0, runs
// processFence, then waits for `busy` to clear (a revocation). Each side
// stores its flag and then loads the other's, and the fence stands in for
// the owner's missing store-load barrier: after it, either the revoker sees
// `busy` set, or the owner's load sees the revocation. So the owner pays
// no barrier, and the rare revoker pays one fence (tessrel_first_pool's
// revocation columns).
//
// The fast path follows its user: a thread that takes the word kAdoptAfter
// times in a row with nobody waiting becomes the owner, under the word. A
// pool handed to another thread then gets the fast path there, and a pool
// shared by threads stops changing hands: each revocation doubles the run
// the next adoption needs, so no thread pays a fence per pair. fork() sets
// every owner aside the same way as a revoker and puts it back afterwards
// (posix_fork.cpp).
struct PoolLock {
    // The turns, written under the word at every hold by it. They come
    // first, so that an embedder can end the line before the word's with
    // them, on the line its holder writes anyway (memory/pool.cpp,
    // PoolRecord): on the word's line, a hold took that line back from the
    // waiter that had just taken it, to count (bench/bench.cpp
    // Threads/shared_pool).
    uintptr_t last = 0;       // the thread of the last hold by the word
    uint32_t streak = 0;      // the last thread's holds in a row
    uint8_t revocations = 0;  // how often the pool changed hands, up to 16
    bool adoptable = false;   // false: shared by design, never owned
    // The line the waiters take.
    Lock word;
    std::atomic<uint32_t> busy{0};    // the owner is inside a fast hold
    std::atomic<uintptr_t> owner{0};  // threadSelf() of the owner, or 0
    uintptr_t setAside = 0;           // the owner while fork() holds the pool
};
// The bytes of the turns, before the word.
inline constexpr size_t kPoolLockTurns = offsetof(PoolLock, word);

inline constexpr uint32_t kAdoptAfter = 64;

// ThreadSanitizer sees the word's acquire and release, but not the
// process-wide fence, so it cannot see that an owner's fast holds and
// everyone else's holds never overlap. Telling it that every hold of a
// pool lock, fast or not, acquires and releases the lock states exactly
// what the fence guarantees (tests/platform/fence_test.cpp proves the
// fence itself). A hold begins for it only once it excludes every other:
// an owner's after its second look at `owner`, a revoker's after its wait
// for the owner's last hold, so that each begins after the last one ended.
#if defined(__SANITIZE_THREAD__)
#  define TESSREL_TSAN 1
#elif defined(__has_feature)
#  if __has_feature(thread_sanitizer)
#    define TESSREL_TSAN 1
#  endif
#endif
#if defined(TESSREL_TSAN)
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
inline void holdBegins(PoolLock &lock) noexcept { __tsan_acquire(&lock); }
inline void holdEnds(PoolLock &lock) noexcept { __tsan_release(&lock); }
#else
inline void holdBegins(PoolLock &) noexcept {}
inline void holdEnds(PoolLock &) noexcept {}
#endif

// Test seams: a test build calls the installed function at each window
// that a race needs, so that a test can hold one side there while it drives
// the other into it (tests/platform/lock_test.cpp, fork_test.cpp); random
// timing never hits a window a few instructions wide. Other builds have
// none.
enum class Seam {
    kOwnerWindow,  // ownerEnter: `owner` read as this thread, `busy` not yet set
    kOwnerBusy,    // ownerWait: the owner's `busy` seen set, before waiting
    kForkCopy,     // fork(): every owner waited for, the copy not yet made
};
#if defined(TESSREL_TESTING)
using SeamFn = void (*)(Seam, PoolLock &);
extern std::atomic<SeamFn> g_seam;
inline void seam(Seam at, PoolLock &lock) noexcept {
    if (SeamFn f = g_seam.load(std::memory_order_acquire)) f(at, lock);
}
#else
inline void seam(Seam, PoolLock &) noexcept {}
#endif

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

// Whether the process has ever had a thread besides the first: until it
// has, no exit() can run under another thread (memory/startup.cpp). Always
// true where the system does not say.
bool everMultiThreaded() noexcept;

// `owned` false makes a lock that every thread takes by its word for ever:
// for a pool that is shared by design.
inline void poolLockInit(PoolLock &lock, bool owned) noexcept {
    lock.adoptable = owned;
    // Relaxed: no other thread knows the lock yet. Whatever hands the pool
    // to one (a release store, a mutex, a thread's start) publishes this
    // store with the rest of the pool.
    lock.owner.store(owned && processFenceReady() ? threadSelf() : 0, std::memory_order_relaxed);
}

// The owner's way out of a fast hold. True when a revoker may be waiting
// for it: ownerWakeRevoker then wakes it.
inline bool ownerLeaveQuiet(PoolLock &lock) noexcept {
    // Release: the hold's changes before `busy` reads clear, for the revoker
    // whose acquire load in ownerWait sees it.
    noteHolds(-1);
    holdEnds(lock);
    lock.busy.store(0, std::memory_order_release);
    // Keeps the compiler from moving the load of `owner` above the store;
    // the CPU may, and then a revocation is seen one hold late, which only
    // costs the revoker a wait (wordWait re-checks `busy`).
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
    seam(Seam::kOwnerWindow, lock);
    lock.busy.store(1, std::memory_order_relaxed);
    // The Dekker's store-load barrier is the revoker's processFence, not an
    // instruction here: this only keeps the compiler from moving the load
    // above the store.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    // Relaxed: `owner` reads self only by this thread's own store (at the
    // pool's creation or its adoption, under the word), so there is nothing
    // of another thread's to acquire here; the word's holds were ordered
    // before by the word itself.
    if (lock.owner.load(std::memory_order_relaxed) == self) {
        noteHolds(1);
        holdBegins(lock);
        return true;
    }
    // Revoked in the window: no hold began. Release: pairs with ownerWait's
    // acquire, as at the end of a hold.
    lock.busy.store(0, std::memory_order_release);
    ownerWakeRevoker(lock);
    return false;
}

// Waits for the owner's fast hold to end: a few stores, unless the owner
// was preempted inside it, so a short spin and then a sleep.
[[gnu::noinline]] inline void ownerWait(PoolLock &lock) noexcept {
    // Acquire: pairs with ownerLeaveQuiet's release, so that the owner's
    // last hold's changes are the revoker's.
    for (uint32_t spent = 0; lock.busy.load(std::memory_order_acquire); ++spent) {
        if (spent == 0) seam(Seam::kOwnerBusy, lock);
        if (spent < kSpinBudget)
            cpuRelax();
        else
            wordWait(lock.busy, 1);
    }
}

// The revocation, under the word: the owner loses the fast path, and once
// the fence has made that visible to it, its last fast hold is waited for.
// The fence is a full barrier on this thread too, so the store of `owner`
// cannot pass the loads of `busy` after it.
inline void revoke(PoolLock &lock) noexcept {
    lock.owner.store(0, std::memory_order_relaxed);
    fenceOrAbort();
    ownerWait(lock);
}

// The word, with a revocation when the pool is another thread's, and an
// adoption when this thread keeps coming alone. `mayRevoke` false leaves
// any owner its fast path: for a pool's destruction, which nobody else may
// use meanwhile.
[[gnu::noinline]] inline void poolLockSlow(PoolLock &lock, bool mayRevoke) noexcept {
    lockEnter(lock.word);
    noteHolds(1);
    if (!mayRevoke) return holdBegins(lock);
    const uintptr_t self = threadSelf();
    const uintptr_t owner = lock.owner.load(std::memory_order_relaxed);
    if (owner && owner != self) {
        revoke(lock);
        if (lock.revocations < 16) ++lock.revocations;
        lock.last = self;
        lock.streak = 1;
    } else if (lock.last != self) {
        lock.last = self;
        lock.streak = 1;
    } else if (++lock.streak >= (kAdoptAfter << lock.revocations) && lock.adoptable &&
               // Relaxed: the word is ours; 1 (no waiter) is only a hint, and
               // a waiter that comes just after finds an owner to revoke.
               !owner && lock.word.word.load(std::memory_order_relaxed) == 1 && processFenceReady()) {
        // Relaxed: the word's release, when this hold ends, publishes it
        // with everything before it.
        lock.owner.store(self, std::memory_order_relaxed);
    }
    // Only now, after any revocation has waited for the owner's last hold,
    // does this hold begin for ThreadSanitizer: it then follows that hold's
    // end by the lock's own annotation, not only by `busy`.
    holdBegins(lock);
}

// Whether the calling thread may change what `lock` guards, for the debug
// assertions of code that relies on its caller's hold (as SQLite's
// sqlite3_mutex_held): the word is taken or an owner is inside a fast
// hold, and, where holds are counted (base.h), this thread holds a pool
// lock. `owner` cannot say whose fast hold it is: a revoker or fork()
// clears it while the owner is still inside.
inline bool held(const PoolLock &lock) noexcept {
    // Relaxed: a holder reads its own stores; for anyone else the answer
    // is a guess either way.
    const bool taken = lock.word.word.load(std::memory_order_relaxed) != 0 ||
                       lock.busy.load(std::memory_order_relaxed) != 0;
    return taken && poolLockHeldHere();
}

class PoolGuard {
public:
    explicit PoolGuard(PoolLock &lock, bool mayRevoke = true) noexcept : lock_(lock), fast_(ownerEnter(lock)) {
        if (!fast_) poolLockSlow(lock_, mayRevoke);
    }
    // For a caller whose own ownerEnter has just failed: straight to the
    // word, without a second look at the owner. Whoever owns the pool now,
    // the word and the fast hold still exclude each other (poolLockSlow).
    struct ByWord {};
    PoolGuard(PoolLock &lock, ByWord) noexcept : lock_(lock), fast_(false) { poolLockSlow(lock_, true); }
    ~PoolGuard() {
        if (fast_) {
            ownerLeave(lock_);
        } else {
            noteHolds(-1);
            holdEnds(lock_);
            lockLeave(lock_.word);
        }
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
// take no process-wide lock (posix_fork.cpp). Windows has no fork: nothing
// to do.
#if defined(_WIN32)
struct ForkLink {};
inline void forkTrack(ForkLink &, PoolLock &) noexcept {}
inline void forkUntrack(ForkLink &) noexcept {}
#else
// Neighbouring links are written as locks come and go: its holder keeps it
// off the line of the lock it tracks.
struct ForkLink {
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
