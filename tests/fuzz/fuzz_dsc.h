// SPDX-License-Identifier: MIT
// A small recording descriptor for the fuzz targets (no GoogleTest): counts
// allocations and releases, tracks live blocks, fills new blocks with
// garbage, fails the k-th allocation with a status, makes releases report a
// status, and records onError calls. FUZZ_CHECK aborts with a message, which
// libFuzzer turns into a crash report with the input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "tessrel.h"

#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

namespace tessrel::fuzz {

inline constexpr DmiStatus kInjected = 0x7E57u;
inline constexpr DmiStatus kReleaseFails = 0x7E58u;

class FuzzDsc {
public:
    FuzzDsc() : dsc_{allocateFn, releaseFn, onErrorFn, this} {}
    ~FuzzDsc() {
        for (void *p : live_) std::free(p);
        if (current() == this) current() = nullptr;
    }
    FuzzDsc(const FuzzDsc &) = delete;
    FuzzDsc &operator=(const FuzzDsc &) = delete;

    DmiMemDsc *dsc() { return &dsc_; }
    // The k-th allocation from now (1-based; 0: none) fails with `status`.
    void failAt(uint64_t k, DmiStatus status = kInjected) {
        failAt_ = k ? allocations_ + k : 0;
        failStatus_ = status;
    }
    void releaseReports(DmiStatus status) { releaseStatus_ = status; }

    uint64_t allocations() const { return allocations_; }  // attempts, failed ones included
    uint64_t failed() const { return failed_; }
    uint64_t releases() const { return releases_; }
    size_t live() const { return live_.size(); }
    bool holds(const void *p) const { return live_.count(const_cast<void *>(p)) != 0; }
    bool misused() const { return misused_; }  // a release of null or of a block not held
    const std::vector<DmiStatus> &errors() const { return errors_; }

private:
    static FuzzDsc *&current() {
        static FuzzDsc *c = nullptr;
        return c;
    }
    static void *allocateFn(uint32_t size, void *context, DmiStatus *status) {
        auto *self = static_cast<FuzzDsc *>(context);
        FUZZ_CHECK(status && *status == DmiErrNone);
        if (++self->allocations_ == self->failAt_) {
            ++self->failed_;
            *status = self->failStatus_;
            current() = self;
            return nullptr;
        }
        void *p = std::malloc(size ? size : 1);
        FUZZ_CHECK(p);
        std::memset(p, 0xA5, size);
        self->live_.insert(p);
        return p;
    }
    static DmiStatus releaseFn(void *block, void *context) {
        auto *self = static_cast<FuzzDsc *>(context);
        ++self->releases_;
        if (!block || !self->live_.erase(block)) {
            self->misused_ = true;
            return self->releaseStatus_;
        }
        std::free(block);
        return self->releaseStatus_;
    }
    static void onErrorFn(DmiStatus status) {
        FUZZ_CHECK(current());
        current()->errors_.push_back(status);
    }

    DmiMemDsc dsc_;
    std::unordered_set<void *> live_;
    std::vector<DmiStatus> errors_;
    uint64_t allocations_ = 0, failed_ = 0, releases_ = 0, failAt_ = 0;
    DmiStatus failStatus_ = kInjected;
    DmiStatus releaseStatus_ = DmiErrNone;
    bool misused_ = false;
};

}  // namespace tessrel::fuzz
