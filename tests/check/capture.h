// SPDX-License-Identifier: MIT
// A checker whose reports are kept for the test to look at.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "tessrel_check.h"

namespace tessrel::test {

struct Report {
    DmiStatus kind;
    const void *address;
    uint32_t size;
    uint64_t sequence;
    uint64_t thread;
    std::string threadName, checker, message;
};

class Captured {
public:
    explicit Captured(DmiMemDsc *wrapped = nullptr, const char *name = "test")
        : check_(DmiCheckCreate(wrapped, name, nullptr)) {
        if (!check_) std::abort();
        DmiCheckSetReport(check_, keep, this);
    }
    ~Captured() { destroy(); }
    Captured(const Captured &) = delete;
    Captured &operator=(const Captured &) = delete;

    DmiCheck *check() const { return check_; }
    DmiMemDsc *dsc() const { return DmiCheckMemDsc(check_); }
    operator DmiMemDsc *() const { return dsc(); }
    DmiCheckCounts counts() const {
        DmiCheckCounts c;
        DmiCheckGetCounts(check_, &c);
        return c;
    }
    // Reports arrive from every thread that finds a problem; read them once
    // those threads are done (or joined).
    const std::vector<Report> &reports() const { return reports_; }
    std::vector<DmiStatus> kinds() const {
        std::lock_guard<std::mutex> hold(mutex_);
        std::vector<DmiStatus> out;
        for (const Report &r : reports_) out.push_back(r.kind);
        return out;
    }
    void clear() {
        std::lock_guard<std::mutex> hold(mutex_);
        reports_.clear();
    }

    // Destroy now (reports of leaks are kept); returns DmiCheckDestroy's status.
    DmiStatus destroy() {
        DmiCheck *c = check_;
        check_ = nullptr;
        return c ? DmiCheckDestroy(c) : DmiErrNone;
    }

private:
    static void keep(const DmiCheckReport *r, void *context) {
        auto *self = static_cast<Captured *>(context);
        std::lock_guard<std::mutex> hold(self->mutex_);
        self->reports_.push_back(
            {r->kind, r->address, r->size, r->sequence, r->thread, r->threadName, r->checker, r->message});
    }

    DmiCheck *check_;
    mutable std::mutex mutex_;
    std::vector<Report> reports_;
};

// Makes a checker the process default for a scope.
class DefaultIs {
public:
    explicit DefaultIs(DmiMemDsc *dsc) : old_(DmiGetDefaultMemDsc(nullptr)) { DmiSetDefaultMemDsc(dsc); }
    ~DefaultIs() { DmiSetDefaultMemDsc(old_); }
    DefaultIs(const DefaultIs &) = delete;
    DefaultIs &operator=(const DefaultIs &) = delete;

private:
    DmiMemDsc *old_;
};

inline bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

}  // namespace tessrel::test
