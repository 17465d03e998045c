// SPDX-License-Identifier: MIT
// Failure injection and the failure-point sweep of a user's operation.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "capture.h"
#include "support/recording.h"
#include "tessrel_check.h"

namespace {

using tessrel::test::Captured;
using tessrel::test::contains;
using tessrel::test::RecordingDsc;

constexpr DmiStatus kFail = 0x4242u;

// onError has no context: the test's own, counted.
std::vector<DmiStatus> g_errors;
void recordError(DmiStatus s) { g_errors.push_back(s); }

// Which of ten allocations (1-based) fail under a rule set after `before`
// allocations.
std::vector<int> failing(const std::function<void(DmiCheck *)> &rule, int before = 0) {
    Captured chk;
    std::vector<void *> made;
    for (int i = 0; i < before; ++i) made.push_back(DmiAlloc(1, chk, nullptr));
    rule(chk.check());
    std::vector<int> failed;
    for (int i = 1; i <= 10; ++i) {
        DmiStatus st = DmiErrNone;
        void *p = DmiAlloc(4, chk, &st);
        if (!p) {
            EXPECT_EQ(st, kFail);
            failed.push_back(i);
        }
        made.push_back(p);
    }
    EXPECT_EQ(chk.counts().failures, failed.size());
    EXPECT_EQ(chk.counts().allocations, uint64_t(before + 10));
    for (void *p : made) DmiFree(p, chk);
    EXPECT_TRUE(chk.reports().empty());
    return failed;
}

TEST(CheckInject, RulesPickTheAllocationsCountedFromTheCall) {
    using V = std::vector<int>;
    EXPECT_EQ(failing([](DmiCheck *c) { DmiCheckFailNth(c, 3, kFail); }, 5), V({3}));
    EXPECT_EQ(failing([](DmiCheck *c) { DmiCheckFailFrom(c, 8, kFail); }, 2), V({8, 9, 10}));
    EXPECT_EQ(failing([](DmiCheck *c) { DmiCheckFailEvery(c, 3, kFail); }, 4), V({3, 6, 9}));
    EXPECT_EQ(failing([](DmiCheck *c) { DmiCheckFailNth(c, 0, kFail); }), V({}));
    // A count beyond reach means never: it saturates, it does not wrap round
    // to the next allocations.
    for (uint64_t n : {UINT64_MAX, UINT64_MAX - 3, UINT64_MAX - 5}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(failing([n](DmiCheck *c) { DmiCheckFailNth(c, n, kFail); }, 5), V({}));
        EXPECT_EQ(failing([n](DmiCheck *c) { DmiCheckFailFrom(c, n, kFail); }, 5), V({}));
        EXPECT_EQ(failing([n](DmiCheck *c) { DmiCheckFailEvery(c, n, kFail); }, 5), V({}));
    }
    EXPECT_EQ(failing([](DmiCheck *c) {
                  DmiCheckFailFrom(c, 1, kFail);
                  DmiCheckFailNone(c);
              }),
              V({}));
    // The last rule set wins.
    EXPECT_EQ(failing([](DmiCheck *c) {
                  DmiCheckFailEvery(c, 2, kFail);
                  DmiCheckFailNth(c, 4, kFail);
              }),
              V({4}));
    // A predicate sees sizes and sequence numbers (these are 4 bytes, after
    // one of 1 byte).
    static std::vector<uint64_t> seen;
    static uint64_t period = 5;
    seen.clear();
    EXPECT_EQ(failing(
                  [](DmiCheck *c) {
                      DmiCheckFailWhen(
                          c,
                          [](uint32_t size, uint64_t seq, void *ctx) {
                              seen.push_back(seq);
                              return int(size == 4 && seq % *static_cast<uint64_t *>(ctx) == 0);
                          },
                          &period, kFail);
                  },
                  1),
              V({4, 9}));
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(seen.front(), 2u);
}

// An injected failure is what a failing descriptor gives: null, its status,
// and the descriptor's onError once (the wrapped descriptor's own).
TEST(CheckInject, FailureLooksLikeTheWrappedDescriptorsOwn) {
    DmiMemDsc *sys = DmiGetSysMemDsc(nullptr);
    DmiMemDsc under{sys->allocate, sys->release, recordError, nullptr};
    Captured chk(&under);
    EXPECT_EQ(chk.dsc()->onError, recordError);
    g_errors.clear();
    DmiCheckFailNth(chk.check(), 1, kFail);
    DmiStatus st = DmiErrNone;
    EXPECT_EQ(DmiAlloc(8, chk, &st), nullptr);
    EXPECT_EQ(st, kFail);
    EXPECT_EQ(g_errors, std::vector<DmiStatus>{kFail});

    // A status of none: null without a status, the faulty allocator's breach.
    g_errors.clear();
    DmiCheckFailNth(chk.check(), 1, DmiErrNone);
    st = kFail;
    EXPECT_EQ(DmiAlloc(8, chk, &st), nullptr);
    EXPECT_EQ(st, DmiErrNone);
    EXPECT_EQ(g_errors, std::vector<DmiStatus>{DmiErrNone});

    // Through a constructor: the library's rollback, then the status.
    DmiCheckFailNth(chk.check(), 2, kFail);
    st = DmiErrNone;
    EXPECT_EQ(DmiNewString("abc", chk, &st), nullptr);
    EXPECT_EQ(st, kFail);
    EXPECT_EQ(chk.counts().liveBlocks, 0u);
    EXPECT_TRUE(chk.reports().empty());
}

TEST(CheckInject, WrappedFailurePassesThrough) {
    RecordingDsc under;
    Captured chk(under);
    under.failAt(1, 0x0999u);
    DmiStatus st = DmiErrNone;
    EXPECT_EQ(DmiAlloc(8, chk, &st), nullptr);
    EXPECT_EQ(st, 0x0999u);
    EXPECT_EQ(chk.counts().failures, 1u);
    // A size the header and guards would push past 32 bits.
    st = DmiErrNone;
    EXPECT_EQ(DmiAlloc(0xFFFFFFF0u, chk, &st), nullptr);
    EXPECT_EQ(st, DmiErrOutOfMemory);
    EXPECT_EQ(under.allocations(), 1u) << "refused before the wrapped descriptor is asked";
}

TEST(CheckInject, ReleasesReportTheChosenStatusAndStillGo) {
    Captured chk;
    DmiString *s = DmiNewString("abc", chk, nullptr);
    DmiCheckFailReleases(chk.check(), kFail);
    EXPECT_EQ(DmiFreeString(s, chk), kFail);
    EXPECT_EQ(chk.counts().liveBlocks, 0u);
    DmiCheckFailReleases(chk.check(), DmiErrNone);
    EXPECT_EQ(DmiFree(DmiAlloc(1, chk, nullptr), chk), DmiErrNone);
    EXPECT_TRUE(chk.reports().empty());
}

// ------------------------------------------------------------------ sweep

// A user's operation: a row with a class name and two values, released.
// The variants make the mistakes a user's failure path makes.
enum class Flaw { None, LeakOnFailure, IgnoreFailure, Overrun };
struct Op {
    Flaw flaw;
};

DmiStatus buildRow(DmiMemDsc *dsc, void *context) {
    const Flaw flaw = static_cast<Op *>(context)->flaw;
    DmiStatus st;
    DmiRowData *row = DmiNewRowData(dsc, &st);
    if (!row) return st;
    row->className = DmiNewString("Disk", dsc, &st);
    if (!row->className) {
        if (flaw == Flaw::IgnoreFailure) {
            DmiFreeRowData(row, dsc);
            return DmiErrNone;  // the mistake: a failure reported as success
        }
        if (flaw != Flaw::LeakOnFailure) DmiFreeRowData(row, dsc);
        return st;  // LeakOnFailure: the row is forgotten
    }
    row->values = DmiNewAttributeValues(2, dsc, &st);
    if (!row->values) {
        DmiFreeRowData(row, dsc);
        return st;
    }
    if (flaw == Flaw::Overrun) row->className->body[row->className->size] = '!';
    return DmiFreeRowData(row, dsc);
}

TEST(CheckSweep, ACorrectOperationIsClean) {
    Captured chk;
    Op op{Flaw::None};
    DmiCheckSweepResult r{};
    EXPECT_EQ(DmiCheckSweep(chk.check(), buildRow, &op, kFail, 0, &r), DmiErrNone);
    EXPECT_EQ(r.allocations, 5u);  // row, class name and its body, values and their array
    EXPECT_EQ(r.runs, 6u);
    EXPECT_EQ(r.badRuns, 0u);
    EXPECT_EQ(DmiCheckSweep(chk.check(), buildRow, &op, kFail, 1, &r), DmiErrNone);
    EXPECT_EQ(r.badRuns, 0u);
    EXPECT_TRUE(chk.reports().empty());
    EXPECT_EQ(chk.counts().liveBlocks, 0u);
}

TEST(CheckSweep, EachFlawIsReportedWithItsRun) {
    struct Case {
        Flaw flaw;
        DmiStatus kind;
        std::vector<std::string> messages;  // one per report, in order
        uint64_t badRuns;
    };
    const Case cases[] = {
        {Flaw::LeakOnFailure, DmiCheckErrLeak,
         {"leak: block #", "in the sweep run failing allocation 2 of 5", "leak: block #",
          "in the sweep run failing allocation 3 of 5"},
         2},
        {Flaw::IgnoreFailure, DmiCheckErrFalseSuccess,
         {"reported success although its allocation 2 failed", "reported success although its allocation 3 failed"},
         2},
        {Flaw::Overrun, DmiCheckErrOverrun, {"overrun: the guard after block #3 (5 bytes)"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.flaw));
        Captured chk(nullptr, "user");
        Op op{c.flaw};
        DmiCheckSweepResult r{};
        EXPECT_EQ(DmiCheckSweep(chk.check(), buildRow, &op, kFail, 0, &r), c.kind);
        EXPECT_EQ(r.badRuns, c.badRuns);
        std::string all;
        for (const auto &rep : chk.reports()) all += rep.message + "\n";
        size_t at = 0;
        for (const std::string &m : c.messages) {
            at = all.find(m, at);
            EXPECT_NE(at, std::string::npos) << "missing, in order: " << m << "\n" << all;
        }
        EXPECT_EQ(chk.counts().liveBlocks, 0u) << "leaked blocks are given back";
        for (const auto &rep : chk.reports()) EXPECT_EQ(rep.kind, c.kind) << rep.message;
    }
}

TEST(CheckSweep, AFailingCountingRunStops) {
    Captured chk;
    auto fails = [](DmiMemDsc *dsc, void *) -> DmiStatus {
        DmiFree(DmiAlloc(1, dsc, nullptr), dsc);
        return 0x55;
    };
    DmiCheckSweepResult r{};
    EXPECT_EQ(DmiCheckSweep(chk.check(), fails, nullptr, kFail, 0, &r), 0x55u);
    EXPECT_EQ(r.runs, 1u);
    EXPECT_EQ(r.allocations, 1u);
}

// An operation that recovers: the big block refused, it takes a small one
// and succeeds, rightly. Not a false success; with every allocation from
// the failing one on refused, it fails, and says so.
TEST(CheckSweep, AFallbackIsNoFalseSuccess) {
    auto fallback = [](DmiMemDsc *dsc, void *) -> DmiStatus {
        DmiStatus st = DmiErrNone;
        void *p = DmiAlloc(4096, dsc, &st);
        if (!p) p = DmiAlloc(64, dsc, &st);
        if (!p) return st;
        return DmiFree(p, dsc);
    };
    for (int repeat : {0, 1}) {
        SCOPED_TRACE(repeat);
        Captured chk;
        DmiCheckSweepResult r{};
        EXPECT_EQ(DmiCheckSweep(chk.check(), fallback, nullptr, kFail, repeat, &r), DmiErrNone);
        EXPECT_EQ(r.allocations, 1u);
        EXPECT_EQ(r.badRuns, 0u);
        for (const auto &rep : chk.reports()) ADD_FAILURE() << rep.message;
    }
}

// What a sweep counts, fails, reports and releases is the operation's, on
// the sweeping thread: another thread allocates at the start of every run
// (forced: the operation waits for it) and keeps its blocks. They are not
// counted, never fail, are not leaks, and stay live for their owner.
struct Beside {
    std::vector<void *> theirs;
    std::vector<DmiStatus> theirStatus;
};

DmiStatus besideOther(DmiMemDsc *dsc, void *context) {
    auto *b = static_cast<Beside *>(context);
    std::thread([b, dsc] {
        DmiStatus theirs = DmiErrNone;
        b->theirs.push_back(DmiAlloc(24, dsc, &theirs));
        b->theirStatus.push_back(theirs);
    }).join();
    DmiStatus st = DmiErrNone;
    DmiString *s = DmiNewString("mine", dsc, &st);  // 2 allocations
    if (!s) return st;
    void *third = DmiAlloc(8, dsc, &st);
    if (!third) {
        DmiFreeString(s, dsc);
        return st;
    }
    DmiFree(third, dsc);
    return DmiFreeString(s, dsc);
}

TEST(CheckSweep, OtherThreadsAreNeverTouched) {
    for (int repeat : {0, 1}) {
        SCOPED_TRACE(repeat);
        Captured chk;
        Beside b;
        DmiCheckSweepResult r{};
        EXPECT_EQ(DmiCheckSweep(chk.check(), besideOther, &b, kFail, repeat, &r), DmiErrNone);
        EXPECT_EQ(r.allocations, 3u) << "the operation's own";
        EXPECT_EQ(r.runs, 4u);
        EXPECT_EQ(r.badRuns, 0u);
        for (const auto &rep : chk.reports()) ADD_FAILURE() << rep.message;
        ASSERT_EQ(b.theirs.size(), 4u);
        EXPECT_EQ(b.theirStatus, std::vector<DmiStatus>(4, DmiErrNone));
        EXPECT_EQ(chk.counts().liveBlocks, 4u) << "the other thread's blocks are its own";
        for (void *p : b.theirs) {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(DmiFree(p, chk), DmiErrNone);
        }
        EXPECT_TRUE(chk.reports().empty());
    }
}

// The same with a thread that works all along, unsynchronised (for TSan):
// none of its allocations fails and nothing is reported.
TEST(CheckSweep, BesideABusyThread) {
    Captured chk;
    std::atomic<bool> stop{false};
    std::atomic<long> refused{0};
    std::thread busy([&] {
        while (!stop.load()) {
            DmiStatus st = DmiErrNone;
            DmiString *s = DmiNewString("busy", chk, &st);
            if (!s) ++refused;
            DmiFreeString(s, chk);
        }
    });
    Op op{Flaw::None};
    DmiCheckSweepResult r{};
    for (int round = 0; round < 20; ++round) {
        EXPECT_EQ(DmiCheckSweep(chk.check(), buildRow, &op, kFail, round % 2, &r), DmiErrNone);
        EXPECT_EQ(r.allocations, 5u);
    }
    stop.store(true);
    busy.join();
    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(chk.counts().liveBlocks, 0u);
    for (const auto &rep : chk.reports()) ADD_FAILURE() << rep.message;
}

}  // namespace
