// SPDX-License-Identifier: MIT
// The internal (static) library has no DLL entry point: a TLS callback
// delivers thread detach instead. Real Win32 threads, ended by returning and
// by ExitThread, give their slot tables back to the slot pool.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "platform/slot_helpers.h"

using namespace tessrel::test;

namespace {

DmiMemDsc g_parked = {};  // an address to park; never called

struct Args {
    bool exitThread;
    HANDLE parked;
    HANDLE release;
    void *table;
};

DWORD WINAPI parkAndEnd(void *p) {
    auto *a = static_cast<Args *>(p);
    if (DmiSetMemDsc(&g_parked, 9) == DmiErrNone) a->table = ownTable();
    SetEvent(a->parked);
    WaitForSingleObject(a->release, INFINITE);
    if (a->exitThread) ExitThread(0);
    return 0;
}

TEST(Win32Threads, EndedThreadsGiveTheirTablesBack) {
    constexpr int kThreads = 8;
    const auto before = slotTables();
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::vector<Args> args(kThreads);
    std::vector<HANDLE> threads;
    for (int i = 0; i < kThreads; ++i) {
        args[i] = {i % 2 == 1, CreateEventA(nullptr, TRUE, FALSE, nullptr), release, nullptr};
        threads.push_back(CreateThread(nullptr, 0, parkAndEnd, &args[i], 0, nullptr));
        ASSERT_NE(threads.back(), nullptr);
    }
    for (auto &a : args) ASSERT_EQ(WaitForSingleObject(a.parked, 10000), WAIT_OBJECT_0);
    auto during = slotTables();
    EXPECT_EQ(during.size(), before.size() + kThreads);
    for (auto &a : args) EXPECT_TRUE(contains(during, a.table));
    SetEvent(release);
    for (HANDLE t : threads) {
        ASSERT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
        CloseHandle(t);
    }
    auto after = slotTables();
    EXPECT_EQ(after, before);
    for (auto &a : args) {
        EXPECT_FALSE(contains(after, a.table)) << (a.exitThread ? "ExitThread" : "return");
        CloseHandle(a.parked);
    }
    CloseHandle(release);
}

}  // namespace
