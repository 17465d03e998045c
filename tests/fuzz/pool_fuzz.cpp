// SPDX-License-Identifier: MIT
// Fuzz target: a sequence of pool operations decoded from the input, held
// against a model of each pool (its blocks, oldest first, and their
// contents). Among them: refused sizes near 2^32, zero-byte blocks, null
// releases, destroy-and-recreate, and record trees duplicated through a
// pool-backed descriptor (exactly the tree's blocks join the pool, and
// releasing the tree takes exactly them out again). Leaks are the leak
// checker's to find: every pool is destroyed at the end.
#include <vector>

#include "fuzz/fuzz_dsc.h"
#include "fuzz/tree_codec.h"

using namespace tessrel::trees;

namespace {

constexpr int kPools = 3;

struct Block {
    uint8_t *bytes;
    uint32_t size;
    uint8_t tag;
};

struct Model {
    DmiPool pool = nullptr;
    std::vector<Block> blocks;  // oldest first
};

size_t poolLength(DmiPool pool) {
    size_t n = 0;
    DmiStatus st = 1;
    for (void *b = DmiGetFirstPoolBlock(pool, &st); b; b = DmiGetNextPoolBlock(b, pool, &st)) {
        FUZZ_CHECK(st == DmiErrNone);
        ++n;
    }
    FUZZ_CHECK(st == DmiErrNoMoreBlocks);
    return n;
}

void expectModel(const Model &m) {
    DmiStatus st = 1;
    void *b = DmiGetFirstPoolBlock(m.pool, &st);
    for (const Block &want : m.blocks) {
        FUZZ_CHECK(b == want.bytes && st == DmiErrNone);
        for (uint32_t i = 0; i < want.size; ++i) FUZZ_CHECK(want.bytes[i] == want.tag);
        b = DmiGetNextPoolBlock(b, m.pool, &st);
    }
    FUZZ_CHECK(b == nullptr && st == DmiErrNoMoreBlocks);
}

template <class T>
void treeThroughPool(Source &s, DmiMemDsc *pd, bool keep) {
    T *src = root<T>(s);
    const size_t before = poolLength(pd->context);
    T *dup = nullptr;
    FUZZ_CHECK(Record<T>::dup(&dup, src, pd) == DmiErrNone);
    FUZZ_CHECK(poolLength(pd->context) == before + dupBlocks(*src));
    if constexpr (std::is_same_v<T, DmiNodeAddress>)
        FUZZ_CHECK(rebuiltAddress(*src, *dup));
    else
        FUZZ_CHECK(faithful(*src, *dup));
    if (!keep) {
        FUZZ_CHECK(Record<T>::release(dup, pd) == DmiErrNone);
        FUZZ_CHECK(poolLength(pd->context) == before);
    }
    destroy(src);
}

using TreeCase = void (*)(Source &, DmiMemDsc *, bool);
#define POOL_TREE_CASE(Name) treeThroughPool<Dmi##Name>,
constexpr TreeCase kTrees[] = {TREES_EACH_TYPE(POOL_TREE_CASE)};
#undef POOL_TREE_CASE

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Source s(data, size);
    Model pools[kPools];
    for (Model &m : pools) FUZZ_CHECK((m.pool = DmiCreatePool()) != nullptr);
    DmiStatus st = 1;
    DmiMemDsc *pd = DmiCreatePoolMemDsc(nullptr, &st);
    FUZZ_CHECK(pd && st == DmiErrNone && pd->allocate == DmiPoolAlloc && pd->release == DmiPoolFree);
    uint8_t tag = 0;

    for (int step = 0; step < 256 && s.present(); ++step) {
        const uint8_t op = s.byte();
        Model &m = pools[(op >> 4) % kPools];
        switch (op % 8) {
        case 0:
        case 7: {  // an ordinary block, or one of zero bytes
            const uint32_t n = op % 8 == 7 ? 0 : s.byte() + 1u;
            auto *b = static_cast<uint8_t *>(DmiPoolAlloc(n, m.pool, &st));
            FUZZ_CHECK(b && st == DmiErrNone);
            std::memset(b, ++tag, n);
            m.blocks.push_back({b, n, tag});
            break;
        }
        case 1: {  // header plus size beyond 32 bits: refused, pool unchanged
            const uint32_t n = UINT32_MAX - s.byte() % 16;
            FUZZ_CHECK(DmiPoolAlloc(n, m.pool, &st) == nullptr && st == DmiErrOutOfMemory);
            expectModel(m);
            break;
        }
        case 2:
            if (!m.blocks.empty()) {
                const size_t i = s.byte() % m.blocks.size();
                FUZZ_CHECK(DmiPoolFree(m.blocks[i].bytes, m.pool) == DmiErrNone);
                m.blocks.erase(m.blocks.begin() + static_cast<ptrdiff_t>(i));
            }
            break;
        case 3: expectModel(m); break;
        case 4: FUZZ_CHECK(DmiPoolFree(nullptr, m.pool) == DmiErrNone); break;
        case 5:
            FUZZ_CHECK(DmiDestroyPool(m.pool) == DmiErrNone);
            m.blocks.clear();
            FUZZ_CHECK((m.pool = DmiCreatePool()) != nullptr);
            expectModel(m);
            break;
        case 6: {
            const uint8_t pick = s.byte();
            kTrees[pick % (sizeof kTrees / sizeof kTrees[0])](s, pd, pick & 0x80);
            break;
        }
        }
    }
    for (Model &m : pools) {
        expectModel(m);
        FUZZ_CHECK(DmiDestroyPool(m.pool) == DmiErrNone);
    }
    FUZZ_CHECK(DmiDestroyPoolMemDsc(pd) == DmiErrNone);
    return 0;
}
