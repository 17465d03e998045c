// SPDX-License-Identifier: MIT
// Allocation-failure sweep over every allocating export, driven by one
// table. Each operation runs once on a recording descriptor to count its N
// allocations, then once for each k in 1..N with the k-th allocation
// failing with kInjected. Every run checks the status, the result place, the
// rollback the library promises (a null result for constructors and
// duplicates; an emptied destination for copies, a list keeping its count
// with every element empty), that onError ran exactly once with the status,
// that nothing was tried after the failure, and that no block is live. The
// whole table runs a second time with a release function that always
// fails: every block must still be offered to it exactly once, and each
// destructor must report what its record's own release reported.
//
// Not in the table: DmiCreateMemDsc and DmiCreatePoolMemDsc take their
// records from the process heap, never through a descriptor, so no
// descriptor can fail them; DmiCopyTimestamp, DmiCopyAttributeIds and
// DmiCopyFileTypeList allocate nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/recording.h"
#include "support/trees.h"

namespace {

using namespace tessrel::test;

constexpr DmiStatus kReleaseFails = 0x7E59u;
constexpr uintptr_t kPoison = 0xB0B0B0B0u;  // a result place the operation must overwrite

// ------------------------------------------------------------ the leaves

// The second names of the string's functions, swept under their own names
// too (the first are Exports<DmiString>, as for every other type).
struct OctetLeaf : Exports<DmiString> {
    static constexpr const char *name = "OctetString";
    static DmiStatus free(DmiOctetString *r, DmiMemDsc *d) { return DmiFreeOctetString(r, d); }
    static DmiStatus copy(DmiOctetString *a, const DmiOctetString *b, DmiMemDsc *d) {
        return DmiCopyOctetString(a, b, d);
    }
    static DmiStatus dup(DmiOctetString **a, const DmiOctetString *b, DmiMemDsc *d) {
        return DmiDupOctetString(a, b, d);
    }
    static DmiStatus clear(DmiOctetString *r, DmiMemDsc *d) { return DmiClearOctetString(r, d); }
    static DmiOctetString *make(uint32_t, DmiMemDsc *d, DmiStatus *s) { return DmiNewOctetString(0, nullptr, d, s); }
};

template <class T>
bool same(const T *a, const T *b, std::string &where) {
    return deepEqual(a, b, &where);
}

// ------------------------------------------------------------- the table

// One run of an operation: on `rec`, whose k-th allocation fails (k == 0:
// none), with releases reporting `releaseStatus`.
using Run = std::function<void(RecordingDsc &rec, uint64_t k, DmiStatus releaseStatus)>;
struct Op {
    std::string name;
    Run run;
};

// The trees the duplicates and copies read; built once, through the system
// descriptor, and released at the end.
class Sources {
public:
    Sources() : builder_(DmiGetSysMemDsc(nullptr)) {}
    ~Sources() {
        for (auto &release : releases_) release();
    }
    // A rich tree that owns at least one block, so that its copy allocates.
    template <class T, class A = Exports<T>>
    const T *tree() {
        T *t = builder_.build<T>();
        const size_t array = tessrel::isList<T> ? 1 : 0;
        for (int tries = 0; tries < 20 && t && A::hasClear && ownedBlocksOf(*t).size() <= array; ++tries) {
            A::free(t, sys());
            t = builder_.build<T>();
        }
        return keep<T, A>(t);
    }
    const DmiString *string(uint32_t size, const char *bytes) {
        return keep<DmiString, Exports<DmiString>>(DmiNewOctetString(size, bytes, sys(), nullptr));
    }
    const DmiTimestamp *timestamp() { return keep<DmiTimestamp, Exports<DmiTimestamp>>(builder_.timestamp()); }
    // A union of the given code with a value (the builder's first variant of it).
    const DmiDataUnion *dataUnion(uint32_t code) {
        DmiDataUnion *u = DmiNewDataUnion(sys(), nullptr);
        for (;;) {  // the builder takes its variants in turn
            builder_.unionValue(*u);
            if (u->type == code) break;
            Exports<DmiDataUnion>::clear(u, sys());
        }
        return keep<DmiDataUnion, Exports<DmiDataUnion>>(u);
    }
    static DmiMemDsc *sys() { return DmiGetSysMemDsc(nullptr); }

private:
    template <class T, class A>
    const T *keep(T *tree) {
        EXPECT_NE(tree, nullptr);
        releases_.push_back([tree] { A::free(tree, sys()); });
        return tree;
    }
    TreeBuilder builder_;
    std::vector<std::function<void()>> releases_;
};

// A constructor: null and the status on failure; on success a result whose
// content `check` holds, released by `free`.
template <class T>
Op constructor(std::string name, std::function<T *(DmiMemDsc *, DmiStatus *)> make,
               std::function<void(const T &, RecordingDsc &)> check, DmiStatus (*free)(T *, DmiMemDsc *),
               bool freeReports = true) {
    return {std::move(name), [=](RecordingDsc &rec, uint64_t k, DmiStatus releaseStatus) {
                // New blocks come filled with 0xA5: an empty result must have been zeroed.
                DmiStatus st = 0xDEAD;
                T *made = make(rec, &st);
                if (k) {
                    EXPECT_EQ(st, kInjected);
                    EXPECT_EQ(made, nullptr);
                    return;
                }
                EXPECT_EQ(st, DmiErrNone);
                ASSERT_NE(made, nullptr);
                EXPECT_TRUE(rec.isLive(made));
                check(*made, rec);
                EXPECT_EQ(free(made, rec), freeReports ? releaseStatus : DmiErrNone);
            }};
}

template <class T>
void expectEmpty(const T &rec, RecordingDsc &) {
    EXPECT_TRUE(allZero(&rec, sizeof rec));
}

template <class L>
void expectNewList(const L &list, RecordingDsc &rec) {
    using E = tessrel::ListElement<L>;
    EXPECT_EQ(list.count, 3u);
    ASSERT_NE(list.list, nullptr);
    EXPECT_TRUE(rec.isLive(list.list));
    EXPECT_EQ(rec.sizeOf(list.list), 3 * sizeof(E));
    EXPECT_TRUE(allZero(list.list, 3 * sizeof(E)));
}

template <class T>
Op fixedConstructor() {
    return constructor<T>(std::string("DmiNew") + Exports<T>::name,
                          [](DmiMemDsc *d, DmiStatus *s) { return Exports<T>::make(0, d, s); }, expectEmpty<T>,
                          Exports<T>::free);
}

template <class L>
Op listConstructor() {
    return constructor<L>(std::string("DmiNew") + Exports<L>::name + "(3)",
                          [](DmiMemDsc *d, DmiStatus *s) { return Exports<L>::make(3, d, s); }, expectNewList<L>,
                          Exports<L>::free, freeReportsRelease<L>);
}

void expectText(const DmiString *str, const void *bytes, uint32_t size) {
    ASSERT_NE(str, nullptr);
    EXPECT_EQ(str->size, size);
    ASSERT_NE(str->body, nullptr);
    EXPECT_EQ(std::memcmp(str->body, bytes, size), 0);
}

// A duplicate: null on failure; on success a tree equal to the source, all
// of whose blocks are live in `rec` (so none is shared with the source),
// made with as many allocations as the source has blocks.
template <class T, class A = Exports<T>>
Op duplicate(const T *src, std::string variant = "") {
    return {std::string("DmiDup") + A::name + variant, [=](RecordingDsc &rec, uint64_t k, DmiStatus releaseStatus) {
                T *result = reinterpret_cast<T *>(kPoison);
                const DmiStatus st = A::dup(&result, src, rec);
                if (k) {
                    EXPECT_EQ(st, kInjected);
                    EXPECT_EQ(result, nullptr);
                    return;
                }
                EXPECT_EQ(st, DmiErrNone);
                ASSERT_NE(result, nullptr);
                std::string where;
                EXPECT_TRUE(same(src, result, where)) << where;
                const auto blocks = blocksOf(result);
                EXPECT_EQ(blocks.size(), rec.live());
                for (const void *b : blocks) EXPECT_TRUE(rec.isLive(b));
                // Nothing made and given back on the way: one allocation per block of the source.
                EXPECT_EQ(rec.allocations(), blocksOf(src).size());
                EXPECT_EQ(A::free(result, rec), (freeReportsRelease<T> ? releaseStatus : DmiErrNone));
            }};
}

// A copy into an empty destination (a ready list) made through the system
// descriptor. On failure the destination is emptied; a list keeps its
// count and array. On success it equals the source and owns only blocks of
// `rec`, which its clear gives back.
template <class T, class A = Exports<T>>
Op copy(const T *src, std::string variant = "") {
    return {std::string("DmiCopy") + A::name + variant, [=](RecordingDsc &rec, uint64_t k, DmiStatus) {
                DmiMemDsc *sys = Sources::sys();
                DmiStatus st = 0xDEAD;
                T *dst = nullptr;
                if constexpr (tessrel::isList<T>)
                    dst = A::make(src->count, sys, &st);
                else
                    dst = A::make(0, sys, &st);
                ASSERT_NE(dst, nullptr);
                const void *array = nullptr;
                if constexpr (tessrel::isList<T>) array = dst->list;

                st = A::copy(dst, src, rec);
                if (k) {
                    EXPECT_EQ(st, kInjected);
                    if constexpr (tessrel::isList<T>) {
                        EXPECT_EQ(dst->count, src->count);
                        EXPECT_EQ(dst->list, array);
                        bool reached = true;  // attribute values keep the ids copied so far
                        for (uint32_t i = 0; i < dst->count; ++i) {
                            if constexpr (std::is_same_v<T, DmiAttributeValues>) {
                                EXPECT_TRUE(allZero(&dst->list[i].data, sizeof dst->list[i].data)) << i;
                                if (dst->list[i].id != src->list[i].id) {
                                    EXPECT_EQ(dst->list[i].id, 0u) << i;
                                    reached = false;
                                } else {
                                    EXPECT_TRUE(reached) << "an id copied after an element never reached: " << i;
                                }
                            } else {
                                EXPECT_TRUE(allZero(&dst->list[i], sizeof dst->list[i])) << "element " << i;
                            }
                        }
                    } else if constexpr (std::is_same_v<T, DmiAttributeData>) {
                        EXPECT_EQ(dst->id, src->id);
                        EXPECT_TRUE(allZero(&dst->data, sizeof dst->data));
                    } else {
                        EXPECT_TRUE(allZero(dst, sizeof *dst));
                    }
                } else {
                    EXPECT_EQ(st, DmiErrNone);
                    std::string where;
                    EXPECT_TRUE(same(src, dst, where)) << where;
                    if constexpr (tessrel::isList<T>) {
                        EXPECT_EQ(dst->list, array);
                    }
                    const auto blocks = ownedBlocksOf(*dst);
                    size_t fromRec = 0;
                    for (const void *b : blocks) fromRec += rec.isLive(b);
                    EXPECT_EQ(fromRec, rec.live());
                    EXPECT_EQ(fromRec, blocks.size() - (tessrel::isList<T> ? 1 : 0));  // all but the given array
                    A::clear(dst, rec);
                }
                if (rec.live() != 0) {
                    // The destination still holds blocks of `rec`: it cannot go
                    // back to the heap. Leave it; the recorder frees its blocks.
                    ADD_FAILURE() << rec.live() << " block(s) of the copy still live";
                    rec.allowLeaks();
                    return;
                }
                // What is left is the system descriptor's alone.
                EXPECT_EQ(A::free(dst, sys), DmiErrNone);
            }};
}

template <class T>
void addComposite(std::vector<Op> &ops, Sources &sources) {
    const T *src = sources.tree<T>();
    ops.push_back(duplicate<T>(src));
    if constexpr (!tessrel::isList<T> || Exports<T>::hasClear) ops.push_back(copy<T>(src));
}

std::vector<Op> table(Sources &sources) {
    std::vector<Op> ops;
    static const uint16_t kWide[] = {'d', 'm', 'i', 0};

    // Constructors of the leaves, with and without content.
    ops.push_back(constructor<DmiTimestamp>(
        "DmiNewTimestamp", [](DmiMemDsc *d, DmiStatus *s) { return DmiNewTimestamp(d, s); },
        expectEmpty<DmiTimestamp>, DmiFreeTimestamp));
    ops.push_back(constructor<DmiString>(
        "DmiNewString", [](DmiMemDsc *d, DmiStatus *s) { return DmiNewString("tessrel", d, s); },
        [](const DmiString &str, RecordingDsc &) { expectText(&str, "tessrel", 8); }, DmiFreeString));
    ops.push_back(constructor<DmiString>(
        "DmiNewString(\"\")", [](DmiMemDsc *d, DmiStatus *s) { return DmiNewString("", d, s); },
        [](const DmiString &str, RecordingDsc &) { expectText(&str, "", 1); }, DmiFreeString));
    ops.push_back(constructor<DmiString>(
        "DmiNewString(null)", [](DmiMemDsc *d, DmiStatus *s) { return DmiNewString(nullptr, d, s); },
        expectEmpty<DmiString>, DmiFreeString));
    ops.push_back(constructor<DmiString>(
        "DmiNewUnicodeString", [](DmiMemDsc *d, DmiStatus *s) { return DmiNewUnicodeString(kWide, d, s); },
        [](const DmiString &str, RecordingDsc &) { expectText(&str, kWide, 8); }, DmiFreeString));
    ops.push_back(constructor<DmiOctetString>(
        "DmiNewOctetString", [](DmiMemDsc *d, DmiStatus *s) { return DmiNewOctetString(5, "a\0b\0c", d, s); },
        [](const DmiOctetString &str, RecordingDsc &) { expectText(&str, "a\0b\0c", 5); }, DmiFreeOctetString));
    ops.push_back(constructor<DmiDataUnion>(
        "DmiNewDataUnion", [](DmiMemDsc *d, DmiStatus *s) { return DmiNewDataUnion(d, s); },
        expectEmpty<DmiDataUnion>, DmiFreeDataUnion));

    // Constructors of the records and lists.
#define TESSREL_SWEEP_FIXED(T) ops.push_back(fixedConstructor<Dmi##T>());
    TESSREL_SWEEP_FIXED(EnumInfo)
    TESSREL_SWEEP_FIXED(AttributeInfo)
    TESSREL_SWEEP_FIXED(AttributeData)
    TESSREL_SWEEP_FIXED(GroupInfo)
    TESSREL_SWEEP_FIXED(ComponentInfo)
    TESSREL_SWEEP_FIXED(FileDataInfo)
    TESSREL_SWEEP_FIXED(ClassNameInfo)
    TESSREL_SWEEP_FIXED(RowRequest)
    TESSREL_SWEEP_FIXED(RowData)
#undef TESSREL_SWEEP_FIXED
#define TESSREL_SWEEP_LIST(T) ops.push_back(listConstructor<Dmi##T>());
    TESSREL_SWEEP_LIST(AttributeIds)
    TESSREL_SWEEP_LIST(AttributeValues)
    TESSREL_SWEEP_LIST(EnumList)
    TESSREL_SWEEP_LIST(AttributeList)
    TESSREL_SWEEP_LIST(GroupList)
    TESSREL_SWEEP_LIST(ComponentList)
    TESSREL_SWEEP_LIST(FileDataList)
    TESSREL_SWEEP_LIST(ClassNameList)
    TESSREL_SWEEP_LIST(StringList)
    TESSREL_SWEEP_LIST(FileTypeList)
    TESSREL_SWEEP_LIST(MultiRowRequest)
    TESSREL_SWEEP_LIST(MultiRowData)
#undef TESSREL_SWEEP_LIST
    for (auto texts : std::vector<std::vector<const char *>>{{"host", "rpc", "tcp"}, {nullptr, "", "udp"}}) {
        ops.push_back(constructor<DmiNodeAddress>(
            std::string("DmiNewNodeAddress") + (texts[0] ? "" : "(null, \"\", text)"),
            [texts](DmiMemDsc *d, DmiStatus *s) { return DmiNewNodeAddress(texts[0], texts[1], texts[2], d, s); },
            [texts](const DmiNodeAddress &a, RecordingDsc &) {
                const DmiString *fields[3] = {a.address, a.rpc, a.transport};
                for (int i = 0; i < 3; ++i) {
                    if (!texts[i])
                        EXPECT_EQ(fields[i], nullptr);
                    else
                        expectText(fields[i], texts[i], uint32_t(std::strlen(texts[i]) + 1));
                }
            },
            DmiFreeNodeAddress));
    }

    // Duplicates and copies of the leaves.
    const DmiString *text = sources.string(9, "ab\0cd\0efg");
    ops.push_back(duplicate<DmiString, Exports<DmiString>>(text));
    ops.push_back(duplicate<DmiOctetString, OctetLeaf>(text));
    ops.push_back(copy<DmiString, Exports<DmiString>>(text));
    ops.push_back(copy<DmiOctetString, OctetLeaf>(text));
    ops.push_back(duplicate<DmiTimestamp, Exports<DmiTimestamp>>(sources.timestamp()));
    for (uint32_t code : {DMI_TYPE_OCTETSTRING, DMI_TYPE_STRING, DMI_TYPE_DATE, DMI_TYPE_COUNTER64}) {
        const DmiDataUnion *u = sources.dataUnion(code);
        const std::string variant = "(type " + std::to_string(code) + ")";
        ops.push_back(duplicate<DmiDataUnion, Exports<DmiDataUnion>>(u, variant));
        if (code != DMI_TYPE_COUNTER64) ops.push_back(copy<DmiDataUnion, Exports<DmiDataUnion>>(u, variant));
    }

    // Duplicates and copies of every record and list.
#define TESSREL_SWEEP_COMPOSITE(T) addComposite<Dmi##T>(ops, sources);
    TESSREL_SWEEP_COMPOSITE(EnumInfo)
    TESSREL_SWEEP_COMPOSITE(AttributeInfo)
    TESSREL_SWEEP_COMPOSITE(AttributeData)
    TESSREL_SWEEP_COMPOSITE(GroupInfo)
    TESSREL_SWEEP_COMPOSITE(ComponentInfo)
    TESSREL_SWEEP_COMPOSITE(FileDataInfo)
    TESSREL_SWEEP_COMPOSITE(ClassNameInfo)
    TESSREL_SWEEP_COMPOSITE(RowRequest)
    TESSREL_SWEEP_COMPOSITE(RowData)
    TESSREL_SWEEP_COMPOSITE(NodeAddress)
    TESSREL_SWEEP_COMPOSITE(AttributeIds)
    TESSREL_SWEEP_COMPOSITE(AttributeValues)
    TESSREL_SWEEP_COMPOSITE(EnumList)
    TESSREL_SWEEP_COMPOSITE(AttributeList)
    TESSREL_SWEEP_COMPOSITE(GroupList)
    TESSREL_SWEEP_COMPOSITE(ComponentList)
    TESSREL_SWEEP_COMPOSITE(FileDataList)
    TESSREL_SWEEP_COMPOSITE(ClassNameList)
    TESSREL_SWEEP_COMPOSITE(StringList)
    TESSREL_SWEEP_COMPOSITE(FileTypeList)
    TESSREL_SWEEP_COMPOSITE(MultiRowRequest)
    TESSREL_SWEEP_COMPOSITE(MultiRowData)
#undef TESSREL_SWEEP_COMPOSITE
    return ops;
}

// Every block that was handed out was offered back exactly once.
void expectEachReleasedOnce(const RecordingDsc &rec) {
    auto made = allocatedBlocks(rec);
    auto released = releasedBlocks(rec);
    std::sort(made.begin(), made.end());
    std::sort(released.begin(), released.end());
    EXPECT_EQ(made, released);
}

// Failures reported so far in this test.
int reports() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

struct Totals {
    size_t ops = 0;
    uint64_t points = 0;
};

Totals sweep(DmiStatus releaseStatus, bool list) {
    Sources sources;
    Totals totals;
    for (const Op &op : table(sources)) {
        SCOPED_TRACE(op.name);
        const int before = reports();
        uint64_t n;
        {
            RecordingDsc rec;
            rec.releaseReports(releaseStatus);
            op.run(rec, 0, releaseStatus);
            n = rec.allocations();
            EXPECT_GE(n, 1u) << "an operation in the table that allocates nothing";
            EXPECT_TRUE(rec.errors().empty());
            EXPECT_EQ(rec.live(), 0u);
            expectEachReleasedOnce(rec);
        }
        for (uint64_t k = 1; k <= n; ++k) {
            SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(n) + " fails");
            RecordingDsc rec;
            rec.releaseReports(releaseStatus);
            rec.failAt(k, kInjected);
            op.run(rec, k, releaseStatus);
            EXPECT_EQ(rec.allocations(), k) << "allocations after the failure";
            EXPECT_EQ(rec.errors(), std::vector<DmiStatus>{kInjected});
            EXPECT_EQ(rec.live(), 0u);
            expectEachReleasedOnce(rec);
            if (reports() != before) break;  // one report per operation is enough
        }
        if (list) std::printf("  %-40s %llu\n", op.name.c_str(), static_cast<unsigned long long>(n));
        ++totals.ops;
        totals.points += n;
    }
    return totals;
}

TEST(Sweep, EveryAllocationFailsInTurn) {
    const Totals t = sweep(DmiErrNone, true);
    std::printf("sweep: %zu operations, %llu failure points\n", t.ops, static_cast<unsigned long long>(t.points));
    RecordProperty("operations", static_cast<int>(t.ops));
    RecordProperty("failurePoints", static_cast<int>(t.points));
}

TEST(Sweep, EveryAllocationFailsInTurnWhileReleasesFail) {
    const Totals t = sweep(kReleaseFails, false);
    std::printf("sweep with failing releases: %zu operations, %llu failure points\n", t.ops,
                static_cast<unsigned long long>(t.points));
}

}  // namespace
