// SPDX-License-Identifier: MIT
// Record trees for tests: rich trees of every composite type built through
// a chosen descriptor, deep comparison (tessrel::equal, with the path of the
// first difference on failure), and the list of every block of a tree in the
// order a release visits it.
//
// Fields are walked through the public field table (tessrel_fields.hpp), the
// one the library's own release and copy derive from; that table is checked
// at compile time to name every field of its record, so a field cannot be
// left out of both at once.
//
// Rich means: texts with bytes after a zero byte, octet strings without any
// zero byte, empty strings (size 0), one-byte "" texts, 16-bit texts, null
// string fields and null string-list slots, unions of every type code (the
// codes without a value carry junk in their value area, the 32-bit codes
// junk in the four unused bytes), null union pointers, nested lists of count
// 0, null nested lists. Variants are taken in turn (deterministic) unless a
// chooser is given, so a fuzzer can drive the shape from its input.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/record_api.h"
#include "tessrel.h"
#include "tessrel_tree.hpp"

namespace tessrel::test {

// ------------------------------------------------------------ the types

// The same as one policy for tests parameterised by it (the failure
// sweep): the name without "Dmi", free for release.
template <class T>
struct Exports {
    static constexpr const char *name = Record<T>::name + 3;
    static constexpr bool hasClear = tessrel::test::hasClear<T>;
    static DmiStatus free(T *r, DmiMemDsc *d) { return Record<T>::release(r, d); }
    static DmiStatus copy(T *a, const T *b, DmiMemDsc *d) { return Record<T>::copy(a, b, d); }
    static DmiStatus dup(T **a, const T *b, DmiMemDsc *d) { return Record<T>::dup(a, b, d); }
    static DmiStatus clear(T *r, DmiMemDsc *d) { return clearRecord(r, d); }
    static T *make(uint32_t count, DmiMemDsc *d, DmiStatus *s) { return makeRecord<T>(count, d, s); }
};

// Type lists for typed test suites, in export order, taken by shape from
// the one list of the record types (TESSREL_RECORD_TYPES): each shape kept
// gives ", DmiName" per type, after a void that TypesAfterVoid drops.
template <class Void, class... T>
struct TypesAfterVoid {
    static_assert(std::is_void_v<Void>);
    using type = ::testing::Types<T...>;
};
#define TESSREL_TEST_TYPE(Name) , Dmi##Name
#define TESSREL_TEST_TYPES(LEAF, FIXED, NUMBERS, LIST, NODE) \
    typename ::tessrel::test::TypesAfterVoid<void TESSREL_RECORD_TYPES(LEAF, FIXED, NUMBERS, LIST, NODE)>::type
#define TESSREL_TEST_SKIP TESSREL_NO_TYPE

using RecordTypes = TESSREL_TEST_TYPES(TESSREL_TEST_TYPE, TESSREL_TEST_TYPE, TESSREL_TEST_TYPE, TESSREL_TEST_TYPE,
                                       TESSREL_TEST_TYPE);
using FixedTypes = TESSREL_TEST_TYPES(TESSREL_TEST_SKIP, TESSREL_TEST_TYPE, TESSREL_TEST_SKIP, TESSREL_TEST_SKIP,
                                      TESSREL_TEST_TYPE);
using ListTypes = TESSREL_TEST_TYPES(TESSREL_TEST_SKIP, TESSREL_TEST_SKIP, TESSREL_TEST_TYPE, TESSREL_TEST_TYPE,
                                     TESSREL_TEST_SKIP);
using OwningListTypes = TESSREL_TEST_TYPES(TESSREL_TEST_SKIP, TESSREL_TEST_SKIP, TESSREL_TEST_SKIP,
                                           TESSREL_TEST_TYPE, TESSREL_TEST_SKIP);
using CompositeTypes = TESSREL_TEST_TYPES(TESSREL_TEST_SKIP, TESSREL_TEST_TYPE, TESSREL_TEST_TYPE,
                                          TESSREL_TEST_TYPE, TESSREL_TEST_TYPE);

// Readable names for typed tests: TYPED_TEST_SUITE(S, CompositeTypes, TypeNames).
struct TypeNames {
    template <class T>
    static std::string GetName(int) {
        return Record<T>::name + 3;  // without "Dmi"
    }
};

// ------------------------------------------------ fields, in field order

using ::tessrel::forEachField;

// ------------------------------------------------------------ building

// Builds rich trees through one descriptor. Every block comes from the
// library's own constructors, so the tree is released with its DmiFree...
// through the same descriptor. A failed allocation fails the test.
class TreeBuilder {
public:
    // `choose(n)` picks a variant in [0, n); without one, variants are
    // taken in turn, per kind.
    explicit TreeBuilder(DmiMemDsc *dsc, std::function<uint32_t(uint32_t)> choose = {})
        : dsc_(dsc), choose_(std::move(choose)) {}

    static constexpr uint32_t kDefaultCount = 18;  // every union variant once in a value list

    // A rich tree of T; a list with `count` elements.
    template <class T>
    T *build(uint32_t count = kDefaultCount);

    DmiString *string();       // a string variant, possibly null
    DmiTimestamp *timestamp();  // 28 bytes, zero bytes among them
    void unionValue(DmiDataUnion &u);
    DmiNodeAddress *nodeAddress();  // made from texts, as a duplicate would rebuild it

    DmiMemDsc *dsc() const { return dsc_; }

    static constexpr uint32_t kStringVariants = 7;
    static constexpr uint32_t kUnionVariants = 18;

private:
    enum Kind { kString, kUnion, kCount, kText, kKinds };
    uint32_t pick(Kind kind, uint32_t n);
    uint32_t number() { return ++number_; }
    template <class P>
    P check(P p, const char *what);

    template <class F>
    void fill(F &field);

    DmiMemDsc *dsc_;
    std::function<uint32_t(uint32_t)> choose_;
    uint32_t turn_[kKinds] = {};
    uint32_t number_ = 0x1000;
};

template <class P>
P TreeBuilder::check(P p, const char *what) {
    if (!p) ADD_FAILURE() << "building a tree: " << what << " could not be made";
    return p;
}

template <class F>
void TreeBuilder::fill(F &field) {
    if constexpr (std::is_same_v<F, DmiString *>) {
        field = string();
    } else if constexpr (std::is_pointer_v<F>) {
        // A nested list: 2, 0, absent, 3 or 1 elements.
        static constexpr int kCounts[] = {2, 0, -1, 3, 1};
        const int n = kCounts[pick(kCount, 5)];
        field = n < 0 ? nullptr : build<std::remove_pointer_t<F>>(uint32_t(n));
    } else if constexpr (std::is_same_v<F, DmiDataUnion>) {
        unionValue(field);
    } else if constexpr (std::is_same_v<F, uint8_t>) {
        field = uint8_t(number() % 254 + 1);
    } else if constexpr (std::is_arithmetic_v<F>) {
        field = static_cast<F>(number());
    } else {
        forEachField(field, [&](auto &f, const char *) { fill(f); });
    }
}

template <class T>
T *TreeBuilder::build(uint32_t count) {
    if constexpr (std::is_same_v<T, DmiNodeAddress>) {
        return nodeAddress();
    } else {
        DmiStatus st = DmiErrNone;
        T *rec = check(tessrel::test::makeRecord<T>(count, dsc_, &st), tessrel::Record<T>::name);
        if (!rec) return nullptr;
        if constexpr (tessrel::isList<T>)
            for (uint32_t i = 0; i < rec->count; ++i) fill(rec->list[i]);
        else
            fill(*rec);
        return rec;
    }
}

// ------------------------------------------------------------ comparing

// tessrel::equal, and on a difference its path in `where`
// ("DmiRowData.values[1].data: type DMI_TYPE_GAUGE != DMI_TYPE_INTEGER").
template <class T>
bool deepEqual(const T *a, const T *b, std::string *where = nullptr) {
    if (::tessrel::equal(a, b)) return true;
    if (where) *where = ::tessrel::describeDifference(a, b);
    return false;
}

template <class T>
void expectDeepEqual(const T *a, const T *b) {
    std::string where;
    if (!deepEqual(a, b, &where)) ADD_FAILURE() << tessrel::Record<T>::name << " trees differ at " << where;
}

// ------------------------------------------------------------- blocks

// Every block of a tree in the order a release offers it: a record's owned
// fields in field order (each subtree depth first), then the record; a
// list's elements by ascending index, then the array, then the list record;
// a string's body, then the string. Inline elements are not blocks.
class BlockCollector {
public:
    std::vector<const void *> blocks;

    void add(const void *p) {
        if (p) blocks.push_back(p);
    }

    template <class T>
    void ptr(const T *p) {
        if (!p) return;
        value(*p);
        add(p);
    }
    void value(const DmiString &s) { add(s.body); }
    void value(const DmiTimestamp &) {}
    void value(const DmiDataUnion &u);

    template <class T>
    void value(const T &v) {
        if constexpr (std::is_pointer_v<T>) {
            ptr(v);
        } else if constexpr (std::is_arithmetic_v<T>) {
        } else if constexpr (tessrel::isList<T>) {
            if (!v.list) return;
            for (uint32_t i = 0; i < v.count; ++i) value(v.list[i]);
            add(v.list);
        } else {
            forEachField(v, [&](const auto &f, const char *) { value(f); });
        }
    }
};

template <class T>
std::vector<const void *> blocksOf(const T *root) {
    BlockCollector c;
    c.ptr(root);
    return c.blocks;
}

// Blocks of a record held by value (a list element, a record on the stack):
// what it owns, without the record itself.
template <class T>
std::vector<const void *> ownedBlocksOf(const T &rec) {
    BlockCollector c;
    c.value(rec);
    return c.blocks;
}

// ------------------------------------------------------------ helpers

inline bool allZero(const void *p, size_t n) {
    auto *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

// The blocks of a pool, oldest first.
std::vector<void *> poolBlocks(DmiPool pool);

// Addresses of the releases a recorder saw, in order.
class RecordingDsc;
std::vector<const void *> releasedBlocks(const RecordingDsc &rec);
// Addresses of the successful allocations a recorder saw, in order.
std::vector<const void *> allocatedBlocks(const RecordingDsc &rec);

}  // namespace tessrel::test
