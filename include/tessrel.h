/*
 * tessrel.h - build, copy, duplicate and release DMI 2.0 management-data
 * records through a memory descriptor of the caller's choice.
 *
 * Conventions that hold for every function below:
 *  - A status place (DmiStatus *status) is optional: null means "not wanted".
 *    When given, it is written on every path, success included.
 *  - A descriptor argument (DmiMemDsc *dsc) may be null: the process default
 *    at the moment of each allocation or release is then used.
 *  - Records form strict ownership trees. DmiFree... of a record releases the
 *    whole tree, depth first, through the descriptor given; every part of one
 *    tree must come from, and go back to, the same descriptor.
 *  - Releasing null does nothing and reports DmiErrNone.
 *  - Arguments are not validated beyond what a comment says.
 *
 * Plain C99, also valid C++. Needs only <stdint.h> and <stddef.h>.
 */
#ifndef TESSREL_H
#define TESSREL_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
/* The DLL takes its exports from its .def file alone; users import. */
#  if defined(TESSREL_BUILDING) || defined(TESSREL_STATIC)
#    define TESSREL_API
#  else
#    define TESSREL_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define TESSREL_API __attribute__((visibility("default")))
#else
#  define TESSREL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------- statuses */

/* 32-bit status code: 0 is success, anything else a failure. A caller's own
 * descriptor may report any other nonzero value; it is passed on unchanged. */
typedef uint32_t DmiStatus;

#define DmiErrNone          ((DmiStatus)0x0000u) /* success */
#define DmiErrOutOfMemory   ((DmiStatus)0x0204u) /* the heap refused an allocation */
#define DmiErrBadSlot       ((DmiStatus)0x0805u) /* per-thread slot index of 16 or more */
#define DmiErrThreadStorage ((DmiStatus)0x0806u) /* thread-local storage unavailable */
#define DmiErrNoMoreBlocks  ((DmiStatus)0x0807u) /* pool enumeration found no block */

/* ------------------------------------------------------ memory descriptors */

/* Allocate at least `size` bytes. On failure return null and write a nonzero
 * status through `status` (never null when the library calls it; holds
 * DmiErrNone on entry, so success may leave it untouched). */
typedef void *(*DmiAllocFn)(uint32_t size, void *context, DmiStatus *status);
/* Release a block that the same descriptor's allocate returned. */
typedef DmiStatus (*DmiFreeFn)(void *block, void *context);
/* Told of each failed allocation, after allocate returned null. */
typedef void (*DmiErrorFn)(DmiStatus status);

/* A memory descriptor. The layout is public: a caller may lay out its own
 * (a static one, say) and pass its address wherever a descriptor is taken. */
typedef struct DmiMemDsc {
    DmiAllocFn allocate; /* never null */
    DmiFreeFn release;   /* never null */
    DmiErrorFn onError;  /* may be null */
    void *context;       /* handed unchanged to allocate and release */
} DmiMemDsc;

/* A memory pool: remembers its blocks so that they can be enumerated and
 * released all at once. */
typedef void *DmiPool;

/* --------------------------------------------------------------- records */

typedef uint32_t DmiId; /* identifier of a component, group or attribute */

/* Data-type codes of DmiDataUnion.type, by what the value holds. */
enum {
    DMI_TYPE_NONE = 0,         /* no value */
    DMI_TYPE_COUNTER = 1,      /* 32-bit number */
    DMI_TYPE_COUNTER64 = 2,    /* 64-bit number */
    DMI_TYPE_GAUGE = 3,        /* 32-bit number */
    DMI_TYPE_RESERVED4 = 4,    /* no value */
    DMI_TYPE_INTEGER = 5,      /* 32-bit number */
    DMI_TYPE_INTEGER64 = 6,    /* 64-bit number */
    DMI_TYPE_OCTETSTRING = 7,  /* owned DmiOctetString *, or null */
    DMI_TYPE_STRING = 8,       /* owned DmiString *, or null */
    DMI_TYPE_RESERVED9 = 9,    /* no value */
    DMI_TYPE_RESERVED10 = 10,  /* no value */
    DMI_TYPE_DATE = 11         /* owned DmiTimestamp *, or null */
};

/* A counted text or byte string: `size` bytes at `body`, owned. A text made
 * by DmiNewString / DmiNewUnicodeString counts its terminator. size 0 with a
 * null body is the empty string. */
typedef struct DmiString {
    uint32_t size;
    char *body;
} DmiString;
/* Octet strings share the layout and every operation of strings. */
typedef DmiString DmiOctetString;

/* 28 characters holding a date and time; the library never looks inside. */
typedef struct DmiTimestamp {
    char text[28];
} DmiTimestamp;

/* One typed value. The 8-byte value area holds what `type` says. */
typedef struct DmiDataUnion {
    uint32_t type;
    union {
        uint32_t counter;             /* DMI_TYPE_COUNTER */
        uint64_t counter64;           /* DMI_TYPE_COUNTER64 */
        uint32_t gauge;               /* DMI_TYPE_GAUGE */
        int32_t integer;              /* DMI_TYPE_INTEGER */
        int64_t integer64;            /* DMI_TYPE_INTEGER64 */
        DmiOctetString *octetString;  /* DMI_TYPE_OCTETSTRING, owned */
        DmiString *string;            /* DMI_TYPE_STRING, owned */
        DmiTimestamp *date;           /* DMI_TYPE_DATE, owned */
        unsigned char bytes[8];       /* the raw area */
    } value;
} DmiDataUnion;

/* Counted lists: `count` elements laid end to end at `list`, owned. */
typedef struct DmiAttributeIds { uint32_t count; DmiId *list; } DmiAttributeIds;
typedef struct DmiFileTypeList { uint32_t count; uint32_t *list; } DmiFileTypeList;
typedef struct DmiStringList { uint32_t count; DmiString **list; } DmiStringList; /* slots may be null */
typedef struct DmiEnumList DmiEnumList;
typedef struct DmiAttributeValues DmiAttributeValues;

typedef struct DmiEnumInfo {
    DmiString *name;
    int32_t value;
} DmiEnumInfo;

typedef struct DmiAttributeInfo {
    DmiId id;
    DmiString *name;
    DmiString *pragma;
    DmiString *description;
    uint32_t storage;
    uint32_t access;
    uint32_t type;
    uint32_t maxSize;
    DmiEnumList *enumList;
} DmiAttributeInfo;

typedef struct DmiAttributeData {
    DmiId id;
    DmiDataUnion data; /* held inside the record */
} DmiAttributeData;

typedef struct DmiGroupInfo {
    DmiId id;
    DmiString *name;
    DmiString *pragma;
    DmiString *className;
    DmiString *description;
    DmiAttributeIds *keyList;
} DmiGroupInfo;

typedef struct DmiComponentInfo {
    DmiId id;
    DmiString *name;
    DmiString *pragma;
    DmiString *description;
    uint8_t exactMatch;
} DmiComponentInfo;

typedef struct DmiFileDataInfo {
    uint32_t fileType;
    DmiOctetString *fileData;
} DmiFileDataInfo;

typedef struct DmiClassNameInfo {
    DmiId id;
    DmiString *className;
} DmiClassNameInfo;

typedef struct DmiRowRequest {
    DmiId compId;
    DmiId groupId;
    uint32_t requestMode;
    DmiAttributeValues *keyList;
    DmiAttributeIds *ids;
} DmiRowRequest;

typedef struct DmiRowData {
    DmiId compId;
    DmiId groupId;
    DmiString *className;
    DmiAttributeValues *keyList;
    DmiAttributeValues *values;
} DmiRowData;

typedef struct DmiNodeAddress {
    DmiString *address;
    DmiString *rpc;
    DmiString *transport;
} DmiNodeAddress;

struct DmiEnumList { uint32_t count; DmiEnumInfo *list; };
struct DmiAttributeValues { uint32_t count; DmiAttributeData *list; };
typedef struct DmiAttributeList { uint32_t count; DmiAttributeInfo *list; } DmiAttributeList;
typedef struct DmiGroupList { uint32_t count; DmiGroupInfo *list; } DmiGroupList;
typedef struct DmiComponentList { uint32_t count; DmiComponentInfo *list; } DmiComponentList;
typedef struct DmiFileDataList { uint32_t count; DmiFileDataInfo *list; } DmiFileDataList;
typedef struct DmiClassNameList { uint32_t count; DmiClassNameInfo *list; } DmiClassNameList;
typedef struct DmiMultiRowRequest { uint32_t count; DmiRowRequest *list; } DmiMultiRowRequest;
typedef struct DmiMultiRowData { uint32_t count; DmiRowData *list; } DmiMultiRowData;

/* ------------------------------------------------------------ entry point */

/* Loader entry point (reason 1 process attach, 2 thread attach, 3 thread
 * detach, 0 process detach). Called by the loader, not by users; returns 1
 * for success, 0 for failure. */
TESSREL_API int TessrelMain(void *module, uint32_t reason, void *reserved);

/* -------------------------------------------- descriptors and allocation */

/* New descriptor record from the heap (not through a descriptor); null and
 * DmiErrOutOfMemory if the heap refuses. Release with DmiDestroyMemDsc. */
TESSREL_API DmiMemDsc *DmiCreateMemDsc(DmiAllocFn allocate, DmiFreeFn release,
                                       DmiErrorFn onError, void *context,
                                       DmiStatus *status);
/* Give a record of DmiCreateMemDsc back to the heap; always DmiErrNone.
 * Replace it first where it is the default or parked in a slot. */
TESSREL_API DmiStatus DmiDestroyMemDsc(DmiMemDsc *dsc);
/* Allocate through the descriptor; on failure its onError runs once and the
 * allocate function's status is reported. */
TESSREL_API void *DmiAlloc(uint32_t size, DmiMemDsc *dsc, DmiStatus *status);
/* Release a block through the descriptor that made it; returns the release
 * function's status. A null block calls nothing. */
TESSREL_API DmiStatus DmiFree(void *block, DmiMemDsc *dsc);
/* The system allocate function: exactly `size` bytes from the heap, or null
 * with DmiErrOutOfMemory. The context is not read. */
TESSREL_API void *DmiSysAlloc(uint32_t size, void *context, DmiStatus *status);
/* The system release function; always DmiErrNone. The context is not read. */
TESSREL_API DmiStatus DmiSysFree(void *block, void *context);
/* Make `dsc` the process default for every later call that names none;
 * null changes nothing. Always DmiErrNone. */
TESSREL_API DmiStatus DmiSetDefaultMemDsc(DmiMemDsc *dsc);
/* The current process default (never null); status is always DmiErrNone. */
TESSREL_API DmiMemDsc *DmiGetDefaultMemDsc(DmiStatus *status);
/* The system descriptor (heap, no error function); never release it. */
TESSREL_API DmiMemDsc *DmiGetSysMemDsc(DmiStatus *status);

/* ------------------------------------------------------------------ pools */

/* New empty pool, or null when the heap refuses (no status place). */
TESSREL_API DmiPool DmiCreatePool(void);
/* Release every block still in the pool, oldest first, then the pool; every
 * address it handed out becomes invalid. Always DmiErrNone. */
TESSREL_API DmiStatus DmiDestroyPool(DmiPool pool);
/* A block of `size` bytes joined at the pool's tail, or null with
 * DmiErrOutOfMemory. A DmiAllocFn with the pool as context. */
TESSREL_API void *DmiPoolAlloc(uint32_t size, DmiPool pool, DmiStatus *status);
/* Unlink and release one block (null: nothing). A DmiFreeFn; always
 * DmiErrNone. */
TESSREL_API DmiStatus DmiPoolFree(void *block, DmiPool pool);
/* A new descriptor bound to a new pool (its context), with `onError` stored
 * unchanged; null with DmiErrOutOfMemory. Release with DmiDestroyPoolMemDsc. */
TESSREL_API DmiMemDsc *DmiCreatePoolMemDsc(DmiErrorFn onError, DmiStatus *status);
/* Destroy the descriptor's pool with every block in it, then the descriptor. */
TESSREL_API DmiStatus DmiDestroyPoolMemDsc(DmiMemDsc *dsc);
/* The oldest block of the pool, or null with DmiErrNoMoreBlocks. */
TESSREL_API void *DmiGetFirstPoolBlock(DmiPool pool, DmiStatus *status);
/* The block allocated after `block`, or null with DmiErrNoMoreBlocks after
 * the last. Note the order: block first, pool second. */
TESSREL_API void *DmiGetNextPoolBlock(void *block, DmiPool pool, DmiStatus *status);

/* ------------------------------------------------------- per-thread slots */

/* Park `dsc` (null allowed) in slot 0..15 of the calling thread's table,
 * made on first use. DmiErrBadSlot for 16 or more; DmiErrOutOfMemory or
 * DmiErrThreadStorage when the table cannot be made. No other function of
 * the library consults the slots. */
TESSREL_API DmiStatus DmiSetMemDsc(DmiMemDsc *dsc, uint32_t slot);
/* The descriptor in slot 0..15 of the calling thread, or null (DmiErrNone
 * when nothing is parked, DmiErrBadSlot, DmiErrThreadStorage). Never makes
 * a table. */
TESSREL_API DmiMemDsc *DmiGetMemDsc(uint32_t slot, DmiStatus *status);

/* ------------------------------------------------------------ leaf values */
/* Constructors return an empty record (every byte zero) unless they take
 * content, or null with the allocate function's status; nothing of a failed
 * call stays allocated. Destructors report the release of the record's own
 * block. Copies fill an empty destination and, on failure, leave it empty.
 * Duplicates store the new tree, or null (null source or any failure), in
 * *result, and report the first failure. */

TESSREL_API DmiTimestamp *DmiNewTimestamp(DmiMemDsc *dsc, DmiStatus *status);
TESSREL_API DmiStatus DmiFreeTimestamp(DmiTimestamp *ts, DmiMemDsc *dsc);
/* Copy the 28 bytes; touches no descriptor; always DmiErrNone. */
TESSREL_API DmiStatus DmiCopyTimestamp(DmiTimestamp *dst, const DmiTimestamp *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiDupTimestamp(DmiTimestamp **result, const DmiTimestamp *src, DmiMemDsc *dsc);

/* A string holding `text` and its zero byte (size = length + 1); a null text
 * gives the empty string. */
TESSREL_API DmiString *DmiNewString(const char *text, DmiMemDsc *dsc, DmiStatus *status);
/* A string holding a 16-bit text and its zero character (size in bytes). */
TESSREL_API DmiString *DmiNewUnicodeString(const uint16_t *text, DmiMemDsc *dsc, DmiStatus *status);
TESSREL_API DmiStatus DmiFreeString(DmiString *str, DmiMemDsc *dsc);
/* Fill an empty destination with the source's `size` bytes (no terminator
 * is looked for). Also exported as DmiCopyOctetString. */
TESSREL_API DmiStatus DmiCopyString(DmiString *dst, const DmiString *src, DmiMemDsc *dsc);
/* Byte-for-byte duplicate. Also exported as DmiDupOctetString. */
TESSREL_API DmiStatus DmiDupString(DmiString **result, const DmiString *src, DmiMemDsc *dsc);

/* An octet string of `size` bytes copied from `bytes` (not read when size
 * is 0). */
TESSREL_API DmiOctetString *DmiNewOctetString(uint32_t size, const void *bytes, DmiMemDsc *dsc, DmiStatus *status);
TESSREL_API DmiStatus DmiFreeOctetString(DmiOctetString *str, DmiMemDsc *dsc);
/* The very same function as DmiCopyString. */
TESSREL_API DmiStatus DmiCopyOctetString(DmiOctetString *dst, const DmiOctetString *src, DmiMemDsc *dsc);
/* The very same function as DmiDupString. */
TESSREL_API DmiStatus DmiDupOctetString(DmiOctetString **result, const DmiOctetString *src, DmiMemDsc *dsc);

TESSREL_API DmiDataUnion *DmiNewDataUnion(DmiMemDsc *dsc, DmiStatus *status);
/* Releases the value it owns (types 7, 8, 11), then the union. */
TESSREL_API DmiStatus DmiFreeDataUnion(DmiDataUnion *u, DmiMemDsc *dsc);
/* Copy the type and, by type, the number or a duplicate of the owned value. */
TESSREL_API DmiStatus DmiCopyDataUnion(DmiDataUnion *dst, const DmiDataUnion *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiDupDataUnion(DmiDataUnion **result, const DmiDataUnion *src, DmiMemDsc *dsc);

/* ---------------------------------------------------------- fixed records */
/* New... : one zero-filled record. Free... : the record's tree, then the
 * record; reports the release of the record's own block. */

TESSREL_API DmiEnumInfo *DmiNewEnumInfo(DmiMemDsc *dsc, DmiStatus *status);
TESSREL_API DmiStatus DmiFreeEnumInfo(DmiEnumInfo *rec, DmiMemDsc *dsc);
TESSREL_API DmiAttributeInfo *DmiNewAttributeInfo(DmiMemDsc *dsc, DmiStatus *status);
TESSREL_API DmiStatus DmiFreeAttributeInfo(DmiAttributeInfo *rec, DmiMemDsc *dsc);
TESSREL_API DmiAttributeData *DmiNewAttributeData(DmiMemDsc *dsc, DmiStatus *status);
TESSREL_API DmiStatus DmiFreeAttributeData(DmiAttributeData *rec, DmiMemDsc *dsc);
TESSREL_API DmiGroupInfo *DmiNewGroupInfo(DmiMemDsc *dsc, DmiStatus *status);
TESSREL_API DmiStatus DmiFreeGroupInfo(DmiGroupInfo *rec, DmiMemDsc *dsc);
TESSREL_API DmiComponentInfo *DmiNewComponentInfo(DmiMemDsc *dsc, DmiStatus *status);
TESSREL_API DmiStatus DmiFreeComponentInfo(DmiComponentInfo *rec, DmiMemDsc *dsc);
TESSREL_API DmiFileDataInfo *DmiNewFileDataInfo(DmiMemDsc *dsc, DmiStatus *status);
TESSREL_API DmiStatus DmiFreeFileDataInfo(DmiFileDataInfo *rec, DmiMemDsc *dsc);
TESSREL_API DmiClassNameInfo *DmiNewClassNameInfo(DmiMemDsc *dsc, DmiStatus *status);
TESSREL_API DmiStatus DmiFreeClassNameInfo(DmiClassNameInfo *rec, DmiMemDsc *dsc);
TESSREL_API DmiRowRequest *DmiNewRowRequest(DmiMemDsc *dsc, DmiStatus *status);
TESSREL_API DmiStatus DmiFreeRowRequest(DmiRowRequest *rec, DmiMemDsc *dsc);
TESSREL_API DmiRowData *DmiNewRowData(DmiMemDsc *dsc, DmiStatus *status);
TESSREL_API DmiStatus DmiFreeRowData(DmiRowData *rec, DmiMemDsc *dsc);
/* A node address of three texts (each null: field left null; "" gives a
 * string of size 1), made in the order address, rpc, transport. */
TESSREL_API DmiNodeAddress *DmiNewNodeAddress(const char *address, const char *rpc, const char *transport,
                                              DmiMemDsc *dsc, DmiStatus *status);
TESSREL_API DmiStatus DmiFreeNodeAddress(DmiNodeAddress *rec, DmiMemDsc *dsc);

/* ---------------------------------------------------------- counted lists */
/* New...(count): the list record and one zero-filled array of `count`
 * elements (also for 0). A count whose array exceeds 4 GiB - 1 bytes is
 * refused with DmiErrOutOfMemory. Free... releases every element's tree,
 * the array, then the list; DmiFreeAttributeIds and DmiFreeFileTypeList
 * report the list record's release, the others always DmiErrNone. */

TESSREL_API DmiAttributeIds *DmiNewAttributeIds(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);
TESSREL_API DmiStatus DmiFreeAttributeIds(DmiAttributeIds *list, DmiMemDsc *dsc);
TESSREL_API DmiAttributeValues *DmiNewAttributeValues(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);
TESSREL_API DmiStatus DmiFreeAttributeValues(DmiAttributeValues *list, DmiMemDsc *dsc);
TESSREL_API DmiEnumList *DmiNewEnumList(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);
TESSREL_API DmiStatus DmiFreeEnumList(DmiEnumList *list, DmiMemDsc *dsc);
TESSREL_API DmiAttributeList *DmiNewAttributeList(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);
TESSREL_API DmiStatus DmiFreeAttributeList(DmiAttributeList *list, DmiMemDsc *dsc);
TESSREL_API DmiGroupList *DmiNewGroupList(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);
TESSREL_API DmiStatus DmiFreeGroupList(DmiGroupList *list, DmiMemDsc *dsc);
TESSREL_API DmiComponentList *DmiNewComponentList(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);
TESSREL_API DmiStatus DmiFreeComponentList(DmiComponentList *list, DmiMemDsc *dsc);
TESSREL_API DmiFileDataList *DmiNewFileDataList(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);
TESSREL_API DmiStatus DmiFreeFileDataList(DmiFileDataList *list, DmiMemDsc *dsc);
TESSREL_API DmiClassNameList *DmiNewClassNameList(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);
TESSREL_API DmiStatus DmiFreeClassNameList(DmiClassNameList *list, DmiMemDsc *dsc);
TESSREL_API DmiStringList *DmiNewStringList(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);
TESSREL_API DmiStatus DmiFreeStringList(DmiStringList *list, DmiMemDsc *dsc);
TESSREL_API DmiFileTypeList *DmiNewFileTypeList(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);
TESSREL_API DmiStatus DmiFreeFileTypeList(DmiFileTypeList *list, DmiMemDsc *dsc);
TESSREL_API DmiMultiRowRequest *DmiNewMultiRowRequest(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);
TESSREL_API DmiStatus DmiFreeMultiRowRequest(DmiMultiRowRequest *list, DmiMemDsc *dsc);
TESSREL_API DmiMultiRowData *DmiNewMultiRowData(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);
TESSREL_API DmiStatus DmiFreeMultiRowData(DmiMultiRowData *list, DmiMemDsc *dsc);

/* ------------------------------------------------ copies and duplicates */
/* Copy...(dst, src): fill an empty record (a list: one from its New... with
 * at least src->count elements) with a deep copy of src. At the first
 * failure the destination is cleared (a list keeps its count, every element
 * empty) and the status returned. Dup...(result, src): New... + Copy...;
 * *result gets the new tree, or null. */

TESSREL_API DmiStatus DmiCopyEnumInfo(DmiEnumInfo *dst, const DmiEnumInfo *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiDupEnumInfo(DmiEnumInfo **result, const DmiEnumInfo *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiCopyAttributeInfo(DmiAttributeInfo *dst, const DmiAttributeInfo *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiDupAttributeInfo(DmiAttributeInfo **result, const DmiAttributeInfo *src, DmiMemDsc *dsc);
/* On failure `id` keeps the copied value and `data` is empty. */
TESSREL_API DmiStatus DmiCopyAttributeData(DmiAttributeData *dst, const DmiAttributeData *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiDupAttributeData(DmiAttributeData **result, const DmiAttributeData *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiCopyGroupInfo(DmiGroupInfo *dst, const DmiGroupInfo *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiDupGroupInfo(DmiGroupInfo **result, const DmiGroupInfo *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiCopyComponentInfo(DmiComponentInfo *dst, const DmiComponentInfo *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiDupComponentInfo(DmiComponentInfo **result, const DmiComponentInfo *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiCopyFileDataInfo(DmiFileDataInfo *dst, const DmiFileDataInfo *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiDupFileDataInfo(DmiFileDataInfo **result, const DmiFileDataInfo *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiCopyClassNameInfo(DmiClassNameInfo *dst, const DmiClassNameInfo *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiDupClassNameInfo(DmiClassNameInfo **result, const DmiClassNameInfo *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiCopyRowRequest(DmiRowRequest *dst, const DmiRowRequest *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiDupRowRequest(DmiRowRequest **result, const DmiRowRequest *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiCopyRowData(DmiRowData *dst, const DmiRowData *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiDupRowData(DmiRowData **result, const DmiRowData *src, DmiMemDsc *dsc);
/* Copies the three strings byte for byte. */
TESSREL_API DmiStatus DmiCopyNodeAddress(DmiNodeAddress *dst, const DmiNodeAddress *src, DmiMemDsc *dsc);
/* Rebuilds each string as text: its bytes up to the first zero byte (within
 * `size`) plus a terminator; a string with a null body gives a null field. */
TESSREL_API DmiStatus DmiDupNodeAddress(DmiNodeAddress **result, const DmiNodeAddress *src, DmiMemDsc *dsc);

/* Copies the identifiers as one block; no descriptor used; always DmiErrNone. */
TESSREL_API DmiStatus DmiCopyAttributeIds(DmiAttributeIds *dst, const DmiAttributeIds *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiDupAttributeIds(DmiAttributeIds **result, const DmiAttributeIds *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiCopyAttributeValues(DmiAttributeValues *dst, const DmiAttributeValues *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiDupAttributeValues(DmiAttributeValues **result, const DmiAttributeValues *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiCopyEnumList(DmiEnumList *dst, const DmiEnumList *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiDupEnumList(DmiEnumList **result, const DmiEnumList *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiCopyAttributeList(DmiAttributeList *dst, const DmiAttributeList *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiDupAttributeList(DmiAttributeList **result, const DmiAttributeList *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiCopyGroupList(DmiGroupList *dst, const DmiGroupList *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiDupGroupList(DmiGroupList **result, const DmiGroupList *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiCopyComponentList(DmiComponentList *dst, const DmiComponentList *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiDupComponentList(DmiComponentList **result, const DmiComponentList *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiCopyFileDataList(DmiFileDataList *dst, const DmiFileDataList *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiDupFileDataList(DmiFileDataList **result, const DmiFileDataList *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiCopyClassNameList(DmiClassNameList *dst, const DmiClassNameList *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiDupClassNameList(DmiClassNameList **result, const DmiClassNameList *src, DmiMemDsc *dsc);
/* A null source slot gives a null destination slot. */
TESSREL_API DmiStatus DmiCopyStringList(DmiStringList *dst, const DmiStringList *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiDupStringList(DmiStringList **result, const DmiStringList *src, DmiMemDsc *dsc);
/* No descriptor used; always DmiErrNone. */
TESSREL_API DmiStatus DmiCopyFileTypeList(DmiFileTypeList *dst, const DmiFileTypeList *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiDupFileTypeList(DmiFileTypeList **result, const DmiFileTypeList *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiCopyMultiRowRequest(DmiMultiRowRequest *dst, const DmiMultiRowRequest *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiDupMultiRowRequest(DmiMultiRowRequest **result, const DmiMultiRowRequest *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiCopyMultiRowData(DmiMultiRowData *dst, const DmiMultiRowData *src, DmiMemDsc *dsc);
TESSREL_API DmiStatus DmiDupMultiRowData(DmiMultiRowData **result, const DmiMultiRowData *src, DmiMemDsc *dsc);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TESSREL_H */
