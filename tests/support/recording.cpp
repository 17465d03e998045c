#include "recording.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace tessrel::test {
namespace {

// Guard bytes around every block catch writes outside what was asked for.
constexpr size_t kGuard = 16;
constexpr unsigned char kGuardByte = 0xFD;

// onError has no context; the recorder that last failed an allocation on
// this thread is the one it belongs to (it runs right after allocate).
thread_local RecordingDsc *t_failing = nullptr;

}  // namespace

RecordingDsc::RecordingDsc(bool withOnError)
    : dsc_{allocateFn, releaseFn, withOnError ? onErrorFn : nullptr, this} {}

RecordingDsc::~RecordingDsc() {
    if (!allowLeaks_ && !live_.empty()) ADD_FAILURE() << live_.size() << " block(s) still live";
    for (auto &[p, size] : live_) std::free(static_cast<unsigned char *>(p) - kGuard);
    if (t_failing == this) t_failing = nullptr;
}

void RecordingDsc::failAt(uint64_t k, DmiStatus status, bool repeat) {
    failFrom_ = allocCount_ + k;
    failStatus_ = status;
    failRepeat_ = repeat;
}

void RecordingDsc::nullWithoutStatusAt(uint64_t k) { nullAt_ = allocCount_ + k; }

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

uint32_t RecordingDsc::sizeOf(const void *p) const {
    auto it = live_.find(const_cast<void *>(p));
    return it == live_.end() ? 0 : it->second;
}

void *RecordingDsc::allocateFn(uint32_t size, void *context, DmiStatus *status) {
    auto *self = static_cast<RecordingDsc *>(context);
    EXPECT_NE(status, nullptr) << "allocate got no status place";
    if (status) {
        EXPECT_EQ(*status, DmiErrNone) << "status place not DmiErrNone on entry";
    }
    const uint64_t n = ++self->allocCount_;
    const bool fail = self->failFrom_ && (n == self->failFrom_ || (self->failRepeat_ && n > self->failFrom_));
    if (fail || n == self->nullAt_) {
        if (fail && status) *status = self->failStatus_;
        self->calls_.push_back({Call::Alloc, size, nullptr});
        t_failing = self;
        return nullptr;
    }
    auto *raw = static_cast<unsigned char *>(std::malloc(size + 2 * kGuard));
    if (!raw) {
        if (status) *status = DmiErrOutOfMemory;
        return nullptr;
    }
    std::memset(raw, kGuardByte, kGuard);
    std::memset(raw + kGuard + size, kGuardByte, kGuard);
    unsigned char *p = raw + kGuard;
    if (self->garbage_) std::memset(p, 0xA5, size);
    self->live_[p] = size;
    self->calls_.push_back({Call::Alloc, size, p});
    return p;
}

DmiStatus RecordingDsc::releaseFn(void *block, void *context) {
    auto *self = static_cast<RecordingDsc *>(context);
    if (!block) {
        self->nullRelease_ = true;
        ADD_FAILURE() << "release called with null";
        return self->releaseStatus_;
    }
    auto it = self->live_.find(block);
    if (it == self->live_.end()) {
        ADD_FAILURE() << "release of a block this descriptor does not hold: " << block;
        return self->releaseStatus_;
    }
    const uint32_t size = it->second;
    auto *raw = static_cast<unsigned char *>(block) - kGuard;
    for (size_t i = 0; i < kGuard; ++i) {
        if (raw[i] != kGuardByte || raw[kGuard + size + i] != kGuardByte) {
            ADD_FAILURE() << "guard bytes overwritten around a block of " << size << " bytes";
            break;
        }
    }
    self->live_.erase(it);
    self->calls_.push_back({Call::Release, size, block});
    std::free(raw);
    return self->releaseStatus_;
}

void RecordingDsc::onErrorFn(DmiStatus status) {
    if (t_failing)
        t_failing->errors_.push_back(status);
    else
        ADD_FAILURE() << "onError without a failed allocation";
}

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
        RecordingDsc rec;
        rec.failAt(k, kInjected);
        op(rec);
        check(rec, k);
    }
    return n;
}

}  // namespace tessrel::test
