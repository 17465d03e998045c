// SPDX-License-Identifier: MIT
#include "recording.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace tessrel::test {
namespace {

// onError has no context; the recorder that last failed an allocation on
// this thread is the one it belongs to (it runs right after allocate).
thread_local RecordingDsc *t_failing = nullptr;

}  // namespace

// dsc_ carries this recorder's address as its context, which is how the static callbacks find
// their object, so a recorder must stay where it was built.
RecordingDsc::RecordingDsc(bool withOnError)
    : check_(DmiCheckCreate(nullptr, "recording", nullptr)),
      checked_(check_ ? DmiCheckMemDsc(check_) : nullptr),
      dsc_{allocateFn, releaseFn, withOnError ? onErrorFn : nullptr, this} {
    if (!check_) std::abort();
    DmiCheckSetReport(check_, reportFn, this);
}

RecordingDsc::~RecordingDsc() {
    // Counted before DmiCheckReleaseAll, which frees the leftovers and would hide them.
    if (!allowLeaks_ && live()) ADD_FAILURE() << live() << " block(s) still live";
    DmiCheckReleaseAll(check_);
    DmiCheckDestroy(check_);
    // Otherwise a later onError on this thread would write into a destroyed recorder.
    if (t_failing == this) t_failing = nullptr;
}

void RecordingDsc::failAt(uint64_t k, DmiStatus status, bool repeat) {
    if (repeat)
        DmiCheckFailFrom(check_, k, status);
    else
        DmiCheckFailNth(check_, k, status);
}

// The checker's failure with no status is exactly this contract breach.
void RecordingDsc::nullWithoutStatusAt(uint64_t k) { DmiCheckFailNth(check_, k, DmiErrNone); }

void RecordingDsc::releaseReports(DmiStatus status) {
    // Kept here as well, since releaseFn answers a null release without asking the checker.
    releaseStatus_ = status;
    DmiCheckFailReleases(check_, status);
}

void RecordingDsc::resetLog() {
    calls_.clear();
    errors_.clear();
}

std::vector<Call> RecordingDsc::releases() const {
    std::vector<Call> out;
    for (const Call &c : calls_)
        if (c.kind == Call::Release) out.push_back(c);
    return out;
}

// The count is the checker's, so resetLog leaves it as it was.
uint64_t RecordingDsc::allocations() const {
    DmiCheckCounts counts;
    DmiCheckGetCounts(check_, &counts);
    return counts.allocations;
}

size_t RecordingDsc::live() const {
    DmiCheckCounts counts;
    DmiCheckGetCounts(check_, &counts);
    return static_cast<size_t>(counts.liveBlocks);
}

uint32_t RecordingDsc::sizeOf(const void *p) const {
    DmiCheckBlock info;
    return DmiCheckFindBlock(check_, p, &info) == DmiErrNone ? info.size : 0;
}

void *RecordingDsc::allocateFn(uint32_t size, void *context, DmiStatus *status) {
    auto *self = static_cast<RecordingDsc *>(context);
    EXPECT_NE(status, nullptr) << "allocate got no status place";
    if (status) {
        EXPECT_EQ(*status, DmiErrNone) << "status place not DmiErrNone on entry";
    }
    void *p = self->checked_->allocate(size, self->checked_->context, status);
    self->calls_.push_back({Call::Alloc, size, p});
    // Set before returning, because onErrorFn runs next and is given only a status. A later
    // success does not clear it.
    if (!p) t_failing = self;
    return p;
}

DmiStatus RecordingDsc::releaseFn(void *block, void *context) {
    auto *self = static_cast<RecordingDsc *>(context);
    if (!block) {
        self->nullRelease_ = true;
        ADD_FAILURE() << "release called with null";
        return self->releaseStatus_;
    }
    // A block the checker does not hold is reported through reportFn.
    const uint32_t size = self->sizeOf(block);
    // Asked before the release, after which the checker no longer holds the block. A double
    // release therefore adds no second entry to the log.
    const bool held = self->isLive(block);
    const DmiStatus st = self->checked_->release(block, self->checked_->context);
    if (held) self->calls_.push_back({Call::Release, size, block});
    return st;
}

void RecordingDsc::onErrorFn(DmiStatus status) {
    if (t_failing)
        t_failing->errors_.push_back(status);
    else
        ADD_FAILURE() << "onError without a failed allocation";
}

void RecordingDsc::reportFn(const DmiCheckReport *report, void *) { ADD_FAILURE() << report->message; }

// An op with 3 allocations runs 4 times: once undisturbed, with k = 0 handed to check, then with
// the 1st, 2nd and 3rd failing; 3 is returned. The op must allocate in the same order in each run,
// or k would hit another step than the one counted.
uint64_t sweepFailures(const std::function<void(RecordingDsc &)> &op,
                       const std::function<void(RecordingDsc &, uint64_t k)> &check) {
    uint64_t n;
    {
        RecordingDsc probe;
        op(probe);
        n = probe.allocations();
        check(probe, 0);
    }
    for (uint64_t k = 1; k <= n; ++k) {
        // A fresh recorder restarts the counting, so k is relative to this run, and its destructor
        // looks for this run's leaks alone.
        RecordingDsc rec;
        rec.failAt(k, kInjected);
        op(rec);
        check(rec, k);
    }
    return n;
}

}  // namespace tessrel::test
