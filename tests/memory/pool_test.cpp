// SPDX-License-Identifier: MIT
// Pools and pool-backed descriptors: enumeration order, release from
// anywhere, the 32-bit size edge, destruction with blocks left, and a record
// tree built through a pool descriptor met block for block.
//
// Where glibc's heap is the one in use (no sanitizer runtime replacing it),
// this binary puts its own malloc and free in front of glibc's, so that a
// test can see every heap call the pool makes, make the heap refuse large
// requests, and check from inside a heap call that no library lock is held.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "internal.h"
#include "list/list.h"
#include "memory/batch.h"
#include "support/heap_hook.h"
#include "support/recording.h"
#include "support/trees.h"


using tessrel::test::Call;
using tessrel::test::RecordingDsc;

namespace {

using tessrel::detail::PoolBatch;

constexpr DmiStatus kUnset = 0xBAD0u;
constexpr uint32_t kHeader = tessrel::detail::kPoolHeader;

// Every block of the pool, by enumeration; each step must report success
// and the end DmiErrNoMoreBlocks.
std::vector<void *> blocksOf(DmiPool pool) {
    std::vector<void *> out;
    DmiStatus st = kUnset;
    for (void *b = DmiGetFirstPoolBlock(pool, &st); b; b = DmiGetNextPoolBlock(b, pool, &st)) {
        EXPECT_EQ(st, DmiErrNone);
        out.push_back(b);
        if (out.size() > 100000) {
            ADD_FAILURE() << "the enumeration does not end";
            break;
        }
        st = kUnset;
    }
    EXPECT_EQ(st, DmiErrNoMoreBlocks);
    return out;
}

}  // namespace

// ------------------------------------------------------------------ pools

namespace {

class PoolTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(pool, nullptr); }
    void TearDown() override {
        if (pool) {
            EXPECT_EQ(DmiDestroyPool(pool), DmiErrNone);
        }
    }

    void *alloc(uint32_t size) {
        DmiStatus st = kUnset;
        void *b = DmiPoolAlloc(size, pool, &st);
        EXPECT_NE(b, nullptr);
        EXPECT_EQ(st, DmiErrNone);
        // Every requested byte is the caller's: fill them all; a block too
        // short, or caller bytes over the header, would break the links.
        if (b) std::memset(b, 0xC3, size);
        return b;
    }

    DmiPool pool = DmiCreatePool();
};

TEST_F(PoolTest, NewPoolHasNoBlocks) {
    DmiStatus st = kUnset;
    EXPECT_EQ(DmiGetFirstPoolBlock(pool, &st), nullptr);
    EXPECT_EQ(st, DmiErrNoMoreBlocks);
    EXPECT_EQ(DmiGetFirstPoolBlock(pool, nullptr), nullptr);
}

TEST_F(PoolTest, EnumerationYieldsTheAllocatedAddressesOldestFirst) {
    void *x = alloc(24), *y = alloc(1), *z = alloc(300);
    EXPECT_EQ(blocksOf(pool), (std::vector<void *>{x, y, z}));
    // Caller bytes are aligned as well as the heap's own blocks.
    for (void *b : {x, y, z}) EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % alignof(std::max_align_t), 0u);

    // Past the end, repeatedly: null and DmiErrNoMoreBlocks, nothing changes.
    for (int i = 0; i < 2; ++i) {
        DmiStatus st = kUnset;
        EXPECT_EQ(DmiGetNextPoolBlock(z, pool, &st), nullptr);
        EXPECT_EQ(st, DmiErrNoMoreBlocks);
        EXPECT_EQ(DmiGetNextPoolBlock(z, pool, nullptr), nullptr);
    }
    EXPECT_EQ(blocksOf(pool), (std::vector<void *>{x, y, z}));
    DmiStatus st = kUnset;
    EXPECT_EQ(DmiGetNextPoolBlock(x, pool, &st), y);
    EXPECT_EQ(st, DmiErrNone);
}

TEST_F(PoolTest, ReleaseFromAnywhere) {
    struct Case {
        const char *what;
        size_t released;
    };
    for (const Case &c : {Case{"front", 0}, Case{"middle", 1}, Case{"back", 2}}) {
        SCOPED_TRACE(c.what);
        std::vector<void *> live{alloc(8), alloc(16), alloc(32)};
        EXPECT_EQ(DmiPoolFree(live[c.released], pool), DmiErrNone);
        live.erase(live.begin() + static_cast<ptrdiff_t>(c.released));
        EXPECT_EQ(blocksOf(pool), live);
        // A new block still joins at the tail.
        live.push_back(alloc(4));
        EXPECT_EQ(blocksOf(pool), live);
        for (void *b : live) EXPECT_EQ(DmiPoolFree(b, pool), DmiErrNone);
        EXPECT_TRUE(blocksOf(pool).empty());
    }
}

// Null is released like everywhere else in the library: nothing happens,
// and the result is DmiErrNone (a null pool or descriptor once crashed).
TEST_F(PoolTest, ReleasingNullChangesNothing) {
    void *x = alloc(8);
    EXPECT_EQ(DmiPoolFree(nullptr, pool), DmiErrNone);
    EXPECT_EQ(DmiDestroyPool(nullptr), DmiErrNone);
    EXPECT_EQ(DmiDestroyPoolMemDsc(nullptr), DmiErrNone);
    EXPECT_EQ(blocksOf(pool), (std::vector<void *>{x}));
}

TEST_F(PoolTest, ZeroByteBlockTakesPart) {
    void *x = alloc(8), *empty = alloc(0), *z = alloc(8);
    EXPECT_NE(empty, x);
    EXPECT_NE(empty, z);
    EXPECT_EQ(blocksOf(pool), (std::vector<void *>{x, empty, z}));
    EXPECT_EQ(DmiPoolFree(empty, pool), DmiErrNone);
    EXPECT_EQ(blocksOf(pool), (std::vector<void *>{x, z}));
}

// A byte count whose header would not fit the 32-bit count is refused
// before the heap is asked (unchecked, it would wrap to a tiny block), and
// the pool stays as it was.
TEST_F(PoolTest, SizeWhoseHeaderOverflowsIsRefused) {
    void *x = alloc(8);
    for (uint32_t size : {UINT32_MAX, UINT32_MAX - kHeader + 1, UINT32_MAX - 1}) {
        SCOPED_TRACE(size);
        DmiStatus st = kUnset;
        void *b;
        {
            heap::Watch watch;
            b = DmiPoolAlloc(size, pool, &st);
        }
        EXPECT_EQ(b, nullptr);
        EXPECT_EQ(st, DmiErrOutOfMemory);
        if (heap::hooked()) {
            EXPECT_EQ(heap::g_log.requests, 0u) << "the heap was asked";
        }
        EXPECT_EQ(DmiPoolAlloc(size, pool, nullptr), nullptr);
        EXPECT_EQ(blocksOf(pool), (std::vector<void *>{x}));
    }
}

// The largest count that fits goes to the heap whole; here the heap refuses
// it (nothing of 4 GiB is taken) and the pool stays as it was.
TEST_F(PoolTest, HeapRefusalLeavesThePoolAlone) {
    REQUIRE_HEAP_HOOK();
    void *x = alloc(8);
    DmiStatus st = kUnset;
    void *b;
    {
        heap::Watch watch;
        heap::g_log.refuseAbove = 1u << 20;
        b = DmiPoolAlloc(UINT32_MAX - kHeader, pool, &st);
    }
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(st, DmiErrOutOfMemory);
    EXPECT_EQ(heap::g_log.requests, 1u);
    EXPECT_EQ(heap::g_log.lastRequest, size_t{UINT32_MAX});
    EXPECT_EQ(blocksOf(pool), (std::vector<void *>{x}));
}

TEST(Pool, DestroyWithBlocksLeftReturnsEveryHeapBlock) {
    REQUIRE_HEAP_HOOK();
    DmiStatus st = DmiErrNone;
    size_t blocks = 0;
    {
        heap::Watch watch;
        DmiPool pool = DmiCreatePool();
        ASSERT_NE(pool, nullptr);
        for (uint32_t size : {0u, 1u, 24u, 1000u, 300000u}) blocks += DmiPoolAlloc(size, pool, &st) != nullptr;
        void *gone = DmiPoolAlloc(40, pool, &st);
        DmiPoolFree(gone, pool);
        st = DmiDestroyPool(pool);
    }
    EXPECT_EQ(st, DmiErrNone);
    EXPECT_EQ(blocks, 5u);
    EXPECT_EQ(heap::g_log.nTaken, blocks + 2) << "the sentinel and one heap block per allocation";
    EXPECT_TRUE(heap::outstanding().empty()) << heap::outstanding().size() << " heap block(s) of the pool left";
}

// Every heap call of every pool operation runs with no library lock held:
// the probe takes them all from inside each heap call. Creation and
// destruction included, of a pool with blocks left, and of other pools'
// neighbours in the registry.
TEST(Pool, HeapCallsRunOutsideEveryLock) {
    REQUIRE_HEAP_HOOK();
    heap::LockProbe probe;
    DmiPool other = DmiCreatePool();  // a live neighbour whose lock is taken too
    ASSERT_NE(other, nullptr);
    DmiStatus st = kUnset;
    void *b = nullptr;
    {
        heap::Watch watch;
        heap::g_log.probe = &probe;
        DmiPool pool = DmiCreatePool();
        if (pool) {
            b = DmiPoolAlloc(16, pool, &st);
            DmiPoolFree(b, pool);
            DmiPoolAlloc(24, pool, &st);
            DmiPoolAlloc(8, other, &st);
            DmiDestroyPool(pool);
        }
        if (DmiMemDsc *dsc = DmiCreatePoolMemDsc(nullptr, &st)) {
            DmiFree(DmiAlloc(40, dsc, &st), dsc);
            DmiAlloc(40, dsc, &st);
            DmiDestroyPoolMemDsc(dsc);
        }
        heap::g_log.probe = nullptr;
    }
    EXPECT_NE(b, nullptr);
    // The pool's record and 2 blocks, one block of the other pool, the
    // descriptor's pool, record and 2 blocks; all back but the other's.
    EXPECT_EQ(heap::g_log.requests, 8u);
    EXPECT_EQ(heap::g_log.nGiven, 7u);
    EXPECT_EQ(heap::g_log.lockHeld, 0u) << "a library lock held during a heap call";
    EXPECT_EQ(DmiDestroyPool(other), DmiErrNone);
}

// ------------------------------------------------------ pool descriptors

int g_errorCalls = 0;
DmiStatus g_lastError = 0;
void countError(DmiStatus status) {
    ++g_errorCalls;
    g_lastError = status;
}

TEST(PoolMemDsc, BindsANewPoolAndStoresOnErrorUnchanged) {
    for (DmiErrorFn onError : {DmiErrorFn{nullptr}, DmiErrorFn{countError}}) {
        SCOPED_TRACE(onError ? "with onError" : "without onError");
        DmiStatus st = kUnset;
        DmiMemDsc *dsc = DmiCreatePoolMemDsc(onError, &st);
        ASSERT_NE(dsc, nullptr);
        EXPECT_EQ(st, DmiErrNone);
        EXPECT_EQ(dsc->allocate, DmiAllocFn{DmiPoolAlloc});
        EXPECT_EQ(dsc->release, DmiFreeFn{DmiPoolFree});
        EXPECT_EQ(dsc->onError, onError);
        ASSERT_NE(dsc->context, nullptr);

        // The context is the pool: a block through the descriptor is its
        // block, and DmiFree takes it out again.
        st = kUnset;
        EXPECT_EQ(DmiGetFirstPoolBlock(dsc->context, &st), nullptr);
        EXPECT_EQ(st, DmiErrNoMoreBlocks);
        void *b = DmiAlloc(12, dsc, &st);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(blocksOf(dsc->context), (std::vector<void *>{b}));
        EXPECT_EQ(DmiFree(b, dsc), DmiErrNone);
        EXPECT_TRUE(blocksOf(dsc->context).empty());

        // A refused block reaches onError once, with DmiErrOutOfMemory.
        g_errorCalls = 0;
        EXPECT_EQ(DmiAlloc(UINT32_MAX, dsc, &st), nullptr);
        EXPECT_EQ(st, DmiErrOutOfMemory);
        EXPECT_EQ(g_errorCalls, onError ? 1 : 0);
        if (onError) {
            EXPECT_EQ(g_lastError, DmiErrOutOfMemory);
        }
        EXPECT_TRUE(blocksOf(dsc->context).empty());

        EXPECT_EQ(DmiDestroyPoolMemDsc(dsc), DmiErrNone);
    }
    DmiMemDsc *quiet = DmiCreatePoolMemDsc(nullptr, nullptr);
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(DmiDestroyPoolMemDsc(quiet), DmiErrNone);
}

// A row of attribute values with strings, a timestamp and a key list.
void buildRow(DmiMemDsc *dsc, DmiRowData **out) {
    DmiStatus st = kUnset;
    DmiRowData *row = *out = DmiNewRowData(dsc, &st);
    ASSERT_NE(row, nullptr);
    row->compId = 3;
    row->groupId = 9;
    row->className = DmiNewString("Maker|Disk|1.0", dsc, &st);
    row->keyList = DmiNewAttributeValues(1, dsc, &st);
    row->values = DmiNewAttributeValues(3, dsc, &st);
    ASSERT_TRUE(row->className && row->keyList && row->values);
    row->keyList->list[0].id = 1;
    row->keyList->list[0].data.type = DMI_TYPE_STRING;
    row->keyList->list[0].data.value.string = DmiNewString("disk0", dsc, &st);
    row->values->list[0].id = 1;
    row->values->list[0].data.type = DMI_TYPE_INTEGER;
    row->values->list[0].data.value.integer = 42;
    row->values->list[1].id = 2;
    row->values->list[1].data.type = DMI_TYPE_OCTETSTRING;
    row->values->list[1].data.value.octetString = DmiNewOctetString(3, "\x01\x00\x02", dsc, &st);
    row->values->list[2].id = 3;
    row->values->list[2].data.type = DMI_TYPE_DATE;
    row->values->list[2].data.value.date = DmiNewTimestamp(dsc, &st);
    ASSERT_TRUE(row->keyList->list[0].data.value.string && row->values->list[1].data.value.octetString &&
                row->values->list[2].data.value.date);
}

using Paths = std::map<std::string, const void *>;

void addString(const DmiString *s, const std::string &name, Paths &out) {
    if (!s) return;
    out[name] = s;
    if (s->body) out[name + ".body"] = s->body;
}

void addValues(const DmiAttributeValues *v, const std::string &name, Paths &out) {
    if (!v) return;
    out[name] = v;
    if (v->list) out[name + ".list"] = v->list;
    for (uint32_t i = 0; i < v->count; ++i) {
        const DmiDataUnion &d = v->list[i].data;
        const std::string at = name + "[" + std::to_string(i) + "]";
        if (d.type == DMI_TYPE_STRING || d.type == DMI_TYPE_OCTETSTRING) addString(d.value.string, at, out);
        if (d.type == DMI_TYPE_DATE && d.value.date) out[at] = d.value.date;
    }
}

// Every block of a row's tree, by its place in the tree.
void addRow(const DmiRowData *row, const std::string &name, Paths &out) {
    out[name] = row;
    addString(row->className, name + ".className", out);
    addValues(row->keyList, name + ".keyList", out);
    addValues(row->values, name + ".values", out);
}

// The tree is built, duplicated and part of it released again through a
// recorder, then the same through a pool descriptor: the pool's enumeration
// is the recorder's allocation order, block for block, and the pool's
// destruction gives the heap back everything.
TEST(PoolMemDsc, RecordTreeIsMetBlockForBlockAndReleasedWhole) {
    // Which part of the tree each allocation was, in allocation order.
    std::vector<std::string> order;
    {
        RecordingDsc rec;
        DmiRowData *row = nullptr, *dup = nullptr;
        buildRow(rec, &row);
        ASSERT_EQ(DmiDupRowData(&dup, row, rec), DmiErrNone);
        Paths paths;
        addRow(row, "row", paths);
        addRow(dup, "dup", paths);
        std::map<const void *, std::string> where;
        for (auto &[name, p] : paths) where[p] = name;
        for (const Call &c : rec.calls()) {
            ASSERT_EQ(c.kind, Call::Alloc);
            ASSERT_TRUE(where.count(c.block)) << "an allocation outside the tree";
            order.push_back(where[c.block]);
        }
        EXPECT_EQ(order.size(), paths.size());
        EXPECT_EQ(DmiFreeRowData(dup, rec), DmiErrNone);
        EXPECT_EQ(DmiFreeRowData(row, rec), DmiErrNone);
    }
    ASSERT_GE(order.size(), 12u);

    DmiStatus st = kUnset;
    DmiMemDsc *dsc;
    DmiRowData *row = nullptr, *dup = nullptr;
    {
        heap::Watch watch;
        dsc = DmiCreatePoolMemDsc(nullptr, &st);
    }
    ASSERT_NE(dsc, nullptr);
    {
        heap::Watch watch(false);
        buildRow(dsc, &row);
        st = DmiDupRowData(&dup, row, dsc);
    }
    ASSERT_EQ(st, DmiErrNone);
    Paths paths;
    addRow(row, "row", paths);
    addRow(dup, "dup", paths);
    std::vector<void *> expected, rowOnly;
    for (const std::string &name : order) {
        expected.push_back(const_cast<void *>(paths.at(name)));
        if (name.rfind("row", 0) == 0) rowOnly.push_back(expected.back());
    }
    EXPECT_EQ(blocksOf(dsc->context), expected);

    // DmiFree through the descriptor takes the duplicate's blocks out.
    {
        heap::Watch watch(false);
        st = DmiFreeRowData(dup, dsc);
    }
    EXPECT_EQ(st, DmiErrNone);
    EXPECT_EQ(blocksOf(dsc->context), rowOnly);

    {
        heap::Watch watch(false);
        st = DmiDestroyPoolMemDsc(dsc);
    }
    EXPECT_EQ(st, DmiErrNone);
    if (heap::hooked()) {
        EXPECT_EQ(heap::g_log.nTaken, order.size() + 2) << "descriptor record, sentinel and one block per allocation";
        EXPECT_TRUE(heap::outstanding().empty()) << heap::outstanding().size() << " heap block(s) left";
    }
}

// ------------------------------------------------- one hold per batch

std::vector<heap::Event> events() { return {heap::g_log.events, heap::g_log.events + heap::g_log.nEvents}; }

// Where each of `blocks` sits in the pool, in enumeration order.
std::vector<size_t> placesIn(DmiPool pool, const Paths &paths) {
    std::map<const void *, size_t> index;
    size_t i = 0;
    for (void *b : blocksOf(pool)) index[b] = i++;
    std::vector<size_t> out;
    for (auto &[name, p] : paths) out.push_back(index.count(p) ? index[p] : SIZE_MAX);
    return out;
}

// A pool that its maker alone has used releases a tree's blocks one at a
// time, on the maker's fast path; once another thread has used it, in
// batches under the lock. Each batch test runs on both.
void useFromAnotherThread(DmiPool pool) {
    std::thread([pool] { DmiPoolFree(DmiPoolAlloc(1, pool, nullptr), pool); }).join();
}
const char *kind(bool shared) { return shared ? "a shared pool" : "the maker's pool"; }

// The pool's own descriptor links a tree's blocks with one hold per batch; a
// foreign descriptor with the same functions and context (another record)
// goes block by block. Both make the same heap calls in the same order, none
// under a lock, and leave the blocks in the same places in the pool; so does
// the release through each.
TEST(PoolBatch, SameHeapCallsAndOrderAsBlockByBlock) {
    REQUIRE_HEAP_HOOK();
    for (bool shared : {false, true}) {
        SCOPED_TRACE(kind(shared));
        DmiStatus st = kUnset;
        DmiMemDsc *own = DmiCreatePoolMemDsc(nullptr, &st);
        ASSERT_NE(own, nullptr);
        if (shared) useFromAnotherThread(own->context);
        DmiMemDsc foreign = *own;
        DmiPool pool = own->context;
        DmiRowData *row = nullptr;
        buildRow(own, &row);
        struct Run {
            std::vector<heap::Event> dup, release;
            std::vector<size_t> places;
            std::vector<void *> left;
        } runs[2];
        heap::LockProbe probe;
        for (int i = 0; i < 2; ++i) {
            DmiMemDsc *dsc = i == 0 ? own : &foreign;
            void *before = DmiPoolAlloc(8, pool, &st);
            DmiRowData *dup = nullptr;
            {
                heap::Watch watch;
                heap::g_log.probe = &probe;
                st = DmiDupRowData(&dup, row, dsc);
                heap::g_log.probe = nullptr;
                EXPECT_EQ(heap::g_log.lockHeld, 0u) << "a library lock held during a heap call";
            }
            ASSERT_EQ(st, DmiErrNone);
            runs[i].dup = events();
            void *after = DmiPoolAlloc(8, pool, &st);
            Paths paths;
            addRow(dup, "dup", paths);
            runs[i].places = placesIn(pool, paths);
            {
                heap::Watch watch;
                heap::g_log.probe = &probe;
                EXPECT_EQ(DmiFreeRowData(dup, dsc), DmiErrNone);
                heap::g_log.probe = nullptr;
                EXPECT_EQ(heap::g_log.lockHeld, 0u) << "a library lock held during a heap call";
            }
            runs[i].release = events();
            auto left = blocksOf(pool);
            ASSERT_GE(left.size(), 2u);
            EXPECT_EQ(std::vector<void *>(left.end() - 2, left.end()), (std::vector<void *>{before, after}));
            DmiPoolFree(before, pool);
            DmiPoolFree(after, pool);
        }
        EXPECT_EQ(runs[0].dup, runs[1].dup);
        EXPECT_EQ(runs[0].release, runs[1].release);
        EXPECT_EQ(runs[0].places, runs[1].places);
        EXPECT_EQ(DmiFreeRowData(row, own), DmiErrNone);
        EXPECT_TRUE(blocksOf(pool).empty());
        DmiDestroyPoolMemDsc(own);
    }
}

std::vector<void *> g_seenAtError;
DmiPool g_errorPool = nullptr;
void recordAtError(DmiStatus status) {
    countError(status);
    const bool armed = heap::t_armed;  // the test's own allocations are not the library's
    heap::t_armed = false;
    g_seenAtError = blocksOf(g_errorPool);
    heap::t_armed = armed;
}

// Every heap refusal in turn, through the pool's own descriptor: the status
// and onError as block by block, nothing tried after the failure, every
// block made given back and never linked (onError sees the pool as it was),
// the pool as it was. Through a foreign copy (the same context, or another
// pool's), onError sees the blocks made so far: those are linked one by one.
TEST(PoolBatch, EveryHeapRefusalRollsBackWithoutLinking) {
    REQUIRE_HEAP_HOOK();
    for (bool shared : {false, true}) {
        SCOPED_TRACE(kind(shared));
        DmiStatus st = kUnset;
        DmiMemDsc *own = DmiCreatePoolMemDsc(recordAtError, &st);
        ASSERT_NE(own, nullptr);
        DmiPool bare = DmiCreatePool();
        ASSERT_NE(bare, nullptr);
        if (shared) {
            useFromAnotherThread(own->context);
            useFromAnotherThread(bare);
        }
        DmiMemDsc foreign = *own;
        DmiMemDsc elsewhere{own->allocate, own->release, recordAtError, bare};
        DmiRowData *row = nullptr;
        buildRow(DmiGetSysMemDsc(nullptr), &row);
        void *earlier = DmiPoolAlloc(8, own->context, &st);
        void *bareEarlier = DmiPoolAlloc(8, bare, &st);
        size_t n;
        {
            heap::Watch watch;
            DmiRowData *dup = nullptr;
            ASSERT_EQ(DmiDupRowData(&dup, row, own), DmiErrNone);
            n = heap::g_log.requests;
            DmiFreeRowData(dup, own);
        }
        ASSERT_GE(n, 12u);
        for (size_t k = 1; k <= n; ++k) {
            for (DmiMemDsc *dsc : {own, &foreign, &elsewhere}) {
                const char *which = dsc == own ? " (own)" : dsc == &foreign ? " (foreign)" : " (other pool)";
                SCOPED_TRACE(testing::Message() << "refused request " << k << which);
                g_errorPool = dsc->context;
                const std::vector<void *> before{dsc->context == bare ? bareEarlier : earlier};
                g_errorCalls = 0;
                g_seenAtError.clear();
                DmiRowData *dup = reinterpret_cast<DmiRowData *>(uintptr_t{0x51});
                {
                    heap::Watch watch;
                    heap::g_log.refuseAt = k;
                    st = DmiDupRowData(&dup, row, dsc);
                    EXPECT_EQ(heap::g_log.requests, k) << "a request after the refusal";
                    EXPECT_TRUE(heap::outstanding().empty()) << heap::outstanding().size() << " block(s) kept";
                }
                EXPECT_EQ(st, DmiErrOutOfMemory);
                EXPECT_EQ(dup, nullptr);
                EXPECT_EQ(g_errorCalls, 1);
                EXPECT_EQ(g_lastError, DmiErrOutOfMemory);
                if (dsc == own)
                    EXPECT_EQ(g_seenAtError, before);
                else
                    EXPECT_EQ(g_seenAtError.size(), before.size() + (k - 1));
                EXPECT_EQ(blocksOf(g_errorPool), before);
            }
        }
        EXPECT_EQ(blocksOf(own->context), std::vector<void *>{earlier});
        DmiPoolFree(earlier, own->context);
        DmiDestroyPool(bare);
        DmiDestroyPoolMemDsc(own);
        DmiFreeRowData(row, DmiGetSysMemDsc(nullptr));
    }
}

// A tree of more blocks than one hold takes: released in several batches,
// each block exactly once, the pool's other blocks untouched and in order.
TEST(PoolBatch, ReleaseSpanningSeveralHolds) {
    for (bool shared : {false, true}) {
        SCOPED_TRACE(kind(shared));
        DmiStatus st = kUnset;
        DmiMemDsc *dsc = DmiCreatePoolMemDsc(nullptr, &st);
        ASSERT_NE(dsc, nullptr);
        DmiPool pool = dsc->context;
        if (shared) useFromAnotherThread(pool);
        // Each list's release gives back 2 + 2 * kStrings blocks: more than
        // five holds, and not a whole number of them.
        constexpr uint32_t kStrings = 5 * PoolBatch::kHold / 2 + 60;
        static_assert((2 + 2 * kStrings) / PoolBatch::kHold >= 5 && (2 + 2 * kStrings) % PoolBatch::kHold != 0);
        void *first = DmiPoolAlloc(1, pool, &st);
        DmiStringList *list = DmiNewStringList(kStrings, dsc, &st);
        ASSERT_NE(list, nullptr);
        void *middle = DmiPoolAlloc(1, pool, &st);
        for (uint32_t i = 0; i < kStrings; ++i) list->list[i] = DmiNewString("s", dsc, &st);
        DmiStringList *dup = nullptr;
        ASSERT_EQ(DmiDupStringList(&dup, list, dsc), DmiErrNone);
        void *last = DmiPoolAlloc(1, pool, &st);
        EXPECT_EQ(blocksOf(pool).size(), 3 + 2 * (2 + 2 * size_t{kStrings}));
        EXPECT_EQ(DmiFreeStringList(list, dsc), DmiErrNone);
        EXPECT_EQ(DmiFreeStringList(dup, dsc), DmiErrNone);
        EXPECT_EQ(blocksOf(pool), (std::vector<void *>{first, middle, last}));
        DmiDestroyPoolMemDsc(dsc);
    }
}

// The same sweep over every composite type's duplicate and copy through the
// pool's own descriptor: each heap refusal in turn gives DmiErrOutOfMemory
// and one onError, nothing is asked of the heap after it, every block made
// goes back, none was ever linked, and the pool is as it was. The copies go
// into destinations made through the heap (the array of a list too), so
// that only the copy's own blocks are the pool's.
template <class T>
class PoolBatchSweep : public testing::Test {};
TYPED_TEST_SUITE(PoolBatchSweep, tessrel::test::CompositeTypes, tessrel::test::TypeNames);

TYPED_TEST(PoolBatchSweep, EveryHeapRefusalOfDupAndCopy) {
    using T = TypeParam;
        REQUIRE_HEAP_HOOK();
    DmiMemDsc *sys = DmiGetSysMemDsc(nullptr);
    T *src = tessrel::test::TreeBuilder(sys).build<T>(5);
    ASSERT_NE(src, nullptr);
    uint32_t count = 0;
    if constexpr (tessrel::isList<T>) count = src->count;
    for (bool shared : {false, true}) {
        SCOPED_TRACE(kind(shared));
        DmiStatus st = kUnset;
        DmiMemDsc *own = DmiCreatePoolMemDsc(recordAtError, &st);
        ASSERT_NE(own, nullptr);
        g_errorPool = own->context;
        if (shared) useFromAnotherThread(g_errorPool);
        void *earlier = DmiPoolAlloc(8, g_errorPool, &st);
        const std::vector<void *> before{earlier};
        // One operation; a copy's destination is made and taken down around it.
        auto run = [&](bool copy) {
            if (!copy) {
                T *dup = reinterpret_cast<T *>(uintptr_t{0x51});
                DmiStatus r = tessrel::Record<T>::dup(&dup, src, own);
                if (r != DmiErrNone)
                    EXPECT_EQ(dup, nullptr);
                else
                    tessrel::Record<T>::release(dup, own);
                return r;
            }
            T *dst = tessrel::test::makeRecord<T>(count, sys, nullptr);
            EXPECT_NE(dst, nullptr);
            if (!dst) return DmiStatus{kUnset};
            DmiStatus r = tessrel::Record<T>::copy(dst, src, own);
            if constexpr (tessrel::test::hasClear<T>) {
                if (r == DmiErrNone) tessrel::test::clearRecord<T>(dst, own);
            }
            tessrel::Record<T>::release(dst, sys);  // what is left is the heap's: the record, the array
            return r;
        };
        for (bool copy : {false, true}) {
            size_t n, made;
            {
                heap::Watch watch;
                if (copy) {
                    T *dst = tessrel::test::makeRecord<T>(count, sys, nullptr);  // counted apart from the copy
                    made = heap::g_log.requests;
                    tessrel::Record<T>::release(dst, sys);
                } else {
                    made = 0;
                }
            }
            {
                heap::Watch watch;
                ASSERT_EQ(run(copy), DmiErrNone);
                n = heap::g_log.requests;
            }
            EXPECT_EQ(blocksOf(g_errorPool), before);
            if (!copy) {
                EXPECT_GT(n, made) << "nothing to sweep";  // a copy may make nothing
            }
            for (size_t k = made + 1; k <= n; ++k) {
                SCOPED_TRACE(testing::Message() << (copy ? "copy" : "dup") << ", refused request " << k);
                g_errorCalls = 0;
                g_seenAtError.clear();
                {
                    heap::Watch watch;
                    heap::g_log.refuseAt = k;
                    st = run(copy);
                    EXPECT_EQ(heap::g_log.requests, k) << "a request after the refusal";
                    EXPECT_TRUE(heap::outstanding().empty()) << heap::outstanding().size() << " block(s) kept";
                }
                EXPECT_EQ(st, DmiErrOutOfMemory);
                EXPECT_EQ(g_errorCalls, 1);
                EXPECT_EQ(g_seenAtError, before) << "a failed operation's block was linked";
                EXPECT_EQ(blocksOf(g_errorPool), before);
            }
        }
        DmiPoolFree(earlier, g_errorPool);
        DmiDestroyPoolMemDsc(own);
    }
    tessrel::Record<T>::release(src, sys);
}

// Each block of a duplicate through the system descriptor is one malloc of
// its size, as DmiSysAlloc makes it, and its zero fill is the library's own:
// a malloc and the fill after it must not be folded into a calloc, a heap
// call the descriptor never makes (and that this hook does not see).
template <class T>
class SystemHeap : public ::testing::Test {};
TYPED_TEST_SUITE(SystemHeap, tessrel::test::CompositeTypes, tessrel::test::TypeNames);

TYPED_TEST(SystemHeap, DuplicateBlocksAreMallocsOfTheirSizes) {
    REQUIRE_HEAP_HOOK();
    using T = TypeParam;
        DmiMemDsc *sys = DmiGetSysMemDsc(nullptr);
    RecordingDsc rec;
    T *src = tessrel::test::TreeBuilder(rec).build<T>();
    ASSERT_NE(src, nullptr);
    T *dup = nullptr;
    DmiStatus st;
    {
        heap::Watch watch;
        st = tessrel::Record<T>::dup(&dup, src, sys);
    }
    ASSERT_EQ(st, DmiErrNone);
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(heap::g_log.requests, tessrel::test::blocksOf(dup).size());
    tessrel::Record<T>::release(dup, sys);
    tessrel::Record<T>::release(src, rec);
}

}  // namespace
