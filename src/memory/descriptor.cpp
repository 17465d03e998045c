// SPDX-License-Identifier: MIT
// Memory descriptors and allocation dispatch.
//
// Every block the library hands out comes through a descriptor's allocate
// function; DmiAlloc tells the descriptor's onError of a failure and passes
// the status on unchanged. The system descriptor is a static record over the
// process heap, and the process default starts out as it. Descriptor records
// themselves come from the heap, never through a descriptor.
#include "internal.h"

namespace tessrel::detail {

// The exported functions' own addresses (the library links without
// -Bsymbolic-functions): DmiGetSysMemDsc(NULL)->allocate == DmiSysAlloc in
// every program, PIE or not.
constinit DmiMemDsc g_sysMemDsc = {DmiSysAlloc, DmiSysFree, nullptr, nullptr};
// The process default: one pointer, never null (it starts as the system
// descriptor, and DmiSetDefaultMemDsc ignores null). It is stored with
// release and loaded with acquire instead of being read under a lock: a
// descriptor that one thread sets is seen, with its fields, by every later
// call of any thread, and no default allocation of any thread queues on a
// lock.
constinit std::atomic<DmiMemDsc *> g_defaultMemDsc{&g_sysMemDsc};

DmiMemDsc *createMemDsc(DmiAllocFn allocate, DmiFreeFn release, DmiErrorFn onError, void *context,
                        DmiStatus *status) noexcept {
    auto *dsc = static_cast<DmiMemDsc *>(std::malloc(sizeof(DmiMemDsc)));
    if (dsc) *dsc = DmiMemDsc{allocate, release, onError, context};
    if (status) *status = dsc ? DmiErrNone : DmiErrOutOfMemory;
    return dsc;
}

DmiStatus destroyMemDsc(DmiMemDsc *dsc) noexcept {
    std::free(dsc);
    return DmiErrNone;
}

}  // namespace tessrel::detail

using namespace tessrel::detail;

extern "C" {

DmiMemDsc *DmiCreateMemDsc(DmiAllocFn allocate, DmiFreeFn release, DmiErrorFn onError, void *context,
                           DmiStatus *status) {
    return createMemDsc(allocate, release, onError, context, status);
}

DmiStatus DmiDestroyMemDsc(DmiMemDsc *dsc) { return destroyMemDsc(dsc); }

void *DmiAlloc(uint32_t size, DmiMemDsc *dsc, DmiStatus *status) { return alloc(size, dsc, status); }

void *DmiAllocZeroed(uint32_t size, DmiMemDsc *dsc, DmiStatus *status) noexcept {
    return allocZeroed(size, dsc, status);
}

DmiStatus DmiFree(void *block, DmiMemDsc *dsc) { return release(block, dsc); }

void *DmiSysAlloc(uint32_t size, void *, DmiStatus *status) { return sysAlloc(size, status); }

DmiStatus DmiSysFree(void *block, void *) {
    std::free(block);
    return DmiErrNone;
}

DmiStatus DmiSetDefaultMemDsc(DmiMemDsc *dsc) {
    if (dsc) g_defaultMemDsc.store(dsc, std::memory_order_release);
    return DmiErrNone;
}

DmiMemDsc *DmiGetDefaultMemDsc(DmiStatus *status) {
    DmiMemDsc *dsc = g_defaultMemDsc.load(std::memory_order_acquire);
    if (status) *status = DmiErrNone;
    return dsc;
}

DmiMemDsc *DmiGetSysMemDsc(DmiStatus *status) {
    if (status) *status = DmiErrNone;
    return &g_sysMemDsc;
}

}  // extern "C"
