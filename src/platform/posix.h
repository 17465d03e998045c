// SPDX-License-Identifier: MIT
// What the POSIX platform files tell each other, and no other source sees:
// posix_sleep.cpp's locks that fork() must take, and elf_linkmap.cpp's
// answer for the loader hooks of posix.cpp.
#pragma once

namespace tessrel::platform {

// The sleep's own locks (the parking places where there is no futex),
// taken before fork() and released or made anew after it; nothing to do on
// a futex.
void sleepForkPrepare() noexcept;
void sleepForkParent() noexcept;
void sleepForkChild() noexcept;

// Whether the module that holds `own` came with the program: it is in the
// initial link map (elf_linkmap.cpp says what that means).
bool cameWithProgram(const void *own) noexcept;

}  // namespace tessrel::platform
