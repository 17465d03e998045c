// SPDX-License-Identifier: MIT
// Internal functions shared between the library's sources.
//
// The dispatch (alloc, allocZeroed, release) is inline here so that every
// record operation reaches the descriptor without a call of its own. The
// exported DmiAlloc/DmiFree and the hidden DmiAllocZeroed are thin wrappers.
#pragma once

#include "tessrel.h"
#include "types/typelist.h"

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

#if defined(_WIN32)
#  define TESSREL_HIDDEN
#else
#  define TESSREL_HIDDEN __attribute__((visibility("hidden")))
#endif

namespace tessrel::detail {

inline constexpr DmiStatus kNone = DmiErrNone;

extern DmiMemDsc g_sysMemDsc;
// One pointer, published with release and read with acquire: every later
// call sees a change, and no default allocation queues on a lock.
extern std::atomic<DmiMemDsc *> g_defaultMemDsc;

inline DmiMemDsc *resolve(DmiMemDsc *dsc) noexcept {
    return dsc ? dsc : g_defaultMemDsc.load(std::memory_order_acquire);
}

inline void *sysAlloc(uint32_t size, DmiStatus *status) noexcept {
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
    void *p = dsc->allocate(size, dsc->context, st);
    if (!p && dsc->onError) dsc->onError(*st);
    return p;
}

TESSREL_INLINE DmiStatus release(void *block, SysHeap) noexcept {
    if (!block) return DmiErrNone;
    std::free(block);
    return DmiErrNone;
}

TESSREL_INLINE DmiStatus release(void *block, DscHeap heap) noexcept {
    if (!block) return DmiErrNone;
    return heap.dsc->release(block, heap.dsc->context);
}

// Runs f(heap) with the heap that dsc (or the default it stands for) is.
template <class F>
TESSREL_INLINE auto onHeap(DmiMemDsc *dsc, F &&f) noexcept {
    dsc = resolve(dsc);
    if (dsc == &g_sysMemDsc) return f(SysHeap{});
    return f(DscHeap{dsc});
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
// TessrelMain's work, for the loader hooks: a second copy of the library in
// the process (another file, loaded locally) must start and end itself, not
// the copy that the dynamic linker finds first by name.
TESSREL_HIDDEN int loaderEntry(void *module, uint32_t reason, void *reserved) noexcept;
TESSREL_HIDDEN extern DmiAllocFn g_poolAllocate;
TESSREL_HIDDEN extern DmiFreeFn g_poolRelease;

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

TESSREL_HIDDEN DmiStatus DmiClearString(DmiString *str, DmiMemDsc *dsc) noexcept;
TESSREL_HIDDEN DmiStatus DmiClearOctetString(DmiOctetString *str, DmiMemDsc *dsc) noexcept;
TESSREL_HIDDEN DmiStatus DmiClearDataUnion(DmiDataUnion *u, DmiMemDsc *dsc) noexcept;

#define TESSREL_DECLARE_CLEAR(T) TESSREL_HIDDEN DmiStatus DmiClear##T(Dmi##T *rec, DmiMemDsc *dsc) noexcept;
TESSREL_CLEARED_RECORDS(TESSREL_DECLARE_CLEAR)
#undef TESSREL_DECLARE_CLEAR

// 16-bit text routines. Lengths and counts are size_t, so that no text the
// process can hold makes them wrap; DmiWcsToAscii's count is 64-bit signed
// (-1 only for a character above 0xFF, never negative for a success).
TESSREL_HIDDEN size_t DmiWcsLen(const uint16_t *text) noexcept;
TESSREL_HIDDEN uint16_t *DmiWcsCpy(uint16_t *dst, const uint16_t *src) noexcept;
TESSREL_HIDDEN int32_t DmiWcsCmp(const uint16_t *a, const uint16_t *b) noexcept;
TESSREL_HIDDEN uint16_t *DmiWcsNCat(uint16_t *dst, const uint16_t *src, size_t count) noexcept;
TESSREL_HIDDEN int64_t DmiWcsToAscii(char *dst, const uint16_t *src, size_t bound) noexcept;

// Start-up, shut-down and per-thread slots.
typedef DmiMemDsc *DmiThreadSlots[16];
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
