// SPDX-License-Identifier: MIT
// tessrel_check.hpp - the checking descriptor of tessrel_check.h as a C++17
// object: tessrel::CheckedMemDsc owns a checker and reports its leaks when
// it goes out of scope. Header-only over the tessrel_check library (link
// tessrel::check); throws nothing.
//
//   tessrel::CheckedMemDsc checked;           // over the system descriptor
//   auto row = tessrel::make<DmiRowData>(checked);
//   ...                                       // leaks reported at the end
//
// Like a PoolMemDsc, the checker owns the handles of tessrel.hpp made
// through it (by name or through its bare descriptor): its end (or
// destroy()) empties every one still alive, whose blocks it then reports as
// leaks, so handles and checker may be declared in any order. The thread
// rules of tessrel.hpp's owners apply: the checker's C functions may be
// called from any thread, but its handles are made and released on one
// thread at a time.
#ifndef TESSREL_CHECK_HPP
#define TESSREL_CHECK_HPP

#if !defined(__cplusplus)
#error "tessrel_check.hpp is a C++17 header; C sources include tessrel_check.h instead"
#elif __cplusplus < 201703L && !(defined(_MSVC_LANG) && _MSVC_LANG >= 201703L)
#error "tessrel_check.hpp needs C++17 or later"
#else  // the rest of the file

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>
#include <utility>

#include "tessrel.hpp"
#include "tessrel_check.h"

namespace tessrel {

class CheckedMemDsc : public detail::Owner {
public:
    // A failure leaves the object empty (test it with operator bool) and
    // writes DmiErrOutOfMemory through `status`, if given.
    explicit CheckedMemDsc(DmiMemDsc *wrapped = nullptr, const char *name = nullptr,
                           DmiStatus *status = nullptr) noexcept
        : Owner(nullptr), check_(DmiCheckCreate(wrapped, name, status)) {
        if (check_) bind(DmiCheckMemDsc(check_));
    }
    // Empties its handles, reports every block still live as a leak, then
    // releases them.
    ~CheckedMemDsc() { destroy(); }
    CheckedMemDsc(CheckedMemDsc &&other) noexcept : Owner(std::move(other)), check_(other.check_) {
        other.check_ = nullptr;
    }
    CheckedMemDsc &operator=(CheckedMemDsc &&other) noexcept {
        if (this != &other) {
            destroy();
            Owner::operator=(std::move(other));
            check_ = other.check_;
            other.check_ = nullptr;
        }
        return *this;
    }
    CheckedMemDsc(const CheckedMemDsc &) = delete;
    CheckedMemDsc &operator=(const CheckedMemDsc &) = delete;

    explicit operator bool() const noexcept { return check_ != nullptr; }
    DmiCheck *check() const noexcept { return check_; }
    DmiMemDsc *dsc() const noexcept { return dsc_; }
    operator DmiMemDsc *() const noexcept { return dsc_; }
    // Handles made through the checker and still holding a tree.
    std::size_t handles() const noexcept { return handleCount(); }

    DmiCheckCounts counts() const noexcept {
        DmiCheckCounts c{};
        if (check_) DmiCheckGetCounts(check_, &c);
        return c;
    }
    uint64_t live() const noexcept { return counts().liveBlocks; }
    DmiStatus printLeaks(FILE *stream = nullptr) const noexcept {
        return check_ ? DmiCheckPrintLeaks(check_, stream) : DmiErrNone;
    }
    DmiStatus verify() const noexcept { return check_ ? DmiCheckVerify(check_) : DmiErrNone; }
    void onReport(DmiCheckReportFn fn, void *context = nullptr) const noexcept {
        if (check_) DmiCheckSetReport(check_, fn, context);
    }

    // Calls fn(const DmiCheckBlock &) for each live block, oldest first; the
    // walk ends if fn releases the block it is given.
    template <class Fn>
    void forEachLive(Fn &&fn) const {
        DmiCheckBlock b{};
        if (!check_ || DmiCheckFirstBlock(check_, &b) != DmiErrNone) return;
        do {
            const void *at = b.address;
            fn(static_cast<const DmiCheckBlock &>(b));
            if (DmiCheckNextBlock(check_, at, &b) != DmiErrNone) break;
        } while (true);
    }

    // Sweeps op(DmiMemDsc *) -> DmiStatus, any callable (DmiCheckSweep).
    template <class Op>
    DmiStatus sweep(Op &&op, DmiStatus status, bool repeat = false, DmiCheckSweepResult *result = nullptr) {
        using F = std::remove_reference_t<Op>;
        auto call = [](DmiMemDsc *dsc, void *context) -> DmiStatus { return (*static_cast<F *>(context))(dsc); };
        F *target = &op;
        return check_ ? DmiCheckSweep(check_, call, const_cast<void *>(static_cast<const void *>(target)), status,
                                      repeat ? 1 : 0, result)
                      : DmiErrNone;
    }

    // Report leaks and destroy the checker now; the object becomes empty.
    // DmiCheckErrLeak when blocks were still live.
    DmiStatus destroy() noexcept {
        orphanAll();
        bind(nullptr);
        DmiCheck *c = check_;
        check_ = nullptr;
        return DmiCheckDestroy(c);
    }

private:
    DmiCheck *check_;
};

}  // namespace tessrel

#endif  // C++17
#endif  // TESSREL_CHECK_HPP
