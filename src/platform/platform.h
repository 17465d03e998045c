// The operating-system services the memory layer needs, and nothing else:
// one process-wide lock, one thread-local storage index, and the C runtime's
// per-module start-up and shut-down. posix.cpp and win32.cpp implement it;
// no other source includes an OS header.
//
// Loader notifications are the implementations' business too: on ELF a
// module constructor/destructor and a thread-exit hook, on Windows the DLL
// entry point, all of which end in TessrelMain.
#pragma once

#include <cstdint>

namespace tessrel::platform {

// The lock works before lockInit (it is statically initialised) and is never
// entered recursively.
void lockInit() noexcept;
void lockEnter() noexcept;
void lockLeave() noexcept;
void lockDestroy() noexcept;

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

class LockGuard {
public:
    LockGuard() noexcept { lockEnter(); }
    ~LockGuard() { lockLeave(); }
    LockGuard(const LockGuard &) = delete;
    LockGuard &operator=(const LockGuard &) = delete;
};

}  // namespace tessrel::platform
