// SPDX-License-Identifier: MIT
// The library side by side with its floors and peers, in one process.
//
// Tree/<path>/<rows>: duplicate and release of the reference tree, timed in
// two phases per iteration, at 1,000, 10,000 and 100,000 rows, and at a
// million with --tessrel_million_rows (bench/run gives it). The iteration time is both; the counters
// dup_ns_row and rel_ns_row give each phase per row. bench/run turns a run
// into the table of ratios to the malloc floor.
//
// Alloc32/<path>: one 32-byte allocation and its release, single thread.
// Alloc32/handed_pool: the pair on a pool that another thread made.
// Threads/<path>/threads:N: 32-byte blocks in a ring of 8 on N threads,
// through malloc, the null default, a pool per thread, one shared pool and
// the bare list behind a spin lock and a mutex (bench/ring.hpp);
// PoolLife/<path>/threads:N: creation and destruction of empty pools on N
// threads. Pairs per second in items_per_second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "floor.hpp"
#include "reference_tree.h"
#include "ring.hpp"
#include "tessrel.h"
#include "tessrel_arena.hpp"

#ifdef __GLIBC__
#  include <malloc.h>
#endif
#ifdef TESSREL_BENCH_TALLOC
#  include <talloc.h>
#endif
#ifdef TESSREL_BENCH_APR
#  include <apr_pools.h>
#endif

using namespace tessrel::bench;
using Clock = std::chrono::steady_clock;

namespace {

// One source tree per size, built once through the heap.
const DmiMultiRowData *sourceTree(uint32_t rows) {
    static std::map<uint32_t, DmiMultiRowData *> trees;
    auto &t = trees[rows];
    if (!t) t = refTreeMake(rows, DmiGetSysMemDsc(nullptr), nullptr);
    if (!t) std::abort();
    return t;
}

void check(bool ok) {
    if (!ok) std::abort();
}

// Runs dup() then release(dup's result) per iteration, each phase timed.
template <class Dup, class Release>
void twoPhases(benchmark::State &state, Dup dup, Release release) {
    const auto rows = static_cast<uint32_t>(state.range(0));
    const DmiMultiRowData *src = sourceTree(rows);
    double dupNs = 0, relNs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto copy = dup(src);
        auto t1 = Clock::now();
        release(copy);
        auto t2 = Clock::now();
        double d = std::chrono::duration<double, std::nano>(t1 - t0).count();
        double r = std::chrono::duration<double, std::nano>(t2 - t1).count();
        dupNs += d;
        relNs += r;
        state.SetIterationTime((d + r) * 1e-9);
    }
    const double n = double(state.iterations()) * rows;
    state.counters["dup_ns_row"] = dupNs / n;
    state.counters["rel_ns_row"] = relNs / n;
    state.counters["both_ns_row"] = (dupNs + relNs) / n;
}

// Every tree benchmark, for main to register at a million rows too.
std::vector<std::pair<const char *, void (*)(benchmark::State &)>> &treeBenchmarks() {
    static std::vector<std::pair<const char *, void (*)(benchmark::State &)>> all;
    return all;
}
#define TREE_BENCHMARK(fn)                                                            \
    BENCHMARK(fn)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime();               \
    [[maybe_unused]] const bool fn##_listed = (treeBenchmarks().emplace_back(#fn, fn), true)

// ------------------------------------------------------------------ floors

template <class Heap>
void treeFloor(benchmark::State &state) {
    twoPhases(
        state,
        [](const DmiMultiRowData *src) {
            DmiMultiRowData *t = Floor<Heap>::dup(src);
            check(t != nullptr);
            return t;
        },
        [](DmiMultiRowData *t) { Floor<Heap>::release(t); });
}
void Tree_malloc_floor(benchmark::State &state) { treeFloor<Malloc>(state); }
TREE_BENCHMARK(Tree_malloc_floor);
// The malloc floor with a pool block's header on each block: the bound that
// the pools' layout sets, with no library code and no links.
void Tree_header_floor(benchmark::State &state) { treeFloor<HeaderedMalloc>(state); }
TREE_BENCHMARK(Tree_header_floor);

void Tree_memcpy_floor(benchmark::State &state) {
    const size_t bytes = Payload::bytes(sourceTree(static_cast<uint32_t>(state.range(0))));
    std::unique_ptr<char[]> buffer(new char[bytes]);
    std::memset(buffer.get(), 0, bytes);  // touched once: no page faults in the loop
    twoPhases(
        state,
        [&](const DmiMultiRowData *src) {
            char *end = Payload::copy(buffer.get(), src);
            benchmark::DoNotOptimize(end);
            benchmark::ClobberMemory();
            return end;
        },
        [](char *) {});
}
TREE_BENCHMARK(Tree_memcpy_floor);

// ----------------------------------------------------------------- library

DmiMultiRowData *dupThrough(const DmiMultiRowData *src, DmiMemDsc *dsc) {
    DmiMultiRowData *t = nullptr;
    check(DmiDupMultiRowData(&t, src, dsc) == DmiErrNone);
    return t;
}

void Tree_system(benchmark::State &state) {
    DmiMemDsc *sys = DmiGetSysMemDsc(nullptr);
    twoPhases(
        state, [&](const DmiMultiRowData *src) { return dupThrough(src, sys); },
        [&](DmiMultiRowData *t) { DmiFreeMultiRowData(t, sys); });
}
TREE_BENCHMARK(Tree_system);

void Tree_null_default(benchmark::State &state) {
    twoPhases(
        state, [](const DmiMultiRowData *src) { return dupThrough(src, nullptr); },
        [](DmiMultiRowData *t) { DmiFreeMultiRowData(t, nullptr); });
}
TREE_BENCHMARK(Tree_null_default);

// The pool descriptor is made in the duplicate phase and destroyed, with
// every block of the copy, in the release phase.
void Tree_pool_destroy(benchmark::State &state) {
    twoPhases(
        state,
        [](const DmiMultiRowData *src) {
            DmiMemDsc *dsc = DmiCreatePoolMemDsc(nullptr, nullptr);
            check(dsc != nullptr);
            dupThrough(src, dsc);
            return dsc;
        },
        [](DmiMemDsc *dsc) { DmiDestroyPoolMemDsc(dsc); });
}
TREE_BENCHMARK(Tree_pool_destroy);

void Tree_pool_walk_destroy(benchmark::State &state) {
    struct Copy {
        DmiMemDsc *dsc;
        DmiMultiRowData *tree;
    };
    twoPhases(
        state,
        [](const DmiMultiRowData *src) {
            DmiMemDsc *dsc = DmiCreatePoolMemDsc(nullptr, nullptr);
            check(dsc != nullptr);
            return Copy{dsc, dupThrough(src, dsc)};
        },
        [](Copy c) {
            DmiFreeMultiRowData(c.tree, c.dsc);
            DmiDestroyPoolMemDsc(c.dsc);
        });
}
TREE_BENCHMARK(Tree_pool_walk_destroy);

// A caller's bump descriptor over one buffer made in advance: allocate
// moves a pointer, release does nothing.
struct Bump {
    char *next;
    char *end;
    static void *allocate(uint32_t size, void *context, DmiStatus *status) {
        auto *b = static_cast<Bump *>(context);
        size_t need = (size_t{size} + 15) & ~size_t{15};
        if (need > size_t(b->end - b->next)) {
            *status = DmiErrOutOfMemory;
            return nullptr;
        }
        void *p = b->next;
        b->next += need;
        return p;
    }
    static DmiStatus release(void *, void *) { return DmiErrNone; }
};

void Tree_bump_walk(benchmark::State &state) {
    const DmiMultiRowData *src = sourceTree(static_cast<uint32_t>(state.range(0)));
    // Every block rounded up to 16 bytes: at most 15 more per block.
    const size_t bytes = Payload::bytes(src) + 15 * (REFTREE_BLOCKS_PER_ROW * src->count + REFTREE_BLOCKS_FIXED);
    std::unique_ptr<char[]> buffer(new char[bytes + 16]);
    std::memset(buffer.get(), 0, bytes + 16);
    char *start = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(buffer.get()) + 15) & ~uintptr_t{15});
    Bump bump{start, start + bytes};
    DmiMemDsc dsc{Bump::allocate, Bump::release, nullptr, &bump};
    twoPhases(
        state,
        [&](const DmiMultiRowData *s) {
            bump.next = start;
            return dupThrough(s, &dsc);
        },
        [&](DmiMultiRowData *t) { DmiFreeMultiRowData(t, &dsc); });
}
TREE_BENCHMARK(Tree_bump_walk);

// ArenaMemDsc: made in the duplicate phase; its destruction (every chunk
// back to the heap) is the release phase.
void Tree_arena(benchmark::State &state) {
    twoPhases(
        state,
        [](const DmiMultiRowData *src) {
            auto *arena = new tessrel::ArenaMemDsc;
            dupThrough(src, *arena);
            return arena;
        },
        [](tessrel::ArenaMemDsc *arena) { delete arena; });
}
TREE_BENCHMARK(Tree_arena);

// ------------------------------------------------------------------- peers

#ifdef TESSREL_BENCH_TALLOC
// Each block a child of its owner; one talloc_free takes the tree down.
struct Talloc {
    static void *alloc(const void *parent, uint32_t size) noexcept { return talloc_size(parent, size); }
    static void release(void *p) noexcept { talloc_free(p); }
};

void Tree_talloc(benchmark::State &state) {
    twoPhases(
        state,
        [](const DmiMultiRowData *src) {
            DmiMultiRowData *t = Floor<Talloc>::dup(src);
            check(t != nullptr);
            return t;
        },
        [](DmiMultiRowData *t) { talloc_free(t); });
}
TREE_BENCHMARK(Tree_talloc);
#endif

#ifdef TESSREL_BENCH_APR
apr_pool_t *g_aprPool;
struct Apr {
    static void *alloc(const void *, uint32_t size) noexcept { return apr_palloc(g_aprPool, size); }
    static void release(void *) noexcept {}
};

void Tree_apr(benchmark::State &state) {
    static bool ready = apr_initialize() == APR_SUCCESS;
    check(ready);
    twoPhases(
        state,
        [](const DmiMultiRowData *src) {
            check(apr_pool_create(&g_aprPool, nullptr) == APR_SUCCESS);
            DmiMultiRowData *t = Floor<Apr>::dup(src);
            check(t != nullptr);
            return t;
        },
        [](DmiMultiRowData *) { apr_pool_destroy(g_aprPool); });
}
TREE_BENCHMARK(Tree_apr);
#endif

// ------------------------------------------------------ 32-byte allocations

// Set in main before any benchmark runs: no guarded statics in the loops.
DmiMemDsc *g_sys;

void pairMalloc() {
    void *p = std::malloc(32);
    benchmark::DoNotOptimize(p);
    std::free(p);
}
void pairNamed() {
    DmiStatus st;
    void *p = DmiAlloc(32, g_sys, &st);
    benchmark::DoNotOptimize(p);
    DmiFree(p, g_sys);
}
void pairNull() {
    DmiStatus st;
    void *p = DmiAlloc(32, nullptr, &st);
    benchmark::DoNotOptimize(p);
    DmiFree(p, nullptr);
}
void pairSharedPool() {
    DmiStatus st;
    void *p = DmiPoolAlloc(32, g_sharedPool, &st);
    benchmark::DoNotOptimize(p);
    DmiPoolFree(p, g_sharedPool);
}

template <void (*Pair)()>
void pairs(benchmark::State &state) {
    for (auto _ : state) Pair();
    state.SetItemsProcessed(state.iterations());
}

// Pairs on a pool of its own, made by `Make` before the loop.
template <DmiPool (*Make)()>
void pairsOnPool(benchmark::State &state) {
    DmiPool pool = Make();
    check(pool != nullptr);
    for (auto _ : state) {
        DmiStatus st;
        void *p = DmiPoolAlloc(32, pool, &st);
        benchmark::DoNotOptimize(p);
        DmiPoolFree(p, pool);
    }
    DmiDestroyPool(pool);
    state.SetItemsProcessed(state.iterations());
}
// A pool that the running thread made, as a thread's own pool is used.
DmiPool ownPool() { return DmiCreatePool(); }
// A pool made on another thread, which has ended, and then used only by
// this one: the common hand-over from a main thread to a worker.
DmiPool handedPool() {
    DmiPool pool = nullptr;
    std::thread([&] { pool = DmiCreatePool(); }).join();
    return pool;
}

BENCHMARK(pairs<pairMalloc>)->Name("Alloc32/malloc");
BENCHMARK(pairs<pairNamed>)->Name("Alloc32/named");
BENCHMARK(pairs<pairNull>)->Name("Alloc32/null");
BENCHMARK(pairsOnPool<ownPool>)->Name("Alloc32/pool");
BENCHMARK(pairsOnPool<handedPool>)->Name("Alloc32/handed_pool");
BENCHMARK(pairs<pairSharedPool>)->Name("Alloc32/shared_pool");

// Threads/<path>/threads:N: every thread allocates and releases 32-byte
// blocks in a ring of 8 (each step releases the oldest of its 8 live
// blocks and allocates a new one), through malloc, the null default, a
// pool of the thread's own, one pool that every thread shares, and the
// bare list behind a spin lock and a mutex (ring.hpp).
template <class Path>
void ring(benchmark::State &state) {
    Ring<Path> r;
    for (auto _ : state) benchmark::DoNotOptimize(r.step());
    state.SetItemsProcessed(state.iterations());
}

#define THREAD_BENCHMARK(path, name) \
    BENCHMARK(ring<path>)->Name(name)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime()
THREAD_BENCHMARK(RingMalloc, "Threads/malloc");
THREAD_BENCHMARK(RingNull, "Threads/null");
THREAD_BENCHMARK(RingOwnPool, "Threads/own_pool");
THREAD_BENCHMARK(RingSharedPool, "Threads/shared_pool");
THREAD_BENCHMARK(RingTtas, "Threads/bare_ttas");
#ifdef _WIN32
THREAD_BENCHMARK(RingSrw, "Threads/bare_srwlock");
#else
THREAD_BENCHMARK(RingMutex, "Threads/bare_mutex");
#endif

// PoolLife/<path>/threads:N: every thread creates an empty pool and
// destroys it. The heap row makes and gives back a block of the pool
// record's size, so the difference is the library's own part: chiefly the
// fork registry's shard lock on the way in and out.
void lifeHeap() {
    void *p = std::malloc(191);  // PoolRecord and its alignment slack
    benchmark::DoNotOptimize(p);
    std::free(p);
}
void lifePool() {
    DmiPool pool = DmiCreatePool();
    benchmark::DoNotOptimize(pool);
    DmiDestroyPool(pool);
}
BENCHMARK(pairs<lifeHeap>)->Name("PoolLife/heap")->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();
BENCHMARK(pairs<lifePool>)->Name("PoolLife/pool")->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();

// PoolTask/<path>/threads:N: a pool per task, as a service uses one per
// request: created, 8 blocks of 32 bytes made in it, destroyed with them.
// The heap row makes the record's block and the 8 blocks and frees them.
constexpr int kTaskBlocks = 8;
void taskHeap() {
    void *record = std::malloc(191);
    void *blocks[kTaskBlocks];
    for (void *&b : blocks) b = std::malloc(32);
    benchmark::DoNotOptimize(record);
    benchmark::DoNotOptimize(blocks);
    for (void *b : blocks) std::free(b);
    std::free(record);
}
void taskPool() {
    DmiPool pool = DmiCreatePool();
    DmiStatus st;
    for (int i = 0; i < kTaskBlocks; ++i) benchmark::DoNotOptimize(DmiPoolAlloc(32, pool, &st));
    DmiDestroyPool(pool);
}
BENCHMARK(pairs<taskHeap>)->Name("PoolTask/heap")->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();
BENCHMARK(pairs<taskPool>)->Name("PoolTask/pool")->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
#ifdef __GLIBC__
    // The heap keeps what it was given back and maps nothing per block:
    // every path then runs on warm memory, and a large tree measures the
    // walk and the heap's bookkeeping rather than page faults.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
    g_sys = DmiGetSysMemDsc(nullptr);
    if (!makeSharedPool()) return 1;
    // The million-row trees take seconds and a few GiB: bench/run asks for them.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tessrel_million_rows") != 0) continue;
        for (const auto &[name, fn] : treeBenchmarks())
            benchmark::RegisterBenchmark(name, fn)->Arg(1000000)->UseManualTime();
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        break;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DmiDestroyPool(g_sharedPool);
    return 0;
}
