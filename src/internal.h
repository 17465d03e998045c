// SPDX-License-Identifier: MIT
// The memory layer's internal functions, shared between the library's sources.
//
// The dispatch (alloc, allocZeroed, release) is inline here so that every
// record operation reaches the descriptor without a call of its own. The
// exported DmiAlloc/DmiFree and the hidden DmiAllocZeroed are thin wrappers.
#pragma once

#include "platform/base.h"
#include "tessrel.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

// The dispatch is inlined into every record operation even where the
// compiler would not: a record's size is then a constant at its zero fill
// (a few stores instead of a memset call), and no call is made per block.
#define TESSREL_INLINE [[gnu::always_inline]] inline


namespace tessrel::detail {

// Descriptor slots per thread (DmiSetMemDsc, DmiGetMemDsc).
inline constexpr uint32_t kSlots = 16;

extern DmiMemDsc g_sysMemDsc;
// One pointer, published with release and read with acquire: every later
// call sees a change, and no default allocation queues on a lock.
extern std::atomic<DmiMemDsc *> g_defaultMemDsc;

inline DmiMemDsc *resolve(DmiMemDsc *dsc) noexcept {
    return dsc ? dsc : g_defaultMemDsc.load(std::memory_order_acquire);
}

inline void *sysAlloc(uint32_t size, DmiStatus *status) noexcept {
    TESSREL_ASSERT_NO_POOL_LOCK();
    void *p = std::malloc(size);
    // The compiler may not see where p came from: a zero fill that follows
    // would otherwise turn malloc into calloc, a call DmiSysAlloc never makes.
    asm volatile("" : "+r"(p));
    if (status) *status = p ? DmiErrNone : DmiErrOutOfMemory;
    return p;
}

// The heap of one tree operation, told apart once for the whole operation
// instead of at every block: the system descriptor (never changed, no
// onError: the heap itself, called directly, sees exactly the calls
// DmiSysAlloc and DmiSysFree would make) or any other descriptor, already
// resolved. A descriptor's fields are still read at each call: they are
// the caller's to change.
struct SysHeap {};
struct DscHeap {
    DmiMemDsc *dsc;
};

// What the types layer allocates through: one of the two, or a descriptor
// resolved at each block (a lone DmiAlloc, say).
template <class H>
concept Heap = std::is_same_v<H, SysHeap> || std::is_same_v<H, DscHeap> || std::is_same_v<H, DmiMemDsc *>;

TESSREL_INLINE void *alloc(uint32_t size, SysHeap, DmiStatus *status) noexcept { return sysAlloc(size, status); }

TESSREL_INLINE void *alloc(uint32_t size, DscHeap heap, DmiStatus *status) noexcept {
    DmiMemDsc *dsc = heap.dsc;
    DmiStatus scratch;
    DmiStatus *st = status ? status : &scratch;
    *st = DmiErrNone;
    TESSREL_ASSERT_NO_POOL_LOCK();
    void *p = dsc->allocate(size, dsc->context, st);
    if (!p && dsc->onError) dsc->onError(*st);
    return p;
}

TESSREL_INLINE DmiStatus release(void *block, SysHeap) noexcept {
    if (!block) return DmiErrNone;
    TESSREL_ASSERT_NO_POOL_LOCK();
    std::free(block);
    return DmiErrNone;
}

TESSREL_INLINE DmiStatus release(void *block, DscHeap heap) noexcept {
    if (!block) return DmiErrNone;
    TESSREL_ASSERT_NO_POOL_LOCK();
    return heap.dsc->release(block, heap.dsc->context);
}

TESSREL_INLINE void *alloc(uint32_t size, DmiMemDsc *dsc, DmiStatus *status) noexcept {
    dsc = resolve(dsc);
    if (dsc == &g_sysMemDsc) return alloc(size, SysHeap{}, status);
    return alloc(size, DscHeap{dsc}, status);
}

template <Heap H>
TESSREL_INLINE void *allocZeroed(uint32_t size, H heap, DmiStatus *status) noexcept {
    void *p = alloc(size, heap, status);
    if (p) std::memset(p, 0, size);
    return p;
}

TESSREL_INLINE DmiStatus release(void *block, DmiMemDsc *dsc) noexcept {
    if (!block) return DmiErrNone;
    dsc = resolve(dsc);
    if (dsc == &g_sysMemDsc) return release(block, SysHeap{});
    return release(block, DscHeap{dsc});
}

// Hidden twins of exported functions that the library itself calls: the
// calls stay direct and inlinable, while every address the library stores
// or hands out is the exported function's own, the one any caller takes.
TESSREL_HIDDEN DmiMemDsc *createMemDsc(DmiAllocFn allocate, DmiFreeFn release, DmiErrorFn onError, void *context,
                                       DmiStatus *status) noexcept;
TESSREL_HIDDEN DmiStatus destroyMemDsc(DmiMemDsc *dsc) noexcept;
// `owned`: the maker has its lock's fast path (platform.h, PoolLock).
TESSREL_HIDDEN DmiPool createPool(bool owned = true) noexcept;
TESSREL_HIDDEN DmiStatus destroyPool(DmiPool pool) noexcept;
TESSREL_HIDDEN void *poolAlloc(uint32_t size, DmiPool pool, DmiStatus *status) noexcept;
TESSREL_HIDDEN DmiStatus poolFree(void *block, DmiPool pool) noexcept;
TESSREL_HIDDEN extern DmiAllocFn g_poolAllocate;
TESSREL_HIDDEN extern DmiFreeFn g_poolRelease;

// Runs run(context, batch) through a batch of dsc's pool (memory/batch.h:
// one hold of the pool's lock per bounded batch, not per block) and
// returns true, where dsc is the descriptor DmiCreatePoolMemDsc made for its
// pool with that pool's functions still in place; otherwise runs nothing
// and returns false.
TESSREL_HIDDEN bool runBatched(DmiMemDsc *dsc, void (*run)(void *context, DmiMemDsc *batch), void *context) noexcept;

// Every tree operation (construction, copy, duplicate, clear, release) is
// one call of this: f(heap) with the heap its descriptor stands for, told
// apart once for the whole operation. A null descriptor is the default read
// once, here, so every block of the tree comes from one descriptor. The
// system descriptor is the heap itself; a library pool descriptor runs
// through a batch; any other is called block by block. An operation that
// reaches no block (`touches` false: a null record, a copy of numbers)
// never reads the descriptor's fields.
template <class F>
TESSREL_INLINE auto runTree(DmiMemDsc *dsc, bool touches, F &&f) noexcept {
    dsc = resolve(dsc);
    if (dsc == &g_sysMemDsc) return f(SysHeap{});
    if (touches) {
        using R = decltype(f(DscHeap{dsc}));
        struct Run {
            std::remove_reference_t<F> *f;
            R result;
        } run{&f, R{}};
        auto batched = [](void *context, DmiMemDsc *batch) {
            auto *r = static_cast<Run *>(context);
            r->result = (*r->f)(DscHeap{batch});
        };
        if (runBatched(dsc, batched, &run)) return run.result;
    }
    return f(DscHeap{dsc});
}

// A byte count that cannot be expressed in the 32-bit size of DmiAlloc is
// refused before anything is allocated, as a heap would refuse it.
inline bool refuseSize(uint64_t bytes, DmiStatus *status) noexcept {
    if (bytes <= UINT32_MAX) return false;
    if (status) *status = DmiErrOutOfMemory;
    return true;
}

}  // namespace tessrel::detail

// Internal operations with the library's naming, reachable by white-box tests.
extern "C" {
TESSREL_HIDDEN void *DmiAllocZeroed(uint32_t size, DmiMemDsc *dsc, DmiStatus *status) noexcept;

// Start-up, shut-down and per-thread slots.
typedef DmiMemDsc *DmiThreadSlots[tessrel::detail::kSlots];
TESSREL_HIDDEN DmiStatus DmiProcessAttach(uint32_t reason) noexcept;
TESSREL_HIDDEN DmiStatus DmiProcessDetach(uint32_t reason) noexcept;
TESSREL_HIDDEN DmiStatus DmiThreadDetach(void) noexcept;
TESSREL_HIDDEN DmiThreadSlots *DmiGetThreadSlots(DmiStatus *status) noexcept;
TESSREL_HIDDEN DmiThreadSlots *DmiCreateThreadSlots(DmiStatus *status) noexcept;
}

namespace tessrel::detail {
// The slot pool, for tests that enumerate it.
TESSREL_HIDDEN DmiPool threadSlotPool() noexcept;

// The bytes in front of each pool block's caller bytes: its list node (two
// pointers), padded so that the caller's bytes are as aligned as the heap's
// own blocks. Two pointers are not enough everywhere: 8 bytes on 32-bit x86
// Linux, whose heap aligns to 16.
inline constexpr uint32_t kPoolHeader =
    (2 * sizeof(void *) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

#ifdef TESSREL_TESTING
// Platform failures that white-box tests switch on (internal library only).
struct StartupFaults {
    bool tlsAlloc;   // no storage index available
    bool tlsSet;     // storing a thread's value is refused
    bool slotPool;   // the slot pool cannot be created
};
extern StartupFaults g_startupFaults;
#endif
}  // namespace tessrel::detail
