// SPDX-License-Identifier: MIT
// Win32 platform layer.
//
// The loader's notifications: in tessrel.dll, TessrelMain is the entry point
// itself (-Wl,--entry=TessrelMain, cmake/win32.cmake), and runtimeStep runs
// the C runtime's per-module start-up and shut-down for it by calling
// mingw-w64's DllMainCRTStartup, whose _CRT_INIT and __main together are the
// whole of it (_CRT_INIT alone skips GCC's static constructors). The
// DllMain that DllMainCRTStartup ends in has nothing to do: the library's
// own work is TessrelMain's.
//
// A static library (TESSREL_STATIC: the internal library of the tests, or a
// static tessrel) has no entry point of its own. There a module constructor
// and destructor deliver process attach and detach, a TLS callback delivers
// thread detach on the ending thread, and the host's C runtime is already
// running, so runtimeStep has nothing to do.
#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN 1
#endif
#ifndef NOMINMAX
#  define NOMINMAX 1
#endif
#include <windows.h>

#include <cstdlib>

#include "platform/base.h"
#include "platform/parking.h"
#include "platform/platform.h"

namespace tessrel::platform {

// ---------------------------------------------------------------- lock
// The sleep of a lock word's waiter (wordWait and wordWake, platform.h).
// KERNEL32 has no wait on an address (WaitOnAddress lives in
// api-ms-win-core-synch, which the DLL does not import), but it has SRW
// locks and condition variables: the parking places of parking.h, made
// statically.
//
// The word, not a critical section or an SRW lock: measured under Wine it
// was never slower, it needs no creation or deletion, and it keeps the
// enter and leave inline (docs/performance.md).
namespace {
struct SrwMutexCond {
    SRWLOCK mutex;  // SRWLOCK_INIT and CONDITION_VARIABLE_INIT are all zero
    CONDITION_VARIABLE wake;
    void lock() noexcept { AcquireSRWLockExclusive(&mutex); }
    void unlock() noexcept { ReleaseSRWLockExclusive(&mutex); }
    void sleep() noexcept { SleepConditionVariableSRW(&wake, &mutex, INFINITE, 0); }
    void wakeAll() noexcept { WakeAllConditionVariable(&wake); }
};
constinit ParkingPlaces<SrwMutexCond> g_parking = {};
}  // namespace

void wordWait(std::atomic<uint32_t> &word, uint32_t value) noexcept { g_parking.wait(word, value); }
void wordWake(std::atomic<uint32_t> &word, bool) noexcept { g_parking.wake(word); }

// KERNEL32's asymmetric fence: an interrupt on every processor that runs a
// thread of the process. Wine (recognised by ntdll's wine_get_version)
// implements it as a stub that does nothing, up to at least 8.0: a
// store-buffer litmus test around it shows what a barrier forbids
// (tests/platform/fence_test.cpp). There pools get no owner.
// The rule where the barrier is missing or refused is platform.h's (and
// posix_fence.cpp's): no owner, and a revocation that finds none ends the
// process with one line. FlushProcessWriteBuffers cannot fail, so only a
// test build's refusal gets there.
#if defined(TESSREL_TESTING)
constinit std::atomic<int> g_fenceFault{0};
constinit std::atomic<SeamFn> g_seam{nullptr};
#endif
namespace {
[[maybe_unused]] constinit std::atomic<int> g_fenceState{0};  // 0 not known yet, 1 real, 2 none
}
#if defined(TESSREL_NO_FENCE)
bool processFenceReady() noexcept { return true; }
bool processFence() noexcept { return true; }
#else
bool processFenceReady() noexcept {
    // Relaxed, the load and the store: the state publishes nothing else,
    // and every thread that finds it unknown works out the same answer.
    int state = g_fenceState.load(std::memory_order_relaxed);
    if (state == 0) {
        HMODULE ntdll = GetModuleHandleA("ntdll.dll");
        const bool wine = ntdll && GetProcAddress(ntdll, "wine_get_version");
        state = wine ? 2 : 1;
#  if defined(TESSREL_TESTING)
        if (g_fenceFault.load(std::memory_order_relaxed)) state = 2;
#  endif
        g_fenceState.store(state, std::memory_order_relaxed);
    }
    return state == 1;
}
bool processFence() noexcept {
#  if defined(TESSREL_TESTING)
    if (g_fenceFault.load(std::memory_order_relaxed)) {
        g_fenceState.store(2, std::memory_order_relaxed);
        return false;
    }
#  endif
    if (!processFenceReady()) return false;  // Wine's stub is no barrier
    FlushProcessWriteBuffers();
    return true;
}
#endif

void fenceRefused() noexcept {
    static constexpr char line[] =
        "tessrel: the process-wide memory barrier (FlushProcessWriteBuffers) was refused; a pool's fast path "
        "cannot be taken back without it, so the process ends\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, sizeof line - 1, &written, nullptr);
    std::abort();
}
// Where threadSelf has no inline read of the TEB.
uintptr_t threadSelfCall() noexcept { return GetCurrentThreadId(); }
// The loader says when the process is ending (memory/startup.cpp).
bool everMultiThreaded() noexcept { return true; }
// ------------------------------------------------------------ end of lock

// TLS_OUT_OF_INDEXES is all bits set, the same as kNoTlsIndex.
static_assert(TLS_OUT_OF_INDEXES == kNoTlsIndex);
static_assert(DLL_PROCESS_DETACH == kProcessDetach && DLL_PROCESS_ATTACH == kProcessAttach &&
              DLL_THREAD_ATTACH == kThreadAttach && DLL_THREAD_DETACH == kThreadDetach);

TlsIndex tlsAlloc() noexcept { return TlsAlloc(); }
void *tlsGet(TlsIndex index) noexcept { return TlsGetValue(index); }
bool tlsSet(TlsIndex index, void *value) noexcept { return TlsSetValue(index, value) != 0; }
void tlsFree(TlsIndex index) noexcept { TlsFree(index); }

#if defined(TESSREL_STATIC)
namespace {
__attribute__((constructor)) void moduleLoad() { detail::loaderEntry(nullptr, kProcessAttach, nullptr); }
__attribute__((destructor)) void moduleUnload() { detail::loaderEntry(nullptr, kProcessDetach, nullptr); }

void NTAPI threadEnd(PVOID, DWORD reason, PVOID) {
    if (reason == kThreadDetach) detail::loaderEntry(nullptr, kThreadDetach, nullptr);
}
// The loader calls every pointer in the .CRT$XL* sections (between the C
// runtime's __xl_a and __xl_z) for each thread's attach and detach.
__attribute__((section(".CRT$XLT"), used)) const PIMAGE_TLS_CALLBACK g_threadEnd = threadEnd;
}  // namespace

int runtimeStep(void *, uint32_t, void *) noexcept { return 1; }
#else
}  // namespace tessrel::platform

extern "C" {
// mingw-w64's DLL start-up (crtdll.c): the C runtime's per-module work,
// ending in DllMain.
BOOL WINAPI DllMainCRTStartup(HANDLE module, DWORD reason, LPVOID reserved);
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
}

namespace tessrel::platform {
int runtimeStep(void *module, uint32_t reason, void *reserved) noexcept {
    return DllMainCRTStartup(module, reason, reserved) ? 1 : 0;
}
#endif

}  // namespace tessrel::platform
