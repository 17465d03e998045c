// SPDX-License-Identifier: MIT
// fork() while threads allocate through a checker that is the process
// default, and while checkers come and go: each child must find the
// checkers' locks and the registry's free and the checker whole. It
// allocates through the default, verifies, walks the live blocks, makes a
// checker of its own and ends it, and reports through a pipe. A child that
// hangs is killed and fails the test; the fork count is bounded. No fork on
// Windows.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#  include <signal.h>
#  include <sys/wait.h>
#  include <unistd.h>

#  include <atomic>
#  include <chrono>
#  include <cstdio>
#  include <thread>
#  include <vector>

#  include "support/fork.h"
#  include "support/timeout_scale.h"
#  include "tessrel.h"
#  include "tessrel_check.h"


namespace {

constexpr int kForks = 40;
// A child's bound: generous, and scaled as the test's own timeout is (a
// child under valgrind took longer than 10 s to end on a loaded machine).
const auto kChildTimeout = std::chrono::seconds(20) * tessrel::test::timeoutScale();

// What a child does; the byte it writes says which step failed (0: none).
int childWork(DmiCheck *shared) {
    DmiRowData *row = DmiNewRowData(nullptr, nullptr);
    if (!row) return 10;
    row->className = DmiNewString("Disk", nullptr, nullptr);
    if (!row->className) return 11;
    if (DmiCheckFindBlock(shared, row, nullptr) != DmiErrNone) return 12;
    if (DmiCheckVerify(shared) != DmiErrNone) return 13;
    DmiCheckBlock b;
    if (DmiCheckFirstBlock(shared, &b) != DmiErrNone) return 14;
    if (DmiFreeRowData(row, nullptr) != DmiErrNone) return 15;
    DmiCheck *own = DmiCheckCreate(nullptr, "child", nullptr);
    if (!own) return 16;
    DmiString *s = DmiNewString("x", DmiCheckMemDsc(own), nullptr);
    if (!s || DmiFreeString(s, DmiCheckMemDsc(own)) != DmiErrNone) return 17;
    if (DmiCheckDestroy(own) != DmiErrNone) return 18;
    return 0;
}

TEST(CheckFork, ChildFindsTheCheckersWholeWhileParentThreadsUseThem) {
#  ifdef TESSREL_FORK_SANITIZED
    // support/fork.h says why; valgrind runs this test.
    GTEST_SKIP() << "the sanitizer's heap is not fork-safe with threads";
#  endif
    DmiCheck *shared = DmiCheckCreate(nullptr, "default", nullptr);
    ASSERT_NE(shared, nullptr);
    DmiMemDsc *old = DmiGetDefaultMemDsc(nullptr);
    DmiSetDefaultMemDsc(DmiCheckMemDsc(shared));
    std::atomic<bool> stop{false};
    std::atomic<long> work{0};
    std::vector<std::thread> threads;
    // Trees made and released through the default.
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            while (!stop.load()) {
                DmiRowData *row = DmiNewRowData(nullptr, nullptr);
                if (row) row->className = DmiNewString("Disk", nullptr, nullptr);
                DmiFreeRowData(row, nullptr);
                ++work;
            }
        });
    // Walks of the live blocks, and checkers coming and going (their locks
    // and the registry's).
    threads.emplace_back([&] {
        while (!stop.load()) {
            DmiCheckVerify(shared);
            DmiCheck *c = DmiCheckCreate(nullptr, "passing", nullptr);
            if (c) DmiFree(DmiAlloc(8, DmiCheckMemDsc(c), nullptr), DmiCheckMemDsc(c));
            DmiCheckDestroy(c);
            ++work;
        }
    });

    for (int i = 0; i < kForks; ++i) {
        const long before = work.load();
        while (work.load() < before + 4) std::this_thread::yield();  // every fork lands among calls
        int result[2];
        ASSERT_EQ(pipe(result), 0);
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const auto r = static_cast<unsigned char>(childWork(shared));
            if (write(result[1], &r, 1) != 1) _exit(2);
            _exit(0);
        }
        EXPECT_EQ(tessrel::test::awaitChild(child, result[0], kChildTimeout), 0)
            << "fork " << i << " (-1: the child hung and was killed; -2: it crashed)";
        close(result[0]);
        close(result[1]);
    }
    stop.store(true);
    for (auto &t : threads) t.join();
    DmiSetDefaultMemDsc(old);
    EXPECT_EQ(DmiCheckDestroy(shared), DmiErrNone);
}

}  // namespace
#endif
