// SPDX-License-Identifier: MIT
// The record types whose exported functions are one-line instantiations of
// the generic algorithms, taken by shape from the one list of every record
// type (TESSREL_RECORD_TYPES, tessrel_fields.hpp). The leaves (leaf.cpp) and
// the node address (its own constructor) are written out where they live.
#pragma once

#include "tessrel_fields.hpp"

// Fixed records made empty by DmiNew...(dsc, status).
#define TESSREL_FIXED_RECORDS(X) \
    TESSREL_RECORD_TYPES(TESSREL_NO_TYPE, X, TESSREL_NO_TYPE, TESSREL_NO_TYPE, TESSREL_NO_TYPE)

// Counted lists whose elements own blocks (they have a clear).
#define TESSREL_OWNING_LISTS(X) \
    TESSREL_RECORD_TYPES(TESSREL_NO_TYPE, TESSREL_NO_TYPE, TESSREL_NO_TYPE, X, TESSREL_NO_TYPE)

// Counted lists of plain 32-bit numbers (no clear).
#define TESSREL_NUMBER_LISTS(X) \
    TESSREL_RECORD_TYPES(TESSREL_NO_TYPE, TESSREL_NO_TYPE, X, TESSREL_NO_TYPE, TESSREL_NO_TYPE)

// Records with a clear of their own: the fixed ones, the node address and
// the owning lists (types/records.h declares them).
#define TESSREL_CLEARED_RECORDS(X) TESSREL_RECORD_TYPES(TESSREL_NO_TYPE, X, TESSREL_NO_TYPE, X, X)

// DmiCopy<T> and DmiDup<T> over Ops<DmiT>.
#define TESSREL_DEFINE_COPY(T)                                                                                   \
    DmiStatus DmiCopy##T(Dmi##T *dst, const Dmi##T *src, DmiMemDsc *dsc) {                                       \
        return runTree(dsc, copyTouches<Dmi##T>(), [&](auto d) { return Ops<Dmi##T>::copy(dst, src, d); }); \
    }                                                                                                            \
    DmiStatus DmiDup##T(Dmi##T **result, const Dmi##T *src, DmiMemDsc *dsc) {                                    \
        return runTree(dsc, src != nullptr, [&](auto d) { return Ops<Dmi##T>::dup(result, src, d); });      \
    }
