// SPDX-License-Identifier: MIT
// The cost of the checking descriptor (tessrel_check) on the reference
// tree: duplicate and release through the system descriptor, and through a
// checker over it (the quarantine at its default), in one process.
//
//   build/bench/tessrel_check_bench --benchmark_repetitions=5
//
// Counter both_ns_row: duplicate + release per row. The README states the
// ratio of the two.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "reference_tree.h"
#include "tessrel.h"
#include "tessrel_check.h"

namespace {

const DmiMultiRowData *sourceTree(uint32_t rows) {
    static DmiMultiRowData *trees[2];
    DmiMultiRowData *&t = trees[rows >= 10000];
    if (!t) t = refTreeMake(rows, DmiGetSysMemDsc(nullptr), nullptr);
    if (!t) std::abort();
    return t;
}

void dupAndRelease(benchmark::State &state, DmiMemDsc *dsc) {
    const auto rows = static_cast<uint32_t>(state.range(0));
    const DmiMultiRowData *src = sourceTree(rows);
    for (auto _ : state) {
        DmiMultiRowData *copy = nullptr;
        if (DmiDupMultiRowData(&copy, src, dsc) != DmiErrNone) std::abort();
        benchmark::DoNotOptimize(copy);
        DmiFreeMultiRowData(copy, dsc);
    }
    state.counters["both_ns_row"] =
        benchmark::Counter(double(state.iterations()) * rows, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Tree_system(benchmark::State &state) { dupAndRelease(state, DmiGetSysMemDsc(nullptr)); }

void Tree_checked(benchmark::State &state) {
    DmiCheck *check = DmiCheckCreate(nullptr, "bench", nullptr);
    if (!check) std::abort();
    dupAndRelease(state, DmiCheckMemDsc(check));
    if (DmiCheckDestroy(check) != DmiErrNone) std::abort();
}

}  // namespace

BENCHMARK(Tree_system)->Arg(1000)->Arg(10000);
BENCHMARK(Tree_checked)->Arg(1000)->Arg(10000);
BENCHMARK_MAIN();
