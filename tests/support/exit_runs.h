// SPDX-License-Identifier: MIT
// The exit tests' one loop (POSIX only): a helper program run again and
// again, each run a process of its own that calls exit() while its threads
// are still busy in the library.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

extern char **environ;

namespace tessrel::test {

// Runs `helper` `runs` times, with the run's number for its first argument
// and `extra`, if given, for its second; every run must exit 0 within its
// bound (a hang fails, it does not stall ctest).
inline void exitRuns(const char *helper, int runs, const char *extra = nullptr) {
    constexpr auto kLimit = std::chrono::seconds(20);
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE(run);
        std::string seed = std::to_string(run);
        char *argv[] = {const_cast<char *>(helper), seed.data(), const_cast<char *>(extra), nullptr};
        pid_t pid;
        ASSERT_EQ(posix_spawn(&pid, helper, nullptr, nullptr, argv, environ), 0);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + kLimit;
        pid_t done;
        while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (done == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "exit() did not end the process";
        }
        ASSERT_EQ(done, pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                    : "exit status " + std::to_string(WEXITSTATUS(status)));
    }
}

}  // namespace tessrel::test
