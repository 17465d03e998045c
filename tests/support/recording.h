// The instrumented descriptor that almost every test uses.
//
// It records every allocate and release (kind, size, address, order),
// tracks live blocks behind guard bytes, can fill new blocks with garbage
// (to prove zero-filling), fail the k-th allocation with a chosen status
// (once, or every one from k on), return null without writing a status,
// and make every release report a status. Its onError calls are recorded
// too. At destruction it fails the test if blocks are still live (unless
// told they may be) and frees them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "tessrel.h"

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
    void releaseReports(DmiStatus status) { releaseStatus_ = status; }
    // Fill every new block with 0xA5 bytes.
    void fillGarbage(bool on) { garbage_ = on; }
    // Blocks still live at destruction are not a failure (they are freed).
    void allowLeaks() { allowLeaks_ = true; }
    // Forget calls and errors recorded so far (live blocks stay tracked).
    void resetLog();

    // --- observations
    const std::vector<Call> &calls() const { return calls_; }
    std::vector<Call> releases() const;
    uint64_t allocations() const { return allocCount_; }
    size_t live() const { return live_.size(); }
    bool isLive(const void *p) const { return live_.count(const_cast<void *>(p)) != 0; }
    uint32_t sizeOf(const void *p) const;
    const std::vector<DmiStatus> &errors() const { return errors_; }  // onError calls, in order
    bool sawNullRelease() const { return nullRelease_; }

private:
    static void *allocateFn(uint32_t size, void *context, DmiStatus *status);
    static DmiStatus releaseFn(void *block, void *context);
    static void onErrorFn(DmiStatus status);

    DmiMemDsc dsc_;
    std::vector<Call> calls_;
    std::map<void *, uint32_t> live_;
    std::vector<DmiStatus> errors_;
    uint64_t allocCount_ = 0;
    uint64_t failFrom_ = 0;
    bool failRepeat_ = false;
    DmiStatus failStatus_ = 0;
    uint64_t nullAt_ = 0;
    DmiStatus releaseStatus_ = DmiErrNone;
    bool garbage_ = false;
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
