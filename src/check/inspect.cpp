// Looking at a checker from outside: counters, the walk over live blocks,
// the leak report, guards on demand, and the failure-point sweep.
#include <cstdio>
#include <cstdlib>

#include "check/checker.h"

using namespace tessrel::check::detail;

namespace {

void fill(DmiCheckBlock *info, const Entry &e) {
    if (info) *info = DmiCheckBlock{e.address, e.size, e.sequence, e.thread};
}

// Report every block made after sequence `after` as a leak and drop it;
// broken guards are reported first. Returns how many there were.
uint64_t dropLeaks(DmiCheck *c, uint64_t after) {
    Snapshot leaks;
    snapshot(c, after, leaks);
    for (uint64_t i = 0; i < leaks.count; ++i) {
        const Entry &e = leaks.entries[i];
        DmiStatus broken;
        {
            Held held(c);
            broken = c->table.find(e.address) ? inspect(c, e) : DmiErrNone;
        }
        if (broken) reportBroken(c, broken, e);
        report(c, DmiCheckErrLeak, e.address, e.size, e.sequence, "leak: block #%llu (%lu bytes) at %p left live",
               static_cast<unsigned long long>(e.sequence), static_cast<unsigned long>(e.size), e.address);
        dropLive(c, e.address);
    }
    return leaks.count;
}

}  // namespace

extern "C" {

void DmiCheckGetCounts(DmiCheck *c, DmiCheckCounts *counts) {
    Held held(c);
    *counts = DmiCheckCounts{c->table.count(), c->liveBytes, c->peakBytes, c->allocations,
                             c->failures,      c->releases,  c->problems};
}

DmiStatus DmiCheckFindBlock(DmiCheck *c, const void *block, DmiCheckBlock *info) {
    Held held(c);
    const Entry *e = c->table.find(block);
    if (!e) return DmiCheckErrForeignBlock;
    fill(info, *e);
    return DmiErrNone;
}

DmiStatus DmiCheckFirstBlock(DmiCheck *c, DmiCheckBlock *info) {
    Held held(c);
    const void *head = c->table.head();
    if (!head) return DmiErrNoMoreBlocks;
    fill(info, *c->table.find(head));
    return DmiErrNone;
}

DmiStatus DmiCheckNextBlock(DmiCheck *c, const void *block, DmiCheckBlock *info) {
    Held held(c);
    const Entry *e = c->table.find(block);
    if (!e) return DmiCheckErrForeignBlock;
    if (!e->next) return DmiErrNoMoreBlocks;
    fill(info, *c->table.find(e->next));
    return DmiErrNone;
}

DmiStatus DmiCheckPrintLeaks(DmiCheck *c, FILE *stream) {
    if (!stream) stream = stderr;
    Snapshot live;
    snapshot(c, 0, live);
    unsigned long long bytes = 0;
    for (uint64_t i = 0; i < live.count; ++i) bytes += live.entries[i].size;
    if (!live.count) {
        std::fprintf(stream, "checker \"%s\": no block live\n", c->name);
        return DmiErrNone;
    }
    std::fprintf(stream, "checker \"%s\": %llu block(s) of %llu byte(s) live, oldest first:\n", c->name,
                 static_cast<unsigned long long>(live.count), bytes);
    for (uint64_t i = 0; i < live.count; ++i) {
        const Entry &e = live.entries[i];
        std::fprintf(stream, "  block #%llu, %lu bytes at %p, allocated on thread %llu\n",
                     static_cast<unsigned long long>(e.sequence), static_cast<unsigned long>(e.size), e.address,
                     static_cast<unsigned long long>(e.thread));
    }
    std::fflush(stream);
    return DmiCheckErrLeak;
}

DmiStatus DmiCheckVerify(DmiCheck *c) {
    Snapshot live;
    snapshot(c, 0, live);
    DmiStatus first = DmiErrNone;
    for (uint64_t i = 0; i < live.count; ++i) {
        DmiStatus broken;
        {
            // Released meanwhile: the release checked it.
            Held held(c);
            broken = c->table.find(live.entries[i].address) ? inspect(c, live.entries[i]) : DmiErrNone;
        }
        if (!broken) continue;
        reportBroken(c, broken, live.entries[i]);
        if (!first) first = broken;
    }
    return first;
}

DmiStatus DmiCheckSweep(DmiCheck *c, DmiCheckOperationFn op, void *context, DmiStatus status, int repeat,
                        DmiCheckSweepResult *result) {
    DmiCheckSweepResult r{};
    DmiStatus countStatus = DmiErrNone;
    {
        Held held(c);
        c->sweeping = true;
        c->sweepFirst = DmiErrNone;
    }
    // Run k (0: the counting run) and check what it left.
    auto run = [&](uint64_t k) {
        uint64_t base, problems, injected;
        {
            Held held(c);
            base = c->allocations;
            problems = c->problems;
            injected = c->injected;
            c->sweepRun = k;
            c->sweepOf = r.allocations;
            c->rule = Rule{};
            if (k) {
                c->rule.mode = repeat ? Rule::From : Rule::Nth;
                c->rule.at = base + k;
                c->rule.status = status;
            }
        }
        const DmiStatus st = op(&c->dsc, context);
        uint64_t made, fired;
        {
            Held held(c);
            c->rule = Rule{};
            made = c->allocations - base;
            fired = c->injected - injected;
        }
        if (!k) {
            r.allocations = made;
            countStatus = st;
        }
        dropLeaks(c, base);
        if (k && fired && st == DmiErrNone)
            report(c, DmiCheckErrFalseSuccess, nullptr, 0, base + k,
                   "the operation reported success although its allocation %llu failed",
                   static_cast<unsigned long long>(k));
        ++r.runs;
        Held held(c);
        if (c->problems != problems) ++r.badRuns;
    };
    run(0);
    for (uint64_t k = 1; !countStatus && k <= r.allocations; ++k) run(k);
    DmiStatus first;
    {
        Held held(c);
        c->sweeping = false;
        c->sweepRun = c->sweepOf = 0;
        first = c->sweepFirst;
    }
    if (result) *result = r;
    return countStatus ? countStatus : first;
}

}  // extern "C"
