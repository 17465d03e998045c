// SPDX-License-Identifier: MIT
// tessrel::ArenaMemDsc: alignment, blocks larger than a chunk, a chunk the
// source refuses, and every chunk returned at destruction.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "../../bench/reference_tree.h"
#include "tessrel_arena.hpp"

namespace {

using tessrel::ArenaMemDsc;

// A chunk source that counts, remembers request sizes and refuses on demand.
struct Chunks {
    std::set<void *> live;
    std::vector<size_t> requests;
    int refuseAfter = -1;  // chunks still granted; -1 for no limit

    // The source carries a pointer to this object, so a Chunks must outlive its arena and stay in
    // place; the tests declare it first for that reason.
    ArenaMemDsc::ChunkSource source() { return {allocate, release, this}; }
    static void *allocate(size_t bytes, void *context) {
        auto *c = static_cast<Chunks *>(context);
        // Recorded before the refusal check, so refused requests count in requests too.
        c->requests.push_back(bytes);
        if (c->refuseAfter == 0) return nullptr;
        // Counts down to the refusing state: with 1, the first request is granted and leaves 0,
        // and the second gets null. A value of -1 passes both checks and is never changed.
        if (c->refuseAfter > 0) --c->refuseAfter;
        void *p = std::malloc(bytes);
        c->live.insert(p);
        return p;
    }
    static void release(void *chunk, void *context) {
        auto *c = static_cast<Chunks *>(context);
        EXPECT_EQ(c->live.erase(chunk), 1u) << "a chunk returned twice or never handed out";
        std::free(chunk);
    }
};

// Global because onError receives no context pointer; a test that reads it has to clear it first.
std::vector<DmiStatus> g_errors;
void onError(DmiStatus st) { g_errors.push_back(st); }

TEST(ArenaMemDsc, BlocksAreAlignedDistinctAndDisjoint) {
    Chunks chunks;
    {
        ArenaMemDsc arena(256, chunks.source());
        // One round asks for 406 bytes, more than the 256 given to the arena. The zeros check that
        // empty blocks also get an aligned address of their own.
        const uint32_t sizes[] = {0, 1, 7, 8, 15, 16, 17, 31, 33, 48, 63, 64, 100, 0, 3};
        std::vector<std::pair<unsigned char *, uint32_t>> blocks;
        for (int round = 0; round < 8; ++round) {  // several chunks' worth
            for (uint32_t size : sizes) {
                // Set to 1 first, so the check below sees a status that DmiAlloc itself stored.
                DmiStatus st = 1;
                auto *p = static_cast<unsigned char *>(DmiAlloc(size, arena, &st));
                ASSERT_EQ(st, DmiErrNone);
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u) << size;
                // Each block is filled with its own index. There are 15 * 8 = 120 blocks, so no
                // two share a fill byte and an overlap shows up as a wrong value.
                std::memset(p, static_cast<int>(blocks.size() & 0xFF), size);
                blocks.emplace_back(p, size);
            }
        }
        std::set<unsigned char *> addresses;
        // Checked only after the last allocation, so damage done by any later block is seen. Empty
        // blocks have no bytes to compare and rely on the address check alone.
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_TRUE(addresses.insert(blocks[i].first).second) << "block " << i << " handed out twice";
            for (uint32_t k = 0; k < blocks[i].second; ++k)
                ASSERT_EQ(blocks[i].first[k], i & 0xFF) << "block " << i << " overwritten";
            EXPECT_EQ(DmiFree(blocks[i].first, arena), DmiErrNone);  // does nothing
        }
        EXPECT_GT(chunks.live.size(), 1u);
        EXPECT_EQ(chunks.live.size(), arena.chunkCount());
    }
    EXPECT_TRUE(chunks.live.empty());
}

TEST(ArenaMemDsc, BlockLargerThanAChunkGetsItsOwn) {
    Chunks chunks;
    {
        ArenaMemDsc arena(1024, chunks.source());
        void *small = DmiAlloc(100, arena, nullptr);
        ASSERT_NE(small, nullptr);
        ASSERT_EQ(chunks.requests.size(), 1u);

        auto *big = static_cast<char *>(DmiAlloc(5000, arena, nullptr));
        ASSERT_NE(big, nullptr);
        ASSERT_EQ(chunks.requests.size(), 2u);
        EXPECT_GE(chunks.requests[1], 5000u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % alignof(std::max_align_t), 0u);
        std::memset(big, 0x5A, 5000);

        // The first chunk still has room and keeps serving small blocks.
        auto *next = static_cast<char *>(DmiAlloc(100, arena, nullptr));
        ASSERT_NE(next, nullptr);
        // Still two requests: the second 100 bytes came out of the first chunk, not a new one.
        EXPECT_EQ(chunks.requests.size(), 2u);
        EXPECT_TRUE(next < big || next >= big + 5000);
        EXPECT_EQ(big[4999], 0x5A);
    }
    EXPECT_TRUE(chunks.live.empty());
}

TEST(ArenaMemDsc, RefusedChunkIsOutOfMemory) {
    Chunks chunks;
    chunks.refuseAfter = 1;
    g_errors.clear();
    {
        ArenaMemDsc arena(256, chunks.source(), onError);
        ASSERT_NE(DmiAlloc(200, arena, nullptr), nullptr);  // the one chunk granted
        DmiStatus st = DmiErrNone;
        EXPECT_EQ(DmiAlloc(200, arena, &st), nullptr);  // needs a second
        EXPECT_EQ(st, DmiErrOutOfMemory);
        // Larger than the 256-byte chunk size, so it takes the other allocation path, which must
        // report a refusal in the same way.
        EXPECT_EQ(DmiAlloc(4096, arena, &st), nullptr);  // a block's own chunk
        EXPECT_EQ(st, DmiErrOutOfMemory);
        // One report for each failed allocation, and none for the block that was granted.
        EXPECT_EQ(g_errors, (std::vector<DmiStatus>{DmiErrOutOfMemory, DmiErrOutOfMemory}));

        chunks.refuseAfter = -1;  // the source recovers, so does the arena
        EXPECT_NE(DmiAlloc(200, arena, &st), nullptr);
        EXPECT_EQ(st, DmiErrNone);
    }
    EXPECT_TRUE(chunks.live.empty());
}

// A whole tree in the arena: a refused chunk mid-way fails the duplicate
// with DmiErrOutOfMemory; a granted one gives a full copy; the arena's end
// takes it all back.
TEST(ArenaMemDsc, DuplicatesTheReferenceTree) {
    DmiMemDsc *sys = DmiGetSysMemDsc(nullptr);
    DmiMultiRowData *tree = refTreeMake(200, sys, nullptr);
    ASSERT_NE(tree, nullptr);
    // 0 refuses the very first chunk, 1 and 3 stop the duplicate part-way, and -1 lets it finish.
    for (int granted : {0, 1, 3, -1}) {
        SCOPED_TRACE(granted);
        Chunks chunks;
        chunks.refuseAfter = granted;
        {
            ArenaMemDsc arena(4096, chunks.source());
            // Starts out non-null, so the null check after a failure proves that the duplicate
            // cleared it.
            DmiMultiRowData *copy = tree;
            DmiStatus st = DmiDupMultiRowData(&copy, tree, arena);
            if (granted < 0) {
                ASSERT_EQ(st, DmiErrNone);
                ASSERT_NE(copy, nullptr);
                ASSERT_EQ(copy->count, tree->count);
                // The last of the 200 rows, reached through the copy's own pointers, shows that
                // the duplicate got to the end of the tree.
                const DmiString *a = copy->list[199].values->list[7].data.value.octetString;
                const DmiString *b = tree->list[199].values->list[7].data.value.octetString;
                ASSERT_EQ(a->size, b->size);
                EXPECT_EQ(std::memcmp(a->body, b->body, a->size), 0);
                EXPECT_EQ(DmiFreeMultiRowData(copy, arena), DmiErrNone);
            } else {
                EXPECT_EQ(st, DmiErrOutOfMemory);
                EXPECT_EQ(copy, nullptr);
            }
        }
        EXPECT_TRUE(chunks.live.empty());
    }
    DmiFreeMultiRowData(tree, sys);
}

TEST(ArenaMemDsc, ResetReturnsEveryChunkAndStaysUsable) {
    // Locals are destroyed in reverse order, so the arena returns its last chunk while chunks
    // still exists.
    Chunks chunks;
    ArenaMemDsc arena(256, chunks.source());
    // Ten blocks of 100 bytes cannot fit in one 256-byte chunk, so the reset has several to
    // return.
    for (int i = 0; i < 10; ++i) ASSERT_NE(DmiAlloc(100, arena, nullptr), nullptr);
    EXPECT_GT(chunks.live.size(), 1u);
    arena.reset();
    EXPECT_TRUE(chunks.live.empty());
    EXPECT_EQ(arena.chunkCount(), 0u);
    EXPECT_NE(DmiAlloc(100, arena, nullptr), nullptr);
    // The new block had to come from a newly requested chunk, since the reset had returned the
    // earlier ones.
    EXPECT_EQ(chunks.live.size(), 1u);
}

}  // namespace
