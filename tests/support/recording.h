// SPDX-License-Identifier: MIT
// The instrumented descriptor that almost every test uses.
//
// A thin layer over a checker of tessrel_check (the product users get):
// the checker tracks live blocks behind guards, fills every new block with
// 0xA5 bytes (so zero-filling is always proved), injects allocation
// failures (the k-th with a chosen status, once or from k on, or null
// without a status) and failing releases, and turns every foreign, double
// or overrun release into a test failure. What only the tests need stays
// here: the exact log of every allocate and release (kind, size, address,
// order) and of the onError calls. At destruction it fails the test if
// blocks are still live (unless told they may be) and frees them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tessrel.h"
#include "tessrel_check.h"

namespace tessrel::test {

struct Call {
    enum Kind { Alloc, Release } kind;
    uint32_t size;  // requested size (Alloc), size of the released block (Release)
    void *block;    // the address handed out, or released; null for a failed allocation
};

class RecordingDsc {
public:
    explicit RecordingDsc(bool withOnError = true);
    ~RecordingDsc();
    RecordingDsc(const RecordingDsc &) = delete;
    RecordingDsc &operator=(const RecordingDsc &) = delete;

    DmiMemDsc *dsc() { return &dsc_; }
    operator DmiMemDsc *() { return &dsc_; }

    // --- knobs
    // The k-th allocation from now (1-based) fails with `status`; with
    // `repeat`, every allocation from the k-th on fails.
    void failAt(uint64_t k, DmiStatus status, bool repeat = false);
    // The k-th allocation returns null and writes no status (a contract breach).
    void nullWithoutStatusAt(uint64_t k);
    // Every release reports `status` (the block is still freed).
    void releaseReports(DmiStatus status);
    // Blocks still live at destruction are not a failure (they are freed).
    void allowLeaks() { allowLeaks_ = true; }
    // Forget calls and errors recorded so far (live blocks stay tracked).
    void resetLog();

    // --- observations
    const std::vector<Call> &calls() const { return calls_; }
    std::vector<Call> releases() const;
    uint64_t allocations() const;
    size_t live() const;
    bool isLive(const void *p) const { return DmiCheckFindBlock(check_, p, nullptr) == DmiErrNone; }
    uint32_t sizeOf(const void *p) const;
    DmiCheck *check() const { return check_; }
    const std::vector<DmiStatus> &errors() const { return errors_; }  // onError calls, in order
    bool sawNullRelease() const { return nullRelease_; }

private:
    static void *allocateFn(uint32_t size, void *context, DmiStatus *status);
    static DmiStatus releaseFn(void *block, void *context);
    static void onErrorFn(DmiStatus status);
    static void reportFn(const DmiCheckReport *report, void *context);

    DmiCheck *check_;
    DmiMemDsc *checked_;  // the checker's descriptor, called directly
    DmiMemDsc dsc_;
    std::vector<Call> calls_;
    std::vector<DmiStatus> errors_;
    DmiStatus releaseStatus_ = DmiErrNone;
    bool allowLeaks_ = false;
    bool nullRelease_ = false;
};

// A status no descriptor of the library itself reports.
inline constexpr DmiStatus kInjected = 0x7E57u;

// Allocation-failure sweep: runs `op` once on a fresh recorder to count its
// N allocations, then once per k in 1..N with the k-th failing with
// kInjected, handing each run's recorder and k to `check` afterwards. `op`
// returns nothing; the recorders check for live blocks at destruction.
uint64_t sweepFailures(const std::function<void(RecordingDsc &)> &op,
                       const std::function<void(RecordingDsc &, uint64_t k)> &check);

}  // namespace tessrel::test
