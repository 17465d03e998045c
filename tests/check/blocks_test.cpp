// The checking descriptor on its own: what it tracks, what it recognises,
// its guards, fill and poison, its quarantine and its reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "capture.h"
#include "support/recording.h"
#include "tessrel_check.h"

namespace {

using tessrel::test::Captured;
using tessrel::test::contains;
using tessrel::test::RecordingDsc;

unsigned char *alloc(DmiMemDsc *dsc, uint32_t size) {
    DmiStatus st = 1;
    auto *p = static_cast<unsigned char *>(DmiAlloc(size, dsc, &st));
    EXPECT_EQ(st, DmiErrNone);
    EXPECT_NE(p, nullptr);
    return p;
}

std::string hex(const void *p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// --------------------------------------------------------------- tracking

TEST(CheckTracking, CountsPeakAndTheLiveWalkOldestFirst) {
    Captured chk;
    unsigned char *a = alloc(chk, 10), *b = alloc(chk, 20), *c = alloc(chk, 30);
    DmiCheckCounts n = chk.counts();
    EXPECT_EQ(n.liveBlocks, 3u);
    EXPECT_EQ(n.liveBytes, 60u);
    EXPECT_EQ(n.peakBytes, 60u);
    EXPECT_EQ(n.allocations, 3u);
    EXPECT_EQ(DmiFree(b, chk), DmiErrNone);
    unsigned char *d = alloc(chk, 5);
    n = chk.counts();
    EXPECT_EQ(n.liveBlocks, 3u);
    EXPECT_EQ(n.liveBytes, 45u);
    EXPECT_EQ(n.peakBytes, 60u);
    EXPECT_EQ(n.allocations, 4u);
    EXPECT_EQ(n.releases, 1u);

    // Oldest first, with sequence numbers and sizes; b is gone.
    std::vector<DmiCheckBlock> walk;
    DmiCheckBlock blk;
    for (DmiStatus st = DmiCheckFirstBlock(chk.check(), &blk); st == DmiErrNone;
         st = DmiCheckNextBlock(chk.check(), blk.address, &blk))
        walk.push_back(blk);
    ASSERT_EQ(walk.size(), 3u);
    EXPECT_EQ(walk[0].address, a);
    EXPECT_EQ(walk[1].address, c);
    EXPECT_EQ(walk[2].address, d);
    EXPECT_EQ(walk[0].sequence, 1u);
    EXPECT_EQ(walk[1].sequence, 3u);
    EXPECT_EQ(walk[2].sequence, 4u);
    EXPECT_EQ(walk[2].size, 5u);
    EXPECT_EQ(DmiCheckNextBlock(chk.check(), d, &blk), DmiErrNoMoreBlocks);
    EXPECT_EQ(DmiCheckNextBlock(chk.check(), b, &blk), DmiCheckErrForeignBlock);
    EXPECT_EQ(DmiCheckFindBlock(chk.check(), c, &blk), DmiErrNone);
    EXPECT_EQ(blk.size, 30u);
    EXPECT_EQ(DmiCheckFindBlock(chk.check(), b, nullptr), DmiCheckErrForeignBlock);

    for (void *p : {a, c, d}) EXPECT_EQ(DmiFree(p, chk), DmiErrNone);
    EXPECT_EQ(DmiCheckFirstBlock(chk.check(), &blk), DmiErrNoMoreBlocks);
    EXPECT_EQ(chk.counts().liveBytes, 0u);
    EXPECT_TRUE(chk.reports().empty());
}

TEST(CheckTracking, LeakReportAsTextAndAtTheEnd) {
    Captured chk(nullptr, "mine");
    unsigned char *a = alloc(chk, 7);
    DmiFree(alloc(chk, 1), chk);
    unsigned char *c = alloc(chk, 300);

    std::FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(DmiCheckPrintLeaks(chk.check(), f), DmiCheckErrLeak);
    std::rewind(f);
    std::vector<std::string> lines;
    char line[256];
    while (std::fgets(line, sizeof line, f)) lines.push_back(line);
    std::fclose(f);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(contains(lines[0], "checker \"mine\": 2 block(s) of 307 byte(s) live")) << lines[0];
    EXPECT_TRUE(contains(lines[1], "block #1, 7 bytes at " + hex(a))) << lines[1];
    EXPECT_TRUE(contains(lines[2], "block #3, 300 bytes at " + hex(c))) << lines[2];
    EXPECT_TRUE(chk.reports().empty()) << "a leak report is not a problem report";

    // The end reports each leak, oldest first, and gives the blocks back.
    EXPECT_EQ(chk.destroy(), DmiCheckErrLeak);
    ASSERT_EQ(chk.reports().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const auto &r = chk.reports()[i];
        EXPECT_EQ(r.kind, DmiCheckErrLeak);
        EXPECT_EQ(r.checker, "mine");
        EXPECT_EQ(r.address, i ? static_cast<void *>(c) : static_cast<void *>(a));
        EXPECT_EQ(r.sequence, i ? 3u : 1u);
        EXPECT_EQ(r.size, i ? 300u : 7u);
        EXPECT_TRUE(contains(r.message, "leak: block #")) << r.message;
    }
}

TEST(CheckTracking, EndReleasesEverythingThroughTheWrappedDescriptor) {
    RecordingDsc under;
    {
        Captured chk(under);
        alloc(chk, 3);
        DmiFree(alloc(chk, 4), chk);  // kept in the quarantine until the end
        EXPECT_EQ(under.live(), 2u);
        EXPECT_EQ(chk.destroy(), DmiCheckErrLeak);
    }
    EXPECT_EQ(under.live(), 0u);
    EXPECT_EQ(under.releases().size(), 2u);
}

TEST(CheckTracking, ReleaseAllIsSilent) {
    Captured chk;
    for (uint32_t i = 0; i < 100; ++i) alloc(chk, i);
    EXPECT_EQ(DmiCheckReleaseAll(chk.check()), DmiErrNone);
    EXPECT_EQ(chk.counts().liveBlocks, 0u);
    EXPECT_EQ(chk.destroy(), DmiErrNone);
    EXPECT_TRUE(chk.reports().empty());
}

// ---------------------------------------------------- fill, poison, guards

TEST(CheckBytes, NewBlocksFilledReleasedOnesPoisoned) {
    Captured chk;
    for (uint32_t size : {0u, 1u, 15u, 16u, 17u, 100u}) {
        unsigned char *p = alloc(chk, size);
        for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0xA5) << size;
        std::memset(p, 0, size);
        EXPECT_EQ(DmiFree(p, chk), DmiErrNone);
        // Still the checker's (kept back), so reading it is sound here.
        for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0xDD) << size;
    }
    EXPECT_TRUE(chk.reports().empty());
}

TEST(CheckBytes, BlocksKeepTheWrappedAlignment) {
    Captured chk;
    std::vector<void *> blocks;
    for (uint32_t size : {1u, 3u, 8u, 24u, 33u}) {
        blocks.push_back(alloc(chk, size));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks.back()) % 16, 0u);
    }
    for (void *p : blocks) DmiFree(p, chk);
}

// One write just outside a block, each side, for sizes around the guards'
// alignment: caught on demand and at release, with sequence number and size.
TEST(CheckBytes, OverrunAndUnderrunCaughtOnDemandAndAtRelease) {
    struct Case {
        uint32_t size;
        int offset;  // relative to the block; size + k is past its end
        DmiStatus kind;
    };
    const Case cases[] = {{8, 8, DmiCheckErrOverrun},    {16, 16, DmiCheckErrOverrun},
                          {17, 20, DmiCheckErrOverrun},   {1, 16, DmiCheckErrOverrun},
                          {8, -1, DmiCheckErrUnderrun},   {32, -16, DmiCheckErrUnderrun},
                          {4, -17, DmiCheckErrUnderrun}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << ", offset " << c.offset);
        Captured chk;
        unsigned char *before = alloc(chk, 2);
        unsigned char *p = alloc(chk, c.size);
        p[c.offset] = 0;
        EXPECT_EQ(DmiCheckVerify(chk.check()), c.kind);
        EXPECT_EQ(DmiFree(p, chk), c.kind);
        ASSERT_EQ(chk.reports().size(), 2u);
        for (const auto &r : chk.reports()) {
            EXPECT_EQ(r.kind, c.kind);
            EXPECT_EQ(r.address, p);
            EXPECT_EQ(r.size, c.size);
            EXPECT_EQ(r.sequence, 2u);
            EXPECT_TRUE(contains(r.message, c.kind == DmiCheckErrOverrun ? "overrun" : "underrun")) << r.message;
            EXPECT_TRUE(contains(r.message, "block #2 (" + std::to_string(c.size) + " bytes)")) << r.message;
        }
        // The broken block is still taken back; its neighbour is untouched.
        EXPECT_EQ(chk.counts().liveBlocks, 1u);
        EXPECT_EQ(DmiFree(before, chk), DmiErrNone);
        EXPECT_EQ(chk.reports().size(), 2u);
    }
}

TEST(CheckBytes, WriteAfterReleaseSeenWhenTheBlockLeavesTheQuarantine) {
    Captured chk;
    DmiCheckSetQuarantine(chk.check(), 2);
    unsigned char *p = alloc(chk, 12);
    DmiFree(p, chk);
    p[3] = 1;  // still the checker's memory: a bug of the program, not of the test
    DmiFree(alloc(chk, 1), chk);
    EXPECT_TRUE(chk.reports().empty());
    DmiFree(alloc(chk, 1), chk);  // pushes p out
    ASSERT_EQ(chk.reports().size(), 1u);
    EXPECT_EQ(chk.reports()[0].kind, DmiCheckErrWriteAfterRelease);
    EXPECT_EQ(chk.reports()[0].sequence, 1u);
    EXPECT_EQ(chk.reports()[0].size, 12u);
}

// ----------------------------------------------- foreign and double release

TEST(CheckRelease, ForeignAddressReportedNeverReadNeverPassedOn) {
    RecordingDsc under;
    Captured chk(under, "guarded");
    int onStack = 0;
    // Addresses no one may read: a null page, a stack variable, a heap block.
    void *heap = std::malloc(16);
    for (void *foreign : {reinterpret_cast<void *>(uintptr_t{0x10}), static_cast<void *>(&onStack), heap}) {
        chk.clear();
        EXPECT_EQ(DmiFree(foreign, chk), DmiCheckErrForeignBlock);
        ASSERT_EQ(chk.reports().size(), 1u);
        const auto &r = chk.reports()[0];
        EXPECT_EQ(r.kind, DmiCheckErrForeignBlock);
        EXPECT_EQ(r.address, foreign);
        EXPECT_EQ(r.checker, "guarded");
        EXPECT_TRUE(contains(r.message, "release of " + hex(foreign) + ", which this checker never handed out"))
            << r.message;
        EXPECT_TRUE(contains(r.message, "not a block of any checker")) << r.message;
    }
    EXPECT_TRUE(under.releases().empty());
    std::free(heap);
    // The recorder is a checker too: its blocks are named.
    void *recorded = DmiAlloc(16, under, nullptr);
    chk.clear();
    EXPECT_EQ(DmiFree(recorded, chk), DmiCheckErrForeignBlock);
    ASSERT_EQ(chk.reports().size(), 1u);
    EXPECT_TRUE(contains(chk.reports()[0].message, "it is block #1 (16 bytes) of checker \"recording\""))
        << chk.reports()[0].message;
    DmiFree(recorded, under);
}

TEST(CheckRelease, DoubleReleaseNamesTheBlock) {
    RecordingDsc under;
    Captured chk(under);
    alloc(chk, 1);
    unsigned char *p = alloc(chk, 40);
    EXPECT_EQ(DmiFree(p, chk), DmiErrNone);
    EXPECT_EQ(DmiFree(p, chk), DmiCheckErrDoubleRelease);
    ASSERT_EQ(chk.reports().size(), 1u);
    const auto &r = chk.reports()[0];
    EXPECT_EQ(r.kind, DmiCheckErrDoubleRelease);
    EXPECT_EQ(r.address, p);
    EXPECT_EQ(r.size, 40u);
    EXPECT_EQ(r.sequence, 2u);
    EXPECT_TRUE(contains(r.message, "double release of block #2 (40 bytes) at " + hex(p))) << r.message;
    DmiCheckReleaseAll(chk.check());
    // Each of the two blocks went back to the wrapped descriptor once.
    EXPECT_EQ(under.releases().size(), 2u);
}

TEST(CheckRelease, AnotherCheckersBlockIsNamed) {
    Captured a(nullptr, "a"), b(nullptr, "b");
    alloc(b, 9);
    unsigned char *q = alloc(b, 5);
    EXPECT_EQ(DmiFree(q, a), DmiCheckErrForeignBlock);
    ASSERT_EQ(a.reports().size(), 1u);
    EXPECT_TRUE(contains(a.reports()[0].message, "it is block #2 (5 bytes) of checker \"b\""))
        << a.reports()[0].message;
    EXPECT_EQ(b.counts().liveBlocks, 2u) << "the block stays live where it belongs";
    // Once b took it back, a says so.
    DmiFree(q, b);
    a.clear();
    EXPECT_EQ(DmiFree(q, a), DmiCheckErrForeignBlock);
    ASSERT_EQ(a.reports().size(), 1u);
    EXPECT_TRUE(contains(a.reports()[0].message, "block #2 (5 bytes) that checker \"b\" already took back"))
        << a.reports()[0].message;
    EXPECT_TRUE(b.reports().empty());
    DmiCheckReleaseAll(b.check());
}

TEST(CheckRelease, WithoutQuarantineReleasesGoOnAtOnce) {
    RecordingDsc under;
    under.releaseReports(0x1234);
    Captured chk(under);
    DmiCheckSetQuarantine(chk.check(), 0);
    unsigned char *p = alloc(chk, 8);
    EXPECT_EQ(DmiFree(p, chk), 0x1234u) << "the wrapped release's status";
    EXPECT_EQ(under.releases().size(), 1u);
    EXPECT_EQ(under.live(), 0u);
}

TEST(CheckRelease, ShrinkingTheQuarantineGivesBlocksBack) {
    RecordingDsc under;
    Captured chk(under);
    for (int i = 0; i < 10; ++i) DmiFree(alloc(chk, 8), chk);
    EXPECT_EQ(under.live(), 10u);
    DmiCheckSetQuarantine(chk.check(), 3);
    EXPECT_EQ(under.live(), 3u);
    const auto released = under.releases();
    ASSERT_EQ(released.size(), 7u);
    EXPECT_TRUE(chk.reports().empty());
}

// ------------------------------------------------------- default report

#if !defined(_WIN32)
TEST(CheckDefaultReportDeathTest, CorruptionPrintsOneLineAndAborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            DmiCheck *c = DmiCheckCreate(nullptr, "default", nullptr);
            int x;
            DmiFree(&x, DmiCheckMemDsc(c));
        },
        "tessrel_check: checker \"default\": release of 0x[0-9a-f]+, which this checker never handed out");
    EXPECT_DEATH(
        {
            DmiCheck *c = DmiCheckCreate(nullptr, "default", nullptr);
            auto *p = static_cast<char *>(DmiAlloc(4, DmiCheckMemDsc(c), nullptr));
            p[4] = 0;
            DmiFree(p, DmiCheckMemDsc(c));
        },
        "tessrel_check: checker \"default\": overrun: the guard after block #1 \\(4 bytes\\)");
}
#endif

TEST(CheckDefaultReport, LeaksPrintWithoutAborting) {
    DmiCheck *c = DmiCheckCreate(nullptr, "leaky", nullptr);
    ASSERT_NE(c, nullptr);
    DmiAlloc(3, DmiCheckMemDsc(c), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(DmiCheckDestroy(c), DmiCheckErrLeak);
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(contains(text, "tessrel_check: checker \"leaky\": leak: block #1 (3 bytes)")) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

}  // namespace
