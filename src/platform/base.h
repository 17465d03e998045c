// SPDX-License-Identifier: MIT
// The facts the platform layer shares with the layers above it, stated
// once: the library's visibility macro (from the list below it), the cache
// line, the loader's reason codes and the entry the loader hooks call.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "list/list.h"  // TESSREL_HIDDEN

namespace tessrel::platform {

// What the fields that other cores write are aligned to, so that no two
// unrelated ones share a line.
inline constexpr size_t kCacheLine = 64;

// TessrelMain's reasons: Windows's DLL_PROCESS_DETACH, ..._ATTACH,
// DLL_THREAD_ATTACH and ..._DETACH, which the ELF hooks deliver too.
enum : uint32_t { kProcessDetach = 0, kProcessAttach = 1, kThreadAttach = 2, kThreadDetach = 3 };

// The pool locks' rule, checked where it lives in debug builds: no pool
// lock is held while a descriptor's function runs or the heap is entered
// (a descriptor may call back into the same pool, and the heap may take
// locks of its own). The pool lock counts its holds on this thread, and
// every call of a descriptor or the heap asserts that none is held. On ELF
// only: the count needs native thread-local storage, which mingw's
// emulation would make a dependency of the DLL.
#if defined(NDEBUG) || !defined(__ELF__)
inline void noteHolds(int) noexcept {}
inline bool poolLockHeldHere() noexcept { return true; }  // not counted: not known
#  define TESSREL_ASSERT_NO_POOL_LOCK() ((void)0)
#else
// Initial-exec: a small static TLS block instead of a call into the
// dynamic linker, on which the library would otherwise depend.
inline constinit thread_local int t_poolLocksHeld __attribute__((tls_model("initial-exec"))) = 0;
inline void noteHolds(int change) noexcept { t_poolLocksHeld += change; }
inline bool poolLockHeldHere() noexcept { return t_poolLocksHeld > 0; }
#  define TESSREL_ASSERT_NO_POOL_LOCK() assert(::tessrel::platform::t_poolLocksHeld == 0)
#endif

}  // namespace tessrel::platform

namespace tessrel::detail {
// TessrelMain's work, for the loader hooks (memory/startup.cpp): a second
// copy of the library in the process (another file, loaded locally) must
// start and end itself, not the copy that the dynamic linker finds first by
// name.
TESSREL_HIDDEN int loaderEntry(void *module, uint32_t reason, void *reserved) noexcept;
}  // namespace tessrel::detail
