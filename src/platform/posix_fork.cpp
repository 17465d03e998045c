// SPDX-License-Identifier: MIT
// Every pool lock sound in a child of fork() (platform.h, "fork"): the
// registry of tracked locks and the fork handlers that take them all.
#include <pthread.h>

#include <atomic>

#include "list/list.h"
#include "platform/base.h"
#include "platform/platform.h"
#include "platform/posix.h"

namespace tessrel::platform {

namespace {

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
// on its word: bench/bench.cpp PoolLife, docs/performance.md.) The link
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
// waits for the word; it finds its fast path again afterwards. Where no
// lock had an owner (every process whose barrier is missing or refused)
// there is nothing to fence, and fork() never ends the process for the
// want of one (posix_fence.cpp, the rule).
bool takeForFork(PoolLock &l) noexcept {
    lockEnter(l.word);
    // Relaxed: only holders of the word store `owner` (an owner never
    // does), so under it this load sees the last store; the fence below
    // orders the clearing before the waits for `busy`.
    l.setAside = l.owner.load(std::memory_order_relaxed);
    l.owner.store(0, std::memory_order_relaxed);
    return l.setAside != 0;
}
void giveBackInParent(PoolLock &l) noexcept {
    l.owner.store(l.setAside, std::memory_order_relaxed);
    lockLeave(l.word);
}
// The child's only thread is the one that took every lock: free them
// outright; nobody sleeps on them here. An owner that has no thread in the
// child keeps its lock, harmlessly: no thread of the child matches it but
// one that the child's C library gives its thread control block later, and
// then that thread is the one owner. And no hold is under way in the child,
// so `busy` is cleared: an owner that read itself as the owner before fork
// set it aside stores `busy` and then finds the revocation and withdraws,
// and that store may land after fork's wait and before the copy, where
// nobody would withdraw it (a child's first hold then waits for ever).
void giveBackInChild(PoolLock &l) noexcept {
    l.owner.store(l.setAside, std::memory_order_relaxed);
    l.busy.store(0, std::memory_order_relaxed);
    l.word.word.store(0, std::memory_order_relaxed);
}

// The shards first, whose lists are walked only once their owners are out;
// then the pools on them.
void forkPrepare() {
    bool owned = false;
    for (Shard &s : g_shards) owned |= takeForFork(s.lock);
    if (owned) fenceOrAbort();
    for (Shard &s : g_shards) ownerWait(s.lock);
    owned = false;
    for (Shard &s : g_shards) eachTracked(s, [&](PoolLock &l) { owned |= takeForFork(l); });
    if (owned) fenceOrAbort();
    for (Shard &s : g_shards) eachTracked(s, ownerWait);
    for (Shard &s : g_shards) eachTracked(s, [](PoolLock &l) { seam(Seam::kForkCopy, l); });
    sleepForkPrepare();
}
void forkParent() {
    sleepForkParent();
    for (Shard &s : g_shards) eachTracked(s, giveBackInParent);
    for (Shard &s : g_shards) giveBackInParent(s.lock);
}
void forkChild() {
    sleepForkChild();
    for (Shard &s : g_shards) eachTracked(s, giveBackInChild);
    for (Shard &s : g_shards) giveBackInChild(s.lock);
}
// glibc forgets a shared object's handlers when it is unloaded, and a new
// load registers them again.
void registerForkHandlers() { pthread_atfork(forkPrepare, forkParent, forkChild); }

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

}  // namespace tessrel::platform
