// Compile-time checks of the public record layouts: field order, widths
// and sizes, for the 64-bit data models (LP64 and LLP64) the library ships on.
#include <cstddef>

#include "tessrel.h"

#define TESSREL_AT(T, f, off, width) \
    static_assert(offsetof(T, f) == (off) && sizeof(T::f) == (width), #T "." #f)

static_assert(sizeof(void *) == 8, "the layouts below are those of 64-bit targets");
static_assert(sizeof(DmiStatus) == 4 && sizeof(DmiId) == 4);

TESSREL_AT(DmiMemDsc, allocate, 0, 8);
TESSREL_AT(DmiMemDsc, release, 8, 8);
TESSREL_AT(DmiMemDsc, onError, 16, 8);
TESSREL_AT(DmiMemDsc, context, 24, 8);
static_assert(sizeof(DmiMemDsc) == 32);

TESSREL_AT(DmiString, size, 0, 4);
TESSREL_AT(DmiString, body, 8, 8);
static_assert(sizeof(DmiString) == 16);
static_assert(sizeof(DmiTimestamp) == 28 && alignof(DmiTimestamp) == 1);
TESSREL_AT(DmiDataUnion, type, 0, 4);
TESSREL_AT(DmiDataUnion, value, 8, 8);
static_assert(sizeof(DmiDataUnion) == 16);

TESSREL_AT(DmiEnumInfo, name, 0, 8);
TESSREL_AT(DmiEnumInfo, value, 8, 4);
static_assert(sizeof(DmiEnumInfo) == 16);

TESSREL_AT(DmiAttributeInfo, id, 0, 4);
TESSREL_AT(DmiAttributeInfo, name, 8, 8);
TESSREL_AT(DmiAttributeInfo, pragma, 16, 8);
TESSREL_AT(DmiAttributeInfo, description, 24, 8);
TESSREL_AT(DmiAttributeInfo, storage, 32, 4);
TESSREL_AT(DmiAttributeInfo, access, 36, 4);
TESSREL_AT(DmiAttributeInfo, type, 40, 4);
TESSREL_AT(DmiAttributeInfo, maxSize, 44, 4);
TESSREL_AT(DmiAttributeInfo, enumList, 48, 8);
static_assert(sizeof(DmiAttributeInfo) == 56);

TESSREL_AT(DmiAttributeData, id, 0, 4);
TESSREL_AT(DmiAttributeData, data, 8, 16);
static_assert(sizeof(DmiAttributeData) == 24);

TESSREL_AT(DmiGroupInfo, id, 0, 4);
TESSREL_AT(DmiGroupInfo, name, 8, 8);
TESSREL_AT(DmiGroupInfo, pragma, 16, 8);
TESSREL_AT(DmiGroupInfo, className, 24, 8);
TESSREL_AT(DmiGroupInfo, description, 32, 8);
TESSREL_AT(DmiGroupInfo, keyList, 40, 8);
static_assert(sizeof(DmiGroupInfo) == 48);

TESSREL_AT(DmiComponentInfo, id, 0, 4);
TESSREL_AT(DmiComponentInfo, name, 8, 8);
TESSREL_AT(DmiComponentInfo, pragma, 16, 8);
TESSREL_AT(DmiComponentInfo, description, 24, 8);
TESSREL_AT(DmiComponentInfo, exactMatch, 32, 1);
static_assert(sizeof(DmiComponentInfo) == 40);

TESSREL_AT(DmiFileDataInfo, fileType, 0, 4);
TESSREL_AT(DmiFileDataInfo, fileData, 8, 8);
TESSREL_AT(DmiClassNameInfo, id, 0, 4);
TESSREL_AT(DmiClassNameInfo, className, 8, 8);

TESSREL_AT(DmiRowRequest, compId, 0, 4);
TESSREL_AT(DmiRowRequest, groupId, 4, 4);
TESSREL_AT(DmiRowRequest, requestMode, 8, 4);
TESSREL_AT(DmiRowRequest, keyList, 16, 8);
TESSREL_AT(DmiRowRequest, ids, 24, 8);
static_assert(sizeof(DmiRowRequest) == 32);

TESSREL_AT(DmiRowData, compId, 0, 4);
TESSREL_AT(DmiRowData, groupId, 4, 4);
TESSREL_AT(DmiRowData, className, 8, 8);
TESSREL_AT(DmiRowData, keyList, 16, 8);
TESSREL_AT(DmiRowData, values, 24, 8);
static_assert(sizeof(DmiRowData) == 32);

TESSREL_AT(DmiNodeAddress, address, 0, 8);
TESSREL_AT(DmiNodeAddress, rpc, 8, 8);
TESSREL_AT(DmiNodeAddress, transport, 16, 8);
static_assert(sizeof(DmiNodeAddress) == 24);

// Every counted list: a 32-bit count, then the array pointer.
#define TESSREL_LIST_AT(L)     \
    TESSREL_AT(L, count, 0, 4); \
    TESSREL_AT(L, list, 8, 8);  \
    static_assert(sizeof(L) == 16)
TESSREL_LIST_AT(DmiAttributeIds);
TESSREL_LIST_AT(DmiAttributeValues);
TESSREL_LIST_AT(DmiEnumList);
TESSREL_LIST_AT(DmiAttributeList);
TESSREL_LIST_AT(DmiGroupList);
TESSREL_LIST_AT(DmiComponentList);
TESSREL_LIST_AT(DmiFileDataList);
TESSREL_LIST_AT(DmiClassNameList);
TESSREL_LIST_AT(DmiStringList);
TESSREL_LIST_AT(DmiFileTypeList);
TESSREL_LIST_AT(DmiMultiRowRequest);
TESSREL_LIST_AT(DmiMultiRowData);
static_assert(sizeof(*DmiAttributeIds{}.list) == 4 && sizeof(*DmiFileTypeList{}.list) == 4);
