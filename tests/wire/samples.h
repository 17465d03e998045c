// SPDX-License-Identifier: MIT
// Trees of every record type for the wire tests: the rich trees of
// support/trees.h for the composite types, and each leaf's variants, with
// the encoding of each through the C API.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "support/recording.h"
#include "support/trees.h"
#include "tessrel_wire.hpp"

namespace tessrel::test {

// Every record type, leaves first, in export order (DmiOctetString is
// DmiString's C++ type).
using WireTypes = TESSREL_TEST_TYPES(TESSREL_TEST_TYPE, TESSREL_TEST_TYPE, TESSREL_TEST_TYPE, TESSREL_TEST_TYPE,
                                     TESSREL_TEST_TYPE);
struct WireTypeNames {
    template <class T>
    static std::string GetName(int) {
        return ::tessrel::Record<T>::name;
    }
};

// How many variants sample<T> has: a leaf's own, else one.
template <class T>
constexpr uint32_t kVariants = std::is_same_v<T, DmiString>      ? TreeBuilder::kStringVariants
                               : std::is_same_v<T, DmiDataUnion> ? TreeBuilder::kUnionVariants
                                                                 : 1;

// A tree of T made through the builder's descriptor (never null): a leaf's
// next variant, or a composite tree whose lists have `count` elements.
template <class T>
T *sample(TreeBuilder &b, uint32_t count = TreeBuilder::kDefaultCount) {
    DmiStatus st = DmiErrNone;
    if constexpr (std::is_same_v<T, DmiString>) {
        DmiString *s = b.string();
        return s ? s : DmiNewOctetString(0, nullptr, b.dsc(), &st);  // the null variant as the empty string
    } else if constexpr (std::is_same_v<T, DmiTimestamp>) {
        return b.timestamp();
    } else if constexpr (std::is_same_v<T, DmiDataUnion>) {
        DmiDataUnion *u = DmiNewDataUnion(b.dsc(), &st);
        if (u) b.unionValue(*u);
        return u;
    } else {
        return b.build<T>(count);
    }
}

// The encoding of a tree through DmiEncode<T>; a failure fails the test.
template <class T>
std::vector<uint8_t> encoded(const T *tree) {
    Encoded e = encode(tree);
    EXPECT_EQ(e.status, DmiErrNone) << DmiWireStatusText(e.status);
    return e.bytes;
}

// Two trees of any type, the leaves included, mean the same.
template <class T>
void expectSame(const T *a, const T *b) {
    std::string where;
    if (!deepEqual(a, b, &where)) ADD_FAILURE() << ::tessrel::Record<T>::name << " trees differ at " << where;
}

// A tree freed through the descriptor it was made with at scope end.
template <class T>
struct Tree {
    T *p;
    DmiMemDsc *dsc;
    ~Tree() { Record<T>::release(p, dsc); }
};

// A tree of T (sample<T>) with its encoding, the tree freed through the
// builder's descriptor at scope end.
template <class T>
struct Sample {
    explicit Sample(TreeBuilder &b, uint32_t count = TreeBuilder::kDefaultCount)
        : tree{sample<T>(b, count), b.dsc()}, bytes(encoded(tree.p)) {}
    Tree<T> tree;
    std::vector<uint8_t> bytes;
};

using Bytes = std::vector<uint8_t>;

// 32-bit big-endian units, for writing inputs by hand.
inline Bytes units(std::initializer_list<uint32_t> words) {
    Bytes out;
    for (uint32_t w : words)
        for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(w >> s));
    return out;
}

// Each allocation of a read of a T fails in turn (sweepFailures):
// `read(rec, &back)` decodes or parses through `rec` and returns the status.
// A read that fails reports the failure with back still null, onError ran
// once and nothing was tried after the failing allocation; one that
// succeeds is released. The recorders check that no block is left.
template <class T, class Read>
void sweepReads(Read read) {
    const uint64_t n = sweepFailures(
        [&](RecordingDsc &rec) {
            T *back = nullptr;
            const DmiStatus st = read(rec, &back);
            if (st == DmiErrNone) {
                ::tessrel::Record<T>::release(back, rec);
                return;
            }
            EXPECT_EQ(st, kInjected);
            EXPECT_EQ(back, nullptr);
        },
        [&](RecordingDsc &rec, uint64_t k) {
            if (k == 0) return;
            EXPECT_EQ(rec.errors(), std::vector<DmiStatus>{kInjected}) << "failing allocation " << k;
            EXPECT_EQ(rec.allocations(), k) << "allocations after the failing one " << k;
        });
    EXPECT_GT(n, 0u);
}

}  // namespace tessrel::test
