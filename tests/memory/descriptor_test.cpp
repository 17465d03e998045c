// SPDX-License-Identifier: MIT
// Descriptors and allocation dispatch.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "internal.h"
#include "support/recording.h"

using tessrel::test::Call;
using tessrel::test::kInjected;
using tessrel::test::RecordingDsc;

namespace {

// Puts the process default back however the test ends.
class DefaultScope {
public:
    // Takes the old default in the initialiser, before the body replaces it. The descriptor passed
    // in must outlive the scope, so the tests declare the scope after its RecordingDsc: locals are
    // destroyed in reverse order, and the default is restored while the recorder still exists.
    explicit DefaultScope(DmiMemDsc *dsc) : saved_(DmiGetDefaultMemDsc(nullptr)) { DmiSetDefaultMemDsc(dsc); }
    ~DefaultScope() { DmiSetDefaultMemDsc(saved_); }
    // A copy would restore the same saved default a second time, possibly undoing a later change.
    DefaultScope(const DefaultScope &) = delete;
    DefaultScope &operator=(const DefaultScope &) = delete;

private:
    DmiMemDsc *saved_;
};

// An allocate function that notes what it was handed and answers as told.
struct Probe {
    bool sawStatusPlace = false;
    // Starts at a value other than DmiErrNone (0), so a status place that was never read can't
    // pass for one that held none.
    DmiStatus statusOnEntry = 0xFFFFFFFFu;
    void *context = nullptr;
    uint32_t size = 0;
    void *answer = nullptr;

    // The context must point at a live Probe. Nothing is written to the status place, so the
    // status a test sees afterwards is what the dispatching call itself left there.
    static void *allocate(uint32_t size, void *context, DmiStatus *status) {
        auto *self = static_cast<Probe *>(context);
        self->sawStatusPlace = status != nullptr;
        if (status) self->statusOnEntry = *status;
        self->context = context;
        self->size = size;
        return self->answer;
    }
    // Frees nothing, which lets `answer` point at an array on the stack.
    static DmiStatus release(void *, void *) { return DmiErrNone; }
};

}  // namespace

TEST(Descriptor, DefaultIsSystemAtLoad) {
    // A value other than DmiErrNone, so the check below passes only if the call wrote the status.
    DmiStatus st = 1;
    EXPECT_EQ(DmiGetDefaultMemDsc(&st), DmiGetSysMemDsc(nullptr));
    EXPECT_EQ(st, DmiErrNone);
    st = 1;
    DmiMemDsc *sys = DmiGetSysMemDsc(&st);
    EXPECT_EQ(st, DmiErrNone);
    EXPECT_EQ(sys->allocate, &DmiSysAlloc);
    EXPECT_EQ(sys->release, &DmiSysFree);
    EXPECT_EQ(sys->onError, nullptr);
    EXPECT_EQ(sys->context, nullptr);
}

TEST(Descriptor, NullDescriptorAllocatesFromTheHeapByDefault) {
    // Never installed as the default, so its call log must stay empty.
    RecordingDsc bystander;
    DmiStatus st = 1;
    void *p = DmiAlloc(40, nullptr, &st);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(st, DmiErrNone);
    // Writes the whole requested size, so a block shorter than 40 bytes shows up under a
    // sanitizer.
    std::memset(p, 0x11, 40);
    // A heap block: the system descriptor's release takes it (sanitizers
    // and valgrind object to anything else).
    EXPECT_EQ(DmiFree(p, DmiGetSysMemDsc(nullptr)), DmiErrNone);
    EXPECT_TRUE(bystander.calls().empty());
}

TEST(Descriptor, SetDefaultOfNullChangesNothing) {
    RecordingDsc rec;
    DefaultScope scope(rec);
    EXPECT_EQ(DmiSetDefaultMemDsc(nullptr), DmiErrNone);
    EXPECT_EQ(DmiGetDefaultMemDsc(nullptr), rec.dsc());
}

TEST(Descriptor, DefaultIsReadAfreshByEveryNullDescriptorCall) {
    RecordingDsc first, second;
    void *a = nullptr;
    void *b = nullptr;
    {
        DefaultScope scope(first);
        a = DmiAlloc(8, nullptr, nullptr);
        // Replaces the default inside the scope. The destructor still restores what was saved
        // before `first` was installed, not `first`.
        DmiSetDefaultMemDsc(second);
        b = DmiAlloc(16, nullptr, nullptr);
        // A null-descriptor release goes to the default of the moment.
        EXPECT_EQ(DmiFree(b, nullptr), DmiErrNone);
    }
    EXPECT_EQ(DmiGetDefaultMemDsc(nullptr), DmiGetSysMemDsc(nullptr));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(first.allocations(), 1u);
    EXPECT_TRUE(first.isLive(a));
    EXPECT_EQ(second.allocations(), 1u);
    EXPECT_EQ(second.live(), 0u);
    // `first` has to be named here: the default is the system descriptor again, and a null
    // descriptor would hand it a block it didn't make.
    EXPECT_EQ(DmiFree(a, first), DmiErrNone);
}

TEST(Descriptor, FreeOfNullCallsNothing) {
    RecordingDsc rec;
    // If either call below reached release, it would return kInjected instead of DmiErrNone.
    rec.releaseReports(kInjected);
    EXPECT_EQ(DmiFree(nullptr, rec), DmiErrNone);
    {
        DefaultScope scope(rec);
        EXPECT_EQ(DmiFree(nullptr, nullptr), DmiErrNone);
    }
    EXPECT_TRUE(rec.calls().empty());
}

TEST(Descriptor, FreeReturnsTheReleaseStatusUnchanged) {
    for (DmiStatus s : {DmiErrNone, DmiErrOutOfMemory, kInjected, DmiStatus{0xFFFFFFFFu}}) {
        RecordingDsc rec;
        rec.releaseReports(s);
        void *named = DmiAlloc(4, rec, nullptr);
        // Allocated through the named descriptor but released through the default. Both lead to
        // `rec`, so the block still goes back to its maker.
        void *byDefault = DmiAlloc(4, rec, nullptr);
        EXPECT_EQ(DmiFree(named, rec), s);
        DefaultScope scope(rec);
        EXPECT_EQ(DmiFree(byDefault, nullptr), s);
        ASSERT_EQ(rec.releases().size(), 2u);
        EXPECT_EQ(rec.releases()[0].block, named);
        EXPECT_EQ(rec.releases()[1].block, byDefault);
    }
}

TEST(Descriptor, FailedAllocationReportsItsStatusAndTellsOnErrorOnce) {
    constexpr DmiStatus kS = 0x1234u;
    for (bool zeroed : {false, true}) {
        SCOPED_TRACE(zeroed ? "DmiAllocZeroed" : "DmiAlloc");
        RecordingDsc rec;
        // The first allocation fails with kS, a status picked by the test, so finding kS
        // afterwards shows it was passed on and not replaced by a fixed code.
        rec.failAt(1, kS);
        DmiStatus st = DmiErrNone;
        void *p = zeroed ? DmiAllocZeroed(32, rec, &st) : DmiAlloc(32, rec, &st);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(st, kS);
        EXPECT_EQ(rec.errors(), std::vector<DmiStatus>{kS});
        // One call of exactly 32 bytes: the failure isn't retried, and the zeroing variant asks
        // for no extra room.
        ASSERT_EQ(rec.calls().size(), 1u);
        EXPECT_EQ(rec.calls()[0].size, 32u);
    }
}

TEST(Descriptor, FailedAllocationWithoutOnErrorOrStatusPlace) {
    // Both ways of reporting are absent at once, so the null result is the only sign of failure
    // and neither null pointer may be used.
    RecordingDsc rec(/*withOnError=*/false);
    rec.failAt(1, kInjected);
    EXPECT_EQ(DmiAlloc(8, rec, nullptr), nullptr);
    EXPECT_EQ(rec.allocations(), 1u);
}

TEST(Descriptor, SuccessfulAllocationNeverCallsOnError) {
    RecordingDsc rec;
    DmiStatus st = kInjected;  // overwritten on success too
    void *p = DmiAlloc(12, rec, &st);
    void *q = DmiAllocZeroed(12, rec, nullptr);
    EXPECT_EQ(st, DmiErrNone);
    EXPECT_TRUE(rec.errors().empty());
    DmiFree(p, rec);
    DmiFree(q, rec);
}

TEST(Descriptor, AllocateAlwaysGetsAStatusPlaceHoldingNone) {
    Probe probe;
    unsigned char block[8];
    probe.answer = block;
    DmiMemDsc dsc{Probe::allocate, Probe::release, nullptr, &probe};
    EXPECT_EQ(DmiAlloc(8, &dsc, nullptr), block);
    EXPECT_TRUE(probe.sawStatusPlace);
    EXPECT_EQ(probe.statusOnEntry, DmiErrNone);
    EXPECT_EQ(probe.context, &probe);
    EXPECT_EQ(probe.size, 8u);

    // The caller's place is reset before allocate sees it.
    probe = Probe{};
    // The reset above also cleared `answer`, and a null answer would turn this into a failed
    // allocation. `dsc` needs no change, as its context still points at the same object.
    probe.answer = block;
    DmiStatus st = kInjected;
    EXPECT_EQ(DmiAlloc(3, &dsc, &st), block);
    EXPECT_EQ(probe.statusOnEntry, DmiErrNone);
    EXPECT_EQ(st, DmiErrNone);
}

TEST(Descriptor, NullWithoutStatusReportsNoneAndTellsOnError) {
    RecordingDsc rec;
    // Allocate returns null but leaves the status alone, so the DmiErrNone stored before the call
    // survives. A caller must therefore test the pointer: the status alone can't tell this failure
    // from success.
    rec.nullWithoutStatusAt(1);
    DmiStatus st = kInjected;
    EXPECT_EQ(DmiAlloc(8, rec, &st), nullptr);
    EXPECT_EQ(st, DmiErrNone);
    EXPECT_EQ(rec.errors(), std::vector<DmiStatus>{DmiErrNone});
}

TEST(Descriptor, AllocZeroedClearsReusedMemory) {
    RecordingDsc rec;
    // New blocks come filled with 0xA5 bytes.
    for (uint32_t size : {1u, 7u, 28u, 4096u}) {
        DmiStatus st = kInjected;
        auto *p = static_cast<unsigned char *>(DmiAllocZeroed(size, rec, &st));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(st, DmiErrNone);
        // The descriptor is asked for the exact size, with no rounding: 7 stays 7.
        EXPECT_EQ(rec.sizeOf(p), size);
        for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0) << "byte " << i << " of " << size;
        DmiFree(p, rec);  // the guard bytes show nothing past `size` was touched
    }
    // A null descriptor reaches the default's memory the same way.
    DefaultScope scope(rec);
    auto *p = static_cast<unsigned char *>(DmiAllocZeroed(64, nullptr, nullptr));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0);
    DmiFree(p, nullptr);
}

TEST(Descriptor, CreateStoresTheFieldsInOrder) {
    int context = 0;
    DmiStatus st = kInjected;
    DmiMemDsc *dsc = DmiCreateMemDsc(Probe::allocate, Probe::release, nullptr, &context, &st);
    ASSERT_NE(dsc, nullptr);
    EXPECT_EQ(st, DmiErrNone);
    EXPECT_EQ(dsc->allocate, &Probe::allocate);
    EXPECT_EQ(dsc->release, &Probe::release);
    EXPECT_EQ(dsc->onError, nullptr);
    EXPECT_EQ(dsc->context, &context);
    EXPECT_EQ(DmiDestroyMemDsc(dsc), DmiErrNone);

    // A created descriptor dispatches like any other, context included.
    RecordingDsc rec;
    // Shares the recorder's context, so calls through `copy` are logged in `rec`.
    DmiMemDsc *copy = DmiCreateMemDsc(rec.dsc()->allocate, rec.dsc()->release, rec.dsc()->onError,
                                      rec.dsc()->context, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->onError, rec.dsc()->onError);
    // The 5-byte request is allocation 1 and succeeds; the 6-byte one is allocation 2 and fails,
    // leaving `p` live.
    rec.failAt(2, kInjected);
    void *p = DmiAlloc(5, copy, &st);
    EXPECT_EQ(DmiAlloc(6, copy, &st), nullptr);
    EXPECT_EQ(st, kInjected);
    EXPECT_EQ(rec.errors(), std::vector<DmiStatus>{kInjected});
    EXPECT_TRUE(rec.isLive(p));
    // Must come before the descriptor is destroyed, since the release is dispatched through it.
    EXPECT_EQ(DmiFree(p, copy), DmiErrNone);
    EXPECT_EQ(DmiDestroyMemDsc(copy), DmiErrNone);
}

TEST(Descriptor, NullReleasesReportNone) {
    EXPECT_EQ(DmiDestroyMemDsc(nullptr), DmiErrNone);
    EXPECT_EQ(DmiSysFree(nullptr, nullptr), DmiErrNone);
    // Address 1 can't be dereferenced, so the context must go unread even when there is no block.
    EXPECT_EQ(DmiSysFree(nullptr, reinterpret_cast<void *>(0x1)), DmiErrNone);
}

TEST(Descriptor, SystemFunctionsIgnoreTheirContext) {
    int junk = 0;
    // Null, a real object and an all-ones address: reading through the first or last would fault.
    void *contexts[] = {nullptr, &junk, reinterpret_cast<void *>(~uintptr_t{0})};
    for (void *context : contexts) {
        DmiStatus st = kInjected;
        void *p = DmiSysAlloc(24, context, &st);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(st, DmiErrNone);
        std::memset(p, 0x5A, 24);
        EXPECT_EQ(DmiSysFree(p, context), DmiErrNone);
        p = DmiSysAlloc(1, context, nullptr);  // the status place is optional
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(DmiSysFree(p, context), DmiErrNone);
    }
    // In a caller's own descriptor with a context of its choice.
    DmiMemDsc own{DmiSysAlloc, DmiSysFree, nullptr, &junk};
    void *p = DmiAlloc(10, &own, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(DmiFree(p, &own), DmiErrNone);
}
