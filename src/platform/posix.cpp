// SPDX-License-Identifier: MIT
// POSIX platform layer.
//
// The loader's notifications: a module constructor and destructor deliver
// process attach and detach to TessrelMain's work (through its hidden twin,
// so that each copy of the library in a process starts and ends itself),
// and the destructor of the one pthread key delivers thread detach on the
// ending thread. The C runtime's per-module start-up is the loader's own on
// ELF, so runtimeStep has nothing to do.
#ifndef _GNU_SOURCE
#  define _GNU_SOURCE 1
#endif
#include <link.h>
#include <pthread.h>
// TESSREL_NO_FUTEX builds the other systems' sleep on Linux, for its tests.
#if defined(__linux__) && !defined(TESSREL_NO_FUTEX)
#  define TESSREL_FUTEX 1
#  include <linux/futex.h>
#endif
#include <sys/mman.h>
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 32)
#  include <sys/single_threaded.h>
#endif
#include <unistd.h>
#if defined(__linux__)
#  include <linux/membarrier.h>
#  include <sys/syscall.h>
#endif

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/base.h"
#include "platform/parking.h"
#include "platform/platform.h"

namespace tessrel::platform {

#if defined(TESSREL_TESTING)
constinit std::atomic<int> g_fenceFault{0};
#  define TESSREL_FENCE_FAULT(level) (g_fenceFault.load(std::memory_order_relaxed) >= (level))
#else
#  define TESSREL_FENCE_FAULT(level) false
#endif

namespace {

// ---------------------------------------------------------------- lock
// Linux sleeps on the word itself; elsewhere on the parking places of
// parking.h, each a pthread mutex and condition variable.
#if defined(TESSREL_FUTEX)
void futex(std::atomic<uint32_t> &word, int op, uint32_t value) noexcept {
    syscall(SYS_futex, reinterpret_cast<uint32_t *>(&word), op, value, nullptr, nullptr, 0);
}
void parkingPrepare() noexcept {}
void parkingParent() noexcept {}
void parkingChild() noexcept {}
#else
struct Place {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t wake = PTHREAD_COND_INITIALIZER;
    void lock() noexcept { pthread_mutex_lock(&mutex); }
    void unlock() noexcept { pthread_mutex_unlock(&mutex); }
    void sleep() noexcept { pthread_cond_wait(&wake, &mutex); }
    void wakeAll() noexcept { pthread_cond_broadcast(&wake); }
};
ParkingPlaces<Place> g_parking;
// A place's mutex held by another thread at fork() would be held for ever
// in the child: the fork handlers take them all too.
void parkingPrepare() noexcept {
    g_parking.each([](Place &p) { p.lock(); });
}
void parkingParent() noexcept {
    g_parking.each([](Place &p) { p.unlock(); });
}
void parkingChild() noexcept {
    g_parking.each([](Place &p) {
        pthread_mutex_init(&p.mutex, nullptr);
        pthread_cond_init(&p.wake, nullptr);
    });
}
#endif

// --------------------------------------------------------------- fence
// The page-protection fence: a page of the process's own, written and then
// made read-only. Taking a write permission away makes the kernel shoot
// down the page's TLB entry on every CPU that runs a thread of the process,
// by an interrupt, which serialises each of them; a CPU that runs none
// switched the thread out through the scheduler's own barriers. It needs no
// registration, so the first pool of a process with threads does not wait
// for the kernel's grace period that membarrier's expedited registration
// costs, and the first revocation pays one fence, some microseconds
// (bench/bench.cpp FirstPool). One fence at a time: the page's protection
// is shared.
//
// Every call's result is checked. Where mprotect is refused (a sandbox
// installed later), membarrier's global command, which needs no
// registration either, is the fallback barrier, and no later pool gets an
// owner (the rule in platform.h).
constinit Lock g_fenceLock;
constinit void *g_fencePage = nullptr;
[[maybe_unused]] constinit std::atomic<bool> g_fenceFailed{false};

[[maybe_unused]] bool pageFence() noexcept {
    LockGuard guard(g_fenceLock);
    const auto size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    if (TESSREL_FENCE_FAULT(1)) return false;
    if (!g_fencePage) {
        void *page = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED) return false;
        g_fencePage = page;
    } else if (mprotect(g_fencePage, size, PROT_READ | PROT_WRITE) != 0) {
        return false;
    }
    // Dirty, so that the entry is present and writable in this CPU's TLB
    // and the kernel cannot skip the shootdown.
    __atomic_fetch_add(static_cast<int *>(g_fencePage), 1, __ATOMIC_SEQ_CST);
    return mprotect(g_fencePage, size, PROT_READ) == 0;
}

[[maybe_unused]] bool fallbackFence() noexcept {
#if defined(__linux__)
    return !TESSREL_FENCE_FAULT(2) && syscall(SYS_membarrier, MEMBARRIER_CMD_GLOBAL, 0, 0) == 0;
#else
    return false;
#endif
}

// ---------------------------------------------------------------- fork
// The registry of tracked locks: kShards lists, each with a lock of its
// own. Creating or destroying a pool touches one shard, so no process-wide
// lock serialises them. The order is shard locks first, then the tracked
// locks; pool operations take only their pool's lock, and no tracked lock's
// holder waits for a shard. The prepare handler takes every shard, then
// every tracked lock: when fork() copies the process, no pool is halfway
// through a change and no shard is either. Shards, not one list: pools
// that threads make and destroy at once meet on no lock. And a shard's
// lock is a pool's lock, with its fast path for the thread that uses it
// alone: a thread that makes and destroys its own pools pays no atomic
// instruction for the registry (bench/bench.cpp PoolLife).
constexpr unsigned kShards = 64;

struct alignas(kCacheLine) Shard {
    PoolLock lock;
    detail::ListNode head{nullptr, nullptr};  // circular from first use: null links mean empty
    constexpr Shard() noexcept { lock.adoptable = true; }
};
constinit Shard g_shards[kShards];
constinit pthread_once_t g_forkOnce = PTHREAD_ONCE_INIT;
constinit std::atomic<bool> g_forkRegistered{false};

// A link joins the creating thread's shard. Threads are handed shards in
// turn, at their first pool: the threads that live at once meet on no shard
// until there are more than kShards of them, and each finds its shard's
// line in its own cache. (A hash of the stack's address put two of 8
// threads on one shard in some runs, and their creations then took turns
// on its word: 4 times the cost, bench/bench.cpp PoolLife.) The link
// remembers its shard for whichever thread untracks it.
constinit std::atomic<unsigned> g_nextShard{0};
// Initial-exec: one load off the thread pointer, no call.
constinit thread_local unsigned t_shard __attribute__((tls_model("initial-exec"))) = 0;  // the shard + 1

unsigned shardHere() noexcept {
    unsigned s = t_shard;
    if (s == 0) [[unlikely]]
        t_shard = s = g_nextShard.fetch_add(1, std::memory_order_relaxed) % kShards + 1;
    return s - 1;
}

template <class Visit>
void eachTracked(Shard &shard, Visit visit) noexcept {
    if (!shard.head.next) return;
    for (detail::ListNode *n = shard.head.next; n != &shard.head; n = n->next)
        visit(*reinterpret_cast<ForkLink *>(n)->lock);
}

// fork() takes a lock by its word, so that no revocation is under way, and
// sets its owner aside: a revocation of all at once, then one fence for
// all, then each owner's hold is waited for. An owner that comes meanwhile
// waits for the word; it finds its fast path again afterwards.
void takeForFork(PoolLock &l) noexcept {
    lockEnter(l.word);
    l.setAside = l.owner.load(std::memory_order_relaxed);
    l.owner.store(0, std::memory_order_relaxed);
}
void giveBackInParent(PoolLock &l) noexcept {
    l.owner.store(l.setAside, std::memory_order_relaxed);
    lockLeave(l.word);
}
// The child's only thread is the one that took every lock: free them
// outright; nobody sleeps on them here. An owner that has no thread in the
// child keeps its lock, harmlessly: no thread of the child matches it but
// one that the child's C library gives its thread control block later, and
// then that thread is the one owner.
void giveBackInChild(PoolLock &l) noexcept {
    l.owner.store(l.setAside, std::memory_order_relaxed);
    l.word.word.store(0, std::memory_order_relaxed);
}

// The shards first, whose lists are walked only once their owners are out;
// then the pools on them.
void forkPrepare() {
    for (Shard &s : g_shards) takeForFork(s.lock);
    fenceOrAbort();
    for (Shard &s : g_shards) ownerWait(s.lock);
    for (Shard &s : g_shards) eachTracked(s, takeForFork);
    fenceOrAbort();
    for (Shard &s : g_shards) eachTracked(s, ownerWait);
    parkingPrepare();
}
void forkParent() {
    parkingParent();
    for (Shard &s : g_shards) eachTracked(s, giveBackInParent);
    for (Shard &s : g_shards) giveBackInParent(s.lock);
}
void forkChild() {
    parkingChild();
    for (Shard &s : g_shards) eachTracked(s, giveBackInChild);
    for (Shard &s : g_shards) giveBackInChild(s.lock);
}
// glibc forgets a shared object's handlers when it is unloaded, and a new
// load registers them again.
void registerForkHandlers() { pthread_atfork(forkPrepare, forkParent, forkChild); }

// The key that TessrelMain's index stands for; the exit hook needs it.
constinit pthread_key_t g_key = 0;

void threadExit(void *value) {
    // POSIX has already cleared the value; put it back so that thread
    // detach finds the table and returns it to the slot pool.
    pthread_setspecific(g_key, value);
    detail::loaderEntry(nullptr, kThreadDetach, nullptr);
}

// Whether this module came with the program: it is in the initial link map,
// the objects that the loader mapped before the program started (the
// program, what it preloads, and every library they need, in that order;
// dlopen appends after them). Such a module is never unloaded, so its
// destructor runs only when the process ends, and says so with a non-null
// `reserved`, as Windows does. Its attach ran before the loader registered
// its own finaliser, so an exit watch registered there would run too late to
// tell. Decided from the objects' dynamic sections, not from a symbol's
// address: a program built without PIE that takes a function's address
// holds the canonical one itself.
constinit bool g_withProgram = false;

struct LoadedObject {
    const char *path;
    const char *soname;
    const char *strings;
    const ElfW(Dyn) *dynamic;
    bool ours;
};
struct ObjectList {
    LoadedObject *objects;
    size_t count, capacity;
};

int listObject(struct dl_phdr_info *info, size_t, void *data) {
    auto *list = static_cast<ObjectList *>(data);
    if (list->count >= list->capacity) {
        ++list->count;  // counted, not kept: the caller asks again
        return 0;
    }
    LoadedObject o{info->dlpi_name ? info->dlpi_name : "", nullptr, nullptr, nullptr, false};
    const auto own = reinterpret_cast<uintptr_t>(&g_withProgram);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &ph = info->dlpi_phdr[i];
        const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        if (ph.p_type == PT_DYNAMIC) o.dynamic = reinterpret_cast<const ElfW(Dyn) *>(start);
        if (ph.p_type == PT_LOAD && own - start < ph.p_memsz) o.ours = true;
    }
    if (o.dynamic) {
        uintptr_t strtab = 0, soname = 0;
        bool named = false;
        for (const ElfW(Dyn) *d = o.dynamic; d->d_tag != DT_NULL; ++d) {
            if (d->d_tag == DT_STRTAB) strtab = d->d_un.d_ptr;
            if (d->d_tag == DT_SONAME) soname = d->d_un.d_val, named = true;
        }
        // The loader relocates the address in place, except where the
        // section is read-only (the vDSO's).
        if (strtab && strtab < info->dlpi_addr) strtab += info->dlpi_addr;
        o.strings = reinterpret_cast<const char *>(strtab);
        if (o.strings && named) o.soname = o.strings + soname;
        if (!o.strings) o.dynamic = nullptr;
    }
    list->objects[list->count++] = o;
    return 0;
}

const char *baseName(const char *path) noexcept {
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The first object the loader would bind a DT_NEEDED name to: by its
// soname, or by the file it was loaded from.
size_t objectNamed(const ObjectList &list, const char *name) noexcept {
    for (size_t i = 0; i < list.count; ++i) {
        const LoadedObject &o = list.objects[i];
        if ((o.soname && std::strcmp(o.soname, name) == 0) || std::strcmp(o.path, name) == 0 ||
            std::strcmp(baseName(o.path), name) == 0)
            return i;
    }
    return list.count;
}

bool cameWithProgram() noexcept {
    ObjectList list{nullptr, 0, 0};
    for (;;) {  // objects may come meanwhile: size, list, and again if more came
        dl_iterate_phdr(listObject, &list);
        if (list.count <= list.capacity && list.objects) break;
        std::free(list.objects);
        list.capacity = list.count + 8;
        list.count = 0;
        list.objects = static_cast<LoadedObject *>(std::malloc(list.capacity * (sizeof(LoadedObject) + 1)));
        if (!list.objects) return false;
    }
    // The program is the first object; the closure of what it needs, found
    // object by object, marks the initial map's extent.
    bool *initial = reinterpret_cast<bool *>(list.objects + list.capacity);
    std::memset(initial, 0, list.count);
    initial[0] = true;
    size_t last = 0;
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < list.count; ++i) {
            if (!initial[i] || !list.objects[i].dynamic) continue;
            for (const ElfW(Dyn) *d = list.objects[i].dynamic; d->d_tag != DT_NULL; ++d) {
                if (d->d_tag != DT_NEEDED) continue;
                const size_t j = objectNamed(list, list.objects[i].strings + d->d_un.d_val);
                if (j < list.count && !initial[j]) initial[j] = grew = true;
            }
        }
    }
    for (size_t i = 0; i < list.count; ++i)
        if (initial[i]) last = i;
    bool with = false;
    for (size_t i = 0; i <= last; ++i) with = with || list.objects[i].ours;
    std::free(list.objects);
    return with;
}

__attribute__((constructor)) void moduleLoad() {
    g_withProgram = cameWithProgram();
    detail::loaderEntry(nullptr, kProcessAttach, nullptr);
}
__attribute__((destructor)) void moduleUnload() {
    int ending = 1;
    detail::loaderEntry(nullptr, kProcessDetach, g_withProgram ? &ending : nullptr);
}

}  // namespace

#if defined(TESSREL_FUTEX)
void wordWait(std::atomic<uint32_t> &word, uint32_t value) noexcept { futex(word, FUTEX_WAIT_PRIVATE, value); }
void wordWake(std::atomic<uint32_t> &word, bool all) noexcept { futex(word, FUTEX_WAKE_PRIVATE, all ? INT32_MAX : 1); }
#else
void wordWait(std::atomic<uint32_t> &word, uint32_t value) noexcept { g_parking.wait(word, value); }
void wordWake(std::atomic<uint32_t> &word, bool) noexcept { g_parking.wake(word); }
#endif

#if defined(TESSREL_NO_FENCE)
// The variant that the fence's test must catch: a fence that does nothing.
bool processFenceReady() noexcept { return true; }
bool processFence() noexcept { return true; }
#else
bool processFenceReady() noexcept { return !g_fenceFailed.load(std::memory_order_relaxed); }
bool processFence() noexcept {
    if (pageFence()) return true;
    g_fenceFailed.store(true, std::memory_order_relaxed);
    return fallbackFence();
}
#endif

// pthread_t is an integer or a pointer, depending on the system.
uintptr_t threadSelfCall() noexcept { return (uintptr_t)pthread_self(); }

#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 32)
// glibc clears it at the first pthread_create and never sets it again.
bool everMultiThreaded() noexcept { return !__libc_single_threaded; }
#else
bool everMultiThreaded() noexcept { return true; }
#endif

namespace {
// A link joins or leaves its shard under the shard's lock. The shard's owner,
// the thread that makes and destroys its pools, takes its fast hold here and
// calls nothing; every other way in is out of line, reached by a tail call,
// so that this path stays short (bench/bench.cpp PoolLife).
void shardChange(Shard &s, ForkLink &link, bool join) noexcept {
    if (join) {
        if (!s.head.next) s.head.next = s.head.prev = &s.head;
        detail::ListAddTail(&s.head, &link.node);
    } else {
        detail::ListRemove(&s.head, &link.node);
    }
}
[[gnu::noinline]] void shardChangeLocked(Shard &s, ForkLink &link, bool join) noexcept {
    PoolGuard guard(s.lock, PoolGuard::ByWord{});
    shardChange(s, link, join);
}
[[gnu::noinline]] void wakeShardRevoker(Shard &s) noexcept { ownerWakeRevoker(s.lock); }
void shardChangeHere(Shard &s, ForkLink &link, bool join) noexcept {
    if (!ownerEnter(s.lock)) return shardChangeLocked(s, link, join);
    shardChange(s, link, join);
    if (ownerLeaveQuiet(s.lock)) return wakeShardRevoker(s);
}
[[gnu::noinline]] void registerOnce() noexcept {
    pthread_once(&g_forkOnce, registerForkHandlers);
    // Release: pairs with the acquire in forkTrack.
    g_forkRegistered.store(true, std::memory_order_release);
}
}  // namespace

void forkTrack(ForkLink &link, PoolLock &lock) noexcept {
    // Acquire: pairs with the release in registerOnce, after the handlers'
    // registration.
    if (!g_forkRegistered.load(std::memory_order_acquire)) registerOnce();
    link.lock = &lock;
    link.shard = shardHere();
    shardChangeHere(g_shards[link.shard], link, true);
}

void forkUntrack(ForkLink &link) noexcept { shardChangeHere(g_shards[link.shard], link, false); }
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
