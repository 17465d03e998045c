// SPDX-License-Identifier: MIT
// The checking descriptor: creation, the allocate and release functions,
// the quarantine, failure injection and reports.
//
// The lock of a checker is never held while foreign code runs: the wrapped
// descriptor's functions, the report callback. It is held while a
// predicate runs (its documented limit). The registry lock (the list of
// checkers, for naming the owner of a foreign block) is taken before a
// checker's lock, never after.
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "check/checker.h"

using namespace tessrel::check::detail;
namespace plat = tessrel::check::os;

namespace {

// Zero means not chosen yet, so DmiCheckCreate sets the lowest bit of the value it stores. The
// value must not change after that, because the headers of live blocks were stamped with it.
uint64_t g_cookie;      // set under the registry lock by the first creation
// The registry, oldest first, under its lock.
tessrel::detail::ListNode g_checkers = {&g_checkers, &g_checkers};

// First target of g_ownMalloc, the reassignable pointer through which snapshot() gets its memory.
void *ownMalloc(size_t bytes) noexcept { return std::malloc(bytes); }

// The block's own address is mixed in, so a header copied to another place does not pass inspect()
// there.
uint64_t magicOf(const unsigned char *raw) {
    return g_cookie ^ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(raw));
}

// True for n == 0, so an empty guard or an empty remainder counts as intact.
bool allAre(const unsigned char *p, size_t n, unsigned char byte) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != byte) return false;
    return true;
}

// Give a kept block back to the wrapped descriptor, after checking that
// nothing wrote to it while it was kept (but a second release, which was
// reported when it came and writes as a clear does).
DmiStatus giveBack(DmiCheck *c, const Kept &k) {
    // Both the report and the release reach foreign code, so callers take the block out of the
    // ring under the lock and call this only after letting the lock go.
    if (!k.again && !isPoisoned(k.address, k.size))
        report(c, DmiCheckErrWriteAfterRelease, k.address, k.size, k.sequence,
               "block #%llu (%lu bytes) at %p was written after its release",
               static_cast<unsigned long long>(k.sequence), static_cast<unsigned long>(k.size), k.address);
    return c->wrapped->release(rawOf(k.address), c->wrapped->context);
}

// The oldest kept block, taken out of the ring. Lock held; keptCount > 0.
Kept popOldest(DmiCheck *c) {
    TESSREL_CHECK_HELD(c);
    Kept k = c->kept[c->keptFirst];
    // The ring wraps: with a limit of 64, slot 63 is followed by slot 0. A kept block implies a
    // limit above zero, so the modulo is defined.
    c->keptFirst = (c->keptFirst + 1) % c->keptLimit;
    --c->keptCount;
    c->keptBytes -= k.size;
    return k;
}

// Searches from the oldest kept block to the newest. The result points into the ring, so it holds
// only while the caller keeps the lock; null when the address is not kept.
Kept *findKept(const DmiCheck *c, const void *address) {
    for (uint32_t i = 0; i < c->keptCount; ++i) {
        Kept &k = c->kept[(c->keptFirst + i) % c->keptLimit];
        if (k.address == address) return &k;
    }
    return nullptr;
}

// The oldest live block's entry; false when none is live.
bool oldestLive(DmiCheck *c, Entry &out) {
    Held held(c);
    const void *oldest = c->table.head();
    // The entry is copied out because the table may change once the lock is gone. Another thread
    // may release the block before the caller acts on the copy, which is why dropLive() looks it
    // up again.
    if (oldest) out = *c->table.find(oldest);
    return oldest != nullptr;
}

bool injects(DmiCheck *c, uint32_t size, uint64_t seq) {
    const Rule &r = c->rule;
    switch (r.mode) {
    case Rule::None: return false;
    case Rule::Nth: return seq == r.at;
    case Rule::From: return seq >= r.at;
    // With at = 10 and every = 3, allocations 13, 16 and 19 fail. The first test keeps the
    // subtraction from wrapping and allocation 10 itself from matching.
    case Rule::Every: return seq > r.at && (seq - r.at) % r.every == 0;
    case Rule::When: return r.predicate(size, seq, r.context) != 0;
    }
    return false;
}

// Counts are relative to the allocations made so far. A count of zero installs the empty rule,
// which is how DmiCheckFailNone clears one.
void setRule(DmiCheck *c, Rule::Mode mode, uint64_t n, DmiStatus status) {
    Held held(c);
    Rule r;
    // A count beyond the sequence numbers' reach is never met: no rule,
    // rather than a start that wraps round to the next allocation.
    if (n && (mode == Rule::Every || n <= UINT64_MAX - c->allocations)) {
        r.mode = mode;
        r.status = status;
        if (mode == Rule::Every) {
            r.at = c->allocations;
            r.every = n;
        } else {
            // After 10 allocations, n = 1 gives 11, the very next one.
            r.at = c->allocations + n;
        }
    }
    c->rule = r;
}

// What another checker knows of an address: it is live there, or kept.
bool describeElsewhere(DmiCheck *self, const void *address, char *out, size_t size, uint32_t *blockSize,
                       uint64_t *sequence) {
    bool found = false;
    // The registry lock is held for the whole walk, so no checker can be unlinked and destroyed
    // while it is being read. The caller must hold no checker's lock, or the lock order would be
    // reversed.
    plat::registryEnter();
    using tessrel::detail::ListNode;
    for (ListNode *n = ListLast(&g_checkers); n && !found; n = ListPrev(&g_checkers, n)) {
        auto *o = static_cast<DmiCheck *>(n);
        if (o == self) continue;
        Held held(o);
        if (const Entry *e = o->table.find(address)) {
            // The description is written out as text, name included, because the other checker may
            // be gone once the locks are released.
            std::snprintf(out, size, "block #%llu (%lu bytes) of checker \"%s\"",
                          static_cast<unsigned long long>(e->sequence), static_cast<unsigned long>(e->size), o->name);
            *blockSize = e->size;
            *sequence = e->sequence;
            found = true;
        } else if (const Kept *k = findKept(o, address)) {
            std::snprintf(out, size, "block #%llu (%lu bytes) that checker \"%s\" already took back",
                          static_cast<unsigned long long>(k->sequence), static_cast<unsigned long>(k->size), o->name);
            *blockSize = k->size;
            *sequence = k->sequence;
            found = true;
        }
    }
    plat::registryLeave();
    return found;
}

void TESSREL_CALL defaultReport(const DmiCheckReport *r, void *);

// A release that meets `k`, a block already released: true when it is the
// same mistake as the thread's last meeting (the same block again, with no
// other call between), which was reported then. Else it is remembered and
// reported now. Lock held.
bool metAgain(DmiCheck *c, const Kept &k, uint64_t thread) {
    TESSREL_CHECK_HELD(c);
    for (uint32_t i = 0; i < c->metCount; ++i)
        if (c->met[i].thread == thread && c->met[i].address == k.address) return true;
    // A thread has at most one entry: its old one goes before the new one is added. forgetMet()
    // relies on this when it stops at its first match.
    forgetMet(c, thread);
    // When the array is full the oldest entry is dropped by moving the others down. The thread
    // that loses its entry gets a fresh report if it repeats its mistake.
    if (c->metCount == kMaxMet) {
        for (uint32_t j = 1; j < c->metCount; ++j) c->met[j - 1] = c->met[j];
        --c->metCount;
    }
    c->met[c->metCount++] = Met{k.address, thread};
    return false;
}

DmiStatus reportDouble(DmiCheck *c, const void *block, const Kept &k) {
    return report(c, DmiCheckErrDoubleRelease, block, k.size, k.sequence,
                  "double release of block #%llu (%lu bytes) at %p, first released on thread %llu (a tree released "
                  "again meets its root, once or many times: one report)",
                  static_cast<unsigned long long>(k.sequence), static_cast<unsigned long>(k.size), block,
                  static_cast<unsigned long long>(k.releasedBy));
}

// Works in three steps: number the request and decide on failure under the lock, call the wrapped
// descriptor without it, then enter the block in the table under the lock again. The memory is
// laid out as header, guard bytes up to kPrefix, the caller's block, then a guard of tailOf(size)
// bytes.
void *TESSREL_CALL checkAllocate(uint32_t size, void *context, DmiStatus *status) {
    auto *c = static_cast<DmiCheck *>(context);
    const uint64_t thread = plat::threadId();
    uint64_t seq;
    DmiStatus injected = DmiErrNone;
    bool fail;
    {
        Held held(c);
        if (c->metCount) forgetMet(c, thread);
        // Numbers start at 1 and count failed requests too, so the numbers of live blocks may have
        // gaps.
        seq = ++c->allocations;
        if (c->sweeping && thread == c->sweepThread) {
            // The operation under test: the sweep's rule, by its own count.
            const uint64_t n = ++c->sweepMade;
            // A sweepRun of 0 is the counting run, in which nothing fails. With sweepRun = 3 the
            // third allocation fails, and with sweepRepeat the fourth and later ones as well. The
            // rule set by the DmiCheckFail functions is not consulted here.
            fail = c->sweepRun && (n == c->sweepRun || (c->sweepRepeat && n > c->sweepRun));
            if (fail) {
                injected = c->sweepStatus;
                // Keeps the number of the run's first failure only; zero can stand for none
                // because numbers start at 1.
                if (!c->sweepFailed) c->sweepFailed = seq;
            }
        } else {
            fail = injects(c, size, seq);
            if (fail) injected = c->rule.status;
        }
        if (fail) ++c->failures;
    }
    if (fail) {
        // An injected status of zero leaves *status untouched, so the caller learns of the failure
        // from the null result alone.
        if (injected && status) *status = injected;
        return nullptr;
    }
    DmiStatus st = DmiErrNone;
    unsigned char *raw = nullptr;
    const uint32_t tail = tailOf(size);
    // Written as a subtraction because kPrefix + size + tail could wrap in 32 bits and ask for far
    // less memory than is then filled.
    if (size <= UINT32_MAX - kPrefix - tail)
        raw = static_cast<unsigned char *>(c->wrapped->allocate(kPrefix + size + tail, c->wrapped->context, &st));
    else
        st = DmiErrOutOfMemory;
    if (!raw) {
        Held held(c);
        ++c->failures;
        if (status && st) *status = st;
        return nullptr;
    }
    Header h{magicOf(raw), c, seq, size};
    std::memcpy(raw, &h, kHeaderBytes);
    std::memset(raw + kHeaderBytes, kGuardByte, kPrefix - kHeaderBytes);
    // A fixed fill makes a read of memory the caller never set give the same bytes on each run,
    // whatever the heap held before.
    std::memset(raw + kPrefix, kFillByte, size);
    std::memset(raw + kPrefix + size, kGuardByte, tail);
    void *block = raw + kPrefix;
    {
        Held held(c);
        // Room in the table is secured before the block is entered, and the byte counts change
        // only for a block that is really handed out.
        if (c->table.reserve()) {
            c->table.append(Entry{block, nullptr, nullptr, seq, thread, size});
            c->liveBytes += size;
            if (c->liveBytes > c->peakBytes) c->peakBytes = c->liveBytes;
            if (c->sweeping && thread == c->sweepThread) ++c->sweepGot;
            return block;
        }
        ++c->failures;
    }
    // The checker's own table could not grow: the block cannot be tracked.
    c->wrapped->release(raw, c->wrapped->context);
    if (status) *status = DmiErrOutOfMemory;
    return nullptr;
}

// Sorts the address under the lock into live, already released or unknown, and copies what the
// later steps need into locals. Reports and calls to the wrapped descriptor follow once the lock
// is gone. A null block is a success and leaves the memory of repeated releases alone.
DmiStatus TESSREL_CALL checkRelease(void *block, void *context) {
    auto *c = static_cast<DmiCheck *>(context);
    if (!block) return DmiErrNone;
    Entry e{};
    DmiStatus broken = DmiErrNone, st;
    bool live = false, again = false, keep = false;
    Kept previous{};
    // One call evicts at most eight blocks: one when the ring is full, the others to get under the
    // byte limit. What is still over the limit waits for later releases.
    Kept evicted[8];
    uint32_t nEvicted = 0;
    bool repeat = false;
    const uint64_t thread = plat::threadId();
    {
        Held held(c);
        st = c->releaseStatus;
        Kept *k = nullptr;
        Entry *found = c->table.find(block);
        if (!found) k = findKept(c, block);
        if (k) {
            again = true;
            // Marked in the ring, not just in the copy, so that giveBack() later skips the check
            // for writes on this block.
            k->again = true;
            previous = *k;
            repeat = metAgain(c, previous, thread);
        } else if (c->metCount) {
            forgetMet(c, thread);
        }
        if (found) {
            live = true;
            e = *found;
            // Only the finding is noted here; reportBroken() runs the callback and so has to wait
            // until the lock is released.
            broken = inspect(c, e);
            c->table.remove(found);
            c->liveBytes -= e.size;
            ++c->releases;
            poison(block, e.size);
            keep = c->keptLimit != 0;
            if (keep) {
                // Keep it; the oldest kept blocks go back to make room.
                if (c->keptCount == c->keptLimit) evicted[nEvicted++] = popOldest(c);
                c->kept[(c->keptFirst + c->keptCount) % c->keptLimit] =
                    Kept{block, e.sequence, thread, e.size, false};
                ++c->keptCount;
                c->keptBytes += e.size;
                // The block just added stays even if it alone exceeds the byte limit, so the
                // latest release can still be recognised when it is repeated.
                while (c->keptBytes > kQuarantineBytes && c->keptCount > 1 && nEvicted < 8)
                    evicted[nEvicted++] = popOldest(c);
            }
        }
    }
    for (uint32_t i = 0; i < nEvicted; ++i) giveBack(c, evicted[i]);
    if (live) {
        if (broken) reportBroken(c, broken, e);
        if (!keep) {
            // A damaged block goes back as well. The wrapped descriptor's status counts only when
            // no status was set through DmiCheckFailReleases, and damage outranks both in the
            // return value.
            const DmiStatus released = c->wrapped->release(rawOf(block), c->wrapped->context);
            if (!st) st = released;
        }
        return broken ? broken : st;
    }
    if (again) {
        // A repeat still returns the error; only the report is left out.
        return repeat ? DmiCheckErrDoubleRelease : reportDouble(c, block, previous);
    }
    char known[160];
    uint32_t size = 0;
    uint64_t sequence = 0;
    // The library's release goes on past a refused block and empties each
    // record in place: the tree no longer leads to what it held.
    static const char kLeft[] =
        "; not released; the release that refused it goes on and empties the records in place, so the tree "
        "released again through the right descriptor frees its root alone and leaks the rest: release each "
        "block named here with DmiFree through its own descriptor";
    // Takes the registry lock and the locks of other checkers, so it has to run after this
    // checker's lock is released. The block itself is neither read nor written.
    if (describeElsewhere(c, block, known, sizeof known, &size, &sequence))
        return report(c, DmiCheckErrForeignBlock, block, size, sequence,
                      "release of %p, which this checker never handed out: it is %s%s", block, known, kLeft);
    return report(c, DmiCheckErrForeignBlock, block, 0, 0,
                  "release of %p, which this checker never handed out (not a block of any checker: another "
                  "descriptor's, or no block at all)%s",
                  block, kLeft);
}

void TESSREL_CALL defaultReport(const DmiCheckReport *r, void *) {
    std::fprintf(stderr, "tessrel_check: %s\n", r->message);
    // Flushed first because abort() need not write out buffered output.
    std::fflush(stderr);
    if (DMI_CHECK_IS_CORRUPTION(r->kind)) std::abort();
}

}  // namespace

namespace tessrel::check::detail {

// Initialised at compile time, so it can be used before any dynamic initialisation has run.
constinit OwnMalloc g_ownMalloc = ownMalloc;

// One report of a problem found on `thread`, whose text is made.
static DmiStatus deliver(DmiCheck *c, DmiStatus kind, const void *address, uint32_t size, uint64_t sequence,
                  uint64_t thread, const char *threadName, const char *text) noexcept {
    TESSREL_CHECK_NOT_HELD(c);  // the callback is foreign code
    char line[800];
    DmiCheckReportFn fn;
    void *context;
    char run[80] = "";
    {
        // The callback and its context are read together under the lock, so a concurrent
        // DmiCheckSetReport cannot pair one with the other's successor. The problem is counted
        // before the callback runs.
        Held held(c);
        fn = c->report;
        context = c->reportContext;
        ++c->problems;
        if (c->sweeping && thread == c->sweepThread) {
            ++c->sweepProblems;
            if (!c->sweepFirst) c->sweepFirst = kind;
            if (c->sweepRun)
                std::snprintf(run, sizeof run, ", in the sweep run failing allocation %llu of %llu",
                              static_cast<unsigned long long>(c->sweepRun),
                              static_cast<unsigned long long>(c->sweepOf));
            else
                std::snprintf(run, sizeof run, ", in the sweep's counting run");
        }
    }
    std::snprintf(line, sizeof line, "checker \"%s\": %s (thread %llu%s%s%s)%s", c->name, text,
                  static_cast<unsigned long long>(thread), threadName[0] ? " \"" : "", threadName,
                  threadName[0] ? "\"" : "", run);
    // The report points at this function's buffers and at the caller's thread name, so a callback
    // that wants the text later has to copy it.
    const DmiCheckReport r{kind, address, size, sequence, thread, threadName, c->name, line};
    fn(&r, context);
    return kind;
}

// Returns the kind it was given, so a caller can report and return in one statement. The lock must
// not be held, and text beyond the buffer is cut off.
DmiStatus report(DmiCheck *c, DmiStatus kind, const void *address, uint32_t size, uint64_t sequence,
                 const char *format, ...) noexcept {
    char text[640], threadName[32];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    plat::threadName(threadName, sizeof threadName);
    return deliver(c, kind, address, size, sequence, plat::threadId(), threadName, text);
}

void forgetMet(DmiCheck *c, uint64_t thread) noexcept {
    TESSREL_CHECK_HELD(c);
    for (uint32_t i = 0; i < c->metCount; ++i) {
        if (c->met[i].thread != thread) continue;
        // Closes the gap in order, which keeps the oldest entry first for metAgain() to drop.
        for (uint32_t j = i + 1; j < c->metCount; ++j) c->met[j - 1] = c->met[j];
        --c->metCount;
        return;
    }
}

// Makes a control call count as the other call that ends a run of repeated releases. It takes the
// lock itself, so callers run it before their own Held.
void settle(DmiCheck *c) noexcept {
    TESSREL_CHECK_NOT_HELD(c);
    Held held(c);
    if (c->metCount) forgetMet(c, plat::threadId());
}

// Compares the header with the table's entry and finds the rear guard by the entry's size, because
// the size in the header may itself be overwritten. The front is tested first, so a block damaged
// at both ends is an underrun.
DmiStatus inspect(const DmiCheck *c, const Entry &e) noexcept {
    TESSREL_CHECK_HELD(c);
    const unsigned char *raw = rawOf(e.address);
    Header h{};
    std::memcpy(&h, raw, kHeaderBytes);
    if (h.magic != magicOf(raw) || h.owner != c || h.sequence != e.sequence || h.size != e.size ||
        !allAre(raw + kHeaderBytes, kPrefix - kHeaderBytes, kGuardByte))
        return DmiCheckErrUnderrun;
    if (!allAre(raw + kPrefix + e.size, tailOf(e.size), kGuardByte)) return DmiCheckErrOverrun;
    return DmiErrNone;
}

void reportBroken(DmiCheck *c, DmiStatus kind, const Entry &e) noexcept {
    const auto seq = static_cast<unsigned long long>(e.sequence);
    const auto size = static_cast<unsigned long>(e.size);
    if (kind == DmiCheckErrOverrun)
        report(c, kind, e.address, e.size, e.sequence,
               "overrun: the guard after block #%llu (%lu bytes) at %p was written", seq, size, e.address);
    else
        report(c, kind, e.address, e.size, e.sequence,
               "underrun: the header before block #%llu (%lu bytes) at %p was written", seq, size, e.address);
}

// Copies the live entries, oldest first, under one hold of the lock, so the count cannot change
// during the walk. With nothing live `out` is left as it was; `refused` tells a failed allocation
// from that case.
void snapshot(DmiCheck *c, Snapshot &out) noexcept {
    Held held(c);
    const uint64_t n = c->table.count();
    if (!n) return;
    out.entries = static_cast<Entry *>(g_ownMalloc(n * sizeof(Entry)));
    if (!out.entries) {
        out.refused = true;
        return;
    }
    // `next` holds the address of the following block, not of its entry, so each step looks the
    // address up in the table.
    for (const void *p = c->table.head(); p; p = out.entries[out.count++].next) {
        assert(out.count < n);
        out.entries[out.count] = *c->table.find(p);
    }
    assert(out.count == n);
}

// The heap may hand the same address out again: if block #5 is released and #9 lands in its place,
// an old copy of #5 must not match. The sequence number tells them apart.
Entry *current(DmiCheck *c, const Entry &e) noexcept {
    TESSREL_CHECK_HELD(c);
    Entry *now = c->table.find(e.address);
    return now && now->sequence == e.sequence ? now : nullptr;
}

// Gives a live block straight back, without guard checks or quarantine. False means that it was
// released in the meantime and there is nothing left to do.
bool dropLive(DmiCheck *c, const Entry &e) noexcept {
    {
        Held held(c);
        Entry *now = current(c, e);
        if (!now) return false;
        c->liveBytes -= now->size;
        c->table.remove(now);
    }
    c->wrapped->release(rawOf(e.address), c->wrapped->context);
    return true;
}

// With 8-byte pointers and a size of 20, bytes 0 to 7 become zero, 8 to 15 the block's own address
// and 16 to 19 kPoisonByte. A stale pointer read from the body is thus null or leads back to the
// same block, which findKept() recognises while it is kept.
void poison(void *block, uint32_t size) noexcept {
    auto *bytes = static_cast<unsigned char *>(block);
    const uint32_t words = size / sizeof(void *);
    if (words) std::memset(bytes, 0, sizeof(void *));
    for (uint32_t i = 1; i < words; ++i) std::memcpy(bytes + i * sizeof(void *), &block, sizeof(void *));
    std::memset(bytes + words * sizeof(void *), kPoisonByte, size - words * sizeof(void *));
}

// Must mirror poison() exactly: a pattern changed in one place only would make untouched blocks
// look written.
bool isPoisoned(const void *block, uint32_t size) noexcept {
    const auto *bytes = static_cast<const unsigned char *>(block);
    const uint32_t words = size / sizeof(void *);
    const void *null = nullptr, *word;
    if (words && std::memcmp(bytes, &null, sizeof(void *)) != 0) return false;
    for (uint32_t i = 1; i < words; ++i) {
        std::memcpy(&word, bytes + i * sizeof(void *), sizeof(void *));
        if (word != block) return false;
    }
    return allAre(bytes + words * sizeof(void *), size - words * sizeof(void *), kPoisonByte);
}

}  // namespace tessrel::check::detail

extern "C" {

DmiCheck *DmiCheckCreate(DmiMemDsc *wrapped, const char *name, DmiStatus *status) {
    if (!wrapped) wrapped = DmiGetSysMemDsc(nullptr);
    void *memory = std::malloc(sizeof(DmiCheck));
    // Built in malloc memory, so both the failure path here and DmiCheckDestroy call the
    // destructor by hand and then free.
    DmiCheck *c = memory ? new (memory) DmiCheck{} : nullptr;
    const uint32_t keep = 64;
    if (c) {
        c->lock = plat::lockCreate();
        c->kept = static_cast<Kept *>(std::calloc(keep, sizeof(Kept)));
    }
    if (!c || !c->lock || !c->kept || !c->table.init(64)) {
        if (c) {
            plat::lockDestroy(c->lock);
            std::free(c->kept);
            c->~DmiCheck();
            std::free(c);
        }
        if (status) *status = DmiErrOutOfMemory;
        return nullptr;
    }
    // The descriptor carries the checker as its context, which checkAllocate and checkRelease cast
    // back, so the checker must stay at this address.
    c->dsc = DmiMemDsc{checkAllocate, checkRelease, wrapped->onError, c};
    c->wrapped = wrapped;
    std::snprintf(c->name, sizeof c->name, "%s", name ? name : "check");
    c->report = defaultReport;
    c->keptLimit = keep;
    plat::registryEnter();
    if (!g_cookie) g_cookie = plat::processCookie() | 1;
    // Joins the registry last, since from here on another checker's release may lock this one and
    // read its name, table and ring.
    ListAddTail(&g_checkers, c);
    plat::registryLeave();
    if (status) *status = DmiErrNone;
    return c;
}

DmiStatus DmiCheckDestroy(DmiCheck *c) {
    if (!c) return DmiErrNone;
    settle(c);
    // Oldest first, one block at a time: it needs no memory of its own, so
    // a refusing heap cannot turn leaks into a clean end.
    DmiStatus result = DmiErrNone;
    for (Entry e; oldestLive(c, e);) {
        // Reported before it is dropped, while the block is still allocated. Dropping it then lets
        // the loop move on to the next oldest.
        report(c, DmiCheckErrLeak, e.address, e.size, e.sequence,
               "leak: block #%llu (%lu bytes) at %p, allocated on thread %llu, still live at the checker's end",
               static_cast<unsigned long long>(e.sequence), static_cast<unsigned long>(e.size), e.address,
               static_cast<unsigned long long>(e.thread));
        result = DmiCheckErrLeak;
        dropLive(c, e);
    }
    // Empties the quarantine while the checker is still whole, because a kept block found written
    // is reported through it. Such a report does not change the result.
    DmiCheckReleaseAll(c);

    plat::registryEnter();
    // Unlinked before the table, ring and lock are destroyed, so that describeElsewhere() can no
    // longer reach them.
    ListRemove(&g_checkers, c);
    plat::registryLeave();
    c->table.destroy();
    std::free(c->kept);
    plat::lockDestroy(c->lock);
    c->~DmiCheck();
    std::free(c);
    return result;
}

DmiMemDsc *DmiCheckMemDsc(DmiCheck *c) { return &c->dsc; }

void DmiCheckSetReport(DmiCheck *c, DmiCheckReportFn fn, void *context) {
    settle(c);
    Held held(c);
    c->report = fn ? fn : defaultReport;
    c->reportContext = fn ? context : nullptr;
}

// Blocks over the new limit go back oldest first, one per turn, with the lock released around each
// giveBack(). The count is tested anew each turn because other threads may release meanwhile. With
// 10 kept and a limit of 4, six go back; a limit of 0 turns the quarantine off.
void DmiCheckSetQuarantine(DmiCheck *c, uint32_t blocks) {
    settle(c);
    if (blocks > kMaxQuarantine) blocks = kMaxQuarantine;
    auto *ring = blocks ? static_cast<Kept *>(std::calloc(blocks, sizeof(Kept))) : nullptr;
    if (blocks && !ring) return;  // the heap refused: keep the old ring
    for (;;) {
        Kept k;
        {
            Held held(c);
            if (c->keptCount <= blocks) {
                // The old ring is unrolled so that its oldest block lands in slot 0, matching the
                // reset of keptFirst below.
                for (uint32_t i = 0; i < c->keptCount; ++i) ring[i] = c->kept[(c->keptFirst + i) % c->keptLimit];
                std::free(c->kept);
                c->kept = ring;
                c->keptLimit = blocks;
                c->keptFirst = 0;
                return;
            }
            k = popOldest(c);
        }
        giveBack(c, k);
    }
}

// Live blocks are given back without a leak report and skip the quarantine, which is emptied
// afterwards. The checker stays usable.
DmiStatus DmiCheckReleaseAll(DmiCheck *c) {
    settle(c);
    for (Entry e; oldestLive(c, e);) dropLive(c, e);
    for (;;) {
        Kept k;
        {
            Held held(c);
            if (!c->keptCount) break;
            k = popOldest(c);
        }
        giveBack(c, k);
    }
    return DmiErrNone;
}

void DmiCheckFailNth(DmiCheck *c, uint64_t n, DmiStatus status) { setRule(c, Rule::Nth, n, status); }
void DmiCheckFailFrom(DmiCheck *c, uint64_t n, DmiStatus status) { setRule(c, Rule::From, n, status); }
void DmiCheckFailEvery(DmiCheck *c, uint64_t k, DmiStatus status) { setRule(c, Rule::Every, k, status); }
void DmiCheckFailNone(DmiCheck *c) { setRule(c, Rule::None, 0, DmiErrNone); }

// A null predicate clears the rule. The new rule is stored whole under the lock, so an allocation
// never sees a predicate with another one's context.
void DmiCheckFailWhen(DmiCheck *c, DmiCheckPredicateFn predicate, void *context, DmiStatus status) {
    Held held(c);
    Rule r;
    if (predicate) {
        r.mode = Rule::When;
        r.predicate = predicate;
        r.context = context;
        r.status = status;
    }
    c->rule = r;
}

// The status is returned for an intact live block, which is still taken back as usual; DmiErrNone
// ends the effect.
void DmiCheckFailReleases(DmiCheck *c, DmiStatus status) {
    Held held(c);
    c->releaseStatus = status;
}

}  // extern "C"
