// SPDX-License-Identifier: MIT
// The checking descriptor on its own: what it tracks, what it recognises,
// its guards, fill and poison, its quarantine and its reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "capture.h"
#include "check/checker.h"
#include "support/recording.h"
#include "tessrel_check.h"

namespace {

using tessrel::test::Captured;
using tessrel::test::contains;
using tessrel::test::RecordingDsc;

// Drives a checking descriptor through the public calls and compares the status each one returns
// with the reports gathered by Captured. Blocks mostly come from the alloc helper, which presets
// its status to 1 so that a success never written shows up as a failure. A test then releases,
// damages or abandons them and looks at the counts, the walk or the reports. Where it matters what
// reaches the wrapped descriptor, a RecordingDsc or Reuse is put underneath and declared first, so
// that it outlives the checker. The later tests turn to the default report, inspections that run
// beside other work, refused memory and the status texts.
unsigned char *alloc(DmiMemDsc *dsc, uint32_t size) {
    DmiStatus st = 1;
    auto *p = static_cast<unsigned char *>(DmiAlloc(size, dsc, &st));
    EXPECT_EQ(st, DmiErrNone);
    EXPECT_NE(p, nullptr);
    return p;
}

// Formats with %p so that the result can be searched for in a message; this relies on the checker
// printing addresses in the same form.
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
    // 10 + 20 + 30 = 60 bytes are live, and as nothing has been released yet the peak is the same.
    EXPECT_EQ(n.liveBytes, 60u);
    EXPECT_EQ(n.peakBytes, 60u);
    EXPECT_EQ(n.allocations, 3u);
    EXPECT_EQ(DmiFree(b, chk), DmiErrNone);
    unsigned char *d = alloc(chk, 5);
    n = chk.counts();
    EXPECT_EQ(n.liveBlocks, 3u);
    // 60 - 20 + 5 = 45. The peak stays at 60 because the new total never passes it, and
    // allocations counts all four blocks, the released one included.
    EXPECT_EQ(n.liveBytes, 45u);
    EXPECT_EQ(n.peakBytes, 60u);
    EXPECT_EQ(n.allocations, 4u);
    EXPECT_EQ(n.releases, 1u);

    // Oldest first, with sequence numbers and sizes; b is gone.
    std::vector<DmiCheckBlock> walk;
    // One record serves the whole walk: its address names the block to continue from, and the call
    // then overwrites it with the next one.
    DmiCheckBlock blk;
    for (DmiStatus st = DmiCheckFirstBlock(chk.check(), &blk); st == DmiErrNone;
         st = DmiCheckNextBlock(chk.check(), blk.address, &blk))
        walk.push_back(blk);
    ASSERT_EQ(walk.size(), 3u);
    EXPECT_EQ(walk[0].address, a);
    EXPECT_EQ(walk[1].address, c);
    EXPECT_EQ(walk[2].address, d);
    // Numbers are handed out per allocation and not reused: b took 2 with it, so d, made after b's
    // release, is 4.
    EXPECT_EQ(walk[0].sequence, 1u);
    EXPECT_EQ(walk[1].sequence, 3u);
    EXPECT_EQ(walk[2].sequence, 4u);
    EXPECT_EQ(walk[2].size, 5u);
    EXPECT_EQ(DmiCheckNextBlock(chk.check(), d, &blk), DmiErrNoMoreBlocks);
    // Continuing from a released block gives a different status than reaching the end, so a caller
    // can tell a lost position from a finished walk.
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
    // Uses up sequence number 2 and is released, so the two leaks must appear as #1 and #3 rather
    // than be numbered by their place in the list.
    DmiFree(alloc(chk, 1), chk);
    unsigned char *c = alloc(chk, 300);

    std::FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // Finding leaks is told through the status as well as the text, while the blocks stay live for
    // the destroy below to find again.
    EXPECT_EQ(DmiCheckPrintLeaks(chk.check(), f), DmiCheckErrLeak);
    // The same stream is written and then read, which needs a reposition in between.
    std::rewind(f);
    std::vector<std::string> lines;
    char line[256];
    while (std::fgets(line, sizeof line, f)) lines.push_back(line);
    std::fclose(f);
    // One summary line, with 7 + 300 = 307 bytes, and then one line for each of the two blocks.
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
    // Declared outside the inner scope so that it can still be asked about live blocks and
    // releases after the checker has ended.
    RecordingDsc under;
    {
        Captured chk(under);
        alloc(chk, 3);
        DmiFree(alloc(chk, 4), chk);  // kept in the quarantine until the end
        // The leaked block and the released one both still belong to the wrapped descriptor, since
        // a quarantined block has not been passed on yet.
        EXPECT_EQ(under.live(), 2u);
        EXPECT_EQ(chk.destroy(), DmiCheckErrLeak);
    }
    EXPECT_EQ(under.live(), 0u);
    // One release for the leak and one for the quarantined block: neither is forgotten and neither
    // goes back twice.
    EXPECT_EQ(under.releases().size(), 2u);
}

TEST(CheckTracking, ReleaseAllIsSilent) {
    Captured chk;
    // Sizes run from 0 to 99, so a block without any bytes is among them; it too gets an address
    // and counts as live.
    for (uint32_t i = 0; i < 100; ++i) alloc(chk, i);
    EXPECT_EQ(DmiCheckReleaseAll(chk.check()), DmiErrNone);
    EXPECT_EQ(chk.counts().liveBlocks, 0u);
    // With the blocks given back beforehand the end finds no leak, so abandoning a whole set this
    // way leaves no trace in the status or the reports.
    EXPECT_EQ(chk.destroy(), DmiErrNone);
    EXPECT_TRUE(chk.reports().empty());
}

// ---------------------------------------------------- fill, poison, guards

// The poison of a released block: the first pointer-sized word zero, every
// later whole word the block's own address, the last odd bytes 0xDD.
TEST(CheckBytes, NewBlocksFilledReleasedOnesPoisoned) {
    Captured chk;
    constexpr uint32_t w = sizeof(void *);
    // The sizes sit around one and two words, where the split between whole words and odd bytes
    // changes. With 8-byte words, size 17 has words at 0 and 8 and one odd byte at 16, while size
    // 7 has odd bytes alone.
    for (uint32_t size : {0u, 1u, w - 1, w, w + 1, 15u, 16u, 17u, 100u}) {
        unsigned char *p = alloc(chk, size);
        for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0xA5) << size;
        // Overwrites the fill, so the address words and the 0xDD bytes found below must have been
        // written by the release.
        std::memset(p, 0, size);
        EXPECT_EQ(DmiFree(p, chk), DmiErrNone);
        // Still the checker's (kept back), so reading it is sound here.
        for (uint32_t i = 0; i + w <= size; i += w) {
            void *word;
            // Copied out rather than read through a cast pointer, which keeps the read within the
            // aliasing rules.
            std::memcpy(&word, p + i, w);
            ASSERT_EQ(word, i ? static_cast<void *>(p) : nullptr) << size << " at " << i;
        }
        // size / w * w is the start of the odd tail: 17 / 8 * 8 = 16 with 8-byte words. For a size
        // below one word it is 0, so every byte must be 0xDD.
        for (uint32_t i = size / w * w; i < size; ++i) ASSERT_EQ(p[i], 0xDD) << size;
    }
    EXPECT_TRUE(chk.reports().empty());
}

TEST(CheckBytes, BlocksKeepTheWrappedAlignment) {
    Captured chk;
    std::vector<void *> blocks;
    // Odd sizes are mixed in so that a block's size, or that of the one before it, cannot bring
    // about the alignment by luck.
    for (uint32_t size : {1u, 3u, 8u, 24u, 33u}) {
        blocks.push_back(alloc(chk, size));
        // The system descriptor's (malloc's) alignment, which is 16 but on
        // 32-bit Windows (8).
        EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks.back()) % alignof(std::max_align_t), 0u);
    }
    for (void *p : blocks) DmiFree(p, chk);
}

// One write just outside a block, each side, for sizes around the guards'
// alignment: caught on demand and at release, with sequence number and size.
TEST(CheckBytes, OverrunAndUnderrunCaughtOnDemandAndAtRelease) {
    // One stray write: the size of the block, where the byte lands, and the kind of damage it must
    // be reported as.
    struct Case {
        uint32_t size;
        int offset;  // relative to the block; size + k is past its end
        DmiStatus kind;
    };
    // An offset equal to the size is the first byte past the end, as in {8, 8}. {17, 20} and {1,
    // 16} land further out, past an end that is not a multiple of 16, and the negative offsets
    // reach from the byte just before the block back to 17 bytes before it.
    const Case cases[] = {{8, 8, DmiCheckErrOverrun},    {16, 16, DmiCheckErrOverrun},
                          {17, 20, DmiCheckErrOverrun},   {1, 16, DmiCheckErrOverrun},
                          {8, -1, DmiCheckErrUnderrun},   {32, -16, DmiCheckErrUnderrun},
                          {4, -17, DmiCheckErrUnderrun}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << ", offset " << c.offset);
        Captured chk;
        // Takes sequence number 1, so the damaged block must be reported as #2, and serves as the
        // healthy neighbour that may not be blamed.
        unsigned char *before = alloc(chk, 2);
        unsigned char *p = alloc(chk, c.size);
        p[c.offset] = 0;
        // Verify reports the damage but neither repairs nor removes the block, so the release that
        // follows finds it again. That makes two reports, alike in everything checked here.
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

// A write into each field of the header, which the guards do not cover:
// an underrun as much as a write into the lead guard.
TEST(CheckBytes, EveryHeaderFieldIsChecked) {
    using tessrel::check::detail::Header;
    using tessrel::check::detail::kPrefix;
    // Describes a header field by its place and width, so that the loop can hit its first and its
    // last byte.
    struct Field {
        const char *name;
        size_t offset, bytes;
    };
    // Offsets and owner width follow the real Header and platform, but the list itself is kept by
    // hand: a field added to Header is not tested until it is entered here.
    const Field fields[] = {{"magic", offsetof(Header, magic), sizeof(uint64_t)},
                            {"owner", offsetof(Header, owner), sizeof(void *)},
                            {"sequence", offsetof(Header, sequence), sizeof(uint64_t)},
                            {"size", offsetof(Header, size), sizeof(uint32_t)}};
    for (const Field &f : fields) {
        // For a field of 8 bytes this tries bytes 0 and 7, so a comparison that covers part of a
        // field would be noticed.
        for (size_t byte : {size_t{0}, f.bytes - 1}) {
            SCOPED_TRACE(testing::Message() << f.name << ", byte " << byte);
            // A new checker for each byte keeps the sequence number at 1 and the reports at
            // exactly two.
            Captured chk;
            unsigned char *p = alloc(chk, 24);
            // The header starts kPrefix bytes before the block, so the index is negative and both
            // terms are made signed before subtracting. Flipping a bit with ^= changes the byte
            // whatever it held, where storing a fixed value might not.
            p[static_cast<std::ptrdiff_t>(f.offset + byte) - static_cast<std::ptrdiff_t>(kPrefix)] ^= 0x40;
            EXPECT_EQ(DmiCheckVerify(chk.check()), DmiCheckErrUnderrun);
            EXPECT_EQ(DmiFree(p, chk), DmiCheckErrUnderrun);
            EXPECT_EQ(chk.kinds(), (std::vector<DmiStatus>{DmiCheckErrUnderrun, DmiCheckErrUnderrun}));
            for (const auto &r : chk.reports()) {
                EXPECT_EQ(r.sequence, 1u);
                // Must hold even in the passes that damage size or sequence itself, so a report
                // cannot simply repeat what the damaged header says.
                EXPECT_EQ(r.size, 24u);
            }
        }
    }
}

TEST(CheckBytes, WriteAfterReleaseSeenWhenTheBlockLeavesTheQuarantine) {
    Captured chk;
    // The limit counts blocks: p and one more are held, and the third release makes the oldest
    // leave.
    DmiCheckSetQuarantine(chk.check(), 2);
    unsigned char *p = alloc(chk, 12);
    DmiFree(p, chk);
    // Byte 3 lies in the first word, which the poison leaves zero, so storing 1 is certain to
    // change it.
    p[3] = 1;  // still the checker's memory: a bug of the program, not of the test
    DmiFree(alloc(chk, 1), chk);
    // Two blocks now fill the quarantine without exceeding it. The poison is compared when a block
    // leaves, so the write is still unnoticed.
    EXPECT_TRUE(chk.reports().empty());
    DmiFree(alloc(chk, 1), chk);  // pushes p out
    ASSERT_EQ(chk.reports().size(), 1u);
    EXPECT_EQ(chk.reports()[0].kind, DmiCheckErrWriteAfterRelease);
    EXPECT_EQ(chk.reports()[0].sequence, 1u);
    EXPECT_EQ(chk.reports()[0].size, 12u);
}

// ----------------------------------------------- foreign and double release

TEST(CheckRelease, ForeignAddressReportedNeverReadNeverPassedOn) {
    // Records what is passed on, which lets the test show that no foreign address reached the
    // wrapped release.
    RecordingDsc under;
    Captured chk(under, "guarded");
    int onStack = 0;
    // Addresses no one may read: a null page, a stack variable, a heap block.
    void *heap = std::malloc(16);
    for (void *foreign : {reinterpret_cast<void *>(uintptr_t{0x10}), static_cast<void *>(&onStack), heap}) {
        // Drops the reports of the previous pass, so that each address must produce exactly one of
        // its own.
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
    // The checker refused the address, so the block still belongs to the test.
    std::free(heap);
    // The recorder is a checker too: its blocks are named.
    void *recorded = DmiAlloc(16, under, nullptr);
    chk.clear();
    EXPECT_EQ(DmiFree(recorded, chk), DmiCheckErrForeignBlock);
    ASSERT_EQ(chk.reports().size(), 1u);
    EXPECT_TRUE(contains(chk.reports()[0].message, "it is block #1 (16 bytes) of checker \"recording\""))
        << chk.reports()[0].message;
    // Being refused by chk changed nothing for the recorder: the block is still live there and is
    // released through its own descriptor.
    DmiFree(recorded, under);
}

TEST(CheckRelease, DoubleReleaseNamesTheBlock) {
    RecordingDsc under;
    Captured chk(under);
    alloc(chk, 1);
    unsigned char *p = alloc(chk, 40);
    EXPECT_EQ(DmiFree(p, chk), DmiErrNone);
    EXPECT_EQ(DmiFree(p, chk), DmiCheckErrDoubleRelease);
    // Reported once that release is over: here when the checker is asked.
    EXPECT_EQ(chk.counts().problems, 1u);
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
    // Second block of b and first seen by a, so the number in the message has to be the one b gave
    // it.
    unsigned char *q = alloc(b, 5);
    // The status and the report come from the checker that was asked to release, not from the one
    // that owns the block.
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
    // Neither attempt through a counts as a problem of b, whose own release of q was in order.
    EXPECT_TRUE(b.reports().empty());
    DmiCheckReleaseAll(b.check());
}

TEST(CheckRelease, WithoutQuarantineReleasesGoOnAtOnce) {
    RecordingDsc under;
    // An unusual status that the checker would not produce by itself, so seeing it below proves
    // that it came from underneath.
    under.releaseReports(0x1234);
    Captured chk(under);
    // With no block held back, a release calls the wrapped descriptor within the same call, and
    // only then is there a status of its to return.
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
    // The new limit takes effect at once and not at the next release: 10 held blocks less the 3
    // allowed leaves 7 passed on.
    DmiCheckSetQuarantine(chk.check(), 3);
    EXPECT_EQ(under.live(), 3u);
    const auto released = under.releases();
    ASSERT_EQ(released.size(), 7u);
    EXPECT_TRUE(chk.reports().empty());
}

// ------------------------------------------------------- default report

#if !defined(_WIN32)
TEST(CheckDefaultReportDeathTest, CorruptionPrintsOneLineAndAborts) {
    // This style runs the child as a new execution of the test program instead of carrying on from
    // a bare fork, which matters in a program whose other tests start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child process, and the pattern is searched for in what the child
    // wrote to stderr. The checker is not destroyed because the child is expected to die in the
    // release.
    EXPECT_DEATH(
        {
            DmiCheck *c = DmiCheckCreate(nullptr, "default", nullptr);
            int x;
            DmiFree(&x, DmiCheckMemDsc(c));
        },
        "tessrel_check: checker \"default\": release of 0x[0-9a-f]+, which this checker never handed out");
    // p[4] is the first byte after a block of 4. The parentheses are escaped because the expected
    // text is a regular expression.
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
    // The address is dropped on purpose: this block is the leak.
    DmiAlloc(3, DmiCheckMemDsc(c), nullptr);
    // Capturing has to start before the destroy, which is where the report is printed.
    testing::internal::CaptureStderr();
    // Returning at all is part of the test: under the default report a leak is printed and the
    // status comes back to the caller.
    EXPECT_EQ(DmiCheckDestroy(c), DmiCheckErrLeak);
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(contains(text, "tessrel_check: checker \"leaky\": leak: block #1 (3 bytes)")) << text;
    // One line break means one line for the one leak, with no summary around it.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

// ----------------------------------------------- inspections, judged fairly

// A wrapped descriptor that hands the last released block out again at
// once, as a heap does: a block made after a snapshot lands at the address
// of one released after it.
struct Reuse {
    // Every block is allocated at this size whatever was asked for, so a kept block fits any later
    // request that is accepted.
    static constexpr uint32_t kMax = 256;
    // The one released block waiting to be handed out again, or null. This object owns it while it
    // is here.
    void *last = nullptr;
    static void *TESSREL_CALL allocate(uint32_t size, void *context, DmiStatus *status) {
        auto *r = static_cast<Reuse *>(context);
        // A larger request could not be met from a kept block, so it is refused before last is
        // touched.
        if (size > kMax) {
            *status = DmiErrOutOfMemory;
            return nullptr;
        }
        void *p = r->last ? r->last : std::malloc(kMax);
        // Cleared on handing the block out; otherwise the next allocation would return the same
        // address a second time.
        r->last = nullptr;
        return p;
    }
    static DmiStatus TESSREL_CALL release(void *block, void *context) {
        auto *r = static_cast<Reuse *>(context);
        // At most one block is kept, so an earlier one goes back to the heap first. On the first
        // release last is null, which free accepts.
        std::free(r->last);
        r->last = block;
        return DmiErrNone;
    }
    // The context is this object's own address, so a Reuse must stay where it was made: the
    // descriptor in a copy would still work on the first one.
    DmiMemDsc dsc{allocate, release, nullptr, this};
    ~Reuse() { std::free(last); }
};

// Verify reports the broken block; the report releases a healthy one and
// allocates again, at the same address. Verify must not judge the new block
// by the old one's entry (a false underrun).
TEST(CheckVerify, ABlockReplacedDuringTheWalkIsNotJudgedByTheOldEntry) {
    Reuse reuse;
    Captured chk(&reuse.dsc);
    // A quarantine would hold the victim back, and its address could not be handed out again
    // during the walk.
    DmiCheckSetQuarantine(chk.check(), 0);
    unsigned char *broken = alloc(chk, 8);
    // What the report needs to swap blocks in mid-walk, and the kinds it was called with. A
    // replacement that is not null also marks the swap as done.
    struct Churn {
        DmiMemDsc *dsc;
        void *victim, *replacement;
        std::vector<DmiStatus> kinds;
    } churn{chk.dsc(), alloc(chk, 8), nullptr, {}};
    unsigned char *third = alloc(chk, 40);
    DmiCheckSetReport(
        chk.check(),
        [](const DmiCheckReport *r, void *context) {
            auto *ch = static_cast<Churn *>(context);
            ch->kinds.push_back(r->kind);
            // The broken block is reported by both calls of Verify, but the swap may happen only
            // once: the victim is gone after the first.
            if (ch->replacement) return;
            // Calls back into the checker from within its own report, so Verify has to allow
            // releases and allocations while it is reporting.
            DmiFree(ch->victim, ch->dsc);
            // 24 bytes where the victim had 8, so the old entry's size and number do not fit the
            // new block and judging by them would show.
            ch->replacement = DmiAlloc(24, ch->dsc, nullptr);
        },
        &churn);
    // First byte past the 8 of the block: the one real fault here, and so the only one either walk
    // may report.
    broken[8] = 0;
    EXPECT_EQ(DmiCheckVerify(chk.check()), DmiCheckErrOverrun);
    ASSERT_EQ(churn.replacement, churn.victim) << "the descriptor hands the same address out again";
    EXPECT_EQ(churn.kinds, std::vector<DmiStatus>{DmiCheckErrOverrun});
    EXPECT_EQ(DmiCheckVerify(chk.check()), DmiCheckErrOverrun) << "the new block is judged as itself";
    EXPECT_EQ(churn.kinds, (std::vector<DmiStatus>{DmiCheckErrOverrun, DmiCheckErrOverrun}));
    // The broken block is left out because its release would return the overrun;
    // DmiCheckReleaseAll takes it back below.
    for (void *p : {churn.replacement, static_cast<void *>(third)}) EXPECT_EQ(DmiFree(p, chk), DmiErrNone);
    // churn was declared after chk and is destroyed before it, so the report must be detached
    // while its context still exists.
    DmiCheckSetReport(chk.check(), nullptr, nullptr);
    DmiCheckReleaseAll(chk.check());
}

// Threads allocate and release healthy blocks while another verifies, with
// the default quarantine and report (which aborts on a broken guard).
TEST(CheckVerify, BesideThreadsThatAllocateAndRelease) {
    DmiCheck *check = DmiCheckCreate(nullptr, "busy", nullptr);
    ASSERT_NE(check, nullptr);
    DmiMemDsc *dsc = DmiCheckMemDsc(check);
    // Shared by all the threads: stop ends their loops, and work lets the main thread see that
    // blocks are really changing hands.
    std::atomic<bool> stop{false};
    std::atomic<long> work{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            // Sixteen slots for each thread, so a block lives for sixteen rounds and there are
            // live blocks for each walk to meet.
            void *held[16] = {};
            for (uint32_t i = 0; !stop.load(); ++i) {
                void *&slot = held[i % 16];
                // During the first sixteen rounds the slot is still null.
                DmiFree(slot, dsc);
                // Sizes cycle through 8, 16, 24, 32 and 40, shifted by the thread's number: i = 3
                // in thread 1 gives 8 + 4 * 8 = 40, and i = 4 gives 8.
                slot = DmiAlloc(8 + (i + static_cast<uint32_t>(t)) % 5 * 8, dsc, nullptr);
                // Writes the smallest size, which fits every block, so the program's own writes
                // run beside the walk without touching a guard.
                if (slot) std::memset(slot, 1, 8);
                ++work;
            }
            // Empties the slots before the thread ends; a block left here would turn the final
            // status into a leak.
            for (void *p : held) DmiFree(p, dsc);
        });
    for (int i = 0; i < 300; ++i) {
        const long before = work.load();
        while (work.load() < before + 20) std::this_thread::yield();  // each walk among new blocks
        EXPECT_EQ(DmiCheckVerify(check), DmiErrNone);
    }
    // The threads use locals of this function by reference, so they are stopped and joined before
    // the counts are read and the checker is destroyed.
    stop.store(true);
    for (auto &th : threads) th.join();
    DmiCheckCounts n;
    DmiCheckGetCounts(check, &n);
    // Problems are counted by the checker itself, so this also covers the releases in the threads,
    // whose status is not looked at.
    EXPECT_EQ(n.problems, 0u);
    EXPECT_EQ(DmiCheckDestroy(check), DmiErrNone);
}

// ------------------------------------------------- the checker's own memory

// The heap refuses the checker's own arrays for as long as it lives.
class OwnHeapRefuses {
public:
    // Swaps the allocation hook for one that returns null, keeping the old one. The hook is a
    // global, so every checker in the process is affected while this object lives.
    OwnHeapRefuses() : old_(tessrel::check::detail::g_ownMalloc) {
        tessrel::check::detail::g_ownMalloc = [](size_t) noexcept -> void * { return nullptr; };
    }
    ~OwnHeapRefuses() { tessrel::check::detail::g_ownMalloc = old_; }
    // A copy would put the old hook back when it is destroyed, while the first object is still
    // meant to refuse.
    OwnHeapRefuses(const OwnHeapRefuses &) = delete;
    OwnHeapRefuses &operator=(const OwnHeapRefuses &) = delete;

private:
    // The hook in force before, put back by the destructor even when an ASSERT leaves the test
    // early.
    tessrel::check::detail::OwnMalloc old_;
};

// Three live blocks, one overrun: an inspection that cannot take its
// snapshot says so; the end still reports every leak (it needs no memory).
TEST(CheckOwnMemory, ARefusedSnapshotIsNeverACleanResult) {
    Captured chk;
    alloc(chk, 4);
    unsigned char *overrun = alloc(chk, 4);
    alloc(chk, 4);
    overrun[4] = 0;
    // Placed after the allocations, so that the refusal meets the inspections and not the making
    // of the blocks. As it is declared after chk, the hook is restored before chk is destroyed.
    OwnHeapRefuses refusing;
    std::FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // The failure takes precedence over the leak status, and the stream still gets a line, so the
    // printed output cannot be taken for an empty list.
    EXPECT_EQ(DmiCheckPrintLeaks(chk.check(), f), DmiErrOutOfMemory);
    std::rewind(f);
    char line[256] = "";
    EXPECT_NE(std::fgets(line, sizeof line, f), nullptr);
    std::fclose(f);
    EXPECT_TRUE(contains(line, "cannot be listed")) << line;
    // The overrun exists but could not be looked for. DmiErrNone here would pass for a checked
    // heap, and no report is made about blocks that were not examined.
    EXPECT_EQ(DmiCheckVerify(chk.check()), DmiErrOutOfMemory);
    EXPECT_TRUE(chk.reports().empty());
    EXPECT_EQ(chk.destroy(), DmiCheckErrLeak);
    // One leak for each block; in this case the end does not report the overrun of the second one.
    EXPECT_EQ(chk.kinds(), (std::vector<DmiStatus>{DmiCheckErrLeak, DmiCheckErrLeak, DmiCheckErrLeak}));
}

// ------------------------------------------------------------ status texts

TEST(CheckStatusText, EveryKindHasItsOwnTextOthersAreTessrels) {
    const DmiStatus kinds[] = {DmiCheckErrLeak,      DmiCheckErrForeignBlock, DmiCheckErrDoubleRelease,
                               DmiCheckErrOverrun,   DmiCheckErrUnderrun,     DmiCheckErrFalseSuccess,
                               DmiCheckErrWriteAfterRelease};
    std::vector<std::string> texts;
    for (DmiStatus k : kinds) {
        const std::string text = DmiCheckStatusText(k);
        // DmiStatusText does not know these codes, so an equal text would mean that the kind had
        // fallen through to it.
        EXPECT_NE(text, DmiStatusText(k)) << std::hex << k;
        // Looked up before the text is added, so each one is compared with all those before it and
        // any two alike are caught.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), text), 0) << text;
        texts.push_back(text);
    }
    for (DmiStatus other : {DmiErrNone, DmiErrOutOfMemory, DmiErrNoMoreBlocks, DmiStatus{0x7C00}, DmiStatus{0x7C08}})
        EXPECT_STREQ(DmiCheckStatusText(other), DmiStatusText(other)) << std::hex << other;
}

}  // namespace
