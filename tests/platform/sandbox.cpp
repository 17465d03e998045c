// SPDX-License-Identifier: MIT
// The barrier refused by a real sandbox: a seccomp filter, installed on
// every thread at once (SECCOMP_FILTER_FLAG_TSYNC), that answers membarrier
// with EPERM and lets every other call through (glibc's pthread_create
// needs mprotect, among others). The filter is written by hand in classic
// BPF.
//
//  - platform_sandbox_start_test (--from-start): the filter goes in on
//    main's first line, before any pool exists. No pool may get an owner;
//    pools handed between threads stay exact; fork() works.
//  - platform_sandbox_later_test: pools get owners first, then a child
//    installs the filter. A pool stays exact, or the process ends with the
//    one line that says what was refused; here a revocation must come, so
//    the line must.
//
// Skipped where seccomp does not work: a kernel without it, or an emulator
// (qemu-user refuses or ignores the filter; a filter that does not refuse
// membarrier afterwards counts as none).
#include <gtest/gtest.h>

#if defined(__linux__)
#  include <errno.h>
#  include <linux/audit.h>
#  include <linux/filter.h>
#  include <linux/membarrier.h>
#  include <linux/seccomp.h>
#  include <sys/prctl.h>
#  include <sys/syscall.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "support/fork.h"
#include "support/timeout_scale.h"
#include "tessrel.h"

namespace {

using namespace tessrel::platform;

// Empty when the filter is in place; else why not.
std::string installSandbox() {
#if !defined(__linux__)
    return "not Linux: no seccomp";
#else
#  if defined(__x86_64__)
    constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#  elif defined(__i386__)
    constexpr unsigned kArch = AUDIT_ARCH_I386;
#  elif defined(__aarch64__)
    constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#  elif defined(__arm__)
    constexpr unsigned kArch = AUDIT_ARCH_ARM;
#  elif defined(__riscv) && __riscv_xlen == 64
    constexpr unsigned kArch = AUDIT_ARCH_RISCV64;
#  elif defined(__powerpc64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    constexpr unsigned kArch = AUDIT_ARCH_PPC64LE;
#  elif defined(__s390x__)
    constexpr unsigned kArch = AUDIT_ARCH_S390X;
#  else
    return "no audit architecture known for this processor";
#  endif
    sock_filter code[] = {
        // Another ABI's calls (x32, a compat layer): let through.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_membarrier, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return std::string("no_new_privs refused: ") + strerror(errno);
    const long r = syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program);
    if (r != 0)
        return r < 0 ? std::string("seccomp refused: ") + strerror(errno) : "a thread could not take the filter";
    errno = 0;
    if (syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0) != -1 || errno != EPERM)
        return "the filter does not refuse membarrier here (an emulator?)";
    return "";
#endif
}

bool g_fromStart = false;
std::string g_sandbox = "not installed";  // installSandbox's answer at start

// Every block of a pool, counted by enumeration; -1 if it does not end.
long countBlocks(DmiPool pool) {
    long n = 0;
    for (void *b = DmiGetFirstPoolBlock(pool, nullptr); b; b = DmiGetNextPoolBlock(b, pool, nullptr))
        if (++n > 10000000) return -1;
    return n;
}

// Pools handed from thread to thread: each of kThreads threads makes a
// pool, keeps kKeep blocks in it and allocates and frees in it alone for a
// while (a run of holds that adopts a pool where the barrier works), then
// hands it on to the next thread and takes the previous one's, kRounds
// times. Every pool must then hold exactly the blocks its users kept.
bool handOffsStayExact() {
    constexpr int kThreads = 4, kRounds = 50, kKeep = 3, kPairs = 300;
    std::vector<DmiPool> pools(kThreads);
    std::vector<long> kept(kThreads, 0);
    std::atomic<int> arrived{0};
    for (DmiPool &p : pools) p = DmiCreatePool();
    auto barrier = [&](int generation) {
        arrived.fetch_add(1);
        while (arrived.load() < kThreads * generation) std::this_thread::yield();
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const int mine = (t + round) % kThreads;
                DmiPool p = pools[mine];
                for (int i = 0; i < kPairs; ++i) DmiPoolFree(DmiPoolAlloc(16 + i % 64, p, nullptr), p);
                for (int k = 0; k < kKeep; ++k)
                    if (DmiPoolAlloc(32, p, nullptr)) ++kept[mine];
                // A block of another thread's pool, while that thread is in it.
                DmiPool other = pools[(mine + 1) % kThreads];
                DmiPoolFree(DmiPoolAlloc(8, other, nullptr), other);
                barrier(round + 1);
            }
        });
    for (auto &t : threads) t.join();
    bool exact = true;
    for (int i = 0; i < kThreads; ++i) {
        exact = exact && countBlocks(pools[i]) == kept[i];
        DmiDestroyPool(pools[i]);
    }
    return exact;
}

// ------------------------------------------------- refused from the start

TEST(SandboxFromStart, NoPoolGetsAnOwner) {
    if (!g_sandbox.empty()) GTEST_SKIP() << g_sandbox;
    EXPECT_FALSE(processFenceReady());
    PoolLock lock;
    poolLockInit(lock, true);
    EXPECT_EQ(lock.owner.load(), 0u) << "a pool got an owner with no barrier to revoke it by";
    for (int i = 0; i < 10000; ++i) PoolGuard guard(lock);
    EXPECT_EQ(lock.owner.load(), 0u) << "a thread alone adopted a pool with no barrier to revoke it by";
}

TEST(SandboxFromStart, PoolsHandedBetweenThreadsStayExact) {
    if (!g_sandbox.empty()) GTEST_SKIP() << g_sandbox;
    EXPECT_TRUE(handOffsStayExact());
}

TEST(SandboxFromStart, ForkWorksBesideThreadsInPools) {
    if (!g_sandbox.empty()) GTEST_SKIP() << g_sandbox;
#if defined(TESSREL_FORK_SANITIZED)
    GTEST_SKIP() << "the sanitizer's heap is not fork-safe with threads";
#endif
    DmiPool shared = DmiCreatePool();
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            DmiPool own = DmiCreatePool();
            while (!stop.load())
                for (DmiPool p : {own, shared}) DmiPoolFree(DmiPoolAlloc(32, p, nullptr), p);
            DmiDestroyPool(own);
        });
    for (int i = 0; i < 8; ++i) {
        int result[2];
        ASSERT_EQ(pipe(result), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            DmiPool p = DmiCreatePool();
            const long before = countBlocks(shared);
            void *b = DmiPoolAlloc(8, shared, nullptr);
            const unsigned char r = p && b && countBlocks(shared) == before + 1 && DmiPoolFree(b, shared) == DmiErrNone &&
                                            DmiDestroyPool(p) == DmiErrNone
                                        ? 0
                                        : 1;
            if (write(result[1], &r, 1) != 1) _exit(2);
            _exit(0);
        }
        EXPECT_EQ(tessrel::test::awaitChild(child, result[0], std::chrono::seconds(20) * tessrel::test::timeoutScale()),
                  0)
            << "fork " << i;
        close(result[0]);
        close(result[1]);
    }
    stop.store(true);
    for (auto &t : threads) t.join();
    DmiDestroyPool(shared);
}

// ------------------------------------------------ refused once owned

// Whether the filter goes in here, asked of a child so that this process
// keeps its barrier.
std::string sandboxInChild() {
#if !defined(__linux__)
    return "not Linux: no seccomp";
#else
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        const std::string why = installSandbox();
        if (write(pipeEnds[1], why.data(), why.size()) < 0) _exit(2);
        _exit(0);
    }
    close(pipeEnds[1]);
    char text[256];
    const ssize_t n = read(pipeEnds[0], text, sizeof text);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return n > 0 ? std::string(text, static_cast<size_t>(n)) : "";
#endif
}

// Pools with owners, and then the sandbox: a revocation of one of them
// cannot be fenced, so the process ends with the line, whether the barrier
// had been registered before (a revocation before the sandbox) or not.
TEST(SandboxLaterDeathTest, ARevocationAfterTheSandboxEndsTheProcessWithTheLine) {
    if (!processFenceReady()) GTEST_SKIP() << "no barrier here at all: no pool has an owner";
    const std::string why = sandboxInChild();
    if (!why.empty()) GTEST_SKIP() << why;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        bool registeredBefore;
        const char *refused;
    };
    for (const Case c : {Case{false, "REGISTER_PRIVATE_EXPEDITED"}, Case{true, "PRIVATE_EXPEDITED"}}) {
        const std::string line = std::string("tessrel: membarrier\\(MEMBARRIER_CMD_") + c.refused +
                                 "\\) was refused \\(EPERM\\); a pool's fast path cannot be taken back without that "
                                 "barrier, so the process ends";
        EXPECT_DEATH(
            {
                DmiPool first = DmiCreatePool();
                DmiPool owned = DmiCreatePool();
                DmiPoolFree(DmiPoolAlloc(8, first, nullptr), first);
                DmiPoolFree(DmiPoolAlloc(8, owned, nullptr), owned);
                if (c.registeredBefore)  // another thread's first use: revoked, fenced
                    std::thread([&] { DmiPoolFree(DmiPoolAlloc(8, first, nullptr), first); }).join();
                if (!installSandbox().empty()) std::exit(0);  // fails the death test
                // Threads still at work, on pools of their own.
                std::atomic<bool> stop{false};
                std::thread worker([&] {
                    DmiPool own = DmiCreatePool();
                    while (!stop.load()) DmiPoolFree(DmiPoolAlloc(8, own, nullptr), own);
                    DmiDestroyPool(own);
                });
                const long before = countBlocks(owned);
                std::thread([&] { DmiPoolFree(DmiPoolAlloc(8, owned, nullptr), owned); }).join();
                // Not reached, unless the revocation went on without a barrier.
                stop.store(true);
                worker.join();
                std::fprintf(stderr, "the revocation went on: %ld blocks\n", countBlocks(owned) - before);
                std::exit(0);
            },
            line);
    }
}

}  // namespace

int main(int argc, char **argv) {
    // The sandbox first, before anything else of the process runs.
    g_fromStart = argc > 1 && std::strcmp(argv[1], "--from-start") == 0;
    if (g_fromStart) g_sandbox = installSandbox();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
