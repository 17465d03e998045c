// SPDX-License-Identifier: MIT
// The reference tree that the benchmarks measure: its shape, the block count
// of its duplicate, and the malloc floor's claim to make the very blocks the
// library makes, in the same order, and to release them in the same order.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "../../bench/floor.hpp"
#include "../../bench/reference_tree.h"
#include "support/recording.h"

namespace {

using tessrel::test::Call;
using tessrel::test::RecordingDsc;

// Builds reference trees of several sizes and checks what the library asks of its descriptor
// against a linear formula, under failing allocations, and against a copier built on malloc. A
// RecordingDsc logs the library's calls and RecordingHeap logs the floor's, both as kind and size,
// so the two sequences can be compared directly. The formula gives the fixed blocks alone for zero
// rows and adds the same number for each further row. Trees are released through the descriptor
// that made them.
uint32_t blocksFor(uint32_t rows) { return REFTREE_BLOCKS_PER_ROW * rows + REFTREE_BLOCKS_FIXED; }

// Equal contents at different addresses: the pointer test makes a copy that merely shares the
// original's string fail. The sizes are compared first, so memcmp reads no further than either
// body.
bool sameString(const DmiString *a, const DmiString *b) {
    return a && b && a != b && a->size == b->size && std::memcmp(a->body, b->body, a->size) == 0;
}

TEST(ReferenceTree, ShapeAndDuplicateBlockCount) {
    for (uint32_t rows : {0u, 1u, 7u, 100u}) {
        SCOPED_TRACE(rows);
        // Separate recorders keep the tree's blocks apart from the duplicate's, so each count is
        // checked by itself.
        RecordingDsc made, copied;
        // Preset to 1 so that the check below shows refTreeMake storing a status on success.
        DmiStatus st = 1;
        DmiMultiRowData *tree = refTreeMake(rows, made, &st);
        ASSERT_EQ(st, DmiErrNone);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(made.allocations(), blocksFor(rows));
        ASSERT_EQ(tree->count, rows);
        for (uint32_t r = 0; r < rows; ++r) {
            const DmiRowData &row = tree->list[r];
            EXPECT_EQ(row.className->size, REFTREE_CLASS_CHARS + 1u);
            ASSERT_EQ(row.keyList->count, 1u);
            EXPECT_EQ(row.keyList->list[0].data.type, uint32_t{DMI_TYPE_GAUGE});
            ASSERT_EQ(row.values->count, uint32_t{REFTREE_VALUES});
            // The type decides which union member may be read: below, entries 0 and 3 (type 8) are
            // read as string, entry 5 (type 6) as integer64 and entry 7 (type 7) as octetString.
            const uint32_t types[REFTREE_VALUES] = {8, 8, 8, 8, 6, 6, 11, 7};
            for (uint32_t i = 0; i < REFTREE_VALUES; ++i) EXPECT_EQ(row.values->list[i].data.type, types[i]);
            EXPECT_EQ(row.values->list[0].data.value.string->size, REFTREE_TEXT_CHARS + 1u);
            // Unlike the text sizes above, an octet string's size has no extra one added.
            EXPECT_EQ(row.values->list[7].data.value.octetString->size, uint32_t{REFTREE_OCTETS});
        }

        DmiMultiRowData *copy = nullptr;
        ASSERT_EQ(DmiDupMultiRowData(&copy, tree, copied), DmiErrNone);
        EXPECT_EQ(copied.allocations(), blocksFor(rows));
        for (uint32_t r = 0; r < rows; ++r) {
            EXPECT_TRUE(sameString(copy->list[r].className, tree->list[r].className));
            EXPECT_TRUE(sameString(copy->list[r].values->list[3].data.value.string,
                                   tree->list[r].values->list[3].data.value.string));
            EXPECT_EQ(copy->list[r].values->list[5].data.value.integer64,
                      tree->list[r].values->list[5].data.value.integer64);
        }
        EXPECT_EQ(DmiFreeMultiRowData(copy, copied), DmiErrNone);
        EXPECT_EQ(copied.live(), 0u);
        EXPECT_EQ(copied.releases().size(), blocksFor(rows));
        EXPECT_EQ(DmiFreeMultiRowData(tree, made), DmiErrNone);
    }
}

// Rows keep distinct contents, so a copy that mixed rows up would show.
TEST(ReferenceTree, RowsDiffer) {
    DmiMultiRowData *tree = refTreeMake(2, DmiGetSysMemDsc(nullptr), nullptr);
    ASSERT_NE(tree, nullptr);
    EXPECT_FALSE(sameString(tree->list[0].className, tree->list[1].className));
    EXPECT_FALSE(sameString(tree->list[0].values->list[0].data.value.string,
                            tree->list[1].values->list[0].data.value.string));
    DmiFreeMultiRowData(tree, DmiGetSysMemDsc(nullptr));
}

// A failing allocation anywhere leaves nothing behind.
TEST(ReferenceTree, MakeRollsBack) {
    uint64_t n = tessrel::test::sweepFailures(
        [](RecordingDsc &rec) {
            DmiStatus st = DmiErrNone;
            DmiMultiRowData *tree = refTreeMake(3, rec, &st);
            // A null tree and an error status must come together, never one without the other.
            EXPECT_EQ(tree == nullptr, st != DmiErrNone);
            DmiFreeMultiRowData(tree, rec);
        },
        [](RecordingDsc &rec, uint64_t) { EXPECT_EQ(rec.live(), 0u); });
    EXPECT_EQ(n, blocksFor(3));
}

// The floor's heap, recording what a RecordingDsc records.
struct RecordingHeap {
    // Static because Floor takes the heap as a type, so the log outlives a run and has to be
    // cleared before the next comparison.
    static inline std::vector<std::pair<Call::Kind, uint32_t>> calls;
    static inline std::map<void *, uint32_t> sizes;
    static void *alloc(const void *, uint32_t size) {
        // Zero bytes are requested as one, while the log keeps the size asked for.
        void *p = std::malloc(size ? size : 1);
        sizes[p] = size;
        calls.emplace_back(Call::Alloc, size);
        return p;
    }
    static void release(void *p) {
        if (!p) return;  // the library never hands null to a descriptor
        // at() throws for a pointer that alloc did not hand out or that was already released; the
        // size must be read before the entry is erased.
        calls.emplace_back(Call::Release, sizes.at(p));
        sizes.erase(p);
        std::free(p);
    }
};

TEST(ReferenceTree, MallocFloorMakesTheLibrarysBlocks) {
    // Made through the system descriptor, so rec sees nothing but the duplicate and its release.
    DmiMultiRowData *tree = refTreeMake(5, DmiGetSysMemDsc(nullptr), nullptr);
    ASSERT_NE(tree, nullptr);

    RecordingDsc rec;
    DmiMultiRowData *copy = nullptr;
    ASSERT_EQ(DmiDupMultiRowData(&copy, tree, rec), DmiErrNone);
    ASSERT_EQ(DmiFreeMultiRowData(copy, rec), DmiErrNone);
    std::vector<std::pair<Call::Kind, uint32_t>> library;
    for (const Call &c : rec.calls()) library.emplace_back(c.kind, c.size);

    RecordingHeap::calls.clear();
    using Floor = tessrel::bench::Floor<RecordingHeap>;
    DmiMultiRowData *floorCopy = Floor::dup(tree);
    ASSERT_NE(floorCopy, nullptr);
    Floor::release(floorCopy);
    EXPECT_EQ(RecordingHeap::calls, library);
    EXPECT_TRUE(RecordingHeap::sizes.empty());

    // The memcpy floor moves exactly the bytes of those blocks.
    size_t bytes = 0;
    // Releases carry a size too, so counting them would double the sum.
    for (const Call &c : rec.calls())
        if (c.kind == Call::Alloc) bytes += c.size;
    EXPECT_EQ(tessrel::bench::Payload::bytes(tree), bytes);
    std::vector<char> buffer(bytes);
    EXPECT_EQ(tessrel::bench::Payload::copy(buffer.data(), tree), buffer.data() + bytes);

    DmiFreeMultiRowData(tree, DmiGetSysMemDsc(nullptr));
}

}  // namespace
