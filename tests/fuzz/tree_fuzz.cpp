// SPDX-License-Identifier: MIT
// Fuzz target: a record tree of any type, decoded from the input, is
// duplicated and copied through a recording descriptor with one allocation
// failing at an input-chosen point (or none), and perhaps every release
// failing. A success must be faithful byte for byte and make exactly the
// blocks of the tree; a failure must report the injected status once
// through onError and roll back (null duplicate, emptied destination, a list
// keeping its count); afterwards nothing may be live.
//
// Input: [type] [duplicate's failing allocation] [copy's] [flags] tree...
#include "fuzz/fuzz_dsc.h"
#include "fuzz/tree_codec.h"

using namespace tessrel::trees;
using tessrel::fuzz::FuzzDsc;
using tessrel::fuzz::kInjected;
using tessrel::fuzz::kReleaseFails;

namespace {

struct Plan {
    uint64_t dupFail;   // 0: no failure
    uint64_t copyFail;  // 0: no failure
    bool releaseFails;
};

void expectClean(const FuzzDsc &rec) {
    FUZZ_CHECK(rec.live() == 0);
    FUZZ_CHECK(!rec.misused());
    FUZZ_CHECK(rec.releases() == rec.allocations() - rec.failed());  // every block offered exactly once
}

void expectFailure(const FuzzDsc &rec, DmiStatus st, uint64_t k) {
    FUZZ_CHECK(st == kInjected);
    FUZZ_CHECK(rec.allocations() == k);  // nothing retried, nothing attempted after the failure
    FUZZ_CHECK(rec.errors().size() == 1 && rec.errors()[0] == kInjected);
}

template <class T>
void duplicate(const T &src, const Plan &plan) {
    FuzzDsc rec;
    if (plan.releaseFails) rec.releaseReports(kReleaseFails);
    rec.failAt(plan.dupFail);
    const uint64_t n = dupBlocks(src);
    T *result = reinterpret_cast<T *>(&rec);  // must be overwritten on every path
    const DmiStatus st = Record<T>::dup(&result, &src, rec.dsc());
    if (plan.dupFail && plan.dupFail <= n) {
        expectFailure(rec, st, plan.dupFail);
        FUZZ_CHECK(result == nullptr);
    } else {
        FUZZ_CHECK(st == DmiErrNone);
        FUZZ_CHECK(rec.allocations() == n && rec.errors().empty());
        FUZZ_CHECK(rec.holds(result));
        if constexpr (std::is_same_v<T, DmiNodeAddress>)
            FUZZ_CHECK(rebuiltAddress(src, *result));
        else
            FUZZ_CHECK(faithful(src, *result));
        const DmiStatus freed = Record<T>::release(result, rec.dsc());
        FUZZ_CHECK(freed == (plan.releaseFails && freeReportsRelease<T> ? kReleaseFails : DmiErrNone));
    }
    expectClean(rec);
}

template <class T>
void copy(const T &src, const Plan &plan) {
    DmiMemDsc *sys = DmiGetSysMemDsc(nullptr);
    DmiStatus st = 1;
    T *dst = makeLike<T>(src, sys, &st);
    FUZZ_CHECK(dst && st == DmiErrNone);
    const void *array = nullptr;
    if constexpr (tessrel::isList<T>) array = dst->list;

    FuzzDsc rec;
    if (plan.releaseFails) rec.releaseReports(kReleaseFails);
    rec.failAt(plan.copyFail);
    // A list copy fills the array it is given; a record copy makes every
    // block below the record.
    const uint64_t n = blocks(src) - (tessrel::isList<T> ? 1 : 0);
    st = Record<T>::copy(dst, &src, rec.dsc());
    if (plan.copyFail && plan.copyFail <= n) {
        expectFailure(rec, st, plan.copyFail);
        if constexpr (tessrel::isList<T>)
            FUZZ_CHECK(emptiedList(*dst, src, static_cast<const tessrel::ListElement<T> *>(array)));
        else
            FUZZ_CHECK(emptied(*dst, src));
    } else {
        FUZZ_CHECK(st == DmiErrNone);
        FUZZ_CHECK(rec.allocations() == n && rec.errors().empty());
        FUZZ_CHECK(faithful(src, *dst));
        if constexpr (tessrel::isList<T>) FUZZ_CHECK(dst->list == array);
        if constexpr (hasClear<T>) clearRecord(dst, rec.dsc());
    }
    expectClean(rec);
    // Whatever the copy made is gone: the rest goes back to the heap.
    FUZZ_CHECK(Record<T>::release(dst, sys) == DmiErrNone);
}

template <class T>
void roundTrip(Source &s, const Plan &plan) {
    T *src = root<T>(s);
    duplicate(*src, plan);
    copy(*src, plan);
    destroy(src);
}

// The constructors that take content: texts and bytes from the input.
void constructors(Source &s, const Plan &plan) {
    char texts[3][40];
    const char *args[3];
    for (int t = 0; t < 3; ++t) {
        const uint8_t len = s.byte() % 40;  // 39 or less: room for the terminator
        for (uint8_t i = 0; i < len; ++i) texts[t][i] = static_cast<char>(s.byte() | 1);
        texts[t][len] = 0;
        args[t] = s.present() ? texts[t] : nullptr;
    }
    uint16_t wide[20];
    const uint8_t wlen = s.byte() % 20;
    for (uint8_t i = 0; i < wlen; ++i) wide[i] = static_cast<uint16_t>(s.number() | 1);
    wide[wlen] = 0;
    uint8_t bytes[48];
    const uint8_t nbytes = s.byte() % 48;
    for (uint8_t i = 0; i < nbytes; ++i) bytes[i] = s.byte();

    auto run = [&](uint64_t n, auto make, auto check) {
        FuzzDsc rec;
        if (plan.releaseFails) rec.releaseReports(kReleaseFails);
        rec.failAt(plan.dupFail);
        DmiStatus st = 1;
        auto *made = make(rec.dsc(), &st);
        if (plan.dupFail && plan.dupFail <= n) {
            expectFailure(rec, st, plan.dupFail);
            FUZZ_CHECK(made == nullptr);
        } else {
            FUZZ_CHECK(st == DmiErrNone && made && rec.allocations() == n);
            check(*made);
            using T = std::remove_pointer_t<decltype(made)>;
            Record<T>::release(made, rec.dsc());
        }
        expectClean(rec);
    };
    auto text = [](const DmiString &str, const void *want, uint32_t size) {
        FUZZ_CHECK(str.size == size && (size == 0 ? !str.body : std::memcmp(str.body, want, size) == 0));
    };
    run(2, [&](DmiMemDsc *d, DmiStatus *st) { return DmiNewString(texts[0], d, st); },
        [&](const DmiString &str) { text(str, texts[0], static_cast<uint32_t>(std::strlen(texts[0]) + 1)); });
    run(2, [&](DmiMemDsc *d, DmiStatus *st) { return DmiNewUnicodeString(wide, d, st); },
        [&](const DmiString &str) { text(str, wide, 2u * (wlen + 1u)); });
    run(nbytes ? 2 : 1, [&](DmiMemDsc *d, DmiStatus *st) { return DmiNewOctetString(nbytes, bytes, d, st); },
        [&](const DmiString &str) { text(str, bytes, nbytes); });
    uint64_t n = 1;
    for (const char *a : args) n += a ? 2 : 0;
    run(n, [&](DmiMemDsc *d, DmiStatus *st) { return DmiNewNodeAddress(args[0], args[1], args[2], d, st); },
        [&](const DmiNodeAddress &addr) {
            DmiString *const fields[3] = {addr.address, addr.rpc, addr.transport};
            for (int t = 0; t < 3; ++t) {
                if (!args[t]) {
                    FUZZ_CHECK(!fields[t]);
                } else {
                    FUZZ_CHECK(fields[t]);
                    text(*fields[t], args[t], static_cast<uint32_t>(std::strlen(args[t]) + 1));
                }
            }
        });
}

using Case = void (*)(Source &, const Plan &);
#define TREE_CASE(Name) roundTrip<Dmi##Name>,
constexpr Case kCases[] = {TREES_EACH_TYPE(TREE_CASE) constructors};
#undef TREE_CASE

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4) return 0;
    // Small failure points are the interesting ones; 0 means none.
    const Plan plan{data[1] % 64u, data[2] % 64u, (data[3] & 1) != 0};
    Source s(data + 4, size - 4);
    kCases[data[0] % (sizeof kCases / sizeof kCases[0])](s, plan);
    return 0;
}
