// SPDX-License-Identifier: MIT
// What the fork tests share (POSIX only): whether this build's sanitizer
// heap can fork beside threads, and waiting for a child with a bound.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

// GCC 12's ASan and TSan heaps take no lock around fork(): a child now and
// then hangs in their malloc when another thread was inside one, whatever
// the library does. glibc's heap is fork-safe; valgrind runs these tests.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#  define TESSREL_FORK_SANITIZED 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#    define TESSREL_FORK_SANITIZED 1
#  endif
#endif

namespace tessrel::test {

// The child's result (the byte it wrote to the pipe, 0: success), or -1 if
// it did not end within the bound (it is killed), -2 if it did not end
// normally or wrote nothing. The exit status is not the result: under
// valgrind it reports the blocks of the parent's other threads, which the
// child inherits without the threads that would free them.
inline int awaitChild(pid_t child, int pipeEnd, std::chrono::steady_clock::duration bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(child, &status, WNOHANG);
        if (r == child) {
            unsigned char result = 0xFF;
            if (!WIFEXITED(status) || read(pipeEnd, &result, 1) != 1) return -2;
            return result;
        }
        if (r < 0) return -2;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace tessrel::test
