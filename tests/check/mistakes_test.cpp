// SPDX-License-Identifier: MIT
// The mistakes users make with descriptors, caught where they happen; the
// library's whole API through the checker without a false report; the
// checker as the process default under many threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#  include <pthread.h>
#endif

#include "capture.h"
#include "support/trees.h"
#include "tessrel_check.h"

using namespace tessrel::test;

namespace {

// ------------------------------------------------------ the three mistakes

// A string made through the null default (a checker), hung in a row built
// in a pool (behind a checker of its own), released with the row: the pool's
// checker refuses both blocks of the string at once, naming their owner,
// and the default's checker still holds them, reported as leaks at its end.
TEST(CheckMistakes, DefaultsStringReleasedThroughThePool) {
    Captured byDefault(nullptr, "default");
    DmiMemDsc *pool = DmiCreatePoolMemDsc(nullptr, nullptr);
    ASSERT_NE(pool, nullptr);
    {
        Captured inPool(pool, "pool");
        DefaultIs scope(byDefault);
        DmiRowData *row = DmiNewRowData(inPool, nullptr);
        ASSERT_NE(row, nullptr);
        row->className = DmiNewString("Disk", nullptr, nullptr);  // the mistake
        ASSERT_NE(row->className, nullptr);
        const void *body = row->className->body, *record = row->className;

        DmiFreeRowData(row, inPool);
        ASSERT_EQ(inPool.reports().size(), 2u);
        EXPECT_EQ(inPool.kinds(), (std::vector<DmiStatus>{DmiCheckErrForeignBlock, DmiCheckErrForeignBlock}));
        EXPECT_EQ(inPool.reports()[0].address, body);
        EXPECT_EQ(inPool.reports()[0].size, 5u);
        EXPECT_EQ(inPool.reports()[0].sequence, 2u);
        EXPECT_TRUE(contains(inPool.reports()[0].message, "it is block #2 (5 bytes) of checker \"default\""))
            << inPool.reports()[0].message;
        EXPECT_EQ(inPool.reports()[1].address, record);
        EXPECT_TRUE(contains(inPool.reports()[1].message,
                             "it is block #1 (" + std::to_string(sizeof(DmiString)) + " bytes) of checker \"default\""))
            << inPool.reports()[1].message;
        EXPECT_EQ(inPool.counts().liveBlocks, 0u) << "the row itself went back";
        EXPECT_TRUE(byDefault.reports().empty());
        EXPECT_EQ(byDefault.counts().liveBlocks, 2u) << "never passed to the pool";
    }
    DmiDestroyPoolMemDsc(pool);
    EXPECT_EQ(byDefault.destroy(), DmiCheckErrLeak);
    EXPECT_EQ(byDefault.kinds(), (std::vector<DmiStatus>{DmiCheckErrLeak, DmiCheckErrLeak}));
}

// A tree released through a checker that did not make it: every block is
// refused and named, and each report says what the refused release left:
// the records emptied in place, so the tree's second release through the
// right descriptor frees its root alone and leaks the rest. What the
// reports say to do (release each named block through its own descriptor)
// leaves nothing behind.
TEST(CheckMistakes, ARefusedReleaseSaysWhatItLeft) {
    Captured right(nullptr, "right"), wrong(nullptr, "wrong");
    DmiRowData *row = DmiNewRowData(right, nullptr);
    ASSERT_NE(row, nullptr);
    row->className = DmiNewString("Disk", right, nullptr);
    row->values = DmiNewAttributeValues(1, right, nullptr);
    ASSERT_TRUE(row->className && row->values);
    const uint64_t blocks = right.counts().liveBlocks;

    EXPECT_EQ(DmiFreeRowData(row, wrong), DmiCheckErrForeignBlock);  // the mistake
    ASSERT_EQ(wrong.reports().size(), blocks);
    for (const auto &r : wrong.reports()) {
        EXPECT_EQ(r.kind, DmiCheckErrForeignBlock);
        EXPECT_TRUE(contains(r.message, "of checker \"right\"")) << r.message;
        EXPECT_TRUE(contains(r.message, "not released; the release that refused it goes on and empties the records "
                                        "in place"))
            << r.message;
        EXPECT_TRUE(contains(r.message, "release each block named here with DmiFree through its own descriptor"))
            << r.message;
    }
    EXPECT_EQ(row->className, nullptr) << "emptied in place, as the release rules say";
    EXPECT_EQ(row->values, nullptr);
    EXPECT_EQ(right.counts().liveBlocks, blocks) << "nothing was released";

    // The tree released again through the right descriptor: its root alone.
    EXPECT_EQ(DmiFreeRowData(row, right), DmiErrNone);
    EXPECT_EQ(right.counts().liveBlocks, blocks - 1) << "the rest would leak";
    for (const auto &r : wrong.reports()) {
        if (r.address != row) {
            EXPECT_EQ(DmiFree(const_cast<void *>(r.address), right), DmiErrNone);
        }
    }
    EXPECT_EQ(right.destroy(), DmiErrNone);
    EXPECT_TRUE(right.reports().empty()) << right.reports()[0].message;
}

// The same string, the row dropped with its pool: the pool's blocks go, the
// default's string is left, and the default's checker names it.
TEST(CheckMistakes, DefaultsStringLeftWhenThePoolGoes) {
    Captured byDefault(nullptr, "default");
    DmiMemDsc *pool = DmiCreatePoolMemDsc(nullptr, nullptr);
    ASSERT_NE(pool, nullptr);
    const void *record;
    {
        Captured inPool(pool, "pool");
        DefaultIs scope(byDefault);
        DmiRowData *row = DmiNewRowData(inPool, nullptr);
        ASSERT_NE(row, nullptr);
        row->className = DmiNewString("Disk", nullptr, nullptr);
        record = row->className;
        DmiCheckReleaseAll(inPool.check());  // the pool is emptied whole
        EXPECT_TRUE(inPool.reports().empty());
    }
    DmiDestroyPoolMemDsc(pool);
    DmiCheckBlock first;
    ASSERT_EQ(DmiCheckFirstBlock(byDefault.check(), &first), DmiErrNone);
    EXPECT_EQ(first.address, record);
    EXPECT_EQ(first.size, sizeof(DmiString));
    EXPECT_EQ(byDefault.counts().liveBlocks, 2u);
    EXPECT_EQ(byDefault.destroy(), DmiCheckErrLeak);
    ASSERT_EQ(byDefault.reports().size(), 2u);
    EXPECT_EQ(byDefault.reports()[0].address, record);
}

// DmiFreeString(s, NULL) on a string of an unchecked pool while the default
// is a checker: refused at once, the pool untouched and still whole.
TEST(CheckMistakes, PoolStringReleasedThroughTheDefault) {
    Captured byDefault(nullptr, "default");
    DmiMemDsc *pool = DmiCreatePoolMemDsc(nullptr, nullptr);
    ASSERT_NE(pool, nullptr);
    DmiString *s = DmiNewString("abc", pool, nullptr);
    ASSERT_NE(s, nullptr);
    const char *body = s->body;
    {
        DefaultIs scope(byDefault);
        EXPECT_EQ(DmiFreeString(s, nullptr), DmiCheckErrForeignBlock);  // the mistake
    }
    ASSERT_EQ(byDefault.reports().size(), 2u);
    EXPECT_EQ(byDefault.reports()[0].address, body);
    EXPECT_EQ(byDefault.reports()[1].address, s);
    for (const auto &r : byDefault.reports()) {
        EXPECT_EQ(r.kind, DmiCheckErrForeignBlock);
        EXPECT_TRUE(contains(r.message, "not a block of any checker")) << r.message;
    }
    EXPECT_EQ(poolBlocks(pool->context).size(), 2u);
    EXPECT_EQ(std::string(body), "abc") << "the body was not passed on to be released";
    DmiDestroyPoolMemDsc(pool);
}

// A list copied into a list too small for it: the copy writes past the
// destination's array, into its guard. Caught on demand and at release,
// naming the array (block #2, one 8-byte slot).
TEST(CheckMistakes, CopyIntoATooSmallList) {
    Captured chk(nullptr, "lists");
    DmiStringList *src = DmiNewStringList(3, DmiGetSysMemDsc(nullptr), nullptr);
    ASSERT_NE(src, nullptr);
    for (uint32_t i = 0; i < 3; ++i) src->list[i] = DmiNewString("s", DmiGetSysMemDsc(nullptr), nullptr);
    DmiStringList *dst = DmiNewStringList(1, chk, nullptr);
    ASSERT_NE(dst, nullptr);
    const void *array = dst->list;
    EXPECT_EQ(DmiCopyStringList(dst, src, chk), DmiErrNone);  // the mistake

    EXPECT_EQ(DmiCheckVerify(chk.check()), DmiCheckErrOverrun);
    ASSERT_EQ(chk.reports().size(), 1u);
    EXPECT_EQ(chk.reports()[0].address, array);
    EXPECT_EQ(chk.reports()[0].sequence, 2u);
    EXPECT_EQ(chk.reports()[0].size, sizeof(DmiString *));
    EXPECT_TRUE(contains(chk.reports()[0].message,
                         "overrun: the guard after block #2 (" + std::to_string(sizeof(DmiString *)) + " bytes)"))
        << chk.reports()[0].message;

    DmiFreeStringList(dst, chk);
    EXPECT_EQ(chk.kinds(), (std::vector<DmiStatus>{DmiCheckErrOverrun, DmiCheckErrOverrun}));
    EXPECT_EQ(chk.reports()[1].address, array);
    EXPECT_EQ(chk.counts().liveBlocks, 0u);
    DmiFreeStringList(src, DmiGetSysMemDsc(nullptr));
}

// Counts the releases passed through it to another descriptor: how many
// times a release of a tree called its descriptor.
class CountedReleases {
public:
    explicit CountedReleases(DmiMemDsc *to) : to_(to) { dsc_ = DmiMemDsc{allocate, release, nullptr, this}; }
    operator DmiMemDsc *() { return &dsc_; }
    uint64_t releases = 0;

private:
    static void *TESSREL_CALL allocate(uint32_t size, void *context, DmiStatus *status) {
        auto *self = static_cast<CountedReleases *>(context);
        return self->to_->allocate(size, self->to_->context, status);
    }
    static DmiStatus TESSREL_CALL release(void *block, void *context) {
        auto *self = static_cast<CountedReleases *>(context);
        ++self->releases;
        return self->to_->release(block, self->to_->context);
    }
    DmiMemDsc *to_;
    DmiMemDsc dsc_;
};

// A tree released twice: the second release reads the released records.
// Their poison leads every pointer back to the released root and every
// count to 0, so the checker meets the root again, once or many times, and
// makes one report of it during that release, at the first meeting: the
// root named. Nothing crashes. The writes of the second release (its clears) are not reported
// again when the block leaves the quarantine.
TEST(CheckMistakes, ATreeReleasedTwiceIsOneReport) {
    struct Case {
        const char *name;
        std::function<void *(DmiMemDsc *)> make;
        std::function<DmiStatus(void *, DmiMemDsc *)> release;
        uint32_t size;
    };
    const Case cases[] = {
        {"string", [](DmiMemDsc *d) -> void * { return DmiNewString("twice", d, nullptr); },
         [](void *p, DmiMemDsc *d) { return DmiFreeString(static_cast<DmiString *>(p), d); }, sizeof(DmiString)},
        {"row",
         [](DmiMemDsc *d) -> void * {
             DmiRowData *row = DmiNewRowData(d, nullptr);
             row->className = DmiNewString("Disk", d, nullptr);
             row->keyList = DmiNewAttributeValues(1, d, nullptr);
             row->values = DmiNewAttributeValues(2, d, nullptr);
             DmiSetValueString(&row->values->list[1].data, "v", d);
             return row;
         },
         [](void *p, DmiMemDsc *d) { return DmiFreeRowData(static_cast<DmiRowData *>(p), d); }, sizeof(DmiRowData)},
        {"string list",
         [](DmiMemDsc *d) -> void * {
             DmiStringList *l = DmiNewStringList(3, d, nullptr);
             for (uint32_t i = 0; i < 3; ++i) l->list[i] = DmiNewString("s", d, nullptr);
             return l;
         },
         [](void *p, DmiMemDsc *d) { return DmiFreeStringList(static_cast<DmiStringList *>(p), d); },
         sizeof(DmiStringList)},
        {"node address",
         [](DmiMemDsc *d) -> void * { return DmiNewNodeAddress("host", "rpc", "tcp", d, nullptr); },
         [](void *p, DmiMemDsc *d) { return DmiFreeNodeAddress(static_cast<DmiNodeAddress *>(p), d); },
         sizeof(DmiNodeAddress)},
        {"rows", [](DmiMemDsc *d) -> void * { return TreeBuilder(d).build<DmiMultiRowData>(); },
         [](void *p, DmiMemDsc *d) { return DmiFreeMultiRowData(static_cast<DmiMultiRowData *>(p), d); },
         sizeof(DmiMultiRowData)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Captured chk(nullptr, "twice");
        CountedReleases counted(chk);
        void *tree = c.make(counted);
        ASSERT_NE(tree, nullptr);
        DmiCheckBlock record;
        ASSERT_EQ(DmiCheckFindBlock(chk.check(), tree, &record), DmiErrNone);
        EXPECT_EQ(c.release(tree, counted), DmiErrNone);
        EXPECT_TRUE(chk.reports().empty());
        counted.releases = 0;
        c.release(tree, counted);  // the mistake
        EXPECT_GE(counted.releases, 1u);
        ASSERT_EQ(chk.reports().size(), 1u) << "during the release, once";
        void *next = DmiAlloc(8, chk, nullptr);
        const auto &r = chk.reports()[0];
        EXPECT_EQ(r.kind, DmiCheckErrDoubleRelease);
        EXPECT_EQ(r.address, tree);
        EXPECT_EQ(r.sequence, record.sequence);
        EXPECT_EQ(r.size, c.size);
        const std::string block =
            "block #" + std::to_string(record.sequence) + " (" + std::to_string(c.size) + " bytes) at ";
        EXPECT_TRUE(contains(r.message, "double release of " + block)) << r.message;
        EXPECT_EQ(chk.counts().problems, 1u);
        DmiFree(next, chk);
        EXPECT_EQ(chk.destroy(), DmiErrNone);
        EXPECT_EQ(chk.reports().size(), 1u) << chk.reports().back().message;
    }
}

// Two blocks released twice each, one after the other, and one block
// released twice again after another call: three mistakes, three reports,
// each during the release that makes it, with nothing else from the
// checker's other functions.
TEST(CheckMistakes, EachDoubleReleaseIsReportedDuringItsCall) {
    Captured chk;
    void *a = DmiAlloc(8, chk, nullptr), *b = DmiAlloc(16, chk, nullptr);
    DmiFree(a, chk);
    DmiFree(b, chk);
    EXPECT_EQ(DmiFree(a, chk), DmiCheckErrDoubleRelease);
    ASSERT_EQ(chk.reports().size(), 1u);
    EXPECT_EQ(chk.reports()[0].address, a);
    EXPECT_EQ(DmiFree(b, chk), DmiCheckErrDoubleRelease);
    ASSERT_EQ(chk.reports().size(), 2u);
    EXPECT_EQ(chk.reports()[1].address, b);
    // The checker's other functions have nothing left to deliver.
    DmiCheckMemDsc(chk.check());
    DmiCheckFailNth(chk.check(), 0, DmiErrOutOfMemory);
    DmiCheckFailFrom(chk.check(), 0, DmiErrOutOfMemory);
    DmiCheckFailEvery(chk.check(), 0, DmiErrOutOfMemory);
    DmiCheckFailWhen(chk.check(), nullptr, nullptr, DmiErrOutOfMemory);
    DmiCheckFailNone(chk.check());
    DmiCheckFailReleases(chk.check(), DmiErrNone);
    EXPECT_EQ(chk.reports().size(), 2u);
    void *c = DmiAlloc(8, chk, nullptr);  // another call: a's next release is a mistake of its own
    EXPECT_EQ(DmiFree(a, chk), DmiCheckErrDoubleRelease);
    ASSERT_EQ(chk.reports().size(), 3u);
    EXPECT_EQ(chk.reports()[2].address, a);
    EXPECT_EQ(chk.counts().problems, 3u);
    for (const auto &r : chk.reports()) EXPECT_EQ(r.kind, DmiCheckErrDoubleRelease) << r.message;
    DmiFree(c, chk);
}

// The checker as a program's debug default, with a report callback of its
// own, in a program that ends without DmiCheckDestroy: it hears of the
// double release all the same.
void TESSREL_CALL printReport(const DmiCheckReport *r, void *) { std::fprintf(stderr, "heard: %s\n", r->message); }
TEST(CheckMistakes, AProgramThatNeverDestroysItsCheckerHearsOfADoubleRelease) {
    EXPECT_EXIT(
        {
            DmiCheck *chk = DmiCheckCreate(nullptr, "debug default", nullptr);
            DmiCheckSetReport(chk, printReport, nullptr);
            DmiString *s = DmiNewString("twice", DmiCheckMemDsc(chk), nullptr);
            DmiFreeString(s, DmiCheckMemDsc(chk));
            DmiFreeString(s, DmiCheckMemDsc(chk));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "heard: .*double release of block #1 ");
}

// ---------------------------------------------------- no false report

// Every composite type: built rich, duplicated, copied into a fresh record,
// compared, released. Over the heap and over a pool.
template <class T>
void roundTrip(DmiMemDsc *dsc) {
    SCOPED_TRACE(tessrel::Record<T>::name);
    TreeBuilder build(dsc);
    T *src = build.build<T>();
    ASSERT_NE(src, nullptr);
    T *dup = nullptr;
    ASSERT_EQ(tessrel::Record<T>::dup(&dup, src, dsc), DmiErrNone);
    expectDeepEqual(src, dup);
    uint32_t count = 0;
    if constexpr (tessrel::isList<T>) count = src->count;
    T *copy = tessrel::test::makeRecord<T>(count, dsc, nullptr);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(tessrel::Record<T>::copy(copy, src, dsc), DmiErrNone);
    expectDeepEqual(src, copy);
    if constexpr (tessrel::test::hasClear<T>) {
        EXPECT_EQ(tessrel::test::clearRecord<T>(copy, dsc), DmiErrNone);
    }
    for (T *t : {src, dup, copy}) EXPECT_EQ(tessrel::Record<T>::release(t, dsc), DmiErrNone);
}

template <class... T>
void roundTripAll(DmiMemDsc *dsc, ::testing::Types<T...> *) {
    (roundTrip<T>(dsc), ...);
}

TEST(CheckNoFalseReport, WholeApiOverTheHeapAndOverAPool) {
    DmiMemDsc *pool = DmiCreatePoolMemDsc(nullptr, nullptr);
    ASSERT_NE(pool, nullptr);
    for (DmiMemDsc *under : {static_cast<DmiMemDsc *>(nullptr), pool}) {
        SCOPED_TRACE(under ? "pool" : "heap");
        Captured chk(under);
        roundTripAll(chk, static_cast<CompositeTypes *>(nullptr));

        // The leaves on their own, and a unicode text.
        DmiString *u = DmiNewUnicodeString(reinterpret_cast<const uint16_t *>(u"wide"), chk, nullptr);
        DmiOctetString *o = DmiNewOctetString(3, "\1\2\3", chk, nullptr);
        DmiString *d = nullptr;
        EXPECT_EQ(DmiDupString(&d, u, chk), DmiErrNone);
        DmiTimestamp *ts = DmiNewTimestamp(chk, nullptr), *tsDup = nullptr;
        EXPECT_EQ(DmiDupTimestamp(&tsDup, ts, chk), DmiErrNone);
        DmiDataUnion *du = DmiNewDataUnion(chk, nullptr);
        EXPECT_EQ(DmiFreeString(u, chk), DmiErrNone);
        EXPECT_EQ(DmiFreeOctetString(o, chk), DmiErrNone);
        EXPECT_EQ(DmiFreeString(d, chk), DmiErrNone);
        EXPECT_EQ(DmiFreeTimestamp(ts, chk), DmiErrNone);
        EXPECT_EQ(DmiFreeTimestamp(tsDup, chk), DmiErrNone);
        EXPECT_EQ(DmiFreeDataUnion(du, chk), DmiErrNone);

        EXPECT_EQ(DmiCheckVerify(chk.check()), DmiErrNone);
        EXPECT_EQ(chk.counts().liveBlocks, 0u);
        EXPECT_GT(chk.counts().allocations, 500u);
        EXPECT_EQ(chk.destroy(), DmiErrNone);
        for (const auto &r : chk.reports()) ADD_FAILURE() << r.message;
    }
    EXPECT_TRUE(poolBlocks(pool->context).empty()) << "every block went back to the pool";
    DmiDestroyPoolMemDsc(pool);
}

// --------------------------------------------------------------- threads

// The checker as the process default while threads allocate and release
// (each its own blocks, and some of another thread's): the counters add up
// and nothing is reported. Bounded: a fixed number of rounds.
TEST(CheckThreads, DefaultUnderManyThreads) {
    Captured chk(nullptr, "shared");
    DefaultIs scope(chk);
    constexpr int kThreads = 6, kRounds = 400;
    std::vector<DmiString *> handOver(kThreads * kRounds, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &handOver] {
            for (int i = 0; i < kRounds; ++i) {
                DmiRowData *row = DmiNewRowData(nullptr, nullptr);
                row->className = DmiNewString("Disk", nullptr, nullptr);
                DmiFreeRowData(row, nullptr);
                handOver[t * kRounds + i] = DmiNewString("x", nullptr, nullptr);
            }
        });
    for (auto &th : threads) th.join();
    threads.clear();
    // Released by other threads than the ones that made them.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &handOver] {
            for (int i = 0; i < kRounds; ++i) DmiFreeString(handOver[((t + 1) % kThreads) * kRounds + i], nullptr);
        });
    for (auto &th : threads) th.join();
    const DmiCheckCounts n = chk.counts();
    EXPECT_EQ(n.allocations, uint64_t(kThreads) * kRounds * 5);
    EXPECT_EQ(n.releases, n.allocations);
    EXPECT_EQ(n.liveBlocks, 0u);
    EXPECT_TRUE(chk.reports().empty());
}

// Problems found on several threads at once are each reported once.
TEST(CheckThreads, ReportsFromManyThreadsAtOnce) {
    Captured chk;
    constexpr int kThreads = 4, kEach = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&chk] {
            int x = 0;
            for (int i = 0; i < kEach; ++i) DmiFree(&x, chk);
        });
    for (auto &th : threads) th.join();
    EXPECT_EQ(chk.reports().size(), size_t{kThreads} * kEach);
    EXPECT_EQ(chk.counts().problems, uint64_t{kThreads} * kEach);
}

// A report names the thread where the problem was found.
TEST(CheckThreads, ReportNamesTheThread) {
    Captured chk;
    uint64_t mainThread = 0;
    int x = 0;
    DmiFree(&x, chk);
    ASSERT_EQ(chk.reports().size(), 1u);
    mainThread = chk.reports()[0].thread;
    std::thread([&] {
#if defined(__GLIBC__)
        pthread_setname_np(pthread_self(), "worker");
#endif
        DmiFree(&x, chk);
    }).join();
    ASSERT_EQ(chk.reports().size(), 2u);
    const auto &r = chk.reports()[1];
    EXPECT_NE(r.thread, mainThread);
    EXPECT_TRUE(contains(r.message, "(thread " + std::to_string(r.thread))) << r.message;
#if defined(__GLIBC__)
    EXPECT_EQ(r.threadName, "worker");
    EXPECT_TRUE(contains(r.message, "\"worker\"")) << r.message;
#endif
}

}  // namespace
