// The operating-system services the memory layer needs, and nothing else:
// one process-wide lock, one thread-local storage index, and the C runtime's
// per-module start-up and shut-down. posix.cpp and win32.cpp implement it;
// no other source includes an OS header.
//
// Loader notifications are the implementations' business too: on ELF a
// module constructor/destructor and a thread-exit hook, on Windows the DLL
// entry point, all of which end in TessrelMain.
#pragma once

#include <atomic>
#include <cstdint>

namespace tessrel::platform {

// The lock works before lockInit (it is statically initialised) and is never
// entered recursively.
void lockInit() noexcept;
void lockDestroy() noexcept;

#if defined(__linux__)
// On Linux the uncontended lock is one atomic instruction each way, inline
// in every pool operation; posix.cpp holds the word and the slow paths.
// The word: 0 free, 1 held, 2 held and a waiter may sleep.
struct alignas(64) LockWord {
    std::atomic<uint32_t> value{0};
};
__attribute__((visibility("hidden"))) extern LockWord g_lockWord;
void lockContended() noexcept;  // spin, then sleep until the word is taken
void lockWake() noexcept;       // wake one sleeper

inline void lockEnter() noexcept {
    uint32_t expected = 0;
    if (!g_lockWord.value.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                                  std::memory_order_relaxed))
        lockContended();
}
inline void lockLeave() noexcept {
    if (g_lockWord.value.exchange(0, std::memory_order_release) == 2) lockWake();
}
#else
void lockEnter() noexcept;
void lockLeave() noexcept;
#endif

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
