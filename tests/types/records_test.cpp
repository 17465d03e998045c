// SPDX-License-Identifier: MIT
// Construction, clear and release of the fixed records, the counted lists
// and the node address.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <sys/mman.h>
#endif

#include "types/records.h"
#include "support/recording.h"
#include "support/trees.h"

using namespace tessrel::test;

namespace {

constexpr DmiStatus kReleaseFails = 0x0BADu;

template <class T>
size_t elementSize() {
    return sizeof(tessrel::ListElement<T>);
}

std::vector<uint32_t> allocSizes(const RecordingDsc &rec) {
    std::vector<uint32_t> out;
    for (const Call &c : rec.calls())
        if (c.kind == Call::Alloc) out.push_back(c.size);
    return out;
}

// The record a constructor makes with every allocation it can make: lists
// of three, a node address of three texts.
template <class T>
T *makeFull(DmiMemDsc *dsc, DmiStatus *st) {
    if constexpr (std::is_same_v<T, DmiNodeAddress>)
        return DmiNewNodeAddress("host", "rpc", "tcp", dsc, st);
    else
        return tessrel::test::makeRecord<T>(3, dsc, st);
}

// A page that faults on any access: a text there must never be read.
class NoAccessPage {
public:
    NoAccessPage() {
#if defined(_WIN32)
        p_ = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
#else
        p_ = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p_ == MAP_FAILED) p_ = nullptr;
#endif
    }
    ~NoAccessPage() {
#if defined(_WIN32)
        if (p_) VirtualFree(p_, 0, MEM_RELEASE);
#else
        if (p_) munmap(p_, 4096);
#endif
    }
    const char *text() const { return static_cast<const char *>(p_); }

private:
    void *p_;
};

template <class T>
class Composite : public ::testing::Test {};
TYPED_TEST_SUITE(Composite, CompositeTypes, TypeNames);

template <class T>
class Fixed : public ::testing::Test {};
TYPED_TEST_SUITE(Fixed, FixedTypes, TypeNames);

template <class T>
class Lists : public ::testing::Test {};
TYPED_TEST_SUITE(Lists, ListTypes, TypeNames);

template <class T>
class OwningLists : public ::testing::Test {};
TYPED_TEST_SUITE(OwningLists, OwningListTypes, TypeNames);

// ------------------------------------------------------------ release

// A rich tree is released depth first, each block offered exactly once, and
// the destructor reports per the results table, also when every release
// fails.
TYPED_TEST(Composite, FreeReleasesTheTreeDepthFirstAndReportsPerTable) {
    using T = TypeParam;
    for (DmiStatus releaseStatus : {DmiErrNone, kReleaseFails}) {
        SCOPED_TRACE(releaseStatus);
        RecordingDsc rec;
        T *tree = TreeBuilder(rec).build<T>();
        ASSERT_NE(tree, nullptr);
        const auto expected = blocksOf(tree);
        ASSERT_EQ(expected.size(), rec.live());
        rec.resetLog();
        rec.releaseReports(releaseStatus);
        const DmiStatus st = tessrel::Record<T>::release(tree, rec);
        EXPECT_EQ(releasedBlocks(rec), expected);
        EXPECT_EQ(rec.live(), 0u);
        EXPECT_EQ(st, freeReportsRelease<T> ? releaseStatus : DmiErrNone);  // owning lists report none
    }
}

TYPED_TEST(Composite, FreeOfNullReleasesNothing) {
    RecordingDsc rec;
    rec.releaseReports(kReleaseFails);
    EXPECT_EQ(tessrel::Record<TypeParam>::release(nullptr, rec), DmiErrNone);
    EXPECT_TRUE(rec.calls().empty());
}

// The order written out by hand for a few trees, to pin the model above.
TEST(Release, HandWrittenOrders) {
    RecordingDsc rec;
    DmiStatus st;

    // A string in slot 1 only.
    DmiStringList *strings = DmiNewStringList(2, rec, &st);
    ASSERT_NE(strings, nullptr);
    DmiString *s = strings->list[1] = DmiNewString("x", rec, &st);
    const std::vector<const void *> stringOrder = {s->body, s, strings->list, strings};
    rec.resetLog();
    EXPECT_EQ(DmiFreeStringList(strings, rec), DmiErrNone);
    EXPECT_EQ(releasedBlocks(rec), stringOrder);

    // A group: strings in field order, then the key list's array and record,
    // then the group; with failing releases the group's own is reported.
    DmiGroupInfo *g = DmiNewGroupInfo(rec, &st);
    g->name = DmiNewString("n", rec, &st);
    g->description = DmiNewString("", rec, &st);
    g->keyList = DmiNewAttributeIds(2, rec, &st);
    const std::vector<const void *> groupOrder = {g->name->body, g->name, g->description->body, g->description,
                                                  g->keyList->list, g->keyList, g};
    rec.resetLog();
    rec.releaseReports(kReleaseFails);
    EXPECT_EQ(DmiFreeGroupInfo(g, rec), kReleaseFails);
    EXPECT_EQ(releasedBlocks(rec), groupOrder);
    rec.releaseReports(DmiErrNone);

    // The deepest chain: rows, a row's class name, its values, a value's string.
    DmiMultiRowData *rows = DmiNewMultiRowData(1, rec, &st);
    DmiRowData &row = rows->list[0];
    row.className = DmiNewString("c", rec, &st);
    row.values = DmiNewAttributeValues(1, rec, &st);
    row.values->list[0].data.type = DMI_TYPE_STRING;
    DmiString *v = row.values->list[0].data.value.string = DmiNewString("v", rec, &st);
    const std::vector<const void *> rowOrder = {row.className->body, row.className, v->body, v,
                                                row.values->list, row.values, rows->list, rows};
    rec.resetLog();
    EXPECT_EQ(DmiFreeMultiRowData(rows, rec), DmiErrNone);
    EXPECT_EQ(releasedBlocks(rec), rowOrder);
}

// ------------------------------------------------------------ constructors

// Zero-filled records from an allocator that hands out garbage; a list gets
// exactly two blocks, the array of count elements.
TYPED_TEST(Composite, ConstructorsHandOutEmptyRecords) {
    using T = TypeParam;
    RecordingDsc rec;
    // New blocks come filled with 0xA5 bytes.
    DmiStatus st = 0xFFFF;
    T *r = tessrel::test::makeRecord<T>(3, rec, &st);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(st, DmiErrNone);
    if constexpr (tessrel::isList<T>) {
        EXPECT_EQ(r->count, 3u);
        ASSERT_NE(r->list, nullptr);
        EXPECT_EQ(allocSizes(rec), (std::vector<uint32_t>{sizeof(T), uint32_t(3 * elementSize<T>())}));
        EXPECT_TRUE(allZero(r->list, 3 * elementSize<T>()));
    } else {
        EXPECT_EQ(allocSizes(rec), std::vector<uint32_t>{sizeof(T)});
        EXPECT_TRUE(allZero(r, sizeof(T)));
    }
    EXPECT_EQ(tessrel::Record<T>::release(r, rec), DmiErrNone);
}

// Every allocation of every constructor failing in turn: null, the status,
// onError once, nothing live.
TYPED_TEST(Composite, ConstructorFailureSweepLeavesNothing) {
    using T = TypeParam;
    T *r = nullptr;
    DmiStatus st = DmiErrNone;
    const uint64_t n = sweepFailures(
        [&](RecordingDsc &rec) {
            st = 0xFFFF;
            r = makeFull<T>(rec, &st);
        },
        [&](RecordingDsc &rec, uint64_t k) {
            SCOPED_TRACE(k);
            if (k == 0) {
                ASSERT_NE(r, nullptr);
                EXPECT_EQ(st, DmiErrNone);
                EXPECT_EQ(tessrel::Record<T>::release(r, rec), DmiErrNone);
                return;
            }
            EXPECT_EQ(r, nullptr);
            EXPECT_EQ(st, kInjected);
            EXPECT_EQ(rec.errors(), std::vector<DmiStatus>{kInjected});
            EXPECT_EQ(rec.live(), 0u);
        });
    EXPECT_EQ(n, (std::is_same_v<T, DmiNodeAddress> ? 7u : tessrel::isList<T> ? 2u : 1u));
}

// The array allocation fails (count 0 included): null, its status, and one
// release, of the list record; a null answer without a status gives null
// and DmiErrNone.
TYPED_TEST(Lists, ArrayAllocationFailureReleasesTheRecordOnly) {
    using T = TypeParam;
    for (uint32_t count : {0u, 3u}) {
        for (bool withStatus : {true, false}) {
            SCOPED_TRACE(testing::Message() << "count " << count << (withStatus ? " status" : " no status"));
            RecordingDsc rec;
            if (withStatus)
                rec.failAt(2, kInjected);
            else
                rec.nullWithoutStatusAt(2);
            DmiStatus st = 0xFFFF;
            EXPECT_EQ(tessrel::test::makeRecord<T>(count, rec, &st), nullptr);
            EXPECT_EQ(st, withStatus ? kInjected : DmiErrNone);
            ASSERT_EQ(rec.calls().size(), 3u);
            EXPECT_EQ(rec.calls()[1].size, count * elementSize<T>());
            EXPECT_EQ(rec.calls()[2].kind, Call::Release);
            EXPECT_EQ(rec.calls()[2].block, rec.calls()[0].block);
            EXPECT_EQ(rec.live(), 0u);
        }
    }
}

// Count 0 still asks for a zero-byte array; the allocator's answer decides.
struct ZeroRefusing {
    static void *allocate(uint32_t size, void *context, DmiStatus *status) {
        auto *self = static_cast<ZeroRefusing *>(context);
        if (size == 0) {
            *status = kInjected;
            return nullptr;
        }
        ++self->live;
        return std::malloc(size);
    }
    static DmiStatus release(void *block, void *context) {
        --static_cast<ZeroRefusing *>(context)->live;
        std::free(block);
        return DmiErrNone;
    }
    int live = 0;
    DmiMemDsc dsc{allocate, release, nullptr, this};
};

TYPED_TEST(Lists, CountZeroFollowsTheAllocator) {
    using T = TypeParam;
    RecordingDsc rec;
    DmiStatus st;
    T *empty = tessrel::test::makeRecord<T>(0, rec, &st);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count, 0u);
    EXPECT_NE(empty->list, nullptr);
    EXPECT_EQ(allocSizes(rec), (std::vector<uint32_t>{sizeof(T), 0}));
    tessrel::Record<T>::release(empty, rec);

    ZeroRefusing refusing;
    st = DmiErrNone;
    EXPECT_EQ(tessrel::test::makeRecord<T>(0, &refusing.dsc, &st), nullptr);
    EXPECT_EQ(st, kInjected);
    EXPECT_EQ(refusing.live, 0);
}

// An array the 32-bit byte count cannot hold is refused before anything is
// allocated; the largest count that fits asks for exactly count * size bytes
// (failed here, so no real memory is used).
TYPED_TEST(Lists, ArraySizeEdge) {
    using T = TypeParam;
    const uint32_t largest = uint32_t(UINT32_MAX / elementSize<T>());
    {
        RecordingDsc rec;
        DmiStatus st = DmiErrNone;
        EXPECT_EQ(tessrel::test::makeRecord<T>(largest + 1, rec, &st), nullptr);
        EXPECT_EQ(st, DmiErrOutOfMemory);
        EXPECT_TRUE(rec.calls().empty());
        EXPECT_TRUE(rec.errors().empty());
    }
    {
        RecordingDsc rec;
        rec.failAt(2, kInjected);
        DmiStatus st = DmiErrNone;
        EXPECT_EQ(tessrel::test::makeRecord<T>(largest, rec, &st), nullptr);
        EXPECT_EQ(st, kInjected);
        EXPECT_EQ(allocSizes(rec), (std::vector<uint32_t>{sizeof(T), uint32_t(largest * elementSize<T>())}));
        EXPECT_EQ(rec.live(), 0u);
    }
}

TEST(ArraySize, NamedEdges) {
    RecordingDsc rec;
    DmiStatus st = DmiErrNone;
    EXPECT_EQ(DmiNewGroupList(0x7fffffff, rec, &st), nullptr);
    EXPECT_EQ(st, DmiErrOutOfMemory);
    st = DmiErrNone;
    EXPECT_EQ(DmiNewAttributeIds(0x40000000, rec, &st), nullptr);
    EXPECT_EQ(st, DmiErrOutOfMemory);
    st = DmiErrNone;
    EXPECT_EQ(DmiNewGroupList(0x7fffffff, nullptr, &st), nullptr);  // the heap is not asked either
    EXPECT_EQ(st, DmiErrOutOfMemory);
    EXPECT_TRUE(rec.calls().empty());

    rec.failAt(2, kInjected);
    EXPECT_EQ(DmiNewAttributeIds(0x3fffffff, rec, &st), nullptr);
    ASSERT_EQ(rec.calls().size(), 3u);
    EXPECT_EQ(rec.calls()[1].size, 0xFFFFFFFCu);
}

// ------------------------------------------------------------ clears

// A list whose array is null: the clear does nothing, the destructor
// releases the list record alone.
TYPED_TEST(Lists, NullArrayReleasesTheRecordOnly) {
    using T = TypeParam;
    RecordingDsc rec;
    if constexpr (tessrel::test::hasClear<T>) {
        T local{5, nullptr};
        EXPECT_EQ(tessrel::test::clearRecord<T>(&local, rec), DmiErrNone);
        EXPECT_EQ(local.count, 5u);
        EXPECT_TRUE(rec.calls().empty());
    }
    DmiStatus st;
    auto *list = static_cast<T *>(DmiAlloc(sizeof(T), rec, &st));
    list->count = 5;
    list->list = nullptr;
    rec.resetLog();
    EXPECT_EQ(tessrel::Record<T>::release(list, rec), DmiErrNone);
    EXPECT_EQ(releasedBlocks(rec), std::vector<const void *>{list});
}

// A list clear empties every element in place and keeps count and array;
// a cleared value keeps its id.
TYPED_TEST(OwningLists, ClearEmptiesElementsInPlace) {
    using T = TypeParam;
    using E = tessrel::ListElement<T>;
    RecordingDsc rec;
    T *tree = TreeBuilder(rec).build<T>();
    ASSERT_NE(tree, nullptr);
    auto expected = blocksOf(tree);
    expected.resize(expected.size() - 2);  // all but the array and the list record
    std::vector<DmiId> ids;
    if constexpr (std::is_same_v<E, DmiAttributeData>)
        for (uint32_t i = 0; i < tree->count; ++i) ids.push_back(tree->list[i].id);
    E *array = tree->list;
    const uint32_t count = tree->count;

    rec.resetLog();
    rec.releaseReports(kReleaseFails);  // changes nothing
    EXPECT_EQ(tessrel::test::clearRecord<T>(tree, rec), DmiErrNone);
    EXPECT_EQ(releasedBlocks(rec), expected);
    EXPECT_EQ(tree->count, count);
    EXPECT_EQ(tree->list, array);
    for (uint32_t i = 0; i < count; ++i) {
        if constexpr (std::is_same_v<E, DmiAttributeData>) {
            EXPECT_EQ(array[i].id, ids[i]);
            EXPECT_TRUE(allZero(&array[i].data, sizeof(DmiDataUnion))) << i;
        } else {
            EXPECT_TRUE(allZero(&array[i], sizeof(E))) << i;
        }
    }
    rec.releaseReports(DmiErrNone);
    rec.resetLog();
    EXPECT_EQ(tessrel::Record<T>::release(tree, rec), DmiErrNone);
    EXPECT_EQ(releasedBlocks(rec), (std::vector<const void *>{array, tree}));
}

// A fixed clear releases what the record owns and zero-fills it; the record
// stays. An attribute value keeps its id.
TYPED_TEST(Fixed, ClearEmptiesTheRecordInPlace) {
    using T = TypeParam;
    RecordingDsc rec;
    T *tree = TreeBuilder(rec).build<T>();
    ASSERT_NE(tree, nullptr);
    auto expected = blocksOf(tree);
    expected.pop_back();
    rec.resetLog();
    EXPECT_EQ(tessrel::test::clearRecord<T>(tree, rec), DmiErrNone);
    EXPECT_EQ(releasedBlocks(rec), expected);
    if constexpr (std::is_same_v<T, DmiAttributeData>) {
        EXPECT_NE(tree->id, 0u);
        EXPECT_TRUE(allZero(&tree->data, sizeof tree->data));
    } else {
        EXPECT_TRUE(allZero(tree, sizeof(T)));
    }
    EXPECT_EQ(rec.live(), 1u);
    tessrel::Record<T>::release(tree, rec);
}

// The attribute value's clear reports what the union's clear reported.
TEST(Clear, AttributeDataReportsTheValueRelease) {
    RecordingDsc rec;
    DmiStatus st;
    DmiAttributeData *d = DmiNewAttributeData(rec, &st);
    d->id = 42;
    d->data.type = DMI_TYPE_STRING;
    d->data.value.string = DmiNewString("v", rec, &st);
    rec.releaseReports(kReleaseFails);
    EXPECT_EQ(DmiClearAttributeData(d, rec), kReleaseFails);
    EXPECT_EQ(d->id, 42u);
    EXPECT_TRUE(allZero(&d->data, sizeof d->data));
    EXPECT_EQ(DmiFreeAttributeData(d, rec), kReleaseFails);
}

// ------------------------------------------------------------ node address

struct NodeCase {
    const char *address, *rpc, *transport;
};

TEST(NodeAddress, FieldsInOrderFromTexts) {
    const NodeCase cases[] = {
        {nullptr, nullptr, nullptr},
        {"10.0.0.1", nullptr, "tcp"},
        {"", "r", ""},
    };
    for (const NodeCase &c : cases) {
        RecordingDsc rec;
        DmiStatus st = 0xFFFF;
        DmiNodeAddress *n = DmiNewNodeAddress(c.address, c.rpc, c.transport, rec, &st);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(st, DmiErrNone);
        std::vector<uint32_t> sizes = {sizeof(DmiNodeAddress)};
        const char *texts[] = {c.address, c.rpc, c.transport};
        DmiString *fields[] = {n->address, n->rpc, n->transport};
        for (int i = 0; i < 3; ++i) {
            if (!texts[i]) {
                EXPECT_EQ(fields[i], nullptr) << i;
                continue;
            }
            const uint32_t size = uint32_t(std::strlen(texts[i]) + 1);
            sizes.insert(sizes.end(), {sizeof(DmiString), size});
            ASSERT_NE(fields[i], nullptr) << i;
            EXPECT_EQ(fields[i]->size, size) << i;
            EXPECT_EQ(std::memcmp(fields[i]->body, texts[i], size), 0) << i;
        }
        EXPECT_EQ(allocSizes(rec), sizes);
        EXPECT_EQ(DmiFreeNodeAddress(n, rec), DmiErrNone);
    }
}

// The rpc string cannot be made: the address string and the record are
// released, and the transport text is never read (it lies in a page that
// faults on access).
TEST(NodeAddress, RpcFailureRollsBackWithoutReadingTransport) {
    NoAccessPage page;
    ASSERT_NE(page.text(), nullptr);
    for (uint64_t k : {4u, 5u}) {  // the rpc record, the rpc body
        SCOPED_TRACE(k);
        RecordingDsc rec;
        rec.failAt(k, kInjected);
        DmiStatus st = DmiErrNone;
        EXPECT_EQ(DmiNewNodeAddress("host", "rpc", page.text(), rec, &st), nullptr);
        EXPECT_EQ(st, kInjected);
        EXPECT_EQ(rec.errors(), std::vector<DmiStatus>{kInjected});
        EXPECT_EQ(rec.releases().size(), k == 4 ? 3u : 4u);
        EXPECT_EQ(rec.live(), 0u);
    }
}

// An allocator that answers null without a status: the record comes back,
// with DmiErrNone, and the field it hit and every later one null.
TEST(NodeAddress, NullWithoutStatusKeepsWhatWasMade) {
    struct Case {
        uint64_t k;
        bool address;
    };
    for (Case c : {Case{2, false}, Case{3, false}, Case{4, true}, Case{5, true}}) {
        SCOPED_TRACE(c.k);
        RecordingDsc rec;
        rec.nullWithoutStatusAt(c.k);
        DmiStatus st = 0xFFFF;
        DmiNodeAddress *n = DmiNewNodeAddress("host", "rpc", "tcp", rec, &st);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(st, DmiErrNone);
        EXPECT_EQ(n->address != nullptr, c.address);
        EXPECT_EQ(n->rpc, nullptr);
        EXPECT_EQ(n->transport, nullptr);
        DmiFreeNodeAddress(n, rec);
    }
    RecordingDsc rec;
    rec.nullWithoutStatusAt(1);
    DmiStatus st = 0xFFFF;
    EXPECT_EQ(DmiNewNodeAddress("host", "rpc", "tcp", rec, &st), nullptr);
    EXPECT_EQ(st, DmiErrNone);
}

// ------------------------------------------------------------ descriptors

// Every constructor and destructor through the system descriptor, a
// caller's own descriptor, and null (the default: the system descriptor,
// then a recorder made default, which must see every call).
TYPED_TEST(Composite, WorksThroughEveryKindOfDescriptor) {
    using T = TypeParam;
    DmiMemDsc *sys = DmiGetSysMemDsc(nullptr);
    DmiMemDsc *own = DmiCreateMemDsc(DmiSysAlloc, DmiSysFree, nullptr, nullptr, nullptr);
    ASSERT_NE(own, nullptr);
    RecordingDsc asDefault;
    for (DmiMemDsc *dsc : {sys, own, static_cast<DmiMemDsc *>(nullptr)}) {
        for (bool rich : {false, true}) {
            DmiStatus st = 0xFFFF;
            T *r = rich ? TreeBuilder(dsc).build<T>() : makeFull<T>(dsc, &st);
            ASSERT_NE(r, nullptr);
            if (!rich) {
                EXPECT_EQ(st, DmiErrNone);
            }
            EXPECT_EQ(tessrel::Record<T>::release(r, dsc), DmiErrNone);
        }
    }
    DmiSetDefaultMemDsc(asDefault);
    DmiStatus st = 0xFFFF;
    T *r = makeFull<T>(nullptr, &st);
    T *rich = TreeBuilder(nullptr).build<T>();
    const size_t live = asDefault.live();
    const size_t blocks = blocksOf(r).size() + blocksOf(rich).size();
    tessrel::Record<T>::release(r, nullptr);
    tessrel::Record<T>::release(rich, nullptr);
    DmiSetDefaultMemDsc(sys);
    EXPECT_EQ(st, DmiErrNone);
    EXPECT_EQ(live, blocks);
    EXPECT_EQ(asDefault.live(), 0u);
    DmiDestroyMemDsc(own);
}

}  // namespace
