// SPDX-License-Identifier: MIT
// The wire form's cost on the reference tree (bench/reference_tree.h), side
// by side with what it is measured against: decoding against DmiDup of the
// same tree (through the system descriptor, and into a pool), sizing
// against encoding, encoding and
// decoding against the routines rpcgen makes from tessrel.x with libtirpc
// (rows of their own, where the build has them). Only the step named is
// timed, in the thread's CPU time: releases, pool creation and destruction
// and buffer set-up are outside. bench/run runs it pinned to one core with
// interleaved repetitions and prints the ratios (bench/wire_table.py).
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "reference_tree.h"
#include "tessrel_wire.h"
#if defined(TESSREL_BENCH_RPCGEN)
#  include "peer_api.h"
#endif
#ifdef __GLIBC__
#  include <malloc.h>
#endif

namespace {

// CPU time: the machine is shared, and another process's turn on the core
// is not the codec's.
double cpuNs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

void check(bool ok) {
    if (!ok) std::abort();
}

struct Source {
    DmiMultiRowData *tree;
    std::vector<unsigned char> bytes;
};
const Source &source(uint32_t rows) {
    static std::map<uint32_t, Source> sources;
    Source &s = sources[rows];
    if (!s.tree) {
        s.tree = refTreeMake(rows, DmiGetSysMemDsc(nullptr), nullptr);
        check(s.tree != nullptr);
        size_t n = 0;
        DmiEncodeMultiRowData(s.tree, nullptr, 0, &n);
        s.bytes.resize(n);
        check(DmiEncodeMultiRowData(s.tree, s.bytes.data(), n, &n) == DmiErrNone);
    }
    return s;
}

// Times make(src, prepare()) alone; prepare and undo(result) run outside
// the clock.
template <class Prepare, class Make, class Undo>
void timed(benchmark::State &state, Prepare prepare, Make make, Undo undo) {
    const auto rows = static_cast<uint32_t>(state.range(0));
    const Source &src = source(rows);
    double ns = 0;
    for (auto _ : state) {
        auto ready = prepare();
        const double t0 = cpuNs();
        auto made = make(src, ready);
        const double t1 = cpuNs();
        undo(made, ready);
        ns += t1 - t0;
        state.SetIterationTime((t1 - t0) * 1e-9);
    }
    state.counters["ns_row"] = ns / (double(state.iterations()) * rows);
}
// Nothing to prepare.
struct None {};
None none() { return {}; }
// Times make(src) alone; undo(result) runs outside the clock.
template <class Make, class Undo>
void timed(benchmark::State &state, Make make, Undo undo) {
    timed(
        state, none, [&](const Source &s, None) { return make(s); },
        [&](auto made, None) { undo(made); });
}
#define WIRE_BENCHMARK(fn) BENCHMARK(fn)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()

DmiMultiRowData *dup(const Source &s, DmiMemDsc *dsc) {
    DmiMultiRowData *t = nullptr;
    check(DmiDupMultiRowData(&t, s.tree, dsc) == DmiErrNone);
    return t;
}
DmiMultiRowData *decode(const Source &s, DmiMemDsc *dsc) {
    DmiMultiRowData *t = nullptr;
    check(DmiDecodeMultiRowData(&t, s.bytes.data(), s.bytes.size(), nullptr, dsc) == DmiErrNone);
    return t;
}

void Wire_dup_system(benchmark::State &state) {
    DmiMemDsc *sys = DmiGetSysMemDsc(nullptr);
    timed(state, [&](const Source &s) { return dup(s, sys); }, [&](DmiMultiRowData *t) { DmiFreeMultiRowData(t, sys); });
}
WIRE_BENCHMARK(Wire_dup_system);
void Wire_decode_system(benchmark::State &state) {
    DmiMemDsc *sys = DmiGetSysMemDsc(nullptr);
    timed(state, [&](const Source &s) { return decode(s, sys); },
          [&](DmiMultiRowData *t) { DmiFreeMultiRowData(t, sys); });
}
WIRE_BENCHMARK(Wire_decode_system);

// The pool descriptor is made before the clock starts and destroyed, with
// the tree, after it stops.
template <DmiMultiRowData *(*Build)(const Source &, DmiMemDsc *)>
void intoPool(benchmark::State &state) {
    timed(
        state,
        [] {
            DmiMemDsc *dsc = DmiCreatePoolMemDsc(nullptr, nullptr);
            check(dsc != nullptr);
            return dsc;
        },
        [](const Source &s, DmiMemDsc *dsc) { return Build(s, dsc); },
        [](DmiMultiRowData *, DmiMemDsc *dsc) { DmiDestroyPoolMemDsc(dsc); });
}
void Wire_dup_pool(benchmark::State &state) { intoPool<dup>(state); }
WIRE_BENCHMARK(Wire_dup_pool);
void Wire_decode_pool(benchmark::State &state) { intoPool<decode>(state); }
WIRE_BENCHMARK(Wire_decode_pool);

void Wire_encode(benchmark::State &state) {
    std::vector<unsigned char> out(source(uint32_t(state.range(0))).bytes.size());
    timed(
        state,
        [&](const Source &s) {
            size_t n = 0;
            check(DmiEncodeMultiRowData(s.tree, out.data(), out.size(), &n) == DmiErrNone);
            benchmark::ClobberMemory();
            return n;
        },
        [](size_t) {});
}
WIRE_BENCHMARK(Wire_encode);

// The size alone (DmiWireSize): the walk without the writing.
void Wire_size(benchmark::State &state) {
    timed(
        state,
        [](const Source &s) {
            uint64_t n = 0;
            check(DmiWireSize(DMI_WIRE_MULTI_ROW_DATA, s.tree, &n) == DmiErrNone);
            benchmark::DoNotOptimize(n);
            return n;
        },
        [](uint64_t) {});
}
WIRE_BENCHMARK(Wire_size);

#if defined(TESSREL_BENCH_RPCGEN)
void Wire_rpcgen_encode(benchmark::State &state) {
    const Source &src = source(uint32_t(state.range(0)));
    void *value = nullptr;
    unsigned consumed = 0;
    check(wire_peer_decode(DMI_WIRE_MULTI_ROW_DATA, src.bytes.data(), unsigned(src.bytes.size()), &consumed, &value));
    std::vector<unsigned char> out(src.bytes.size());
    timed(
        state,
        [&](const Source &) {
            unsigned n = 0;
            check(wire_peer_encode(DMI_WIRE_MULTI_ROW_DATA, value, out.data(), unsigned(out.size()), &n));
            benchmark::ClobberMemory();
            return n;
        },
        [](unsigned) {});
    wire_peer_free(DMI_WIRE_MULTI_ROW_DATA, value);
}
WIRE_BENCHMARK(Wire_rpcgen_encode);
void Wire_rpcgen_decode(benchmark::State &state) {
    timed(
        state,
        [](const Source &s) {
            void *value = nullptr;
            unsigned consumed = 0;
            check(wire_peer_decode(DMI_WIRE_MULTI_ROW_DATA, s.bytes.data(), unsigned(s.bytes.size()), &consumed,
                                   &value));
            return value;
        },
        [](void *value) { wire_peer_free(DMI_WIRE_MULTI_ROW_DATA, value); });
}
WIRE_BENCHMARK(Wire_rpcgen_decode);
#endif

}  // namespace

int main(int argc, char **argv) {
#ifdef __GLIBC__
    // The heap keeps what it was given back and maps nothing per block: with
    // trimming on, page faults land on whichever path runs after a trim.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
