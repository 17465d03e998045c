// SPDX-License-Identifier: MIT
// Compile-time checks of the public record layouts, for every data model the
// library is built for. Each row gives a field's (offset, width), or a
// record's (size, alignment), in the five models side by side:
//   LP64          64-bit Linux and other ELF targets (x86-64, aarch64,
//                 s390x, ...: byte order does not change a layout)
//   LLP64         64-bit Windows
//   ILP32-Linux   32-bit x86 Linux (i386 System V: a 64-bit number inside a
//                 record is 4-aligned)
//   ILP32-Win     32-bit Windows (a 64-bit number is 8-aligned)
//   ILP32-EABI    32-bit Arm Linux (armhf, armel: the Arm EABI aligns a
//                 64-bit number to 8, as 32-bit Windows does)
// A change of layout, or a difference between two models, must be written
// here on purpose. A target of any other data model stops at the
// static_assert below until its column is added.
#include <cstddef>

#include "tessrel.h"
#include "tessrel_fields.hpp"

namespace {

struct Place {
    size_t first, second;  // offset and width, or size and alignment
    constexpr Place(size_t a, size_t b) : first(a), second(b) {}
    constexpr bool operator==(const Place &) const = default;
};

enum class Model { LP64, LLP64, ILP32Linux, ILP32Win, ILP32Eabi, Unknown };

#if defined(_WIN64)
constexpr Model kModel = Model::LLP64;
#elif defined(_WIN32) && defined(__i386__)
constexpr Model kModel = Model::ILP32Win;
#elif defined(__i386__) && defined(__linux__)
constexpr Model kModel = Model::ILP32Linux;
#elif defined(__arm__) && defined(__ARM_EABI__) && defined(__linux__)
constexpr Model kModel = Model::ILP32Eabi;
#elif defined(__LP64__) && !defined(_WIN32)
constexpr Model kModel = Model::LP64;
#else
constexpr Model kModel = Model::Unknown;
#endif
static_assert(kModel != Model::Unknown, "no layout column for this data model: add one below");

constexpr Place pick(Place lp64, Place llp64, Place ilp32Linux, Place ilp32Win, Place ilp32Eabi) {
    switch (kModel) {
    case Model::LP64: return lp64;
    case Model::LLP64: return llp64;
    case Model::ILP32Linux: return ilp32Linux;
    case Model::ILP32Win: return ilp32Win;
    default: return ilp32Eabi;
    }
}

}  // namespace

// TESSREL_AT(record, field, (offset, width) in LP64, LLP64, ILP32-Linux, ILP32-Win, ILP32-EABI)
#define TESSREL_AT(T, f, lp64, llp64, ilp32l, ilp32w, ilp32e)                                \
    static_assert(Place(offsetof(T, f), sizeof(T::f)) ==                                     \
                      pick(Place lp64, Place llp64, Place ilp32l, Place ilp32w, Place ilp32e), \
                  #T "." #f)
// TESSREL_RECORD(record, (size, alignment) in LP64, LLP64, ILP32-Linux, ILP32-Win, ILP32-EABI)
#define TESSREL_RECORD(T, lp64, llp64, ilp32l, ilp32w, ilp32e)                               \
    static_assert(Place(sizeof(T), alignof(T)) ==                                            \
                      pick(Place lp64, Place llp64, Place ilp32l, Place ilp32w, Place ilp32e), \
                  "sizeof/alignof " #T)

static_assert(sizeof(DmiStatus) == 4 && sizeof(DmiId) == 4 && sizeof(uint16_t) == 2);

//                                    LP64      LLP64     ILP32-Linux ILP32-Win ILP32-EABI
TESSREL_AT(DmiMemDsc, allocate,         (0, 8),   (0, 8),   (0, 4),   (0, 4),   (0, 4));
TESSREL_AT(DmiMemDsc, release,          (8, 8),   (8, 8),   (4, 4),   (4, 4),   (4, 4));
TESSREL_AT(DmiMemDsc, onError,         (16, 8),  (16, 8),   (8, 4),   (8, 4),   (8, 4));
TESSREL_AT(DmiMemDsc, context,         (24, 8),  (24, 8),  (12, 4),  (12, 4),  (12, 4));
TESSREL_RECORD(DmiMemDsc,              (32, 8),  (32, 8),  (16, 4),  (16, 4),  (16, 4));

TESSREL_AT(DmiString, size,             (0, 4),   (0, 4),   (0, 4),   (0, 4),   (0, 4));
TESSREL_AT(DmiString, body,             (8, 8),   (8, 8),   (4, 4),   (4, 4),   (4, 4));
TESSREL_RECORD(DmiString,              (16, 8),  (16, 8),   (8, 4),   (8, 4),   (8, 4));

TESSREL_AT(DmiTimestamp, text,         (0, 28),  (0, 28),  (0, 28),  (0, 28),  (0, 28));
TESSREL_RECORD(DmiTimestamp,           (28, 1),  (28, 1),  (28, 1),  (28, 1),  (28, 1));

// The value area holds a 64-bit number: on 32-bit x86 Linux it is 4-aligned,
// so the area follows `type` directly and the record is 12 bytes.
TESSREL_AT(DmiDataUnion, type,          (0, 4),   (0, 4),   (0, 4),   (0, 4),   (0, 4));
TESSREL_AT(DmiDataUnion, value,         (8, 8),   (8, 8),   (4, 8),   (8, 8),   (8, 8));
TESSREL_RECORD(decltype(DmiDataUnion::value), (8, 8), (8, 8), (8, 4), (8, 8), (8, 8));
TESSREL_RECORD(DmiDataUnion,           (16, 8),  (16, 8),  (12, 4),  (16, 8),  (16, 8));

TESSREL_AT(DmiEnumInfo, name,           (0, 8),   (0, 8),   (0, 4),   (0, 4),   (0, 4));
TESSREL_AT(DmiEnumInfo, value,          (8, 4),   (8, 4),   (4, 4),   (4, 4),   (4, 4));
TESSREL_RECORD(DmiEnumInfo,            (16, 8),  (16, 8),   (8, 4),   (8, 4),   (8, 4));

TESSREL_AT(DmiAttributeInfo, id,        (0, 4),   (0, 4),   (0, 4),   (0, 4),   (0, 4));
TESSREL_AT(DmiAttributeInfo, name,      (8, 8),   (8, 8),   (4, 4),   (4, 4),   (4, 4));
TESSREL_AT(DmiAttributeInfo, pragma,   (16, 8),  (16, 8),   (8, 4),   (8, 4),   (8, 4));
TESSREL_AT(DmiAttributeInfo, description, (24, 8), (24, 8), (12, 4), (12, 4),  (12, 4));
TESSREL_AT(DmiAttributeInfo, storage,  (32, 4),  (32, 4),  (16, 4),  (16, 4),  (16, 4));
TESSREL_AT(DmiAttributeInfo, access,   (36, 4),  (36, 4),  (20, 4),  (20, 4),  (20, 4));
TESSREL_AT(DmiAttributeInfo, type,     (40, 4),  (40, 4),  (24, 4),  (24, 4),  (24, 4));
TESSREL_AT(DmiAttributeInfo, maxSize,  (44, 4),  (44, 4),  (28, 4),  (28, 4),  (28, 4));
TESSREL_AT(DmiAttributeInfo, enumList, (48, 8),  (48, 8),  (32, 4),  (32, 4),  (32, 4));
TESSREL_RECORD(DmiAttributeInfo,       (56, 8),  (56, 8),  (36, 4),  (36, 4),  (36, 4));

// Holds a DmiDataUnion, and with it 32-bit x86 Linux's difference from the
// other 32-bit models.
TESSREL_AT(DmiAttributeData, id,        (0, 4),   (0, 4),   (0, 4),   (0, 4),   (0, 4));
TESSREL_AT(DmiAttributeData, data,     (8, 16),  (8, 16),  (4, 12),  (8, 16),  (8, 16));
TESSREL_RECORD(DmiAttributeData,       (24, 8),  (24, 8),  (16, 4),  (24, 8),  (24, 8));

TESSREL_AT(DmiGroupInfo, id,            (0, 4),   (0, 4),   (0, 4),   (0, 4),   (0, 4));
TESSREL_AT(DmiGroupInfo, name,          (8, 8),   (8, 8),   (4, 4),   (4, 4),   (4, 4));
TESSREL_AT(DmiGroupInfo, pragma,       (16, 8),  (16, 8),   (8, 4),   (8, 4),   (8, 4));
TESSREL_AT(DmiGroupInfo, className,    (24, 8),  (24, 8),  (12, 4),  (12, 4),  (12, 4));
TESSREL_AT(DmiGroupInfo, description,  (32, 8),  (32, 8),  (16, 4),  (16, 4),  (16, 4));
TESSREL_AT(DmiGroupInfo, keyList,      (40, 8),  (40, 8),  (20, 4),  (20, 4),  (20, 4));
TESSREL_RECORD(DmiGroupInfo,           (48, 8),  (48, 8),  (24, 4),  (24, 4),  (24, 4));

TESSREL_AT(DmiComponentInfo, id,        (0, 4),   (0, 4),   (0, 4),   (0, 4),   (0, 4));
TESSREL_AT(DmiComponentInfo, name,      (8, 8),   (8, 8),   (4, 4),   (4, 4),   (4, 4));
TESSREL_AT(DmiComponentInfo, pragma,   (16, 8),  (16, 8),   (8, 4),   (8, 4),   (8, 4));
TESSREL_AT(DmiComponentInfo, description, (24, 8), (24, 8), (12, 4), (12, 4),  (12, 4));
TESSREL_AT(DmiComponentInfo, exactMatch, (32, 1), (32, 1), (16, 1),  (16, 1),  (16, 1));
TESSREL_RECORD(DmiComponentInfo,       (40, 8),  (40, 8),  (20, 4),  (20, 4),  (20, 4));

TESSREL_AT(DmiFileDataInfo, fileType,   (0, 4),   (0, 4),   (0, 4),   (0, 4),   (0, 4));
TESSREL_AT(DmiFileDataInfo, fileData,   (8, 8),   (8, 8),   (4, 4),   (4, 4),   (4, 4));
TESSREL_RECORD(DmiFileDataInfo,        (16, 8),  (16, 8),   (8, 4),   (8, 4),   (8, 4));

TESSREL_AT(DmiClassNameInfo, id,        (0, 4),   (0, 4),   (0, 4),   (0, 4),   (0, 4));
TESSREL_AT(DmiClassNameInfo, className, (8, 8),   (8, 8),   (4, 4),   (4, 4),   (4, 4));
TESSREL_RECORD(DmiClassNameInfo,       (16, 8),  (16, 8),   (8, 4),   (8, 4),   (8, 4));

TESSREL_AT(DmiRowRequest, compId,       (0, 4),   (0, 4),   (0, 4),   (0, 4),   (0, 4));
TESSREL_AT(DmiRowRequest, groupId,      (4, 4),   (4, 4),   (4, 4),   (4, 4),   (4, 4));
TESSREL_AT(DmiRowRequest, requestMode,  (8, 4),   (8, 4),   (8, 4),   (8, 4),   (8, 4));
TESSREL_AT(DmiRowRequest, keyList,     (16, 8),  (16, 8),  (12, 4),  (12, 4),  (12, 4));
TESSREL_AT(DmiRowRequest, ids,         (24, 8),  (24, 8),  (16, 4),  (16, 4),  (16, 4));
TESSREL_RECORD(DmiRowRequest,          (32, 8),  (32, 8),  (20, 4),  (20, 4),  (20, 4));

TESSREL_AT(DmiRowData, compId,          (0, 4),   (0, 4),   (0, 4),   (0, 4),   (0, 4));
TESSREL_AT(DmiRowData, groupId,         (4, 4),   (4, 4),   (4, 4),   (4, 4),   (4, 4));
TESSREL_AT(DmiRowData, className,       (8, 8),   (8, 8),   (8, 4),   (8, 4),   (8, 4));
TESSREL_AT(DmiRowData, keyList,        (16, 8),  (16, 8),  (12, 4),  (12, 4),  (12, 4));
TESSREL_AT(DmiRowData, values,         (24, 8),  (24, 8),  (16, 4),  (16, 4),  (16, 4));
TESSREL_RECORD(DmiRowData,             (32, 8),  (32, 8),  (20, 4),  (20, 4),  (20, 4));

TESSREL_AT(DmiNodeAddress, address,     (0, 8),   (0, 8),   (0, 4),   (0, 4),   (0, 4));
TESSREL_AT(DmiNodeAddress, rpc,         (8, 8),   (8, 8),   (4, 4),   (4, 4),   (4, 4));
TESSREL_AT(DmiNodeAddress, transport,  (16, 8),  (16, 8),   (8, 4),   (8, 4),   (8, 4));
TESSREL_RECORD(DmiNodeAddress,         (24, 8),  (24, 8),  (12, 4),  (12, 4),  (12, 4));

// Every counted list (the one list of record types says which): a 32-bit
// count, then the array pointer.
#define TESSREL_LIST(L)                                                                   \
    TESSREL_AT(Dmi##L, count,           (0, 4),   (0, 4),   (0, 4),   (0, 4),   (0, 4));   \
    TESSREL_AT(Dmi##L, list,            (8, 8),   (8, 8),   (4, 4),   (4, 4),   (4, 4));   \
    TESSREL_RECORD(Dmi##L,             (16, 8),  (16, 8),   (8, 4),   (8, 4),   (8, 4));
TESSREL_RECORD_TYPES(TESSREL_NO_TYPE, TESSREL_NO_TYPE, TESSREL_LIST, TESSREL_LIST, TESSREL_NO_TYPE)
#undef TESSREL_LIST
// The elements of the lists of plain numbers (the other lists' elements are
// the records above, or pointers).
static_assert(sizeof(*DmiAttributeIds{}.list) == 4 && sizeof(*DmiFileTypeList{}.list) == 4);
static_assert(sizeof(*DmiStringList{}.list) == sizeof(void *));
