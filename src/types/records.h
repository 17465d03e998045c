// SPDX-License-Identifier: MIT
// The record layer's hidden functions, for its own sources and the
// white-box tests: the clears (records.cpp, leaf.cpp) and the 16-bit text
// routines (leaf.cpp). The memory layer never includes this: it knows no
// record.
#pragma once

#include "internal.h"
#include "types/typelist.h"

extern "C" {
TESSREL_HIDDEN DmiStatus DmiClearString(DmiString *str, DmiMemDsc *dsc) noexcept;
TESSREL_HIDDEN DmiStatus DmiClearOctetString(DmiOctetString *str, DmiMemDsc *dsc) noexcept;
TESSREL_HIDDEN DmiStatus DmiClearDataUnion(DmiDataUnion *u, DmiMemDsc *dsc) noexcept;

#define TESSREL_DECLARE_CLEAR(T) TESSREL_HIDDEN DmiStatus DmiClear##T(Dmi##T *rec, DmiMemDsc *dsc) noexcept;
TESSREL_CLEARED_RECORDS(TESSREL_DECLARE_CLEAR)
#undef TESSREL_DECLARE_CLEAR

// 16-bit text routines. Lengths and counts are size_t, so that no text the
// process can hold makes them wrap; DmiWcsToAscii's count is 64-bit signed
// (-1 only for a character above 0xFF, never negative for a success).
TESSREL_HIDDEN size_t DmiWcsLen(const uint16_t *text) noexcept;
TESSREL_HIDDEN uint16_t *DmiWcsCpy(uint16_t *dst, const uint16_t *src) noexcept;
TESSREL_HIDDEN int32_t DmiWcsCmp(const uint16_t *a, const uint16_t *b) noexcept;
TESSREL_HIDDEN uint16_t *DmiWcsNCat(uint16_t *dst, const uint16_t *src, size_t count) noexcept;
TESSREL_HIDDEN int64_t DmiWcsToAscii(char *dst, const uint16_t *src, size_t bound) noexcept;
}
