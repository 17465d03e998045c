// SPDX-License-Identifier: MIT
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

// Report every block that `thread` made after sequence `after` as a leak
// and give it back; broken guards are reported first. Each block is found,
// inspected and taken out in one hold of the lock, so no other thread's
// block and no block that came later to the same address is judged. It
// needs no memory of its own.
void dropLeaks(DmiCheck *c, uint64_t thread, uint64_t after) {
    for (;;) {
        Entry e;
        DmiStatus broken = DmiErrNone;
        {
            Held held(c);
            const Entry *found = nullptr;
            for (const void *p = c->table.head(); p && !found; p = c->table.find(p)->next) {
                const Entry *x = c->table.find(p);
                if (x->thread == thread && x->sequence > after) found = x;
            }
            if (!found) return;
            e = *found;
            broken = inspect(c, e);
            c->liveBytes -= e.size;
            c->table.remove(c->table.find(e.address));
        }
        if (broken) reportBroken(c, broken, e);
        report(c, DmiCheckErrLeak, e.address, e.size, e.sequence, "leak: block #%llu (%lu bytes) at %p left live",
               static_cast<unsigned long long>(e.sequence), static_cast<unsigned long>(e.size), e.address);
        c->wrapped->release(rawOf(e.address), c->wrapped->context);
    }
}

}  // namespace

extern "C" {

void DmiCheckGetCounts(DmiCheck *c, DmiCheckCounts *counts) {
    settle(c);
    Held held(c);
    *counts = DmiCheckCounts{c->table.count(), c->liveBytes, c->peakBytes, c->allocations,
                             c->failures,      c->releases,  c->problems};
}

DmiStatus DmiCheckFindBlock(DmiCheck *c, const void *block, DmiCheckBlock *info) {
    settle(c);
    Held held(c);
    const Entry *e = c->table.find(block);
    if (!e) return DmiCheckErrForeignBlock;
    fill(info, *e);
    return DmiErrNone;
}

DmiStatus DmiCheckFirstBlock(DmiCheck *c, DmiCheckBlock *info) {
    settle(c);
    Held held(c);
    const void *head = c->table.head();
    if (!head) return DmiErrNoMoreBlocks;
    fill(info, *c->table.find(head));
    return DmiErrNone;
}

DmiStatus DmiCheckNextBlock(DmiCheck *c, const void *block, DmiCheckBlock *info) {
    settle(c);
    Held held(c);
    const Entry *e = c->table.find(block);
    if (!e) return DmiCheckErrForeignBlock;
    if (!e->next) return DmiErrNoMoreBlocks;
    fill(info, *c->table.find(e->next));
    return DmiErrNone;
}

DmiStatus DmiCheckPrintLeaks(DmiCheck *c, FILE *stream) {
    settle(c);
    if (!stream) stream = stderr;
    Snapshot live;
    snapshot(c, live);
    if (live.refused) {
        std::fprintf(stream, "checker \"%s\": the live blocks cannot be listed: out of memory\n", c->name);
        std::fflush(stream);
        return DmiErrOutOfMemory;
    }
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
    settle(c);
    Snapshot live;
    snapshot(c, live);
    if (live.refused) return DmiErrOutOfMemory;
    DmiStatus first = DmiErrNone;
    for (uint64_t i = 0; i < live.count; ++i) {
        DmiStatus broken = DmiErrNone;
        {
            // Released meanwhile (the release checked it), whatever block
            // now sits at its address: not this one.
            Held held(c);
            if (const Entry *now = current(c, live.entries[i])) broken = inspect(c, *now);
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
    uint64_t countGot = 0;
    const uint64_t thread = tessrel::check::os::threadId();
    settle(c);
    {
        Held held(c);
        c->sweeping = true;
        c->sweepRepeat = repeat != 0;
        c->sweepThread = thread;
        c->sweepStatus = status;
        c->sweepFirst = DmiErrNone;
        c->sweepProblems = 0;
    }
    // Run k (0: the counting run) and check what it left. Only this
    // thread's allocations are the operation's: counted, failed, and
    // released when left live.
    auto run = [&](uint64_t k) {
        uint64_t base, problems;
        {
            Held held(c);
            base = c->allocations;
            problems = c->sweepProblems;
            c->sweepRun = k;
            c->sweepOf = r.allocations;
            c->sweepMade = c->sweepGot = c->sweepFailed = 0;
        }
        const DmiStatus st = op(&c->dsc, context);
        settle(c);
        uint64_t made, got, failed;
        {
            Held held(c);
            made = c->sweepMade;
            got = c->sweepGot;
            failed = c->sweepFailed;
        }
        if (!k) {
            r.allocations = made;
            countStatus = st;
            countGot = got;
        }
        dropLeaks(c, thread, base);
        // Success after the failure is false unless the operation got, by
        // another way (a retry, a fallback), as many blocks as it needs.
        if (k && made >= k && st == DmiErrNone && got < countGot)
            report(c, DmiCheckErrFalseSuccess, nullptr, 0, failed,
                   "the operation reported success although its allocation %llu failed",
                   static_cast<unsigned long long>(k));
        ++r.runs;
        Held held(c);
        if (c->sweepProblems != problems) ++r.badRuns;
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
