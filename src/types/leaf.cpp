// Strings, octet strings, timestamps and data unions (their algorithms are
// in leaf.h), and the 16-bit text routines.
//
// DmiCopyOctetString and DmiDupOctetString are second names of the very
// functions DmiCopyString and DmiDupString: aliases, not wrappers.
#include "types/describe.h"
#include "types/typelist.h"

using namespace tessrel::detail;

extern "C" {

DmiTimestamp *DmiNewTimestamp(DmiMemDsc *dsc, DmiStatus *status) { return Ops<DmiTimestamp>::make(dsc, status); }
DmiStatus DmiFreeTimestamp(DmiTimestamp *ts, DmiMemDsc *dsc) { return Ops<DmiTimestamp>::destroy(ts, dsc); }
TESSREL_DEFINE_COPY(Timestamp)

DmiString *DmiNewString(const char *text, DmiMemDsc *dsc, DmiStatus *status) {
    if (!text) return newString(nullptr, 0, 0, dsc, status);
    const uint64_t length = std::strlen(text);
    return newString(text, length, length + 1, dsc, status);
}

DmiString *DmiNewUnicodeString(const uint16_t *text, DmiMemDsc *dsc, DmiStatus *status) {
    if (!text) return newString(nullptr, 0, 0, dsc, status);
    const uint64_t length = DmiWcsLen(text);
    return newString(text, length * 2, (length + 1) * 2, dsc, status);
}

DmiOctetString *DmiNewOctetString(uint32_t size, const void *bytes, DmiMemDsc *dsc, DmiStatus *status) {
    return newString(bytes, size, size, dsc, status);
}

DmiStatus DmiFreeString(DmiString *str, DmiMemDsc *dsc) { return Ops<DmiString>::destroy(str, dsc); }
DmiStatus DmiFreeOctetString(DmiOctetString *str, DmiMemDsc *dsc) { return Ops<DmiString>::destroy(str, dsc); }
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

DmiStatus DmiClearString(DmiString *str, DmiMemDsc *dsc) noexcept { return Ops<DmiString>::clear(str, dsc); }
DmiStatus DmiClearOctetString(DmiOctetString *str, DmiMemDsc *dsc) noexcept {
    return Ops<DmiString>::clear(str, dsc);
}

DmiDataUnion *DmiNewDataUnion(DmiMemDsc *dsc, DmiStatus *status) { return Ops<DmiDataUnion>::make(dsc, status); }
DmiStatus DmiFreeDataUnion(DmiDataUnion *u, DmiMemDsc *dsc) { return Ops<DmiDataUnion>::destroy(u, dsc); }
DmiStatus DmiClearDataUnion(DmiDataUnion *u, DmiMemDsc *dsc) noexcept { return Ops<DmiDataUnion>::clear(u, dsc); }
TESSREL_DEFINE_COPY(DataUnion)

uint32_t DmiWcsLen(const uint16_t *text) noexcept {
    uint32_t n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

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

uint16_t *DmiWcsNCat(uint16_t *dst, const uint16_t *src, uint32_t count) noexcept {
    uint16_t *d = dst + DmiWcsLen(dst);
    for (uint32_t i = 0; i < count; ++i)
        if ((*d++ = *src++) == 0) return dst;
    *d = 0;
    return dst;
}

// The bound is the destination's size in bytes, terminator included: at
// most bound - 1 characters and then a zero byte; nothing beyond the bound.
int32_t DmiWcsToAscii(char *dst, const uint16_t *src, uint32_t bound) noexcept {
    if (!dst) return static_cast<int32_t>(2 * DmiWcsLen(src));
    if (bound == 0) return 0;
    uint32_t n = 0;
    for (; n + 1 < bound && src[n] != 0; ++n) {
        if (src[n] > 0xFF) return -1;  // what was stored stays, unterminated
        dst[n] = static_cast<char>(src[n]);
    }
    dst[n] = 0;
    return static_cast<int32_t>(n);
}

}  // extern "C"
