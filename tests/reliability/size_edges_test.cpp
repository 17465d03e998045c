// SPDX-License-Identifier: MIT
// Sizes at the edges of the 32-bit counts: list counts whose arrays reach or
// pass 2^32 bytes (counts up to 2^31 and beyond), byte counts near 2^32 for
// octet strings, copies, dispatch, pools and arenas, and zero counts and
// sizes.
// Nothing here allocates gigabytes: a descriptor that refuses every large
// request records what was asked of it, and the pool refuses sizes whose
// header would not fit before it calls the heap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "internal.h"
#include "support/trees.h"
#include "tessrel_arena.hpp"

namespace {

using namespace tessrel::test;

constexpr DmiStatus kRefused = 0x5153u;

// Refuses requests above 1 MiB (and, when asked, of zero bytes) with
// kRefused; records every request; counts onError calls.
class Refuser {
public:
    Refuser() : dsc_{allocateFn, releaseFn, onErrorFn, this} { current() = this; }
    ~Refuser() {
        EXPECT_EQ(live_, 0) << "blocks still live";
        current() = nullptr;
    }
    operator DmiMemDsc *() { return &dsc_; }
    void refuseZero() { refuseZero_ = true; }
    const std::vector<uint32_t> &requests() const { return requests_; }
    int live() const { return live_; }
    int errors() const { return errors_; }

private:
    static Refuser *&current() {
        static Refuser *r = nullptr;
        return r;
    }
    static void *allocateFn(uint32_t size, void *context, DmiStatus *status) {
        auto *self = static_cast<Refuser *>(context);
        self->requests_.push_back(size);
        if (size > (1u << 20) || (size == 0 && self->refuseZero_)) {
            *status = kRefused;
            return nullptr;
        }
        ++self->live_;
        return std::malloc(size ? size : 1);
    }
    static DmiStatus releaseFn(void *block, void *context) {
        --static_cast<Refuser *>(context)->live_;
        std::free(block);
        return DmiErrNone;
    }
    static void onErrorFn(DmiStatus status) {
        EXPECT_EQ(status, kRefused);
        ++current()->errors_;
    }
    DmiMemDsc dsc_;
    std::vector<uint32_t> requests_;
    int live_ = 0;
    int errors_ = 0;
    bool refuseZero_ = false;
};

using Requests = std::vector<uint32_t>;

// ------------------------------------------------------------- list counts

template <class L>
class ListCounts : public ::testing::Test {};
TYPED_TEST_SUITE(ListCounts, ListTypes, TypeNames);

// The largest count whose array fits the 32-bit byte count is asked of the
// descriptor exactly; every count beyond it is refused before anything is
// allocated, up to 2^31 and the largest count.
TYPED_TEST(ListCounts, ArrayAtAndPastTheByteLimit) {
    using L = TypeParam;
    constexpr uint32_t kElement = sizeof(tessrel::ListElement<L>);
    constexpr uint32_t kLargest = UINT32_MAX / kElement;
    {
        Refuser r;
        DmiStatus st = 0;
        EXPECT_EQ(tessrel::test::makeRecord<L>(kLargest, r, &st), nullptr);
        EXPECT_EQ(st, kRefused);
        EXPECT_EQ(r.requests(), (Requests{sizeof(L), kLargest * kElement}));
        EXPECT_EQ(r.errors(), 1);
        EXPECT_EQ(r.live(), 0);  // the list record went back
    }
    for (uint32_t count : {kLargest + 1, 0x7FFFFFFFu, 0x80000000u, 0x80000001u, UINT32_MAX}) {
        SCOPED_TRACE(count);
        Refuser r;
        DmiStatus st = 0;
        EXPECT_EQ(tessrel::test::makeRecord<L>(count, r, &st), nullptr);
        EXPECT_EQ(st, DmiErrOutOfMemory);
        EXPECT_TRUE(r.requests().empty());
        // A null status place must not be written either.
        EXPECT_EQ(tessrel::test::makeRecord<L>(count, r, nullptr), nullptr);
        EXPECT_TRUE(r.requests().empty());
    }
    // Through a pool-backed descriptor the pool is left as it was.
    DmiStatus st = 0;
    DmiMemDsc *pd = DmiCreatePoolMemDsc(nullptr, &st);
    ASSERT_NE(pd, nullptr);
    EXPECT_EQ(tessrel::test::makeRecord<L>(0x80000000u, pd, &st), nullptr);
    EXPECT_EQ(st, DmiErrOutOfMemory);
    EXPECT_TRUE(poolBlocks(pd->context).empty());
    EXPECT_EQ(DmiDestroyPoolMemDsc(pd), DmiErrNone);
}

// Count 0 asks for a zero-byte array; the descriptor's answer decides.
TYPED_TEST(ListCounts, ZeroCount) {
    using L = TypeParam;
    {
        Refuser r;
        DmiStatus st = 1;
        L *list = tessrel::test::makeRecord<L>(0, r, &st);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(st, DmiErrNone);
        EXPECT_EQ(list->count, 0u);
        EXPECT_NE(list->list, nullptr);
        EXPECT_EQ(r.requests(), (Requests{sizeof(L), 0}));
        tessrel::Record<L>::release(list, r);
    }
    {
        Refuser r;
        r.refuseZero();
        DmiStatus st = 1;
        EXPECT_EQ(tessrel::test::makeRecord<L>(0, r, &st), nullptr);
        EXPECT_EQ(st, kRefused);
        EXPECT_EQ(r.live(), 0);
    }
    {
        // A duplicate of an empty list is an empty list; its copy allocates nothing.
        DmiMemDsc *sys = DmiGetSysMemDsc(nullptr);
        L *src = tessrel::test::makeRecord<L>(0, sys, nullptr);
        ASSERT_NE(src, nullptr);
        Refuser r;
        L *dup = nullptr;
        EXPECT_EQ(tessrel::Record<L>::dup(&dup, src, r), DmiErrNone);
        ASSERT_NE(dup, nullptr);
        EXPECT_EQ(dup->count, 0u);
        EXPECT_EQ(r.requests(), (Requests{sizeof(L), 0}));
        L *dst = tessrel::test::makeRecord<L>(0, sys, nullptr);
        EXPECT_EQ(tessrel::Record<L>::copy(dst, src, r), DmiErrNone);
        EXPECT_EQ(r.requests().size(), 2u);
        tessrel::Record<L>::release(dup, r);
        tessrel::Record<L>::release(dst, sys);
        tessrel::Record<L>::release(src, sys);
    }
}

// ------------------------------------------------------ byte counts near 2^32

TEST(ByteCounts, OctetStringsNearTheLimit) {
    const char bytes[4] = {1, 2, 3, 4};  // never read: the body is refused
    for (uint32_t size : {UINT32_MAX, UINT32_MAX - 1, 0x80000000u, 0x7FFFFFFFu}) {
        SCOPED_TRACE(size);
        Refuser r;
        DmiStatus st = 0;
        EXPECT_EQ(DmiNewOctetString(size, bytes, r, &st), nullptr);
        EXPECT_EQ(st, kRefused);
        EXPECT_EQ(r.requests(), (Requests{sizeof(DmiOctetString), size}));
        EXPECT_EQ(r.live(), 0);
    }
    Refuser r;
    DmiStatus st = 1;
    DmiOctetString *empty = DmiNewOctetString(0, nullptr, r, &st);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(st, DmiErrNone);
    EXPECT_EQ(empty->size, 0u);
    EXPECT_EQ(empty->body, nullptr);
    EXPECT_EQ(r.requests(), (Requests{sizeof(DmiOctetString)}));
    DmiFreeOctetString(empty, r);
}

// Copies and duplicates ask for exactly `size` bytes and leave nothing behind
// when refused; the source body is not read.
TEST(ByteCounts, CopiesOfHugeStrings) {
    char small[8] = "abc";
    DmiString huge{UINT32_MAX, small};
    {
        Refuser r;
        DmiString dst{};
        EXPECT_EQ(DmiCopyString(&dst, &huge, r), kRefused);
        EXPECT_EQ(dst.size, 0u);
        EXPECT_EQ(dst.body, nullptr);
        EXPECT_EQ(r.requests(), (Requests{UINT32_MAX}));
    }
    {
        Refuser r;
        DmiString *dup = reinterpret_cast<DmiString *>(small);
        EXPECT_EQ(DmiDupString(&dup, &huge, r), kRefused);
        EXPECT_EQ(dup, nullptr);
        EXPECT_EQ(r.requests(), (Requests{sizeof(DmiString), UINT32_MAX}));
        EXPECT_EQ(r.live(), 0);
    }
    {
        // Deep inside a tree: a row whose key value holds the huge string.
        DmiAttributeData value{};
        value.id = 7;
        value.data.type = DMI_TYPE_OCTETSTRING;
        value.data.value.octetString = &huge;
        DmiAttributeValues keys{1, &value};
        DmiRowData row{};
        row.keyList = &keys;
        Refuser r;
        DmiRowData *dup = nullptr;
        EXPECT_EQ(DmiDupRowData(&dup, &row, r), kRefused);
        EXPECT_EQ(dup, nullptr);
        EXPECT_EQ(r.requests().back(), UINT32_MAX);
        EXPECT_EQ(r.live(), 0);
        EXPECT_EQ(r.errors(), 1);
    }
    {
        // Size 0 with a body: the body is neither read nor copied.
        DmiString zero{0, small};
        Refuser r;
        DmiString *dup = nullptr;
        EXPECT_EQ(DmiDupString(&dup, &zero, r), DmiErrNone);
        ASSERT_NE(dup, nullptr);
        EXPECT_EQ(dup->size, 0u);
        EXPECT_EQ(dup->body, nullptr);
        EXPECT_EQ(r.requests(), (Requests{sizeof(DmiString)}));
        DmiFreeString(dup, r);
    }
}

TEST(ByteCounts, DispatchPassesSizesUnchanged) {
    Refuser r;
    for (uint32_t size : {UINT32_MAX, 0x80000000u}) {
        DmiStatus st = 0;
        EXPECT_EQ(DmiAlloc(size, r, &st), nullptr);
        EXPECT_EQ(st, kRefused);
        EXPECT_EQ(DmiAllocZeroed(size, r, &st), nullptr);  // and writes nothing
        EXPECT_EQ(st, kRefused);
    }
    DmiStatus st = 1;
    void *zero = DmiAlloc(0, r, &st);
    EXPECT_NE(zero, nullptr);
    EXPECT_EQ(st, DmiErrNone);
    EXPECT_EQ(r.requests(), (Requests{UINT32_MAX, UINT32_MAX, 0x80000000u, 0x80000000u, 0}));
    EXPECT_EQ(r.errors(), 4);
    DmiFree(zero, r);
}

// ------------------------------------------------------------------ pools

// A size whose header pushes it past 32 bits is refused before the heap is
// asked, and leaves the pool as it was; zero bytes make a real block.
TEST(PoolSizes, HeaderOverflowAndZeroBytes) {
    DmiPool pool = DmiCreatePool();
    ASSERT_NE(pool, nullptr);
    void *first = DmiPoolAlloc(8, pool, nullptr);
    ASSERT_NE(first, nullptr);
    const uint32_t header = tessrel::detail::kPoolHeader;
    for (uint32_t size : {UINT32_MAX, UINT32_MAX - 1, UINT32_MAX - (header - 1)}) {
        SCOPED_TRACE(size);
        DmiStatus st = 0;
        EXPECT_EQ(DmiPoolAlloc(size, pool, &st), nullptr);
        EXPECT_EQ(st, DmiErrOutOfMemory);
        EXPECT_EQ(DmiPoolAlloc(size, pool, nullptr), nullptr);
        EXPECT_EQ(poolBlocks(pool), std::vector<void *>{first});
    }
    DmiStatus st = 1;
    void *a = DmiPoolAlloc(0, pool, &st);
    void *b = DmiPoolAlloc(0, pool, &st);
    EXPECT_EQ(st, DmiErrNone);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(poolBlocks(pool), (std::vector<void *>{first, a, b}));
    EXPECT_EQ(DmiPoolFree(a, pool), DmiErrNone);
    EXPECT_EQ(poolBlocks(pool), (std::vector<void *>{first, b}));
    EXPECT_EQ(DmiDestroyPool(pool), DmiErrNone);
}

int g_poolErrors = 0;
DmiStatus g_poolError = 0;
void countPoolError(DmiStatus st) {
    ++g_poolErrors;
    g_poolError = st;
}

// Through a pool-backed descriptor the refusal reaches onError, and a
// string too large for its pool leaves the pool empty.
TEST(PoolSizes, RefusalThroughAPoolDescriptor) {
    DmiStatus st = 0;
    DmiMemDsc *pd = DmiCreatePoolMemDsc(countPoolError, &st);
    ASSERT_NE(pd, nullptr);
    g_poolErrors = 0;
    EXPECT_EQ(DmiAlloc(UINT32_MAX, pd, &st), nullptr);
    EXPECT_EQ(st, DmiErrOutOfMemory);
    EXPECT_EQ(g_poolErrors, 1);
    EXPECT_EQ(g_poolError, DmiErrOutOfMemory);

    char small[4] = "xy";
    DmiString huge{UINT32_MAX - 3, small};
    DmiString *dup = nullptr;
    EXPECT_EQ(DmiDupString(&dup, &huge, pd), DmiErrOutOfMemory);
    EXPECT_EQ(dup, nullptr);
    EXPECT_EQ(g_poolErrors, 2);
    EXPECT_TRUE(poolBlocks(pd->context).empty());
    EXPECT_EQ(DmiDestroyPoolMemDsc(pd), DmiErrNone);
}

// ----------------------------------------------------------------- arenas

// Rounding a size up to the arena's alignment must not wrap where size_t is
// 32 bits: every size whose rounded block (or own chunk) cannot be expressed
// is refused with DmiErrOutOfMemory and onError, on a fresh arena and on one
// with room left, and the arena stays usable. The source refuses anything
// above 1 MiB, so a 64-bit target refuses through it.
TEST(ArenaSizes, HugeRequestsAreRefused) {
    struct Source {
        std::vector<size_t> asked;
        static void *allocate(size_t bytes, void *context) {
            static_cast<Source *>(context)->asked.push_back(bytes);
            return bytes > (1u << 20) ? nullptr : std::malloc(bytes);
        }
        static void release(void *chunk, void *) { std::free(chunk); }
    };
    constexpr uint32_t kAlign = tessrel::ArenaMemDsc::kAlign;
    for (bool fresh : {true, false}) {
        SCOPED_TRACE(fresh ? "fresh arena" : "arena with room");
        Source source;
        g_poolErrors = 0;
        tessrel::ArenaMemDsc arena(4096, {Source::allocate, Source::release, &source}, countPoolError);
        void *before = fresh ? nullptr : DmiAlloc(8, arena, nullptr);
        for (uint32_t size : {UINT32_MAX, UINT32_MAX - (kAlign - 2), 0xFFFFFFF8u, UINT32_MAX - (kAlign - 1),
                              0x80000001u}) {
            SCOPED_TRACE(size);
            DmiStatus st = 0;
            g_poolError = 0;
            EXPECT_EQ(DmiAlloc(size, arena, &st), nullptr);
            EXPECT_EQ(st, DmiErrOutOfMemory);
            EXPECT_EQ(g_poolError, DmiErrOutOfMemory);
        }
        EXPECT_EQ(g_poolErrors, 5);
        for (size_t bytes : source.asked) EXPECT_TRUE(bytes > (1u << 20) || bytes == 4096) << bytes;
        DmiStatus st = 1;
        auto *next = static_cast<char *>(DmiAlloc(8, arena, &st));
        EXPECT_EQ(st, DmiErrNone);
        ASSERT_NE(next, nullptr);
        if (before) {
            EXPECT_EQ(next, static_cast<char *>(before) + kAlign);
        }
        std::memset(next, 1, 8);
    }
}

}  // namespace
