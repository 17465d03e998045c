// SPDX-License-Identifier: MIT
// Alignment, as tessrel.h documents it beside DmiMemDsc: what a caller's
// allocate must give (alignof(DmiDataUnion), the strictest record), what the
// system and pool allocations give, and that every block of trees built and
// duplicated through them has it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "internal.h"
#include "support/trees.h"
#include "tessrel.h"
#include "tessrel_fields.hpp"

namespace {

using tessrel::test::blocksOf;
using tessrel::test::TreeBuilder;

// The documented figures of each target the library is built for: a 64-bit
// number in a record is 4-aligned on 32-bit x86 Linux, and the malloc of
// 32-bit Windows and of 32-bit Arm Linux aligns to 8.
#if (defined(_WIN32) && !defined(_WIN64)) || defined(__arm__)
constexpr std::size_t kRecordAlign = 8;
constexpr std::size_t kSysAlign = 8;
#elif defined(__i386__)
constexpr std::size_t kRecordAlign = 4;
constexpr std::size_t kSysAlign = 16;
#else
constexpr std::size_t kRecordAlign = 8;
constexpr std::size_t kSysAlign = 16;
#endif
// Pool blocks are as aligned as the heap's own.
constexpr std::size_t kPoolAlign = kSysAlign;

template <class... T>
constexpr std::size_t strictest() {
    std::size_t a = 0;
    ((a = alignof(T) > a ? alignof(T) : a), ...);
    return a;
}

bool aligned(const void *p, std::size_t a) { return reinterpret_cast<std::uintptr_t>(p) % a == 0; }

const uint32_t kSizes[] = {0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 24, 31, 33, 100, 1000, 4095, 65536, 1u << 20};

// The alignment that every one of many blocks has (the lowest bit set in
// any address), of sizes and orders that leave holes of every size.
template <class Alloc, class Free>
std::size_t alignmentOf(Alloc alloc, Free release) {
    std::uintptr_t bits = 0;
    std::vector<void *> blocks;
    for (int round = 0; round < 4; ++round)
        for (uint32_t size : kSizes) {
            void *p = alloc(size);
            if (!p) return 0;
            bits |= reinterpret_cast<std::uintptr_t>(p);
            blocks.push_back(p);
            if (size % 2) {
                release(blocks.back());
                blocks.pop_back();
            }
        }
    for (void *p : blocks) release(p);
    return bits & (~bits + 1);
}

#define TESSREL_ALIGNMENT_TYPE(T) Dmi##T,

TEST(Alignment, RecordsNeedTheAlignmentOfDmiDataUnion) {
    // Nothing in a record is stricter than a 64-bit number or a pointer as a
    // struct member, and DmiDataUnion holds both.
    constexpr std::size_t all =
        strictest<TESSREL_RECORD_TYPES(TESSREL_ALIGNMENT_TYPE, TESSREL_ALIGNMENT_TYPE, TESSREL_ALIGNMENT_TYPE,
                                       TESSREL_ALIGNMENT_TYPE, TESSREL_ALIGNMENT_TYPE) uint16_t, void *>();
    EXPECT_EQ(all, alignof(DmiDataUnion));
    EXPECT_EQ(alignof(DmiDataUnion), kRecordAlign);
    // What the library's two allocations really give is at least that: the
    // heap's blocks, and the pool's, whose header keeps the heap's
    // alignment for the caller's bytes.
    const std::size_t heap = alignmentOf([](uint32_t n) { return DmiSysAlloc(n, nullptr, nullptr); },
                                         [](void *p) { DmiSysFree(p, nullptr); });
    EXPECT_GE(heap, alignof(DmiDataUnion));
    DmiPool pool = DmiCreatePool();
    ASSERT_NE(pool, nullptr);
    const std::size_t pooled = alignmentOf([&](uint32_t n) { return DmiPoolAlloc(n, pool, nullptr); },
                                           [&](void *p) { DmiPoolFree(p, pool); });
    DmiDestroyPool(pool);
    EXPECT_GE(pooled, alignof(DmiDataUnion));
    EXPECT_EQ(tessrel::detail::kPoolHeader % alignof(DmiDataUnion), 0u);
}

TEST(Alignment, SystemBlocksHaveMallocsAlignment) {
    std::vector<void *> blocks;
    for (int round = 0; round < 4; ++round)  // interleaved, so the heap reuses holes of every size
        for (uint32_t size : kSizes) {
            void *p = DmiSysAlloc(size, nullptr, nullptr);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(aligned(p, kSysAlign)) << p << " size " << size;
            blocks.push_back(p);
            if (blocks.size() % 3 == 0) {
                DmiSysFree(blocks.front(), nullptr);
                blocks.erase(blocks.begin());
            }
        }
    for (void *p : blocks) DmiSysFree(p, nullptr);
}

TEST(Alignment, PoolBlocksHaveTheHeapsAlignment) {
    DmiPool pool = DmiCreatePool();
    ASSERT_NE(pool, nullptr);
    for (int round = 0; round < 4; ++round)
        for (uint32_t size : kSizes) {
            void *p = DmiPoolAlloc(size, pool, nullptr);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(aligned(p, kPoolAlign)) << p << " size " << size;
            if (size % 2) DmiPoolFree(p, pool);
        }
    DmiDestroyPool(pool);
}

// Every block of a rich tree, built and then duplicated through `dsc`.
template <class T>
void expectTreeAligned(DmiMemDsc *dsc, std::size_t alignment) {
    if constexpr (!std::is_void_v<T>) {  // void ends the list
        TreeBuilder builder(dsc);
        T *tree = builder.build<T>();
        T *copy = nullptr;
        ASSERT_EQ(tessrel::Record<T>::dup(&copy, tree, dsc), DmiErrNone);
        for (const T *root : {tree, copy})
            for (const void *block : blocksOf(root))
                EXPECT_TRUE(aligned(block, alignment)) << tessrel::Record<T>::name << " " << block;
        tessrel::Record<T>::release(copy, dsc);
        tessrel::Record<T>::release(tree, dsc);
    }
}

template <class... T>
void expectTreesAligned(DmiMemDsc *dsc, std::size_t alignment) {
    (expectTreeAligned<T>(dsc, alignment), ...);
}

TEST(Alignment, TreesThroughTheSystemAndAPoolDescriptor) {
    // The lists of every record type, which hold every record.
    auto all = [](DmiMemDsc *dsc, std::size_t alignment) {
        expectTreesAligned<TESSREL_RECORD_TYPES(TESSREL_NO_TYPE, TESSREL_NO_TYPE, TESSREL_ALIGNMENT_TYPE,
                                                TESSREL_ALIGNMENT_TYPE, TESSREL_NO_TYPE) void>(dsc, alignment);
    };
    all(DmiGetSysMemDsc(nullptr), kSysAlign);
    DmiMemDsc *pool = DmiCreatePoolMemDsc(nullptr, nullptr);
    ASSERT_NE(pool, nullptr);
    all(pool, kPoolAlign);
    DmiDestroyPoolMemDsc(pool);
}

}  // namespace
