// SPDX-License-Identifier: MIT
// tessrel::CheckedMemDsc: the checker as a C++ object.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tessrel.hpp"
#include "tessrel_check.hpp"

namespace {

// Shared by the tests in place of a callback context, which keep ignores, so each test clears it
// before its checker can report.
std::vector<std::string> g_reports;
void keep(const DmiCheckReport *r, void *) { g_reports.push_back(r->message); }

TEST(CheckedMemDsc, DestructionReportsLeaksAndReleasesThem) {
    g_reports.clear();
    const void *lost;
    {
        tessrel::CheckedMemDsc checked(nullptr, "scoped");
        ASSERT_TRUE(checked);
        checked.onReport(keep);
        DmiString *kept = DmiNewString("kept", checked, nullptr);
        lost = DmiNewOctetString(2, "xy", checked, nullptr);
        // Each of the two constructors takes two blocks, the struct and its body: 2 + 2 = 4.
        // Freeing the string below leaves the octet string's two.
        EXPECT_EQ(checked.live(), 4u);
        EXPECT_EQ(DmiFreeString(kept, checked), DmiErrNone);
        std::vector<const void *> live;
        checked.forEachLive([&](const DmiCheckBlock &b) { live.push_back(b.address); });
        ASSERT_EQ(live.size(), 2u);
        // The walk gives the struct before its body, in the order they were allocated.
        EXPECT_EQ(live[0], lost);
    }
    // Read only after the scope has closed, because the checker's destructor is what reports the
    // two leaks.
    ASSERT_EQ(g_reports.size(), 2u);
    // The freed string took blocks #1 and #2, so the octet string's struct is #3.
    const std::string leak = "checker \"scoped\": leak: block #3 (" + std::to_string(sizeof(DmiOctetString)) + " bytes)";
    EXPECT_NE(g_reports[0].find(leak), std::string::npos) << g_reports[0];
}

TEST(CheckedMemDsc, MovesOwnership) {
    g_reports.clear();
    tessrel::CheckedMemDsc a;
    a.onReport(keep);
    void *p = DmiAlloc(4, a, nullptr);
    tessrel::CheckedMemDsc b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(a.dsc(), nullptr);
    EXPECT_EQ(b.live(), 1u);
    // The block belongs to the checker, not to the C++ object that made it, so p, allocated
    // through a, is released through b.
    EXPECT_EQ(DmiFree(p, b), DmiErrNone);
    a = std::move(b);
    EXPECT_EQ(a.destroy(), DmiErrNone);
    EXPECT_EQ(a.destroy(), DmiErrNone) << "empty: nothing to do";
    EXPECT_TRUE(g_reports.empty());
}

TEST(CheckedMemDsc, SweepsALambda) {
    g_reports.clear();
    tessrel::CheckedMemDsc checked;
    checked.onReport(keep);
    int calls = 0;
    DmiCheckSweepResult r{};
    auto op = [&](DmiMemDsc *dsc) {
        ++calls;
        DmiStatus st;
        DmiTimestamp *ts = DmiNewTimestamp(dsc, &st);
        DmiString *s = ts ? DmiNewString("t", dsc, &st) : nullptr;
        if (!s) {
            // ts is null here when the first allocation was refused; st then still holds that
            // status, because DmiNewString was not called.
            DmiFreeTimestamp(ts, dsc);
            return st;
        }
        DmiFreeString(s, dsc);
        return DmiFreeTimestamp(ts, dsc);
    };
    EXPECT_EQ(checked.sweep(op, DmiErrOutOfMemory, false, &r), DmiErrNone);
    EXPECT_EQ(r.allocations, 3u);
    // One counting run, then one run for each of the three allocations (the timestamp, the string
    // and its body): 1 + 3 = 4.
    EXPECT_EQ(calls, 4);
    EXPECT_TRUE(g_reports.empty());
    EXPECT_EQ(checked.verify(), DmiErrNone);
    EXPECT_EQ(checked.counts().liveBlocks, 0u);
}

// The checker owns its handles, made by name or through its bare
// descriptor: declared before it, they are emptied when it ends (their
// blocks reported as leaks and released) and release nothing after.
TEST(CheckedMemDsc, OwnsItsHandlesAndMayEndFirst) {
    g_reports.clear();
    // Both handles are declared outside the inner scope so that they outlive the checker.
    tessrel::Handle<DmiRowData> byName;
    tessrel::Handle<DmiString> byDescriptor;
    {
        tessrel::CheckedMemDsc checked(nullptr, "owner");
        ASSERT_TRUE(checked);
        checked.onReport(keep);
        byName = tessrel::make<DmiRowData>(checked).handle;
        DmiMemDsc *bare = checked.dsc();
        byDescriptor = tessrel::newString("x", bare).handle;
        ASSERT_TRUE(byName && byDescriptor);
        EXPECT_EQ(checked.handles(), 2u);
        auto released = tessrel::make<DmiRowData>(checked).handle;
        EXPECT_EQ(released.reset(), DmiErrNone);
        // The reset handle no longer counts, and its row is already freed, so it adds nothing to
        // the leaks counted at the end.
        EXPECT_EQ(checked.handles(), 2u);
        // A move hands the handles over.
        tessrel::CheckedMemDsc moved(std::move(checked));
        EXPECT_EQ(moved.handles(), 2u);
        EXPECT_EQ(byName.dsc(), moved.dsc());
    }
    EXPECT_FALSE(byName);
    EXPECT_FALSE(byDescriptor);
    EXPECT_EQ(g_reports.size(), 3u);  // the row, the string and its body
}

}  // namespace
