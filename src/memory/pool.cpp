// SPDX-License-Identifier: MIT
// Memory pools: a pool is a LIST sentinel and every block a list node
// followed by the caller's bytes. Blocks come from the heap, and the heap
// work runs outside the pool's lock, which guards only the links.
//
// A lock per pool, not one for the process: one lock for every pool made
// threads that each use a pool of their own (what the per-thread slots are
// for) slower together than one thread alone (bench/bench.cpp
// Threads/own_pool; docs/performance.md). Each pool's record carries its
// lock, on a cache line of its own beside the sentinel's (PoolRecord), taken
// only by that pool's operations, and under the same rules as ever: held
// for a few pointer writes, never while a descriptor's function or the heap
// runs, never entered while held. Creation and destruction take no
// process-wide lock; they touch one shard of the fork registry (platform.h),
// which keeps every pool's lock sound in a child of fork().
//
// The thread that uses a pool alone takes its lock without an atomic
// instruction (platform.h, PoolLock). Only that hold is inline in
// DmiPoolAlloc and DmiPoolFree, the rest behind tail calls, so that the
// fast path keeps only what it needs across its one heap call
// (bench/bench.cpp Alloc32/pool).
//
// A tree operation through the pool's own descriptor holds the lock once per
// batch, not once per block (memory/batch.h, runBatched): the heap calls and
// the library's instructions are as block by block, and what goes is the
// locked instructions per block, which waited for the stores into the
// fresh block (callgrind on bench/bench.cpp's reference tree).
#include <new>

#include "memory/batch.h"
#include "list/list.h"
#include "platform/platform.h"

namespace platform = tessrel::platform;
using namespace tessrel::detail;

namespace {

static_assert(sizeof(ListNode) == 2 * sizeof(void *) && kPoolHeader >= sizeof(ListNode));
static_assert(kPoolHeader % alignof(std::max_align_t) == 0);

// The pool handle is the record's sentinel. The sentinel and the lock's
// word have a line each: threads that wait for a shared pool take the
// word's line from its holder (a compare-exchange, an exchange to 2), and
// with the sentinel beside it the holder then had to take it back to link
// a block. Apart, the sentinel's line stays with whoever holds the pool, and
// so do the lock's turns, which end that line (platform.h, PoolLock;
// bench/bench.cpp Threads/shared_pool on 4 and 8 threads, figures in
// docs/performance.md). For the owner both lines stay in
// its cache. The fork link, which only the creation and destruction of
// pools on the same shard (the same thread's, as a rule) write, follows
// the word.
constexpr size_t kRecordPad = platform::kCacheLine - sizeof(ListNode) - 2 * sizeof(void *) - platform::kPoolLockTurns;
struct alignas(platform::kCacheLine) PoolRecord {
    ListNode blocks;                        // first: the handle is its address
    void *allocation;                       // what the heap returned, for its release
    const DmiMemDsc *descriptor = nullptr;  // the one DmiCreatePoolMemDsc made for it
    char pad[kRecordPad];
    platform::PoolLock lock;  // its turns end the first line, its word starts the second
    platform::ForkLink fork;
};
static_assert(sizeof(PoolRecord) <= 2 * platform::kCacheLine);
static_assert(offsetof(PoolRecord, lock) + platform::kPoolLockTurns == platform::kCacheLine);
static_assert(offsetof(PoolRecord, blocks) == 0);

PoolRecord *recordOf(DmiPool pool) noexcept { return static_cast<PoolRecord *>(pool); }

ListNode *header(void *block) noexcept {
    return reinterpret_cast<ListNode *>(static_cast<char *>(block) - kPoolHeader);
}
void *bytes(ListNode *node) noexcept { return node ? reinterpret_cast<char *>(node) + kPoolHeader : nullptr; }

// The pool's own heap calls, never under its lock.
void *heapAlloc(size_t size) noexcept {
    TESSREL_ASSERT_NO_POOL_LOCK();
    return std::malloc(size);
}
void heapFree(void *p) noexcept {
    TESSREL_ASSERT_NO_POOL_LOCK();
    std::free(p);
}

ListNode *newBlock(uint32_t size) noexcept {
    return size <= UINT32_MAX - kPoolHeader ? static_cast<ListNode *>(heapAlloc(size + kPoolHeader)) : nullptr;
}

// The links of a pool's blocks change only under the pool's lock, and
// these are every change of them: debug builds assert the hold at each.
void linkBlock(PoolRecord *r, ListNode *node) noexcept {
    assert(platform::held(r->lock));
    ListAddTail(&r->blocks, node);
}
void dropBlock(PoolRecord *r, ListNode *node) noexcept {
    assert(platform::held(r->lock));
    ListDrop(&r->blocks, node);
}

void *enumResult(ListNode *node, DmiStatus *status) noexcept {
    if (status) *status = node ? DmiErrNone : DmiErrNoMoreBlocks;
    return bytes(node);
}

}  // namespace

namespace tessrel::detail {

// A pool descriptor's functions, read from data: the exported functions'
// own addresses, which a caller that compares a descriptor's allocate with
// DmiPoolAlloc sees too. Taken in code, clang's -fno-semantic-interposition
// would hand out the library's local address instead; a writable object of
// external linkage is never folded into the code.
constinit DmiAllocFn g_poolAllocate = DmiPoolAlloc;
constinit DmiFreeFn g_poolRelease = DmiPoolFree;

// The heap's blocks are aligned to 16 bytes at most: the record is placed
// on the first whole line of a block a line longer, so no other pool's
// record, nor the heap's own header of a neighbour, shares its lines.
DmiPool createPool(bool owned) noexcept {
    void *raw = heapAlloc(sizeof(PoolRecord) + platform::kCacheLine - 1);
    if (!raw) return nullptr;
    constexpr uintptr_t kMask = platform::kCacheLine - 1;
    auto *r = reinterpret_cast<PoolRecord *>((reinterpret_cast<uintptr_t>(raw) + kMask) & ~kMask);
    // Default-initialised, not zeroed: each field is set once, and no
    // string instruction fills the record's padding (bench/bench.cpp PoolLife).
    new (r) PoolRecord;
    r->blocks.next = r->blocks.prev = &r->blocks;
    platform::poolLockInit(r->lock, owned);
    r->allocation = raw;
    platform::forkTrack(r->fork, r->lock);
    return r;
}

DmiStatus destroyPool(DmiPool pool) noexcept {
    if (!pool) return DmiErrNone;
    PoolRecord *r = recordOf(pool);
    platform::forkUntrack(r->fork);
    // Nobody else may use a pool that is being destroyed; one hold of its
    // lock still orders every other thread's last change of the links before
    // the walk. It leaves the owner's fast path alone: a pool handed to
    // another thread for its destruction pays no fence. The blocks then go
    // back to the heap outside any lock, oldest first; the links die with the
    // pool, so none is undone.
    ListNode *n;
    {
        platform::PoolGuard guard(r->lock, false);
        n = r->blocks.next;
    }
    while (n != &r->blocks) {
        ListNode *next = n->next;
        heapFree(n);
        n = next;
    }
    heapFree(r->allocation);
    return DmiErrNone;
}

// DmiPoolAlloc and DmiPoolFree take the owner's fast hold inline and leave
// everything else to a function of its own, reached by a tail call: the
// fast path then keeps only what it needs across its one heap call.
namespace {

[[gnu::noinline]] void *linkSlow(PoolRecord *r, ListNode *node, DmiStatus *status) noexcept {
    {
        platform::PoolGuard guard(r->lock, platform::PoolGuard::ByWord{});
        linkBlock(r, node);
    }
    if (status) *status = DmiErrNone;
    return bytes(node);
}

[[gnu::noinline]] DmiStatus dropSlow(PoolRecord *r, ListNode *node) noexcept {
    {
        platform::PoolGuard guard(r->lock, platform::PoolGuard::ByWord{});
        dropBlock(r, node);
    }
    heapFree(node);
    return DmiErrNone;
}

// A revoker waits for the owner's hold that has just ended.
[[gnu::noinline]] void *wakeAndReturn(PoolRecord *r, void *result) noexcept {
    platform::ownerWakeRevoker(r->lock);
    return result;
}
[[gnu::noinline]] DmiStatus wakeAndFree(PoolRecord *r, ListNode *released) noexcept {
    platform::ownerWakeRevoker(r->lock);
    heapFree(released);
    return DmiErrNone;
}

}  // namespace

void *poolAlloc(uint32_t size, DmiPool pool, DmiStatus *status) noexcept {
    ListNode *node = newBlock(size);
    if (!node) {
        if (status) *status = DmiErrOutOfMemory;
        return nullptr;
    }
    PoolRecord *r = recordOf(pool);
    if (!platform::ownerEnter(r->lock)) return linkSlow(r, node, status);
    linkBlock(r, node);
    const bool revoked = platform::ownerLeaveQuiet(r->lock);
    if (status) *status = DmiErrNone;
    if (revoked) return wakeAndReturn(r, bytes(node));
    return bytes(node);
}

DmiStatus poolFree(void *block, DmiPool pool) noexcept {
    if (!block) return DmiErrNone;
    ListNode *node = header(block);
    PoolRecord *r = recordOf(pool);
    if (!platform::ownerEnter(r->lock)) return dropSlow(r, node);
    dropBlock(r, node);
    if (platform::ownerLeaveQuiet(r->lock)) return wakeAndFree(r, node);
    heapFree(node);
    return DmiErrNone;
}

void poolLink(DmiPool pool, ListNode *node) noexcept { linkBlock(recordOf(pool), node); }
void poolDrop(DmiPool pool, ListNode *node) noexcept { dropBlock(recordOf(pool), node); }
void poolSplice(DmiPool pool, ListNode *chain) noexcept {
    assert(platform::held(recordOf(pool)->lock));
    ListSpliceTail(&recordOf(pool)->blocks, chain);
}

// ------------------------------------------------------------ batches

// True when dsc is the descriptor that DmiCreatePoolMemDsc made for its
// pool, with that pool's functions and context still in place. Checked at
// each operation: the record's fields are public. A descriptor with the
// pool's functions names a pool in its context (DmiPoolAlloc would use it
// as one), so its record may be read.
static bool isPoolMemDsc(const DmiMemDsc *dsc) noexcept {
    return dsc->allocate == g_poolAllocate && dsc->release == g_poolRelease && dsc->context &&
           recordOf(dsc->context)->descriptor == dsc;
}

bool runBatched(DmiMemDsc *dsc, void (*run)(void *context, DmiMemDsc *batch), void *context) noexcept {
    if (!isPoolMemDsc(dsc)) return false;
    PoolBatch batch(dsc);
    run(context, batch.dsc());
    return true;
}

PoolBatch::PoolBatch(const DmiMemDsc *pool) noexcept
    : dsc_{allocate, release, pool->onError, this},
      pool_(pool->context),
      mine_(recordOf(pool_)->lock.owner.load(std::memory_order_relaxed) == platform::threadSelf()),
      made_{&made_, &made_} {}

void *PoolBatch::allocate(uint32_t size, void *context, DmiStatus *status) noexcept {
    auto *b = static_cast<PoolBatch *>(context);
    if (b->released_) b->settle(false);  // the heap's order: released blocks go first
    ListNode *node = newBlock(size);
    if (node) ListAddTail(&b->made_, node);
    if (status) *status = node ? DmiErrNone : DmiErrOutOfMemory;
    return bytes(node);
}

DmiStatus PoolBatch::release(void *block, void *context) noexcept {
    auto *b = static_cast<PoolBatch *>(context);
    if (b->mine_) return poolFree(block, b->pool_);
    if (!block) return DmiErrNone;
    b->gone_[b->released_++] = header(block);
    if (b->released_ == kHold) b->settle(false);
    return DmiErrNone;
}

// A released block is in the chain (a failed operation's own) or in the
// pool (a copy's destination held it); the unlink is the same for both.
void PoolBatch::settle(bool link) noexcept {
    PoolRecord *r = recordOf(pool_);
    {
        platform::PoolGuard guard(r->lock);
        // The blocks go back to the heap next: their own links stay as they are.
        for (uint32_t i = 0; i < released_; ++i) poolDrop(pool_, gone_[i]);
        if (link) poolSplice(pool_, &made_);
    }
    for (uint32_t i = 0; i < released_; ++i) heapFree(gone_[i]);
    released_ = 0;
}

}  // namespace tessrel::detail

extern "C" {

DmiPool DmiCreatePool(void) { return createPool(); }

DmiStatus DmiDestroyPool(DmiPool pool) { return destroyPool(pool); }

void *DmiPoolAlloc(uint32_t size, DmiPool pool, DmiStatus *status) { return poolAlloc(size, pool, status); }

DmiStatus DmiPoolFree(void *block, DmiPool pool) { return poolFree(block, pool); }

DmiMemDsc *DmiCreatePoolMemDsc(DmiErrorFn onError, DmiStatus *status) {
    DmiStatus st = DmiErrOutOfMemory;
    DmiMemDsc *dsc = nullptr;
    if (DmiPool pool = createPool()) {
        dsc = createMemDsc(g_poolAllocate, g_poolRelease, onError, pool, &st);
        if (dsc)
            recordOf(pool)->descriptor = dsc;
        else
            destroyPool(pool);
    }
    if (status) *status = st;
    return dsc;
}

DmiStatus DmiDestroyPoolMemDsc(DmiMemDsc *dsc) {
    if (!dsc) return DmiErrNone;
    DmiStatus st = destroyPool(dsc->context);
    DmiStatus st2 = destroyMemDsc(dsc);
    return st != DmiErrNone ? st : st2;
}

void *DmiGetFirstPoolBlock(DmiPool pool, DmiStatus *status) {
    PoolRecord *r = recordOf(pool);
    ListNode *node;
    {
        platform::PoolGuard guard(r->lock);
        node = ListFirst(&r->blocks);
    }
    return enumResult(node, status);
}

void *DmiGetNextPoolBlock(void *block, DmiPool pool, DmiStatus *status) {
    PoolRecord *r = recordOf(pool);
    ListNode *node;
    {
        platform::PoolGuard guard(r->lock);
        node = ListNext(&r->blocks, header(block));
    }
    return enumResult(node, status);
}

}  // extern "C"
