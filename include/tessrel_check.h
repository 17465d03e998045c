// SPDX-License-Identifier: MIT
/*
 * tessrel_check.h - a checking memory descriptor: it makes the mistakes a
 * program makes with descriptors loud at the point where they happen.
 *
 * A companion library of its own (tessrel_check; CMake target
 * tessrel::check, pkg-config tessrel_check), built on the public API of
 * tessrel.h only. Plain C99, also valid C++.
 *
 * A checker wraps another descriptor (the system descriptor when none is
 * given) and hands out DmiCheckMemDsc(check), used like any descriptor: as
 * the process default in a debug build, or for one tree in a test. It
 *  - tracks every live block (size, allocation sequence number, thread):
 *    counters, a leak report oldest first, a walk over the live blocks;
 *  - recognises its own blocks: the release of a block it did not hand out
 *    (another descriptor's, another checker's, or no block at all) or already
 *    took back is reported with what is known of the block and is never
 *    passed on; an address it does not know is never read. A refused
 *    release does not stop the library's DmiFree...: it goes on, and empties
 *    each record in place as its release rules say, so the tree no longer
 *    leads to its other blocks, and releasing it again through the right
 *    descriptor frees its root alone and leaks the rest. Each refused block
 *    is reported: release each one with DmiFree through its own descriptor
 *    (the report names the checker it belongs to), and each tree through
 *    the descriptor that made it;
 *  - guards both ends of every block, checked at release and on demand;
 *    fills new blocks with 0xA5 bytes and poisons released ones, which it
 *    keeps back a while (a quarantine) so that their addresses are not
 *    handed out again at once, and a write to them is seen when they go.
 *    The poison: the first pointer-sized word zero, every later one the
 *    block's own address, odd bytes at the end 0xDD. A count read from a
 *    released record is 0 and a pointer read from it leads back to the
 *    released block, so a tree released twice meets its released root
 *    again (once, or once for each owned field it reads), never a crash
 *    (while it is kept back). That is one mistake and one report, naming
 *    the root, made during that release, at its first meeting: the
 *    thread's later meetings of the same block, with no other call into
 *    the checker between, are the same release. A double release after
 *    another call is a mistake and a report of its own;
 *  - injects allocation failures (the Nth, from the Nth on, every Kth, or
 *    those a predicate picks) and failing releases;
 *  - sweeps an operation: every allocation it makes fails in turn.
 * Every function may be called from any thread; one lock per checker.
 * The checkers' locks are sound across fork(): a child finds every checker
 * whole and usable, whatever the parent's other threads were doing.
 * Functions and callback types use tessrel.h's calling convention
 * (TESSREL_CALL).
 *
 * Problems are reported through a callback; the default prints one line to
 * standard error and aborts for corruption (foreign or double release,
 * broken guard, write after release). A report's kind is one of the
 * statuses below, 0x7C01-0x7C07: outside the range of the library's own
 * (0x0000-0x0807); DmiCheckStatusText gives each its text.
 */
#ifndef TESSREL_CHECK_H
#define TESSREL_CHECK_H

#include <stdio.h>

#include "tessrel.h"

/** @def TESSREL_CHECK_API
 * Marks the checking library's exported functions (dllexport while it is
 * built, dllimport for users of the DLL, nothing for the static library). */
#if defined(_WIN32)
#  if defined(TESSREL_CHECK_BUILDING_DLL)
#    define TESSREL_CHECK_API __declspec(dllexport)
#  elif defined(TESSREL_CHECK_STATIC)
#    define TESSREL_CHECK_API
#  else
#    define TESSREL_CHECK_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define TESSREL_CHECK_API __attribute__((visibility("default")))
#else
#  define TESSREL_CHECK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------ statuses / kinds */

/* Constants of DmiStatus's own type (UINT32_C), not casts, as tessrel.h's:
 * strict C++ (-Wold-style-cast) takes them without a warning. */

/** A block still live: a leak (leak reports, DmiCheckDestroy, sweeps). */
#define DmiCheckErrLeak              UINT32_C(0x7C01)
/** A release, or a question, about an address this checker does not hold:
 * another descriptor's block, another checker's, or no block at all. A
 * refused release leaves the records of its tree emptied in place (see
 * above): release the block through its own descriptor. */
#define DmiCheckErrForeignBlock      UINT32_C(0x7C02)
/** A release of a block this checker handed out and already took back: one
 * report for a release that meets it again many times (a tree's). */
#define DmiCheckErrDoubleRelease     UINT32_C(0x7C03)
/** Bytes after the end of a block were written (an overrun). */
#define DmiCheckErrOverrun           UINT32_C(0x7C04)
/** Bytes before a block, its header, were written (an underrun). */
#define DmiCheckErrUnderrun          UINT32_C(0x7C05)
/** A swept operation reported success although an allocation failed. */
#define DmiCheckErrFalseSuccess      UINT32_C(0x7C06)
/** A released block, kept back in the quarantine, was written to. */
#define DmiCheckErrWriteAfterRelease UINT32_C(0x7C07)

/**
 * DMI_CHECK_IS_CORRUPTION - nonzero for the kinds that are corruption: the
 *   default report aborts on them (foreign or double release, a broken
 *   guard, a write after release); zero for leaks and false successes.
 * @param kind  a DmiStatus, evaluated more than once.
 */
#define DMI_CHECK_IS_CORRUPTION(kind) \
    ((kind) == DmiCheckErrForeignBlock || (kind) == DmiCheckErrDoubleRelease || \
     (kind) == DmiCheckErrOverrun || (kind) == DmiCheckErrUnderrun || \
     (kind) == DmiCheckErrWriteAfterRelease)

/**
 * DmiCheckStatusText - a short English text for a status, the checker's
 *   kinds included. Header-only (not an export of the library), as
 *   DmiStatusText, which gives the text of every other value.
 * @param status  any status value.
 * @return a constant, zero-terminated text; never null.
 * @par Owner
 *   static storage: nothing to release.
 */
static inline const char *DmiCheckStatusText(DmiStatus status) {
    switch (status) {
    case DmiCheckErrLeak: return "a block still live (a leak)";
    case DmiCheckErrForeignBlock: return "not a block of this checker";
    case DmiCheckErrDoubleRelease: return "a block released again";
    case DmiCheckErrOverrun: return "bytes after a block written (an overrun)";
    case DmiCheckErrUnderrun: return "bytes before a block written (an underrun)";
    case DmiCheckErrFalseSuccess: return "success reported although an allocation failed";
    case DmiCheckErrWriteAfterRelease: return "a released block written to";
    default: return DmiStatusText(status);
    }
}

/* ---------------------------------------------------------------- types */

/** A checker. Opaque. */
typedef struct DmiCheck DmiCheck;

/** One problem. Every pointer in it is valid during the callback only. */
typedef struct DmiCheckReport {
    DmiStatus kind;         /**< DmiCheckErr... */
    const void *address;    /**< the block, as the caller knows it (the address
                               handed out, or the one passed in) */
    uint32_t size;          /**< the block's size; 0 when nothing is known */
    uint64_t sequence;      /**< the block's allocation number (1 = first of its
                               checker, which for a foreign block is the
                               checker the message names); 0 when nothing is
                               known */
    uint64_t thread;        /**< the thread where the problem was found */
    const char *threadName; /**< its name where the platform has one, else "" */
    const char *checker;    /**< the name of the checker that found it */
    const char *message;    /**< the whole problem as one line, no newline */
} DmiCheckReport;

/** Told of each problem. It may call this checker's functions (no lock is
 * held), but must not release or destroy the checker. */
typedef void (TESSREL_CALL *DmiCheckReportFn)(const DmiCheckReport *report, void *context);

/** What is known of a live block. */
typedef struct DmiCheckBlock {
    const void *address; /**< as handed out */
    uint32_t size;       /**< as asked for */
    uint64_t sequence;   /**< allocation number */
    uint64_t thread;     /**< the thread that allocated it */
} DmiCheckBlock;

/** A checker's counters. */
typedef struct DmiCheckCounts {
    uint64_t liveBlocks;  /**< blocks handed out and not yet released */
    uint64_t liveBytes;   /**< their sizes, as asked for */
    uint64_t peakBytes;   /**< the highest liveBytes so far */
    uint64_t allocations; /**< allocate calls, failed ones included */
    uint64_t failures;    /**< allocate calls that failed (injected or not) */
    uint64_t releases;    /**< blocks taken back */
    uint64_t problems;    /**< reports made */
} DmiCheckCounts;

/** Picks the allocations that fail: nonzero fails the one of this `size` and
 * allocation number `sequence`. Runs under the checker's lock: it must not
 * call the checker. */
typedef int (TESSREL_CALL *DmiCheckPredicateFn)(uint32_t size, uint64_t sequence, void *context);

/** An operation to sweep: does its work through `dsc`, releases what it made
 * and returns its status. */
typedef DmiStatus (TESSREL_CALL *DmiCheckOperationFn)(DmiMemDsc *dsc, void *context);

/** What a sweep found. */
typedef struct DmiCheckSweepResult {
    uint64_t allocations; /**< allocations of the operation when none fails */
    uint64_t runs;        /**< runs made, the counting run included */
    uint64_t badRuns;     /**< runs with at least one report */
} DmiCheckSweepResult;

/* ------------------------------------------------------- life and use */

/**
 * DmiCheckCreate - a new checker over a descriptor.
 * @param wrapped  the descriptor every block really comes from; null: the
 *                 system descriptor. It must outlive the checker, and its
 *                 blocks must not be released behind the checker's back
 *                 (for a pool: DmiCheckReleaseAll before destroying it).
 * @param name     names the checker in reports (copied); null: "check".
 * @param status   optional; receives DmiErrNone or DmiErrOutOfMemory.
 * @return the checker, or null with DmiErrOutOfMemory. Reports go to the
 *   default (standard error, abort for corruption) until
 *   DmiCheckSetReport says otherwise.
 * @par Owner
 *   the caller, who releases it with DmiCheckDestroy.
 */
TESSREL_CHECK_API DmiCheck *TESSREL_CALL DmiCheckCreate(DmiMemDsc *wrapped, const char *name, DmiStatus *status);

/**
 * DmiCheckDestroy - report every block still live as a leak (oldest first),
 *   release them and the quarantine through the wrapped descriptor, then
 *   the checker. Replace its descriptor first where it is the default.
 * @param check  the checker; null does nothing.
 * @return DmiErrNone, or DmiCheckErrLeak when blocks were still live. It
 *   needs no memory of its own: a refusing heap changes nothing.
 */
TESSREL_CHECK_API DmiStatus TESSREL_CALL DmiCheckDestroy(DmiCheck *check);

/**
 * DmiCheckMemDsc - the checker's descriptor, the same address on every call.
 *   Its onError is the wrapped descriptor's, so that an injected failure
 *   looks exactly like one of the wrapped descriptor; the field may be
 *   changed. Its blocks are as aligned as the wrapped descriptor's, up to
 *   16 bytes: as the system and pool descriptors' blocks are.
 * @param check  the checker; must not be null.
 * @return the descriptor; never null.
 * @par Owner
 *   the checker: it lives until DmiCheckDestroy.
 */
TESSREL_CHECK_API DmiMemDsc *TESSREL_CALL DmiCheckMemDsc(DmiCheck *check);

/**
 * DmiCheckSetReport - where the checker's problems go from now on.
 * @param check    the checker; must not be null.
 * @param report   the callback; null: the default (one line to standard
 *                 error; abort when DMI_CHECK_IS_CORRUPTION(kind)).
 * @param context  handed unchanged to the callback.
 */
TESSREL_CHECK_API void TESSREL_CALL DmiCheckSetReport(DmiCheck *check, DmiCheckReportFn report, void *context);

/**
 * DmiCheckSetQuarantine - how many released blocks are kept back (poisoned,
 *   not yet given to the wrapped descriptor) so that a second release of
 *   them is recognised and their addresses are not handed out again at once.
 *   The default is 64; 0 passes every release on at once. A kept block's
 *   release reports DmiErrNone (or the injected status): choose 0 where the
 *   wrapped descriptor's own release statuses matter. Shrinking releases the
 *   oldest kept blocks.
 * @param check   the checker; must not be null.
 * @param blocks  the number of blocks, at most 4096 (more counts as 4096).
 */
TESSREL_CHECK_API void TESSREL_CALL DmiCheckSetQuarantine(DmiCheck *check, uint32_t blocks);

/**
 * DmiCheckReleaseAll - release every live block and the quarantine through
 *   the wrapped descriptor without a report: the checked counterpart of
 *   destroying a pool. Every address the checker handed out becomes invalid.
 * @param check  the checker; must not be null.
 * @return DmiErrNone.
 */
TESSREL_CHECK_API DmiStatus TESSREL_CALL DmiCheckReleaseAll(DmiCheck *check);

/* --------------------------------------------------------- observations */

/**
 * DmiCheckGetCounts - the checker's counters, read at one moment.
 * @param check  the checker; must not be null.
 * @param counts receives the counters; must not be null.
 */
TESSREL_CHECK_API void TESSREL_CALL DmiCheckGetCounts(DmiCheck *check, DmiCheckCounts *counts);

/**
 * DmiCheckFindBlock - what the checker knows of a live block. The address
 *   is looked up, never read.
 * @param check  the checker; must not be null.
 * @param block  the address handed out.
 * @param info   optional; receives the block's facts when it is live.
 * @return DmiErrNone for a live block of this checker, else
 *   DmiCheckErrForeignBlock.
 */
TESSREL_CHECK_API DmiStatus TESSREL_CALL DmiCheckFindBlock(DmiCheck *check, const void *block, DmiCheckBlock *info);

/**
 * DmiCheckFirstBlock - the oldest live block: the start of a walk that runs
 *   on with DmiCheckNextBlock. Blocks released meanwhile are not met; a walk
 *   from a block released meanwhile ends.
 * @param check  the checker; must not be null.
 * @param info   receives the block's facts; must not be null.
 * @return DmiErrNone, or DmiErrNoMoreBlocks when none is live.
 */
TESSREL_CHECK_API DmiStatus TESSREL_CALL DmiCheckFirstBlock(DmiCheck *check, DmiCheckBlock *info);

/**
 * DmiCheckNextBlock - the live block allocated next after `block`.
 * @param check  the checker; must not be null.
 * @param block  a live block's address (info->address of the last step).
 * @param info   receives the next block's facts; must not be null.
 * @return DmiErrNone; DmiErrNoMoreBlocks after the newest;
 *   DmiCheckErrForeignBlock when `block` is not live.
 */
TESSREL_CHECK_API DmiStatus TESSREL_CALL DmiCheckNextBlock(DmiCheck *check, const void *block, DmiCheckBlock *info);

/**
 * DmiCheckPrintLeaks - write the live blocks, oldest first, as text: one
 *   summary line, then one line per block (sequence number, size, address,
 *   thread). Nothing is released and nothing is reported.
 * @param check   the checker; must not be null.
 * @param stream  where to write; null: standard error.
 * @return DmiErrNone when nothing is live, else DmiCheckErrLeak;
 *   DmiErrOutOfMemory when the heap refuses the checker the list it takes
 *   (one line says so), whatever is live.
 */
TESSREL_CHECK_API DmiStatus TESSREL_CALL DmiCheckPrintLeaks(DmiCheck *check, FILE *stream);

/**
 * DmiCheckVerify - check the guards of every live block now, reporting each
 *   broken one. Other threads may allocate and release meanwhile: a block
 *   released during the walk is not judged (its release checks it), nor
 *   one made since, at its address or elsewhere.
 * @param check  the checker; must not be null.
 * @return DmiErrNone, or the kind of the first problem found
 *   (DmiCheckErrUnderrun or DmiCheckErrOverrun); DmiErrOutOfMemory when
 *   the heap refuses the checker the list it takes (nothing was checked).
 */
TESSREL_CHECK_API DmiStatus TESSREL_CALL DmiCheckVerify(DmiCheck *check);

/* ------------------------------------------------------ failure injection */
/* One allocation rule at a time: setting one replaces the last, and
 * DmiCheckFailNone ends it. Counting starts at the call: n = 1 is the next
 * allocation through the checker, whatever came before. n (or k) = 0 sets
 * no rule, and so ends the last one. A count beyond reach (n greater than
 * UINT64_MAX less the allocations so far) is never met and sets no rule.
 * A failing allocation returns null and writes `status`, exactly as a
 * failing descriptor does: DmiAlloc then calls the descriptor's onError
 * with it, the wrapped block is never asked for, and the checker counts a
 * failure. A status of DmiErrNone returns null and writes none, the
 * contract breach of a faulty allocator (DmiAlloc passes on DmiErrNone).
 * During a sweep the sweeping thread's allocations follow the sweep alone.
 * The check must not be null in any of them. */

/**
 * DmiCheckFailNth - the nth allocation from now fails, once.
 * @param check  the checker; must not be null.
 * @param n      1 for the next allocation; 0 sets no rule.
 * @param status what the failing allocation writes.
 */
TESSREL_CHECK_API void TESSREL_CALL DmiCheckFailNth(DmiCheck *check, uint64_t n, DmiStatus status);
/**
 * DmiCheckFailFrom - the nth allocation from now and every later one fail.
 * @param check  the checker; must not be null.
 * @param n      1 for the next allocation; 0 sets no rule.
 * @param status what each failing allocation writes.
 */
TESSREL_CHECK_API void TESSREL_CALL DmiCheckFailFrom(DmiCheck *check, uint64_t n, DmiStatus status);
/**
 * DmiCheckFailEvery - every kth allocation from now fails: the kth, the
 *   2kth and so on.
 * @param check  the checker; must not be null.
 * @param k      the period; 1 fails every allocation, 0 sets no rule.
 * @param status what each failing allocation writes.
 */
TESSREL_CHECK_API void TESSREL_CALL DmiCheckFailEvery(DmiCheck *check, uint64_t k, DmiStatus status);
/**
 * DmiCheckFailWhen - the allocations that a predicate picks fail. The
 *   predicate is asked at each allocation, with its size and the checker's
 *   own allocation number (1 = the first of the checker, not counted from
 *   the call), under the checker's lock.
 * @param check     the checker; must not be null.
 * @param predicate nonzero fails the allocation; null sets no rule.
 * @param context   handed unchanged to the predicate.
 * @param status    what each failing allocation writes.
 */
TESSREL_CHECK_API void TESSREL_CALL DmiCheckFailWhen(DmiCheck *check, DmiCheckPredicateFn predicate,
                                                     void *context, DmiStatus status);
/**
 * DmiCheckFailNone - no allocation fails from now on: the last rule ends.
 * @param check  the checker; must not be null.
 */
TESSREL_CHECK_API void TESSREL_CALL DmiCheckFailNone(DmiCheck *check);
/**
 * DmiCheckFailReleases - every release of a block of this checker reports
 *   `status` from now on; the block is still taken back. Independent of the
 *   allocation rule.
 * @param check  the checker; must not be null.
 * @param status what each release reports; DmiErrNone ends it.
 */
TESSREL_CHECK_API void TESSREL_CALL DmiCheckFailReleases(DmiCheck *check, DmiStatus status);

/* ------------------------------------------------------------------ sweep */

/**
 * DmiCheckSweep - test an operation's failure paths: run it once through the
 *   checker's descriptor to count its N allocations, then once per k in
 *   1..N with the kth failing with `status` (with `repeat`, the kth and
 *   every later one). After each run, every block the run left live is
 *   reported as a leak and released; a run that returns DmiErrNone although
 *   its injected failure happened, with fewer blocks than the counting run
 *   got, is reported (DmiCheckErrFalseSuccess): a fallback that gets its
 *   blocks another way (a smaller one, a retry) is a success, one that gets
 *   fewer (a static buffer) looks false. Guards and releases are checked as
 *   always. Reports name the run.
 * @par Threads
 *   The operation is the calls made on the sweeping thread while op runs:
 *   only they are counted and failed, only their blocks are leaks to report
 *   and release, only their problems make a run bad. Other threads may use
 *   the checker meanwhile: their allocations are never failed by the sweep
 *   and their blocks are never touched (their own problems are still
 *   reported, without a run's name).
 * @param check    the checker; must not be null; no rule may be set.
 * @param op       the operation; must not be null.
 * @param context  handed unchanged to op.
 * @param status   the status of each injected failure; not DmiErrNone.
 * @param repeat   nonzero: every allocation from the kth on fails.
 * @param result   optional; receives what the sweep found.
 * @return DmiErrNone when every run was clean; the counting run's status
 *   when it failed (no other run is made); else the kind of the first
 *   problem.
 */
TESSREL_CHECK_API DmiStatus TESSREL_CALL DmiCheckSweep(DmiCheck *check, DmiCheckOperationFn op, void *context,
                                                       DmiStatus status, int repeat, DmiCheckSweepResult *result);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TESSREL_CHECK_H */
