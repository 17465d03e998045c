// SPDX-License-Identifier: MIT
// Start-up and shut-down through TessrelMain, with the platform failures the
// internal library can simulate. Every test ends with the library torn down
// and attached again, healthy, so that the next one starts clean.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>

#if defined(TESSREL_EXIT_HELPER)
#  include "support/exit_runs.h"
#endif

#include "slot_helpers.h"
#include "support/instrumented.h"
#include "support/sync.h"

using namespace tessrel::test;
using tessrel::detail::g_startupFaults;
using tessrel::detail::StartupFaults;
using tessrel::detail::threadSlotPool;

namespace {

enum : uint32_t { kProcessDetach = 0, kProcessAttach = 1, kThreadAttach = 2, kThreadDetach = 3 };

DmiMemDsc parked = {};  // an address to park; never called

// StartupFaults is {tlsAlloc, tlsSet, slotPool}.
constexpr StartupFaults kNoIndex{true, false, false};
constexpr StartupFaults kNoPool{false, false, true};

class Startup : public ::testing::Test {
protected:
    void TearDown() override {
        g_startupFaults = {};
        EXPECT_EQ(TessrelMain(nullptr, kProcessDetach, nullptr), 1);
        ASSERT_EQ(TessrelMain(nullptr, kProcessAttach, nullptr), 1);
        ASSERT_NE(threadSlotPool(), nullptr);
    }

    // Tear the library down and attach it again with `faults` in force.
    static int reattach(StartupFaults faults) {
        EXPECT_EQ(TessrelMain(nullptr, kProcessDetach, nullptr), 1);
        g_startupFaults = faults;
        return TessrelMain(nullptr, kProcessAttach, nullptr);
    }
};

TEST_F(Startup, UnknownReasonChangesNothing) {
    ASSERT_EQ(DmiSetMemDsc(&parked, 2), DmiErrNone);
    DmiPool pool = threadSlotPool();
    DmiThreadSlots *table = ownTable();
    const auto tables = slotTables();
    for (uint32_t reason : {4u, 5u, 0x80000000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(TessrelMain(nullptr, reason, nullptr), 1) << reason;
        EXPECT_EQ(threadSlotPool(), pool) << reason;
        EXPECT_EQ(slotTables(), tables) << reason;
        EXPECT_EQ(ownTable(), table) << reason;
        EXPECT_EQ(DmiGetMemDsc(2, nullptr), &parked) << reason;
    }
}

TEST_F(Startup, ThreadAttachMakesNoTable) {
    DmiPool pool = threadSlotPool();
    const auto tables = slotTables();
    onFreshThread([] {
        EXPECT_EQ(TessrelMain(nullptr, kThreadAttach, nullptr), 1);
        EXPECT_EQ(ownTable(), nullptr);
    });
    EXPECT_EQ(TessrelMain(nullptr, kThreadAttach, nullptr), 1);
    EXPECT_EQ(threadSlotPool(), pool);
    EXPECT_EQ(slotTables(), tables);
}

TEST_F(Startup, ThreadDetachGivesTheTableBack) {
    const auto before = slotTables();
    onFreshThread([&] {
        ASSERT_EQ(DmiSetMemDsc(&parked, 4), DmiErrNone);
        void *table = ownTable();
        ASSERT_TRUE(contains(slotTables(), table));
        EXPECT_EQ(TessrelMain(nullptr, kThreadDetach, nullptr), 1);
        EXPECT_EQ(ownTable(), nullptr);
        EXPECT_EQ(slotTables(), before);
        DmiStatus st = 0xDEAD;
        EXPECT_EQ(DmiGetMemDsc(4, &st), nullptr);
        EXPECT_EQ(st, DmiErrNone);
        // A second detach finds nothing to do; a later park makes a new table.
        EXPECT_EQ(TessrelMain(nullptr, kThreadDetach, nullptr), 1);
        ASSERT_EQ(DmiSetMemDsc(&parked, 4), DmiErrNone);
        EXPECT_EQ(slotTables().size(), before.size() + 1);
    });
    EXPECT_EQ(slotTables(), before);  // and the thread's end returned that one
}

TEST_F(Startup, ReattachStartsEveryThreadWithoutATable) {
    ASSERT_EQ(DmiSetMemDsc(&parked, 0), DmiErrNone);
    ASSERT_EQ(reattach({}), 1);
    DmiStatus st = 0xDEAD;
    EXPECT_EQ(DmiGetMemDsc(0, &st), nullptr);
    EXPECT_EQ(st, DmiErrNone);
    EXPECT_EQ(ownTable(), nullptr);
    EXPECT_TRUE(slotTables().empty());
}

struct AttachFault {
    const char *name;
    StartupFaults faults;
};
// GoogleTest would otherwise print the raw bytes, padding included.
void PrintTo(const AttachFault &f, std::ostream *os) { *os << f.name; }

class FailedAttach : public Startup, public ::testing::WithParamInterface<AttachFault> {};

TEST_P(FailedAttach, LeavesTheLibraryUsableWithoutSlots) {
    ASSERT_EQ(DmiSetMemDsc(&parked, 1), DmiErrNone);
    EXPECT_EQ(reattach(GetParam().faults), 0);
    g_startupFaults = {};
    EXPECT_EQ(threadSlotPool(), nullptr);

    auto slotsReportThreadStorage = [] {
        DmiStatus st = 0xDEAD;
        EXPECT_EQ(DmiSetMemDsc(&parked, 1), DmiErrThreadStorage);
        EXPECT_EQ(DmiSetMemDsc(nullptr, 15), DmiErrThreadStorage);
        EXPECT_EQ(DmiGetMemDsc(1, &st), nullptr);
        EXPECT_EQ(st, DmiErrThreadStorage);
        // The index is still checked first.
        EXPECT_EQ(DmiSetMemDsc(&parked, 16), DmiErrBadSlot);
        EXPECT_EQ(DmiGetMemDsc(16, &st), nullptr);
        EXPECT_EQ(st, DmiErrBadSlot);
        EXPECT_EQ(DmiGetThreadSlots(&st), nullptr);
        EXPECT_EQ(st, DmiErrThreadStorage);
        EXPECT_EQ(DmiCreateThreadSlots(&st), nullptr);
        EXPECT_EQ(st, DmiErrThreadStorage);
        EXPECT_EQ(TessrelMain(nullptr, kThreadDetach, nullptr), 1);
    };
    slotsReportThreadStorage();
    onFreshThread(slotsReportThreadStorage);

    // The rest of the library works: the lock exists and the heap serves.
    DmiStatus st = 0xDEAD;
    void *block = DmiAlloc(32, nullptr, &st);
    EXPECT_EQ(st, DmiErrNone);
    EXPECT_EQ(DmiFree(block, nullptr), DmiErrNone);
    DmiMemDsc *poolDsc = DmiCreatePoolMemDsc(nullptr, &st);
    ASSERT_NE(poolDsc, nullptr);
    void *p = DmiAlloc(8, poolDsc, &st);
    EXPECT_EQ(DmiGetFirstPoolBlock(poolDsc->context, nullptr), p);
    EXPECT_EQ(DmiDestroyPoolMemDsc(poolDsc), DmiErrNone);
    // TearDown's process detach then copes with the half-made state.
}

INSTANTIATE_TEST_SUITE_P(Startup, FailedAttach,
                         ::testing::Values(AttachFault{"NoStorageIndex", kNoIndex}, AttachFault{"NoSlotPool", kNoPool},
                                           AttachFault{"Both", {true, false, true}}),
                         [](const auto &info) { return info.param.name; });

TEST_F(Startup, DetachRightAfterAFailedAttachCopes) {
    for (StartupFaults f : {kNoIndex, kNoPool}) {
        EXPECT_EQ(reattach(f), 0);
        g_startupFaults = {};
        EXPECT_EQ(TessrelMain(nullptr, kProcessDetach, nullptr), 1);
        EXPECT_EQ(TessrelMain(nullptr, kProcessAttach, nullptr), 1);
    }
}

TEST_F(Startup, RefusedStoreGivesTheNewTableBack) {
    onFreshThread([] {
        const auto before = slotTables();
        g_startupFaults.tlsSet = true;
        EXPECT_EQ(DmiSetMemDsc(&parked, 5), DmiErrThreadStorage);
        EXPECT_EQ(DmiSetMemDsc(nullptr, 0), DmiErrThreadStorage);
        DmiStatus st = 0xDEAD;
        EXPECT_EQ(DmiCreateThreadSlots(&st), nullptr);
        EXPECT_EQ(st, DmiErrThreadStorage);
        g_startupFaults.tlsSet = false;
        EXPECT_EQ(slotTables(), before);
        EXPECT_EQ(ownTable(), nullptr);
        EXPECT_EQ(DmiGetMemDsc(5, &st), nullptr);
        EXPECT_EQ(st, DmiErrNone);
        // Storage works again: the next park succeeds.
        EXPECT_EQ(DmiSetMemDsc(&parked, 5), DmiErrNone);
        EXPECT_EQ(DmiGetMemDsc(5, nullptr), &parked);
    });
}

TEST_F(Startup, TableThatCannotBeDetachedStaysUntilProcessDetach) {
    const auto before = slotTables();
    void *table = nullptr;
    tessrel::test::Latch detachFailed(1), tornDown(1);
    std::thread t([&] {
        ASSERT_EQ(DmiSetMemDsc(&parked, 6), DmiErrNone);
        table = ownTable();
        g_startupFaults.tlsSet = true;
        EXPECT_EQ(TessrelMain(nullptr, kThreadDetach, nullptr), 1);
        EXPECT_EQ(ownTable(), table);  // the value could not be cleared
        EXPECT_EQ(DmiGetMemDsc(6, nullptr), &parked);
        detachFailed.count_down();
        // Ends only after process detach, which deleted the exit hook's key.
        tornDown.wait();
    });
    detachFailed.wait();
    g_startupFaults.tlsSet = false;
    auto tables = slotTables();
    EXPECT_EQ(tables.size(), before.size() + 1);
    EXPECT_TRUE(contains(tables, table));
    // Process detach destroys the pool with the table in it; the leak
    // checkers of the sanitizer and valgrind runs hold it to that.
    EXPECT_EQ(TessrelMain(nullptr, kProcessDetach, nullptr), 1);
    tornDown.count_down();
    t.join();
    ASSERT_EQ(TessrelMain(nullptr, kProcessAttach, nullptr), 1);
}

// A process that is ending (Windows says so with a non-null `reserved`)
// frees nothing: other threads may still be in slot calls. Everything stays
// as it was, for every thread, until a real unload.
TEST_F(Startup, ProcessEndingLeavesEverythingInPlace) {
    ASSERT_EQ(DmiSetMemDsc(&parked, 7), DmiErrNone);
    DmiPool pool = threadSlotPool();
    DmiThreadSlots *table = ownTable();
    const auto tables = slotTables();
    int ending = 0;
    EXPECT_EQ(TessrelMain(nullptr, kProcessDetach, &ending), 1);
    EXPECT_EQ(threadSlotPool(), pool);
    EXPECT_EQ(slotTables(), tables);
    EXPECT_EQ(ownTable(), table);
    EXPECT_EQ(DmiGetMemDsc(7, nullptr), &parked);
    onFreshThread([&] {
        ASSERT_EQ(DmiSetMemDsc(&parked, 8), DmiErrNone);
        EXPECT_EQ(DmiGetMemDsc(8, nullptr), &parked);
        EXPECT_EQ(slotTables().size(), tables.size() + 1);
    });
    EXPECT_EQ(slotTables(), tables);  // the ended thread still gave its table back
    // TearDown's process detach (an unload) then frees it all.
}

#if defined(TESSREL_EXIT_HELPER)

// exit() while threads park descriptors, use pools and end with tables, run
// many times, each in a process of its own. Before process detach told an
// ending process from an unload, its destructor freed the tables and the
// slot pool under those threads: a use after free that ASan reports (and
// that crashes now and then without it), in about one run in a hundred.
TEST(Exit, WithThreadsInSlotAndPoolCalls) {
    // Fewer under TSan, whose processes start and end slowly; ASan is the one
    // to catch it.
    exitRuns(TESSREL_EXIT_HELPER, kUnderTsan ? 10 : 200);
}

// The same where the first slot table was made before main, by a library
// linked at start-up, and a library finalised after tessrel holds the
// process open while threads still use their slots: every
// slot answers until the process is gone. The exit watch of a library that
// came with the program is registered before the loader's finaliser and
// runs after it; its destructor used to free every table under the
// threads (a slot lost in every run, a use after free under ASan).
//
// Again with a thread already there when tessrel attaches, no slot call registers
// a second watch, and what the loader says of the module is all there is.
TEST(Exit, FirstTableBeforeMainAndALibraryFinalisedAfterTessrel) {
    const int runs = kUnderTsan ? 10 : 50;
    exitRuns(TESSREL_EXIT_EARLY_HELPER, runs);
    exitRuns(TESSREL_EXIT_EARLY_THREADED_HELPER, runs);
}

// Two load orders whose exit used to free the slot tables under running
// threads. tessrel loaded by dlopen from another library's constructor,
// which makes the first table before main: the exit watch registered then
// runs after the loader's finaliser. And a program built without PIE that
// takes TessrelMain's address, so that its scope names the executable's PLT
// entry for it, with and without a table made by main.
TEST(Exit, LoadedFromAConstructorOrByAProgramWithoutPie) {
    const int runs = kUnderTsan ? 10 : 100;
    exitRuns(TESSREL_EXIT_DLOPEN_HELPER, runs);
    exitRuns(TESSREL_EXIT_NOPIE_HELPER, runs);
    exitRuns(TESSREL_EXIT_NOPIE_HELPER, runs, "table");
}
#endif

}  // namespace
