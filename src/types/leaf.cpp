// SPDX-License-Identifier: MIT
// Strings, octet strings, timestamps and data unions (their algorithms are
// in leaf.h), and the 16-bit text routines.
//
// DmiCopyOctetString and DmiDupOctetString are second names of the very
// functions DmiCopyString and DmiDupString: aliases, not wrappers.
#include "types/describe.h"
#include "types/records.h"

using namespace tessrel::detail;

namespace {

// Characters before the terminator, or `most` if there are at least that
// many. Counted in size_t: no text the process can hold makes it wrap.
size_t wcsLength(const uint16_t *text, size_t most) noexcept {
    size_t n = 0;
    while (n < most && text[n]) ++n;
    return n;
}

}  // namespace

extern "C" {

DmiTimestamp *DmiNewTimestamp(DmiMemDsc *dsc, DmiStatus *status) {
    return runTree(dsc, true, [&](auto d) { return Ops<DmiTimestamp>::make(d, status); });
}
DmiStatus DmiFreeTimestamp(DmiTimestamp *ts, DmiMemDsc *dsc) {
    return runTree(dsc, ts != nullptr, [&](auto d) { return Ops<DmiTimestamp>::destroy(ts, d); });
}
TESSREL_DEFINE_COPY(Timestamp)

// A null text makes an empty string: the record alone, no body.
DmiString *DmiNewString(const char *text, DmiMemDsc *dsc, DmiStatus *status) {
    const uint64_t length = text ? std::strlen(text) : 0;
    const uint64_t size = text ? length + 1 : 0;
    return runTree(dsc, true, [&](auto d) { return newString(text, length, size, d, status); });
}

DmiString *DmiNewUnicodeString(const uint16_t *text, DmiMemDsc *dsc, DmiStatus *status) {
    // Measured no further than the longest text whose size fits 32 bits: a
    // longer one is refused unseen past that point.
    constexpr size_t kMost = UINT32_MAX / 2 - 1;
    const uint64_t length = text ? wcsLength(text, kMost + 1) : 0;
    const uint64_t size = text ? (length + 1) * 2 : 0;
    return runTree(dsc, true, [&](auto d) { return newString(text, length * 2, size, d, status); });
}

DmiOctetString *DmiNewOctetString(uint32_t size, const void *bytes, DmiMemDsc *dsc, DmiStatus *status) {
    return runTree(dsc, true, [&](auto d) { return newString(bytes, size, size, d, status); });
}

DmiStatus DmiFreeString(DmiString *str, DmiMemDsc *dsc) {
    return runTree(dsc, str != nullptr, [&](auto d) { return Ops<DmiString>::destroy(str, d); });
}
DmiStatus DmiFreeOctetString(DmiOctetString *str, DmiMemDsc *dsc) {
    return runTree(dsc, str != nullptr, [&](auto d) { return Ops<DmiString>::destroy(str, d); });
}
TESSREL_DEFINE_COPY(String)
// g++ wants an alias as nothrow as its -fno-exceptions target; clang takes
// the attribute for a noexcept that the header does not declare.
#if defined(__clang__)
#  define TESSREL_ALIAS(target) __attribute__((alias(target)))
#else
#  define TESSREL_ALIAS(target) __attribute__((alias(target), nothrow))
#endif
DmiStatus DmiCopyOctetString(DmiOctetString *, const DmiOctetString *, DmiMemDsc *) TESSREL_ALIAS("DmiCopyString");
DmiStatus DmiDupOctetString(DmiOctetString **, const DmiOctetString *, DmiMemDsc *) TESSREL_ALIAS("DmiDupString");

DmiStatus DmiClearString(DmiString *str, DmiMemDsc *dsc) noexcept {
    return runTree(dsc, true, [&](auto d) { return Ops<DmiString>::clear(str, d); });
}
DmiStatus DmiClearOctetString(DmiOctetString *str, DmiMemDsc *dsc) noexcept {
    return runTree(dsc, true, [&](auto d) { return Ops<DmiString>::clear(str, d); });
}

DmiDataUnion *DmiNewDataUnion(DmiMemDsc *dsc, DmiStatus *status) {
    return runTree(dsc, true, [&](auto d) { return Ops<DmiDataUnion>::make(d, status); });
}
DmiStatus DmiFreeDataUnion(DmiDataUnion *u, DmiMemDsc *dsc) {
    return runTree(dsc, u != nullptr, [&](auto d) { return Ops<DmiDataUnion>::destroy(u, d); });
}
DmiStatus DmiClearDataUnion(DmiDataUnion *u, DmiMemDsc *dsc) noexcept {
    return runTree(dsc, true, [&](auto d) { return Ops<DmiDataUnion>::clear(u, d); });
}
TESSREL_DEFINE_COPY(DataUnion)

size_t DmiWcsLen(const uint16_t *text) noexcept { return text ? wcsLength(text, SIZE_MAX) : 0; }

uint16_t *DmiWcsCpy(uint16_t *dst, const uint16_t *src) noexcept {
    uint16_t *d = dst;
    while ((*d++ = *src++) != 0) {
    }
    return dst;
}

int32_t DmiWcsCmp(const uint16_t *a, const uint16_t *b) noexcept {
    for (;; ++a, ++b) {
        if (*a != *b) return *a < *b ? -1 : 1;
        if (*a == 0) return 0;
    }
}

uint16_t *DmiWcsNCat(uint16_t *dst, const uint16_t *src, size_t count) noexcept {
    uint16_t *d = dst + DmiWcsLen(dst);
    for (size_t i = 0; i < count; ++i)
        if ((*d++ = *src++) == 0) return dst;
    *d = 0;
    return dst;
}

// The bound is the destination's size in bytes, terminator included: at
// most bound - 1 characters and then a zero byte; nothing beyond the bound.
// 64 bits hold twice the length of any text a process can hold, so a count
// is never negative.
int64_t DmiWcsToAscii(char *dst, const uint16_t *src, size_t bound) noexcept {
    if (!dst) return static_cast<int64_t>(2 * DmiWcsLen(src));
    if (bound == 0) return 0;
    size_t n = 0;
    for (; n + 1 < bound && src[n] != 0; ++n) {
        if (src[n] > 0xFF) return -1;  // what was stored stays, unterminated
        dst[n] = static_cast<char>(src[n]);
    }
    dst[n] = 0;
    return static_cast<int64_t>(n);
}

}  // extern "C"
