// SPDX-License-Identifier: MIT
// Deep copies and duplicates of the fixed records, the counted lists and
// the node address.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <set>
#include <vector>

#include "types/records.h"
#include "support/recording.h"
#include "support/trees.h"

using namespace tessrel::test;

namespace {

template <class T>
class Composite : public ::testing::Test {};
TYPED_TEST_SUITE(Composite, CompositeTypes, TypeNames);

template <class T>
class OwningLists : public ::testing::Test {};
TYPED_TEST_SUITE(OwningLists, OwningListTypes, TypeNames);

// An empty destination for a copy from `src`: a list gets src's count.
template <class T>
T *readyFor(const T *src, DmiMemDsc *dsc) {
    DmiStatus st;
    return makeLike(*src, dsc, &st);
}

template <class T>
T *garbagePointer() {
    return reinterpret_cast<T *>(uintptr_t{0x5A5A5A5A});
}

// ------------------------------------------------------------ deep copies

// A duplicate of a rich tree equals it byte for byte, leaves the source as
// it was, and every block of it is a new block of the descriptor it was
// made through: nothing shared, nothing else allocated.
TYPED_TEST(Composite, DupIsDeepAndIndependent) {
    using T = TypeParam;
    RecordingDsc srcRec, refRec, dupRec;
    T *src = TreeBuilder(srcRec).build<T>();
    T *ref = TreeBuilder(refRec).build<T>();  // the same shape, to see src unchanged
    ASSERT_NE(src, nullptr);

    T *dup = garbagePointer<T>();
    ASSERT_EQ(tessrel::Record<T>::dup(&dup, src, dupRec), DmiErrNone);
    ASSERT_NE(dup, nullptr);
    expectDeepEqual(dup, src);
    expectDeepEqual(src, ref);
    const auto blocks = blocksOf(dup);
    EXPECT_EQ(blocks.size(), dupRec.live());
    EXPECT_EQ(blocks.size(), blocksOf(src).size());
    for (const void *b : blocks) EXPECT_TRUE(dupRec.isLive(b)) << b;

    // The in-place copy gives the same tree.
    T *copy = readyFor(src, dupRec);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(tessrel::Record<T>::copy(copy, src, dupRec), DmiErrNone);
    expectDeepEqual(copy, src);

    tessrel::Record<T>::release(dup, dupRec);
    tessrel::Record<T>::release(copy, dupRec);
    tessrel::Record<T>::release(src, srcRec);
    tessrel::Record<T>::release(ref, refRec);
}

TYPED_TEST(Composite, DupOfNullAllocatesNothing) {
    RecordingDsc rec;
    TypeParam *dup = garbagePointer<TypeParam>();
    EXPECT_EQ(tessrel::Record<TypeParam>::dup(&dup, nullptr, rec), DmiErrNone);
    EXPECT_EQ(dup, nullptr);
    EXPECT_TRUE(rec.calls().empty());
}

// An allocator that answers null without a status, anywhere in the
// duplicate: DmiErrOutOfMemory, null, nothing live. (A node address made
// from texts keeps the fields made before such an answer, as its
// constructor does, so there only the record's own allocation counts.)
TYPED_TEST(Composite, NullWithoutStatusIsOutOfMemory) {
    using T = TypeParam;
    RecordingDsc srcRec;
    T *src = TreeBuilder(srcRec).build<T>();
    ASSERT_NE(src, nullptr);
    const size_t n = std::is_same_v<T, DmiNodeAddress> ? 1 : blocksOf(src).size();
    for (uint64_t k = 1; k <= n; ++k) {
        SCOPED_TRACE(k);
        RecordingDsc rec;
        rec.nullWithoutStatusAt(k);
        T *dup = garbagePointer<T>();
        EXPECT_EQ(tessrel::Record<T>::dup(&dup, src, rec), DmiErrOutOfMemory);
        EXPECT_EQ(dup, nullptr);
        EXPECT_EQ(rec.live(), 0u);
    }
    tessrel::Record<T>::release(src, srcRec);
}

// A list copy failing anywhere, at element k of n: the status, count n,
// the same array, every element empty (a value keeps the id copied into
// it), and nothing live but the list itself.
TYPED_TEST(OwningLists, CopyFailingAtAnElementLeavesEveryElementEmpty) {
    using T = TypeParam;
    using E = tessrel::ListElement<T>;
    RecordingDsc srcRec;
    T *src = TreeBuilder(srcRec).build<T>();
    ASSERT_NE(src, nullptr);
    const size_t n = blocksOf(src).size() - 2;  // what the copy allocates
    for (uint64_t k = 1; k <= n; ++k) {
        SCOPED_TRACE(k);
        RecordingDsc rec;
        T *dst = readyFor(src, rec);
        ASSERT_NE(dst, nullptr);
        E *array = dst->list;
        dst->count = 0;  // the copy sets it
        rec.failAt(k, kInjected);
        EXPECT_EQ(tessrel::Record<T>::copy(dst, src, rec), kInjected);
        EXPECT_EQ(dst->count, src->count);
        EXPECT_EQ(dst->list, array);
        for (uint32_t i = 0; i < dst->count; ++i) {
            if constexpr (std::is_same_v<E, DmiAttributeData>) {
                EXPECT_TRUE(array[i].id == 0 || array[i].id == src->list[i].id) << i;
                EXPECT_TRUE(allZero(&array[i].data, sizeof(DmiDataUnion))) << i;
            } else {
                EXPECT_TRUE(allZero(&array[i], sizeof(E))) << i;
            }
        }
        EXPECT_EQ(rec.live(), 2u);
        tessrel::Record<T>::release(dst, rec);
    }
    tessrel::Record<T>::release(src, srcRec);
}

// ------------------------------------------------------------ copy order

uint32_t sizeAt(const RecordingDsc &rec, size_t i) { return rec.calls().at(i).size; }

// The identifiers are duplicated before the key values: failing on the key
// list releases the identifier list already made.
TEST(CopyOrder, RowRequestDuplicatesIdsBeforeKeyList) {
    RecordingDsc srcRec;
    DmiStatus st;
    DmiRowRequest src{};
    src.compId = 1;
    src.groupId = 2;
    src.requestMode = 3;
    src.ids = DmiNewAttributeIds(3, srcRec, &st);
    src.keyList = DmiNewAttributeValues(2, srcRec, &st);

    RecordingDsc rec;
    DmiRowRequest dst{};
    rec.failAt(3, kInjected);
    EXPECT_EQ(DmiCopyRowRequest(&dst, &src, rec), kInjected);
    ASSERT_EQ(rec.calls().size(), 5u);
    EXPECT_EQ(sizeAt(rec, 1), 3 * sizeof(DmiId));  // the ids array came first
    EXPECT_EQ(sizeAt(rec, 2), sizeof(DmiAttributeValues));
    EXPECT_EQ(releasedBlocks(rec), (std::vector<const void *>{rec.calls()[1].block, rec.calls()[0].block}));
    EXPECT_TRUE(allZero(&dst, sizeof dst));
    DmiClearRowRequest(&src, srcRec);
}

// exactMatch is set only after the three strings: any failure leaves it 0.
TEST(CopyOrder, ComponentInfoFailureLeavesExactMatchZero) {
    RecordingDsc srcRec;
    DmiStatus st;
    DmiComponentInfo src{7, DmiNewString("n", srcRec, &st), DmiNewString("p", srcRec, &st),
                         DmiNewString("d", srcRec, &st), 1};
    for (uint64_t k : {5u, 6u}) {  // the description's record, its body
        RecordingDsc rec;
        DmiComponentInfo dst{};
        rec.failAt(k, kInjected);
        EXPECT_EQ(DmiCopyComponentInfo(&dst, &src, rec), kInjected);
        EXPECT_EQ(dst.exactMatch, 0);
        EXPECT_TRUE(allZero(&dst, sizeof dst));
    }
    DmiClearComponentInfo(&src, srcRec);
}

TEST(CopyOrder, AttributeDataFailureKeepsId) {
    RecordingDsc srcRec;
    DmiStatus st;
    DmiAttributeData src{};
    src.id = 77;
    src.data.type = DMI_TYPE_STRING;
    src.data.value.string = DmiNewString("v", srcRec, &st);
    for (uint64_t k : {1u, 2u}) {
        RecordingDsc rec;
        DmiAttributeData dst{};
        rec.failAt(k, kInjected);
        EXPECT_EQ(DmiCopyAttributeData(&dst, &src, rec), kInjected);
        EXPECT_EQ(dst.id, 77u);
        EXPECT_TRUE(allZero(&dst.data, sizeof dst.data));
    }
    DmiClearAttributeData(&src, srcRec);
}

TEST(CopyOrder, EnumInfoFailureLeavesNullNameAndZeroValue) {
    RecordingDsc srcRec;
    DmiStatus st;
    DmiEnumInfo src{DmiNewString("on", srcRec, &st), -5};
    RecordingDsc rec;
    DmiEnumInfo dst{};
    rec.failAt(2, kInjected);
    EXPECT_EQ(DmiCopyEnumInfo(&dst, &src, rec), kInjected);
    EXPECT_EQ(dst.name, nullptr);
    EXPECT_EQ(dst.value, 0);
    DmiClearEnumInfo(&src, srcRec);
}

// ------------------------------------------------------------ particular cases

TEST(Copy, StringListNullSlotStaysNull) {
    RecordingDsc rec;
    DmiStatus st;
    DmiStringList *src = DmiNewStringList(3, rec, &st);
    src->list[0] = DmiNewString("a", rec, &st);
    src->list[2] = DmiNewString("c", rec, &st);
    DmiStringList *dst = DmiNewStringList(3, rec, &st);
    EXPECT_EQ(DmiCopyStringList(dst, src, rec), DmiErrNone);
    EXPECT_EQ(dst->list[1], nullptr);
    expectDeepEqual(dst, src);
    DmiFreeStringList(dst, rec);
    DmiFreeStringList(src, rec);
}

TEST(Dup, AttributeValuesOfCountZero) {
    RecordingDsc rec;
    DmiStatus st;
    DmiAttributeValues *src = DmiNewAttributeValues(0, rec, &st);
    rec.resetLog();
    DmiAttributeValues *dup = nullptr;
    EXPECT_EQ(DmiDupAttributeValues(&dup, src, rec), DmiErrNone);
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->count, 0u);
    EXPECT_NE(dup->list, nullptr);
    ASSERT_EQ(rec.calls().size(), 2u);
    EXPECT_EQ(sizeAt(rec, 1), 0u);  // a zero-byte array is still asked for
    DmiFreeAttributeValues(dup, rec);
    DmiFreeAttributeValues(src, rec);
}

// A duplicate's element array is zeroed element by element as it is filled,
// not as a whole: the gaps between an element's fields are still zero, not
// the 0xA5 bytes the descriptor handed out.
template <class L>
void expectGapZero(size_t from, size_t to) {
    RecordingDsc rec;
    L *src = TreeBuilder(rec).build<L>();
    L *dup = nullptr;
    ASSERT_EQ(tessrel::Record<L>::dup(&dup, src, rec), DmiErrNone);
    ASSERT_GT(dup->count, 0u);
    for (uint32_t i = 0; i < dup->count; ++i)
        EXPECT_TRUE(allZero(reinterpret_cast<const char *>(&dup->list[i]) + from, to - from))
            << tessrel::Record<L>::name << " element " << i << ", bytes " << from << " to " << to;
    tessrel::Record<L>::release(dup, rec);
    tessrel::Record<L>::release(src, rec);
}
// The bytes after field a up to field b (or to the element's end).
#define TESSREL_GAP(L, E, a, b) expectGapZero<L>(offsetof(E, a) + sizeof(E::a), offsetof(E, b))
#define TESSREL_TAIL(L, E, a) expectGapZero<L>(offsetof(E, a) + sizeof(E::a), sizeof(E))

TEST(Dup, GapsInsideElementsStayZero) {
    TESSREL_GAP(DmiAttributeValues, DmiAttributeData, id, data);
    TESSREL_TAIL(DmiEnumList, DmiEnumInfo, value);
    TESSREL_GAP(DmiAttributeList, DmiAttributeInfo, id, name);
    TESSREL_GAP(DmiGroupList, DmiGroupInfo, id, name);
    TESSREL_TAIL(DmiComponentList, DmiComponentInfo, exactMatch);
    TESSREL_GAP(DmiFileDataList, DmiFileDataInfo, fileType, fileData);
    TESSREL_GAP(DmiClassNameList, DmiClassNameInfo, id, className);
    TESSREL_GAP(DmiMultiRowRequest, DmiRowRequest, requestMode, keyList);
}
#undef TESSREL_GAP
#undef TESSREL_TAIL

// A union copies its type code and only the bytes of its value: the rest of
// a duplicate's value area stays zero, whatever the source held there.
TEST(Dup, UnionsCarryOnlyTheirValue) {
    RecordingDsc rec;
    DmiAttributeValues *src = TreeBuilder(rec).build<DmiAttributeValues>();
    DmiAttributeValues *dup = nullptr;
    ASSERT_EQ(DmiDupAttributeValues(&dup, src, rec), DmiErrNone);
    std::set<uint32_t> codes;
    for (uint32_t i = 0; i < src->count; ++i) {
        const DmiDataUnion &s = src->list[i].data, &d = dup->list[i].data;
        codes.insert(s.type);
        size_t kept = 8;
        switch (s.type) {
        case DMI_TYPE_COUNTER:
        case DMI_TYPE_GAUGE:
        case DMI_TYPE_INTEGER: kept = 4; break;
        case DMI_TYPE_COUNTER64:
        case DMI_TYPE_INTEGER64:
        case DMI_TYPE_OCTETSTRING:
        case DMI_TYPE_STRING:
        case DMI_TYPE_DATE: continue;
        default: kept = 0; break;
        }
        EXPECT_EQ(std::memcmp(d.value.bytes, s.value.bytes, kept), 0) << s.type;
        EXPECT_TRUE(allZero(d.value.bytes + kept, 8 - kept)) << s.type;
    }
    EXPECT_EQ(codes.size(), 14u);  // 0..12 and a code above them all
    DmiFreeAttributeValues(dup, rec);
    DmiFreeAttributeValues(src, rec);
}

// The duplicate rebuilds each string as text; the copy keeps it byte for
// byte.
TEST(NodeAddress, DupRebuildsTextsCopyKeepsBytes) {
    RecordingDsc rec;
    DmiStatus st;
    DmiNodeAddress src{};
    src.address = DmiNewOctetString(5, "ab\0xy", rec, &st);
    src.rpc = DmiNewString(nullptr, rec, &st);          // empty: size 0, no body
    src.transport = DmiNewOctetString(3, "tcp", rec, &st);  // no zero byte within size

    DmiNodeAddress *dup = nullptr;
    ASSERT_EQ(DmiDupNodeAddress(&dup, &src, rec), DmiErrNone);
    EXPECT_EQ(dup->address->size, 3u);
    EXPECT_EQ(std::memcmp(dup->address->body, "ab", 3), 0);
    EXPECT_EQ(dup->rpc, nullptr);
    // Read within its 3 bytes only: the recorder's guard bytes behind them
    // are not zero, so reading on would make the text longer.
    EXPECT_EQ(dup->transport->size, 4u);
    EXPECT_EQ(std::memcmp(dup->transport->body, "tcp", 4), 0);

    DmiNodeAddress copy{};
    ASSERT_EQ(DmiCopyNodeAddress(&copy, &src, rec), DmiErrNone);
    expectDeepEqual(&copy, &src);
    ASSERT_NE(copy.rpc, nullptr);
    EXPECT_EQ(copy.rpc->size, 0u);
    EXPECT_EQ(copy.rpc->body, nullptr);
    EXPECT_EQ(copy.address->size, 5u);

    DmiFreeNodeAddress(dup, rec);
    DmiClearNodeAddress(&copy, rec);
    DmiClearNodeAddress(&src, rec);
}

// The lists of plain numbers are copied without their descriptor.
TEST(Copy, NumberListsNeverReadTheDescriptor) {
    DmiMemDsc *invalid = garbagePointer<DmiMemDsc>();
    DmiId ids[3] = {1, 2, 3}, idsOut[3] = {};
    DmiAttributeIds srcIds{3, ids}, dstIds{0, idsOut};
    EXPECT_EQ(DmiCopyAttributeIds(&dstIds, &srcIds, invalid), DmiErrNone);
    EXPECT_EQ(dstIds.count, 3u);
    EXPECT_EQ(std::memcmp(ids, idsOut, sizeof ids), 0);
    uint32_t types[2] = {9, 8}, typesOut[2] = {};
    DmiFileTypeList srcTypes{2, types}, dstTypes{0, typesOut};
    EXPECT_EQ(DmiCopyFileTypeList(&dstTypes, &srcTypes, invalid), DmiErrNone);
    EXPECT_EQ(dstTypes.count, 2u);
    EXPECT_EQ(std::memcmp(types, typesOut, sizeof types), 0);
}

// ------------------------------------------------------------ pools

DmiPool poolOf(DmiMemDsc *dsc) { return static_cast<DmiPool>(dsc->context); }

// Where each allocation falls in the tree's release order: the same for
// every descriptor that makes the same duplicate.
std::vector<size_t> positions(const std::vector<const void *> &allocated, const std::vector<const void *> &tree) {
    std::vector<size_t> out;
    for (const void *b : allocated) out.push_back(size_t(std::find(tree.begin(), tree.end(), b) - tree.begin()));
    return out;
}

// A pool descriptor whose k-th allocation fails: pool descriptors cannot
// fail on demand.
struct FailingPool {
    DmiPool pool;
    uint64_t n = 0, failAt = 0;
    static void *allocate(uint32_t size, void *context, DmiStatus *status) {
        auto *self = static_cast<FailingPool *>(context);
        if (++self->n == self->failAt) {
            *status = kInjected;
            return nullptr;
        }
        return DmiPoolAlloc(size, self->pool, status);
    }
    static DmiStatus release(void *block, void *context) {
        return DmiPoolFree(block, static_cast<FailingPool *>(context)->pool);
    }
    DmiMemDsc dsc{allocate, release, nullptr, this};
};

// A duplicate adds exactly its new blocks to the pool, in allocation order;
// a failed one leaves the pool as it was.
TYPED_TEST(Composite, PoolDuplicate) {
    using T = TypeParam;
    RecordingDsc srcRec, rec;
    T *src = TreeBuilder(srcRec).build<T>();
    ASSERT_NE(src, nullptr);

    T *recDup = nullptr;
    ASSERT_EQ(tessrel::Record<T>::dup(&recDup, src, rec), DmiErrNone);
    const auto recOrder = positions(allocatedBlocks(rec), blocksOf(recDup));

    DmiStatus st;
    DmiMemDsc *pool = DmiCreatePoolMemDsc(nullptr, &st);
    ASSERT_NE(pool, nullptr);
    void *earlier = DmiPoolAlloc(8, poolOf(pool), &st);  // the pool is not empty
    const auto before = poolBlocks(poolOf(pool));
    T *dup = nullptr;
    ASSERT_EQ(tessrel::Record<T>::dup(&dup, src, pool), DmiErrNone);
    expectDeepEqual(dup, src);
    auto after = poolBlocks(poolOf(pool));
    ASSERT_GE(after.size(), before.size());
    ASSERT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    const std::vector<const void *> added(after.begin() + before.size(), after.end());
    EXPECT_EQ(positions(added, blocksOf(dup)), recOrder);

    FailingPool failing{poolOf(pool)};
    for (uint64_t k = 1; k <= recOrder.size(); ++k) {
        SCOPED_TRACE(k);
        failing.n = 0;
        failing.failAt = k;
        T *none = garbagePointer<T>();
        EXPECT_EQ(tessrel::Record<T>::dup(&none, src, &failing.dsc), kInjected);
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(poolBlocks(poolOf(pool)), after);
    }

    EXPECT_EQ(tessrel::Record<T>::release(dup, pool), DmiErrNone);
    EXPECT_EQ(poolBlocks(poolOf(pool)), std::vector<void *>{earlier});
    DmiDestroyPoolMemDsc(pool);
    tessrel::Record<T>::release(recDup, rec);
    tessrel::Record<T>::release(src, srcRec);
}

}  // namespace
