// SPDX-License-Identifier: MIT
// What the tests and the fuzzers need of each record type beyond
// tessrel::Record<T> (tessrel.hpp, the one map from a type to its exports):
// a constructor that takes a count for every type (fixed records ignore it),
// the hidden clears (the timestamp and the lists of plain numbers have none),
// and whether a destructor reports its record's own release. No GoogleTest:
// the fuzz targets include it too.
#pragma once

#include <cstdint>

#include "tessrel.h"
#include "tessrel.hpp"
#include "types/records.h"

namespace tessrel::test {

template <class T>
T *makeRecord(uint32_t count, DmiMemDsc *dsc, DmiStatus *status) {
    if constexpr (isList<T>)
        return Record<T>::make(count, dsc, status);
    else
        return Record<T>::make(dsc, status);
}

// An empty destination for a copy from `src`: a list gets src's count.
template <class T>
T *makeLike(const T &src, DmiMemDsc *dsc, DmiStatus *status) {
    if constexpr (isList<T>)
        return makeRecord<T>(src.count, dsc, status);
    else
        return makeRecord<T>(0, dsc, status);
}

template <class T>
struct Clear;
#define TESSREL_TEST_CLEAR(T)                                                       \
    template <>                                                                     \
    struct Clear<Dmi##T> {                                                          \
        static DmiStatus run(Dmi##T *r, DmiMemDsc *d) { return DmiClear##T(r, d); } \
    };
TESSREL_CLEARED_RECORDS(TESSREL_TEST_CLEAR)
TESSREL_TEST_CLEAR(String)
TESSREL_TEST_CLEAR(DataUnion)
#undef TESSREL_TEST_CLEAR

template <class T>
constexpr bool hasClear = requires(T *r) { Clear<T>::run(r, nullptr); };

template <class T>
DmiStatus clearRecord(T *rec, DmiMemDsc *dsc) {
    return Clear<T>::run(rec, dsc);
}

// Whether DmiFree... of T reports the release of its record's own block:
// all do but the destructors of the lists with a clear.
template <class T>
constexpr bool freeReportsRelease = !(isList<T> && hasClear<T>);

}  // namespace tessrel::test
