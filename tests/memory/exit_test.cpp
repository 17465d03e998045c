// SPDX-License-Identifier: MIT
// exit() by a thread that never made a tessrel call, while another thread
// parks descriptors, in the two load orders whose exit watch no slot call
// of the exiting thread can register (exit_quiet_helper.cpp): tessrel
// loaded by a library's constructor before main, with main parking; and
// tessrel loaded by a worker that alone makes slot tables, with main
// calling exit. Each run is a process of its own and must exit 0.
#include <gtest/gtest.h>

#if defined(TESSREL_EXIT_CTOR_HELPER)
#  include <signal.h>
#  include <spawn.h>
#  include <sys/wait.h>
#  include <unistd.h>

#  include <chrono>
#  include <string>
#  include <thread>

#  include "support/instrumented.h"

extern char **environ;

namespace {

void exitRuns(const char *helper, int runs) {
    constexpr auto kLimit = std::chrono::seconds(20);  // per run: a hang fails, it does not stall ctest
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE(run);
        char *argv[] = {const_cast<char *>(helper), nullptr};
        pid_t pid;
        ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + kLimit;
        pid_t done;
        while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (done == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "exit() did not end the process";
        }
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                    : "exit status " + std::to_string(WEXITSTATUS(status)));
    }
}

// The attach ran on the main thread before main, when the process had one
// thread: the watch it registered runs after the loader's finaliser, and
// main's own slot calls made no other (a slot lost in every run).
TEST(ExitByAQuietThread, TessrelLoadedBeforeMainAndMainParking) {
    exitRuns(TESSREL_EXIT_CTOR_HELPER, tessrel::test::kUnderTsan ? 10 : 100);
}

// The watch registered at attach is the only one: no other thread makes a
// table. Without it, the destructor frees the worker's table under it.
TEST(ExitByAQuietThread, TessrelLoadedByTheOnlyParkingWorker) {
    exitRuns(TESSREL_EXIT_WORKER_HELPER, tessrel::test::kUnderTsan ? 10 : 100);
}

}  // namespace
#endif
