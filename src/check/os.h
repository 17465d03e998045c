// SPDX-License-Identifier: MIT
// The few operating-system services of the checking descriptor library
// (tessrel_check), which is not part of libtessrel: a lock per checker, the
// process-wide lock of the list of checkers, the calling thread's id and
// name, and a per-process cookie. os_posix.cpp and os_win32.cpp implement
// it; nothing else of the checker includes an OS header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessrel::check::os {

struct Lock;  // opaque, from the C heap

// Null when the heap refuses it. Every lock, and the registry's, is sound
// across fork(): the child finds them free and every checker whole (the
// forking thread takes them all first; POSIX only, Windows has no fork).
Lock *lockCreate() noexcept;
void lockDestroy(Lock *lock) noexcept;
void lockEnter(Lock *lock) noexcept;
void lockLeave(Lock *lock) noexcept;
// Whether the calling thread holds `lock`, for the assertions of the code
// that must run under it or outside it (as SQLite's sqlite3_mutex_held).
bool lockHeld(const Lock *lock) noexcept;

// The lock of the list of every checker: statically initialised. Taken
// before a checker's own lock, never after it.
void registryEnter() noexcept;
void registryLeave() noexcept;

// The calling thread: the platform's own id (pthread_self,
// GetCurrentThreadId) and its name, or "" where it has none.
uint64_t threadId() noexcept;
void threadName(char *out, size_t size) noexcept;

// A value that differs between processes, for the block headers' magic.
uint64_t processCookie() noexcept;

}  // namespace tessrel::check::os
