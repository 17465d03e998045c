// SPDX-License-Identifier: MIT
// Library start-up and shut-down, and the per-thread descriptor slots.
//
// TessrelMain receives the loader's reasons (on ELF its hidden twin
// loaderEntry does, from the module constructor, destructor and thread-exit
// hook of platform/posix.cpp). The library's own attach work runs after the
// C runtime's start-up, its detach work before the runtime's shut-down. A
// thread's slot table is a block of g_threadSlotPool, reached through the
// thread's storage value, made on its first DmiSetMemDsc and given back when
// the thread ends.
//
// Process detach gives everything back only when the library is unloaded,
// never when the process is ending (the rule Windows documents for DLLs):
// exit() runs the ELF destructor while other threads may still be in slot
// and pool calls, and freeing their tables under them is a use after free.
// The memory goes back to the system with the process a moment later. On
// Windows the loader says which it is (a non-null `reserved`). On ELF a
// module that came with the program is never unloaded, and its destructor
// says so the same way (platform/posix.cpp); for one that dlopen added, an
// atexit handler says so. glibc runs it at exit() before the destructors of
// every library only if it was registered after main began, and at dlclose
// only after the library's own destructor. It is registered at attach,
// which is in time for a dlopen after main. An attach made while the
// process had one thread may be before main (a dlopen from another
// library's constructor), and until a second thread exists no exit() can
// run under another thread; so such an attach registers it again at the
// first slot call of any thread made once the process has had two. That is
// a call no thread that can be in a slot call at exit can skip.
#include <atomic>

#include "internal.h"
#include "platform/platform.h"

namespace platform = tessrel::platform;
using namespace tessrel::detail;

namespace {

using platform::kProcessAttach;
using platform::kProcessDetach;
using platform::kThreadAttach;
using platform::kThreadDetach;

constinit platform::TlsIndex g_tlsIndex = platform::kNoTlsIndex;
constinit DmiPool g_threadSlotPool = nullptr;
constinit std::atomic<bool> g_exiting{false};
constinit std::atomic<bool> g_watchAgain{false};

// C++ linkage on purpose: an extern "C" name stays a global symbol of the
// static archive even in this unnamed namespace.
void noteExit(void *) { g_exiting.store(true, std::memory_order_relaxed); }
}  // namespace

#if !defined(_WIN32)
// Registered for this module: dlclose runs it and forgets it. A plain
// atexit can lose the module (TSan's interceptor does), and a handler left
// for exit() would then call into the unloaded library.
extern "C" int __cxa_atexit(void (*fn)(void *), void *arg, void *dso);
extern "C" void *__dso_handle;
#endif

namespace {
// A refused registration leaves the teardown as it was: nothing worse.
void watchExit() noexcept {
#if defined(_WIN32)
    std::atexit([] { noteExit(nullptr); });  // the DLL's own table, run at its detach
#else
    __cxa_atexit(noteExit, nullptr, &__dso_handle);
#endif
}

#ifdef TESSREL_TESTING
#  define TESSREL_FAULT(name) (g_startupFaults.name)
#else
#  define TESSREL_FAULT(name) false
#endif

// The second exit watch, out of line: the slot calls test one flag.
[[gnu::noinline]] void watchAgain() noexcept {
    if (platform::everMultiThreaded() && g_watchAgain.exchange(false, std::memory_order_relaxed)) watchExit();
}
inline void watchExitLate() noexcept {
    if (g_watchAgain.load(std::memory_order_relaxed)) watchAgain();
}

platform::TlsIndex allocIndex() noexcept {
    return TESSREL_FAULT(tlsAlloc) ? platform::kNoTlsIndex : platform::tlsAlloc();
}

bool setValue(void *value) noexcept { return !TESSREL_FAULT(tlsSet) && platform::tlsSet(g_tlsIndex, value); }

// Every thread takes its slot table from this pool: it has no owner.
DmiPool createSlotPool() noexcept { return TESSREL_FAULT(slotPool) ? nullptr : createPool(false); }

}  // namespace

namespace tessrel::detail {
#ifdef TESSREL_TESTING
constinit StartupFaults g_startupFaults{};
#endif
DmiPool threadSlotPool() noexcept { return g_threadSlotPool; }

int loaderEntry(void *module, uint32_t reason, void *reserved) noexcept {
    switch (reason) {
    case kProcessAttach:
        if (!platform::runtimeStep(module, reason, reserved)) return 0;
        return DmiProcessAttach(reason) == DmiErrNone ? 1 : 0;
    case kThreadAttach:
        if (!platform::runtimeStep(module, reason, reserved)) return 0;
        DmiProcessAttach(reason);
        return 1;
    case kProcessDetach:
        if (reserved || g_exiting.load(std::memory_order_relaxed)) {
            // The process is ending: leave everything to other threads.
            return platform::runtimeStep(module, reason, reserved) ? 1 : 0;
        }
        [[fallthrough]];
    case kThreadDetach:
        DmiProcessDetach(reason);
        return platform::runtimeStep(module, reason, reserved) ? 1 : 0;
    default:
        return 1;
    }
}
}  // namespace tessrel::detail

extern "C" {

int TESSREL_ENTRY_CALL TessrelMain(void *module, uint32_t reason, void *reserved) {
    return loaderEntry(module, reason, reserved);
}

DmiStatus DmiProcessAttach(uint32_t reason) noexcept {
    if (reason != kProcessAttach) return DmiErrNone;
    g_tlsIndex = allocIndex();
    if (g_tlsIndex == platform::kNoTlsIndex) return DmiErrThreadStorage;
    g_threadSlotPool = createSlotPool();
    watchExit();
    g_watchAgain.store(!platform::everMultiThreaded(), std::memory_order_relaxed);
    if (!g_threadSlotPool) {
        // An ELF load cannot fail: without an index the slot functions
        // report DmiErrThreadStorage instead of carving from a missing pool.
        platform::tlsFree(g_tlsIndex);
        g_tlsIndex = platform::kNoTlsIndex;
        return DmiErrThreadStorage;
    }
    return DmiErrNone;
}

DmiStatus DmiProcessDetach(uint32_t reason) noexcept {
    if (reason == kThreadDetach) {
        DmiThreadDetach();
    } else if (reason == kProcessDetach) {
        if (g_tlsIndex != platform::kNoTlsIndex) {
            platform::tlsFree(g_tlsIndex);
            g_tlsIndex = platform::kNoTlsIndex;
        }
        if (g_threadSlotPool) {
            destroyPool(g_threadSlotPool);
            g_threadSlotPool = nullptr;
        }
    }
    return DmiErrNone;
}

DmiStatus DmiThreadDetach(void) noexcept {
    if (g_tlsIndex == platform::kNoTlsIndex) return DmiErrThreadStorage;
    void *table = platform::tlsGet(g_tlsIndex);
    if (!table) return DmiErrNone;
    if (!setValue(nullptr)) return DmiErrThreadStorage;  // stays in the pool until process detach
    return poolFree(table, g_threadSlotPool);
}

DmiThreadSlots *DmiGetThreadSlots(DmiStatus *status) noexcept {
    DmiThreadSlots *slots = nullptr;
    DmiStatus st = DmiErrThreadStorage;
    if (g_tlsIndex != platform::kNoTlsIndex) {
        watchExitLate();
        slots = static_cast<DmiThreadSlots *>(platform::tlsGet(g_tlsIndex));
        st = DmiErrNone;
    }
    if (status) *status = st;
    return slots;
}

DmiThreadSlots *DmiCreateThreadSlots(DmiStatus *status) noexcept {
    DmiStatus st = DmiErrThreadStorage;
    DmiThreadSlots *slots = nullptr;
    if (g_tlsIndex != platform::kNoTlsIndex) {
        watchExitLate();
        slots = static_cast<DmiThreadSlots *>(poolAlloc(sizeof(DmiThreadSlots), g_threadSlotPool, &st));
        if (slots) {
            std::memset(slots, 0, sizeof(DmiThreadSlots));
            if (!setValue(slots)) {
                poolFree(slots, g_threadSlotPool);
                slots = nullptr;
                st = DmiErrThreadStorage;
            }
        }
    }
    if (status) *status = st;
    return slots;
}

DmiStatus DmiSetMemDsc(DmiMemDsc *dsc, uint32_t slot) {
    if (slot >= kSlots) return DmiErrBadSlot;
    DmiStatus st;
    DmiThreadSlots *slots = DmiGetThreadSlots(&st);
    if (!slots && st == DmiErrNone) slots = DmiCreateThreadSlots(&st);
    if (st == DmiErrNone) (*slots)[slot] = dsc;
    return st;
}

DmiMemDsc *DmiGetMemDsc(uint32_t slot, DmiStatus *status) {
    DmiStatus st = DmiErrBadSlot;
    DmiMemDsc *dsc = nullptr;
    if (slot < kSlots) {
        DmiThreadSlots *slots = DmiGetThreadSlots(&st);
        if (slots) dsc = (*slots)[slot];
    }
    if (status) *status = st;
    return dsc;
}

}  // extern "C"
