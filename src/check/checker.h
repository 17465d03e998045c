// SPDX-License-Identifier: MIT
// The checker's state and the helpers its sources share (checker.cpp: blocks,
// releases, injection; inspect.cpp: walks, leak reports, sweeps).
//
// Every block the checker hands out sits in a block of the wrapped
// descriptor laid out as
//     [Header][lead guard][caller's bytes][tail guard]
// The header repeats what the table knows (for a debugger, and to notice an
// underrun); the table stays the truth. Guards are kGuardByte, new bytes
// kFillByte; released bytes are poisoned (poison() below).
#pragma once

#include <cassert>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "check/table.h"
#include "check/os.h"
#include "tessrel_check.h"
#include "tessrel_list.hpp"

namespace tessrel::check::detail {

inline constexpr unsigned char kGuardByte = 0xFD;
inline constexpr unsigned char kFillByte = 0xA5;
inline constexpr unsigned char kPoisonByte = 0xDD;

struct Header {
    uint64_t magic;  // the process cookie ^ the header's address
    DmiCheck *owner;
    uint64_t sequence;
    uint32_t size;
};
// The header's bytes without its trailing padding: the lead guard starts
// right after them.
inline constexpr uint32_t kHeaderBytes = offsetof(Header, size) + sizeof(uint32_t);
// Header and lead guard together keep the caller's bytes as aligned as the
// wrapped descriptor's blocks (16 bytes on the heaps in use).
inline constexpr uint32_t kPrefix = (kHeaderBytes + 16 + 15) / 16 * 16;
inline constexpr uint32_t kMinTail = 16;
inline constexpr uint32_t kMaxQuarantine = 4096;
inline constexpr uint64_t kQuarantineBytes = 4u << 20;  // beyond this, kept blocks go back early

// The tail guard runs to the next multiple of 16, then 16 bytes more.
inline uint32_t tailOf(uint32_t size) { return (16 - size % 16) % 16 + kMinTail; }
inline unsigned char *rawOf(const void *address) {
    return const_cast<unsigned char *>(static_cast<const unsigned char *>(address)) - kPrefix;
}

// A released block's poison, laid so that a tree released a second time
// ends in the checker instead of a fault: the first pointer-sized word is
// zero (a list's count or a string's size there reads 0), every later one is
// the block's own address (a pointer read from it names the released block
// again), the bytes after the last whole word are kPoisonByte. The library's
// records keep their counts in the first word and their pointers in whole
// words, so a second release only ever meets 0, null or this block.
void poison(void *block, uint32_t size) noexcept;
bool isPoisoned(const void *block, uint32_t size) noexcept;

// A released block kept back: its bytes poisoned, not yet given back.
struct Kept {
    const void *address;
    uint64_t sequence;
    uint64_t releasedBy;  // thread
    uint32_t size;
    bool again;  // released again: that release's own writes are no news
};

// A double release just reported: the block a thread's release met again.
// A tree released twice meets its released root once or many times, one
// meeting after another (the poison leads every pointer back to it): those
// later meetings are the same mistake, and make no report of their own.
// The thread's next other call into the checker forgets it, so that a
// later double release is a report again.
struct Met {
    const void *address;
    uint64_t thread;
};
inline constexpr uint32_t kMaxMet = 8;

// One allocation rule (DmiCheckFail...).
struct Rule {
    enum Mode { None, Nth, From, Every, When } mode = None;
    uint64_t at = 0;     // Nth, From: the sequence number; Every: the base
    uint64_t every = 0;  // Every: the period
    DmiCheckPredicateFn predicate = nullptr;
    void *context = nullptr;
    DmiStatus status = DmiErrNone;
};

}  // namespace tessrel::check::detail

// A checker is a node of the list of every checker, under the registry lock.
struct DmiCheck : tessrel::detail::ListNode {
    DmiMemDsc dsc;  // what DmiCheckMemDsc hands out; context is this
    DmiMemDsc *wrapped;
    tessrel::check::os::Lock *lock;
    char name[48];

    // Guarded by lock from here on.
    DmiCheckReportFn report;
    void *reportContext;
    tessrel::check::detail::Table table;
    tessrel::check::detail::Kept *kept;  // a ring of keptLimit entries
    uint32_t keptLimit, keptFirst, keptCount;
    uint64_t keptBytes;
    uint64_t allocations, failures, releases, problems, liveBytes, peakBytes;
    tessrel::check::detail::Rule rule;
    tessrel::check::detail::Met met[tessrel::check::detail::kMaxMet];  // oldest first
    uint32_t metCount;
    DmiStatus releaseStatus;
    // A sweep in progress on thread sweepThread, which alone it counts and
    // fails: the run (0 counting, k failing the kth, and with sweepRepeat
    // every later one) of sweepOf allocations; the run's allocations made
    // and got, and the sequence number of the one failed; the first
    // problem's kind and the problems found on that thread since it began.
    bool sweeping, sweepRepeat;
    uint64_t sweepThread;
    uint64_t sweepRun, sweepOf, sweepMade, sweepGot, sweepFailed, sweepProblems;
    DmiStatus sweepStatus, sweepFirst;
};

namespace tessrel::check::detail {

// Debug builds assert the lock rules that comments state: "lock held" where
// a function must run under its checker's lock, "no lock held" where it calls
// foreign code or takes the lock itself.
#define TESSREL_CHECK_HELD(c) assert(::tessrel::check::os::lockHeld((c)->lock))
#define TESSREL_CHECK_NOT_HELD(c) assert(!::tessrel::check::os::lockHeld((c)->lock))

class Held {
public:
    explicit Held(DmiCheck *c) noexcept : c_(c) { os::lockEnter(c->lock); }
    ~Held() { os::lockLeave(c_->lock); }
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;

private:
    DmiCheck *c_;
};

// Report a problem (no lock held): the text is printf-formatted, the rest
// of the line (thread, sweep run) is added here. Returns `kind`.
DmiStatus report(DmiCheck *c, DmiStatus kind, const void *address, uint32_t size, uint64_t sequence,
                 const char *format, ...) noexcept
#if defined(__GNUC__)
    __attribute__((format(printf, 6, 7)))
#endif
    ;

// The calling thread's call into the checker: a double release it met
// before is over. Lock held.
void forgetMet(DmiCheck *c, uint64_t thread) noexcept;
// The same, for a DmiCheck function. No lock held.
void settle(DmiCheck *c) noexcept;

// The guards and header of a live block against its entry: DmiErrNone,
// DmiCheckErrUnderrun or DmiCheckErrOverrun. Lock held.
DmiStatus inspect(const DmiCheck *c, const Entry &e) noexcept;
// Report what inspect() found.
void reportBroken(DmiCheck *c, DmiStatus kind, const Entry &e) noexcept;

// The live entries, oldest first, in a heap array. A snapshot is stale as
// soon as the lock is left: an entry is the same block again only while
// find() gives one of the same sequence number at its address (current()).
struct Snapshot {
    Entry *entries = nullptr;
    uint64_t count = 0;
    bool refused = false;  // the heap refused the array: count is 0
    ~Snapshot() { std::free(entries); }
};
void snapshot(DmiCheck *c, Snapshot &out) noexcept;
// The live entry for a block that was `e` (a snapshot's), or null when it
// was released meanwhile, whatever now sits at its address. Lock held.
Entry *current(DmiCheck *c, const Entry &e) noexcept;

// Take a live block back without a report and give it to the wrapped
// descriptor at once; false when it was no longer live.
bool dropLive(DmiCheck *c, const Entry &e) noexcept;

}  // namespace tessrel::check::detail
