/*
 * tessrel.h - build, copy, duplicate and release DMI 2.0 management-data
 * records through a memory descriptor of the caller's choice.
 *
 * Plain C99, also valid C++. Needs only <stdint.h> and <stddef.h>. C++17
 * programs may prefer the owning handles of tessrel.hpp.
 *
 * Conventions that hold for every function below:
 *  - A status place (DmiStatus *status) is optional: null means "not wanted".
 *    When given, it is written on every path, success included.
 *  - A descriptor argument (DmiMemDsc *dsc) may be null: the process default
 *    at the moment of each allocation or release is then used (never a
 *    per-thread slot).
 *  - "The allocate function's status" is what the descriptor's allocate
 *    reported: DmiErrOutOfMemory for the system and pool descriptors, any
 *    nonzero value for a descriptor of the caller's own, passed on unchanged.
 *    Its onError, if any, has run once for the failed allocation.
 *  - Records form strict ownership trees. DmiFree... of a record releases the
 *    whole tree, depth first (each owned field in order, then the record;
 *    a list's elements by index, then the array, then the list), through the
 *    descriptor given; every part of one tree must come from, and go back to,
 *    the same descriptor. A release never stops at a failed part.
 *  - Releasing null does nothing and reports DmiErrNone.
 *  - A failed constructor, copy or duplicate leaves nothing allocated.
 *  - Arguments are not validated beyond what a comment says: a null pointer
 *    where a comment does not allow one is outside the contract.
 *
 * Every function has a comment of one shape:
 *   Name - what it does.
 *   @argument: what it is, and what null means.
 *   Returns:   the result, and every status it can report.
 *   Owner:     who owns the result, and which function and descriptor
 *              release it.
 */
#ifndef TESSREL_H
#define TESSREL_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
/* The DLL takes its exports from its .def file alone; users import. Users of
 * the static library define TESSREL_STATIC (the CMake package and
 * tessrel.pc do it for them). */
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

/**
 * TessrelMain - the loader's entry point: process attach (reason 1) sets the
 *   library up, thread detach (3) releases the ending thread's slot table,
 *   process detach (0) tears the library down; thread attach (2) and any reason
 *   above 3 do nothing of the library's own. Called by the loader (on ELF by
 *   the library's own module constructor, destructor and thread-exit hook),
 *   never by users.
 * @module:   the module handle, handed on to the runtime's start-up and
 *            shut-down.
 * @reason:   the reason code.
 * @reserved: handed on unchanged.
 *
 * Returns: 1 for success, 0 for failure (process attach: the runtime's start-up
 *          failed, or no thread-local storage index or slot pool could be had;
 *          the load then fails where the loader allows it).
 */
TESSREL_API int TessrelMain(void *module, uint32_t reason, void *reserved);

/* -------------------------------------------- descriptors and allocation */

/**
 * DmiCreateMemDsc - a new descriptor record holding the four arguments, taken
 *   from the heap directly (never through a descriptor). Nothing is validated.
 * @allocate: the allocate function; must not be null.
 * @release:  the release function; must not be null.
 * @onError:  told of each failed allocation; null for none.
 * @context:  handed unchanged to allocate and release; may be null.
 * @status:   optional; receives DmiErrNone or the failure status.
 *
 * Returns: the descriptor, or null with DmiErrOutOfMemory when the heap refuses
 *          the record.
 * Owner:   the caller, who releases it with DmiDestroyMemDsc; it must outlive
 *          every block allocated through it.
 */
TESSREL_API DmiMemDsc *DmiCreateMemDsc(DmiAllocFn allocate, DmiFreeFn release,
                                       DmiErrorFn onError, void *context,
                                       DmiStatus *status);

/**
 * DmiDestroyMemDsc - give a descriptor record of DmiCreateMemDsc back to the
 *   heap. It does not look at how the descriptor is used: replace it first
 *   where it is the default or parked in a slot. A pool descriptor goes to
 *   DmiDestroyPoolMemDsc instead (this would leave its pool behind); the system
 *   descriptor is never destroyed.
 * @dsc:    the record; null does nothing.
 *
 * Returns: always DmiErrNone.
 */
TESSREL_API DmiStatus DmiDestroyMemDsc(DmiMemDsc *dsc);

/**
 * DmiAlloc - allocate through a descriptor: its allocate is called with `size`,
 *   its context and a status place holding DmiErrNone; on failure its onError
 *   (if any) runs once with the status allocate wrote. The block is not
 *   zero-filled. Takes no lock when a descriptor is named.
 * @size:   the byte count; 0 is passed on like any other.
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the block, or null with the allocate function's status (DmiErrNone
 *          if allocate broke its contract by returning null without one).
 * Owner:   the caller, who releases it with DmiFree through the same
 *          descriptor.
 */
TESSREL_API void *DmiAlloc(uint32_t size, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFree - release a block through the descriptor that allocated it.
 * @block:  the block; null calls nothing.
 * @dsc:    the descriptor that allocated the block; null: the process default.
 *
 * Returns: the release function's status, unchanged (DmiErrNone for a null
 *          block). Whether a block whose release failed is gone is the release
 *          function's affair.
 */
TESSREL_API DmiStatus DmiFree(void *block, DmiMemDsc *dsc);

/**
 * DmiSysAlloc - the system allocate function (a DmiAllocFn): exactly `size`
 *   bytes from the heap.
 * @size:    the byte count.
 * @context: not read; any value.
 * @status:  optional; receives DmiErrNone or the failure status.
 *
 * Returns: the block, or null with DmiErrOutOfMemory.
 * Owner:   the caller, who releases it with DmiSysFree (or DmiFree through a
 *          descriptor whose release is DmiSysFree).
 */
TESSREL_API void *DmiSysAlloc(uint32_t size, void *context, DmiStatus *status);

/**
 * DmiSysFree - the system release function (a DmiFreeFn): give a heap block
 *   back.
 * @block:   a block of DmiSysAlloc; null does nothing.
 * @context: not read; any value.
 *
 * Returns: always DmiErrNone.
 */
TESSREL_API DmiStatus DmiSysFree(void *block, void *context);

/**
 * DmiSetDefaultMemDsc - make a descriptor the process default for every later
 *   call that names none, on every thread. Blocks already made through the old
 *   default still go back to it.
 * @dsc:    the new default; null changes nothing. To return to the heap, pass
 *          DmiGetSysMemDsc().
 *
 * Returns: always DmiErrNone.
 * Owner:   the caller keeps the descriptor; it must outlive its time as the
 *          default and every block made through it.
 */
TESSREL_API DmiStatus DmiSetDefaultMemDsc(DmiMemDsc *dsc);

/**
 * DmiGetDefaultMemDsc - the current process default.
 * @status: optional; always receives DmiErrNone.
 *
 * Returns: the default descriptor; never null (initially the system
 *          descriptor).
 * Owner:   not the caller: never destroy it through this pointer while it is
 *          the default.
 */
TESSREL_API DmiMemDsc *DmiGetDefaultMemDsc(DmiStatus *status);

/**
 * DmiGetSysMemDsc - the system descriptor: DmiSysAlloc, DmiSysFree, no onError,
 *   null context. Takes no lock.
 * @status: optional; always receives DmiErrNone.
 *
 * Returns: the system descriptor, the same address on every call; never null.
 * Owner:   the library: never release it.
 */
TESSREL_API DmiMemDsc *DmiGetSysMemDsc(DmiStatus *status);

/* ------------------------------------------------------------------ pools */
/* A pool remembers every block allocated from it, oldest first, so that the
 * blocks can be enumerated and all released at once. Its blocks, header
 * included, come from the heap. Each pool has a lock of its own, held for a
 * few pointer writes per call and never while the heap or a descriptor's
 * function runs: threads that use different pools never wait for each
 * other, and no pool call takes a process-wide lock. A child of fork()
 * finds every pool usable, whatever other threads were doing. */

/**
 * DmiCreatePool - a new, empty pool.
 *
 * Returns: the pool, or null when the heap refuses its sentinel (there is no
 *          status place).
 * Owner:   the caller, who releases it with DmiDestroyPool.
 */
TESSREL_API DmiPool DmiCreatePool(void);

/**
 * DmiDestroyPool - release every block still in the pool, oldest first, then
 *   the pool itself. The pool and every address it handed out become invalid.
 * @pool:   the pool; null does nothing. Otherwise it must be valid (not
 *          destroyed), and no enumeration or other call may be going on in it.
 *
 * Returns: always DmiErrNone.
 */
TESSREL_API DmiStatus DmiDestroyPool(DmiPool pool);

/**
 * DmiPoolAlloc - a block of `size` bytes joined at the pool's tail. A
 *   DmiAllocFn with the pool as context, so it serves as a descriptor's
 *   allocate.
 * @size:   the byte count; 0 gives a block that still takes part in the
 *          enumeration.
 * @pool:   the pool; must be valid.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the block, or null with DmiErrOutOfMemory (the heap refused, or
 *          `size` plus the block header does not fit 32 bits); the pool is then
 *          unchanged.
 * Owner:   the pool: DmiPoolFree releases it early, DmiDestroyPool with the
 *          rest.
 */
TESSREL_API void *DmiPoolAlloc(uint32_t size, DmiPool pool, DmiStatus *status);

/**
 * DmiPoolFree - unlink one block from its pool and give it back to the heap. A
 *   DmiFreeFn.
 * @block:  a block of this pool, not yet released; null does nothing and takes
 *          no lock.
 * @pool:   the block's own pool, whose lock guards the unlinking.
 *
 * Returns: always DmiErrNone.
 */
TESSREL_API DmiStatus DmiPoolFree(void *block, DmiPool pool);

/**
 * DmiCreatePoolMemDsc - a new descriptor bound to a new pool: allocate
 *   DmiPoolAlloc, release DmiPoolFree, context the pool. A record tree built
 *   through it can be released whole by destroying it, without a single
 *   DmiFree....
 * @onError: stored unchanged in the descriptor; null for none.
 * @status:  optional; receives DmiErrNone or the failure status.
 *
 * Returns: the descriptor, or null with DmiErrOutOfMemory (no pool or no record
 *          could be had; nothing is left).
 * Owner:   the caller, who releases it with DmiDestroyPoolMemDsc; its pool is
 *          its context and goes with it.
 */
TESSREL_API DmiMemDsc *DmiCreatePoolMemDsc(DmiErrorFn onError, DmiStatus *status);

/**
 * DmiDestroyPoolMemDsc - destroy a pool descriptor's pool with every block in
 *   it, then the descriptor. Replace it first where it is the default or parked
 *   in a slot.
 * @dsc:    a descriptor of DmiCreatePoolMemDsc; null does nothing.
 *
 * Returns: always DmiErrNone.
 */
TESSREL_API DmiStatus DmiDestroyPoolMemDsc(DmiMemDsc *dsc);

/**
 * DmiGetFirstPoolBlock - the oldest block of a pool: the start of an
 *   enumeration that runs on with DmiGetNextPoolBlock until it returns null.
 *   Blocks allocated meanwhile join at the tail and are met.
 * @pool:   the pool; must be valid. For a pool descriptor, its context.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the block (the address its allocation returned), or null with
 *          DmiErrNoMoreBlocks for an empty pool.
 * Owner:   the pool; the block stays in it.
 */
TESSREL_API void *DmiGetFirstPoolBlock(DmiPool pool, DmiStatus *status);

/**
 * DmiGetNextPoolBlock - the block allocated after `block`. Note the order:
 *   block first, pool second.
 * @block:  a block of the pool, still in it; do not release it while the
 *          enumeration goes on from it.
 * @pool:   the pool; must be valid.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the next block, or null with DmiErrNoMoreBlocks after the last.
 * Owner:   the pool; the block stays in it.
 */
TESSREL_API void *DmiGetNextPoolBlock(void *block, DmiPool pool, DmiStatus *status);

/* ------------------------------------------------------- per-thread slots */
/* Every thread has 16 slots in which it may park descriptors for its own
 * later use. They are a parking place only: no other function of the
 * library consults them, and a null descriptor always means the process
 * default. A thread's table is made on its first DmiSetMemDsc and released
 * when the thread ends. */

/**
 * DmiSetMemDsc - park a descriptor in one of the calling thread's slots, making
 *   the thread's table on first use (all slots null). Takes no lock once the
 *   table exists.
 * @dsc:    the descriptor to park; null empties the slot (and still makes the
 *          table).
 * @slot:   0 to 15.
 *
 * Returns: DmiErrNone; DmiErrBadSlot for a slot of 16 or more (nothing made);
 *          DmiErrOutOfMemory when the table cannot be allocated;
 *          DmiErrThreadStorage when thread-local storage is unavailable. On
 *          failure no slot changes.
 * Owner:   the caller keeps the descriptor: the slot does not own it, and
 *          destroying the descriptor does not clear the slot.
 */
TESSREL_API DmiStatus DmiSetMemDsc(DmiMemDsc *dsc, uint32_t slot);

/**
 * DmiGetMemDsc - the descriptor parked in one of the calling thread's slots.
 *   Never makes a table.
 * @slot:   0 to 15.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the descriptor, or null: empty slot or no table yet (DmiErrNone),
 *          slot of 16 or more (DmiErrBadSlot), thread-local storage unavailable
 *          (DmiErrThreadStorage).
 * Owner:   the caller, as when it parked it.
 */
TESSREL_API DmiMemDsc *DmiGetMemDsc(uint32_t slot, DmiStatus *status);

/* ------------------------------------------------------------ leaf values */
/* Strings, octet strings, timestamps and typed values: the leaves of every
 * record tree. A string's `size` counts bytes and is never scanned for a
 * terminator: copies and duplicates move exactly `size` bytes. */

/**
 * DmiNewTimestamp - a new timestamp of 28 zero bytes.
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the record, or null with the allocate function's status.
 * Owner:   the caller, who releases it with DmiFreeTimestamp through the same
 *          descriptor.
 */
TESSREL_API DmiTimestamp *DmiNewTimestamp(DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeTimestamp - release a timestamp (it owns nothing).
 * @ts:     the record; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: the release status of the timestamp (DmiErrNone for null).
 */
TESSREL_API DmiStatus DmiFreeTimestamp(DmiTimestamp *ts, DmiMemDsc *dsc);

/**
 * DmiCopyTimestamp - copy the 28 bytes of one timestamp over another. Any
 *   destination will do: a timestamp owns nothing.
 * @dst:    the timestamp to overwrite; must not be null.
 * @src:    the timestamp to copy; must not be null.
 * @dsc:    not read.
 *
 * Returns: always DmiErrNone.
 */
TESSREL_API DmiStatus DmiCopyTimestamp(DmiTimestamp *dst, const DmiTimestamp *src, DmiMemDsc *dsc);

/**
 * DmiDupTimestamp - a new deep copy of a timestamp (DmiNewTimestamp, then
 *   DmiCopyTimestamp).
 * @result: receives the copy, or null (null source, or any failure); must not
 *          be null.
 * @src:    the source; null stores null and returns DmiErrNone, allocating
 *          nothing.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeTimestamp through the same
 *          descriptor.
 */
TESSREL_API DmiStatus DmiDupTimestamp(DmiTimestamp **result, const DmiTimestamp *src, DmiMemDsc *dsc);

/**
 * DmiNewString - a string holding an 8-bit text and its zero byte (size =
 *   length + 1): the record, then its body.
 * @text:   a terminated text; null gives the empty string (size 0, body null);
 *          "" gives size 1.
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the string, or null with the allocate function's status (or
 *          DmiErrOutOfMemory, before anything is allocated, for a text whose
 *          size would not fit 32 bits).
 * Owner:   the caller, who releases it with DmiFreeString through the same
 *          descriptor.
 */
TESSREL_API DmiString *DmiNewString(const char *text, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiNewUnicodeString - a string holding a 16-bit text and its zero character,
 *   in the machine's byte order (size in bytes: (length + 1) * 2). An ordinary
 *   DmiString from then on.
 * @text:   a text of uint16_t (char16_t) ended by a zero character; null gives
 *          the empty string; an empty text gives size 2.
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the string, or null with the allocate function's status (or
 *          DmiErrOutOfMemory, before anything is allocated, for a text whose
 *          size would not fit 32 bits).
 * Owner:   the caller, who releases it with DmiFreeString through the same
 *          descriptor.
 */
TESSREL_API DmiString *DmiNewUnicodeString(const uint16_t *text, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeString - release a string: its body, then the record.
 * @str:    the record; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: the release status of the record (DmiErrNone for null); a failed
 *          release of the body is not reported.
 */
TESSREL_API DmiStatus DmiFreeString(DmiString *str, DmiMemDsc *dsc);

/**
 * DmiCopyString - fill an empty string (or octet string) with a byte-for-byte
 *   copy of `size` bytes; no terminator is looked for or added. A source of
 *   size 0 gives size 0 and a null body, allocating nothing. Also exported as
 *   DmiCopyOctetString: the very same function.
 * @dst:    an empty string (size 0, body null); old contents are overwritten,
 *          not released.
 * @src:    the string to copy, its body holding `size` bytes; must not be null.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the allocate function's status with `dst` empty
 *          again.
 * Owner:   the destination's owner: the body goes back with DmiFreeString (or
 *          the record holding it) through the same descriptor.
 */
TESSREL_API DmiStatus DmiCopyString(DmiString *dst, const DmiString *src, DmiMemDsc *dsc);

/**
 * DmiDupString - a new deep copy of a string or octet string, keeping its size
 *   and every byte (DmiNewOctetString, then a copy of the body). Also exported
 *   as DmiDupOctetString: the very same function.
 * @result: receives the copy, or null (null source, or any failure); must not
 *          be null.
 * @src:    the source; null stores null and returns DmiErrNone, allocating
 *          nothing.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeString or DmiFreeOctetString
 *          through the same descriptor.
 */
TESSREL_API DmiStatus DmiDupString(DmiString **result, const DmiString *src, DmiMemDsc *dsc);

/**
 * DmiNewOctetString - an octet string of `size` bytes copied from `bytes` (no
 *   terminator): the record, then its body.
 * @size:   the byte count; 0 gives the empty octet string (body null).
 * @bytes:  at least `size` bytes; not read (may be null) when size is 0.
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the record, or null with the allocate function's status.
 * Owner:   the caller, who releases it with DmiFreeOctetString through the same
 *          descriptor.
 */
TESSREL_API DmiOctetString *DmiNewOctetString(uint32_t size, const void *bytes, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeOctetString - release an octet string: its body, then the record. The
 *   same as DmiFreeString.
 * @str:    the record; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: the release status of the record (DmiErrNone for null); a failed
 *          release of the body is not reported.
 */
TESSREL_API DmiStatus DmiFreeOctetString(DmiOctetString *str, DmiMemDsc *dsc);

/**
 * DmiCopyOctetString - the very same function as DmiCopyString (a second export
 *   name, not a wrapper).
 * @dst:    an empty octet string; old contents are overwritten, not released.
 * @src:    the octet string to copy; must not be null.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the allocate function's status with `dst` empty
 *          again.
 * Owner:   the destination's owner: DmiFreeOctetString (or the record holding
 *          it) through the same descriptor.
 */
TESSREL_API DmiStatus DmiCopyOctetString(DmiOctetString *dst, const DmiOctetString *src, DmiMemDsc *dsc);

/**
 * DmiDupOctetString - the very same function as DmiDupString (a second export
 *   name, not a wrapper).
 * @result: receives the copy, or null; must not be null.
 * @src:    the octet string to copy; null stores null and returns DmiErrNone.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeOctetString through the same
 *          descriptor.
 */
TESSREL_API DmiStatus DmiDupOctetString(DmiOctetString **result, const DmiOctetString *src, DmiMemDsc *dsc);

/**
 * DmiNewDataUnion - a new, empty typed value: type 0 (DMI_TYPE_NONE), value
 *   area zero.
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the record, or null with the allocate function's status.
 * Owner:   the caller, who releases it with DmiFreeDataUnion through the same
 *          descriptor.
 */
TESSREL_API DmiDataUnion *DmiNewDataUnion(DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeDataUnion - release a typed value: what it owns by its type (7: the
 *   octet string, 8: the string, 11: the timestamp, each with its body; other
 *   types own nothing), then the union.
 * @u:      the record; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: the release status of the record's own block (DmiErrNone for null);
 *          failures releasing its parts are not reported.
 */
TESSREL_API DmiStatus DmiFreeDataUnion(DmiDataUnion *u, DmiMemDsc *dsc);

/**
 * DmiCopyDataUnion - fill an empty union with a copy of a typed value: the
 *   type, then by type the 32-bit number (1, 3, 5: the other four bytes of
 *   `dst` are left alone), the 64-bit number (2, 6), or a duplicate of the
 *   owned octet string, string or timestamp (7, 8, 11; a null pointer copies as
 *   null). Other types copy the type code alone.
 * @dst:    an empty union (as DmiNewDataUnion makes it); old contents are
 *          overwritten, not released.
 * @src:    the value to copy; must not be null.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the allocate function's status, with `dst` all zero
 *          again (type included).
 * Owner:   the destination's owner: the owned value goes back with the union's
 *          record through the same descriptor.
 */
TESSREL_API DmiStatus DmiCopyDataUnion(DmiDataUnion *dst, const DmiDataUnion *src, DmiMemDsc *dsc);

/**
 * DmiDupDataUnion - a new deep copy of a typed value (DmiNewDataUnion, then
 *   DmiCopyDataUnion).
 * @result: receives the copy, or null (null source, or any failure); must not
 *          be null.
 * @src:    the source; null stores null and returns DmiErrNone, allocating
 *          nothing.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeDataUnion through the same
 *          descriptor.
 */
TESSREL_API DmiStatus DmiDupDataUnion(DmiDataUnion **result, const DmiDataUnion *src, DmiMemDsc *dsc);

/* ---------------------------------------------------------- fixed records */
/* Constructors hand out empty records (every byte zero); a destructor
 * releases the record's tree, in field order, then the record. */

/**
 * DmiNewEnumInfo - a new, empty enumeration value (every byte zero).
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the record, or null with the allocate function's status.
 * Owner:   the caller, who releases it with DmiFreeEnumInfo through the same
 *          descriptor.
 */
TESSREL_API DmiEnumInfo *DmiNewEnumInfo(DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeEnumInfo - release an enumeration value and its tree: name, then the
 *   record.
 * @rec:    the record; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: the release status of the record's own block (DmiErrNone for null);
 *          failures releasing its parts are not reported.
 */
TESSREL_API DmiStatus DmiFreeEnumInfo(DmiEnumInfo *rec, DmiMemDsc *dsc);

/**
 * DmiNewAttributeInfo - a new, empty attribute description (every byte zero).
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the record, or null with the allocate function's status.
 * Owner:   the caller, who releases it with DmiFreeAttributeInfo through the
 *          same descriptor.
 */
TESSREL_API DmiAttributeInfo *DmiNewAttributeInfo(DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeAttributeInfo - release an attribute description and its tree: name,
 *   pragma, description, then enumList, then the record.
 * @rec:    the record; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: the release status of the record's own block (DmiErrNone for null);
 *          failures releasing its parts are not reported.
 */
TESSREL_API DmiStatus DmiFreeAttributeInfo(DmiAttributeInfo *rec, DmiMemDsc *dsc);

/**
 * DmiNewAttributeData - a new, empty attribute value (every byte zero).
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the record, or null with the allocate function's status.
 * Owner:   the caller, who releases it with DmiFreeAttributeData through the
 *          same descriptor.
 */
TESSREL_API DmiAttributeData *DmiNewAttributeData(DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeAttributeData - release an attribute value and its tree: what its data
 *   union owns, then the record.
 * @rec:    the record; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: the release status of the record's own block (DmiErrNone for null);
 *          failures releasing its parts are not reported.
 */
TESSREL_API DmiStatus DmiFreeAttributeData(DmiAttributeData *rec, DmiMemDsc *dsc);

/**
 * DmiNewGroupInfo - a new, empty group description (every byte zero).
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the record, or null with the allocate function's status.
 * Owner:   the caller, who releases it with DmiFreeGroupInfo through the same
 *          descriptor.
 */
TESSREL_API DmiGroupInfo *DmiNewGroupInfo(DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeGroupInfo - release a group description and its tree: name, pragma,
 *   className, description, then keyList, then the record.
 * @rec:    the record; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: the release status of the record's own block (DmiErrNone for null);
 *          failures releasing its parts are not reported.
 */
TESSREL_API DmiStatus DmiFreeGroupInfo(DmiGroupInfo *rec, DmiMemDsc *dsc);

/**
 * DmiNewComponentInfo - a new, empty component description (every byte zero).
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the record, or null with the allocate function's status.
 * Owner:   the caller, who releases it with DmiFreeComponentInfo through the
 *          same descriptor.
 */
TESSREL_API DmiComponentInfo *DmiNewComponentInfo(DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeComponentInfo - release a component description and its tree: name,
 *   pragma, description, then the record.
 * @rec:    the record; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: the release status of the record's own block (DmiErrNone for null);
 *          failures releasing its parts are not reported.
 */
TESSREL_API DmiStatus DmiFreeComponentInfo(DmiComponentInfo *rec, DmiMemDsc *dsc);

/**
 * DmiNewFileDataInfo - a new, empty file-data record (every byte zero).
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the record, or null with the allocate function's status.
 * Owner:   the caller, who releases it with DmiFreeFileDataInfo through the
 *          same descriptor.
 */
TESSREL_API DmiFileDataInfo *DmiNewFileDataInfo(DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeFileDataInfo - release a file-data record and its tree: fileData, then
 *   the record.
 * @rec:    the record; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: the release status of the record's own block (DmiErrNone for null);
 *          failures releasing its parts are not reported.
 */
TESSREL_API DmiStatus DmiFreeFileDataInfo(DmiFileDataInfo *rec, DmiMemDsc *dsc);

/**
 * DmiNewClassNameInfo - a new, empty class-name record (every byte zero).
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the record, or null with the allocate function's status.
 * Owner:   the caller, who releases it with DmiFreeClassNameInfo through the
 *          same descriptor.
 */
TESSREL_API DmiClassNameInfo *DmiNewClassNameInfo(DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeClassNameInfo - release a class-name record and its tree: className,
 *   then the record.
 * @rec:    the record; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: the release status of the record's own block (DmiErrNone for null);
 *          failures releasing its parts are not reported.
 */
TESSREL_API DmiStatus DmiFreeClassNameInfo(DmiClassNameInfo *rec, DmiMemDsc *dsc);

/**
 * DmiNewRowRequest - a new, empty row request (every byte zero).
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the record, or null with the allocate function's status.
 * Owner:   the caller, who releases it with DmiFreeRowRequest through the same
 *          descriptor.
 */
TESSREL_API DmiRowRequest *DmiNewRowRequest(DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeRowRequest - release a row request and its tree: keyList, then ids,
 *   then the record.
 * @rec:    the record; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: the release status of the record's own block (DmiErrNone for null);
 *          failures releasing its parts are not reported.
 */
TESSREL_API DmiStatus DmiFreeRowRequest(DmiRowRequest *rec, DmiMemDsc *dsc);

/**
 * DmiNewRowData - a new, empty row of data (every byte zero).
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the record, or null with the allocate function's status.
 * Owner:   the caller, who releases it with DmiFreeRowData through the same
 *          descriptor.
 */
TESSREL_API DmiRowData *DmiNewRowData(DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeRowData - release a row of data and its tree: className, keyList, then
 *   values, then the record.
 * @rec:    the record; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: the release status of the record's own block (DmiErrNone for null);
 *          failures releasing its parts are not reported.
 */
TESSREL_API DmiStatus DmiFreeRowData(DmiRowData *rec, DmiMemDsc *dsc);

/**
 * DmiNewNodeAddress - a node address of three texts, made in the order address,
 *   rpc, transport, each as DmiNewString makes it. The first string that cannot
 *   be made ends the sequence.
 * @address:   a terminated text; null leaves the field null; "" gives a string
 *             of size 1.
 * @rpc:       the same.
 * @transport: the same.
 * @dsc:       descriptor to allocate through; null: the process default.
 * @status:    optional; receives DmiErrNone or the failure status.
 *
 * Returns: the record, or null with the allocate function's status (the strings
 *          already made and the record are released).
 * Owner:   the caller, who releases it with DmiFreeNodeAddress through the same
 *          descriptor.
 */
TESSREL_API DmiNodeAddress *DmiNewNodeAddress(const char *address, const char *rpc, const char *transport,
                                              DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeNodeAddress - release a node address and its tree: address, rpc,
 *   transport, then the record.
 * @rec:    the record; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: the release status of the record's own block (DmiErrNone for null);
 *          failures releasing its parts are not reported.
 */
TESSREL_API DmiStatus DmiFreeNodeAddress(DmiNodeAddress *rec, DmiMemDsc *dsc);

/* ---------------------------------------------------------- counted lists */
/* A list is a record of `count` and one element array, owned; elements lie
 * in the array by value (a DmiStringList's are pointers to strings it
 * owns). A constructor makes the record and a zero-filled array of `count`
 * elements, also for 0, so `list` is never null in a list the library made.
 * Counts are at most 2^31 - 1 (the copies compare them as signed). */

/**
 * DmiNewAttributeIds - a new list of attribute identifiers (DmiId): the list
 *   record and an array of `count` zero-filled elements.
 * @count:  the number of elements; an array of more than 4 GiB - 1 bytes is
 *          refused with DmiErrOutOfMemory before anything is allocated.
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the list, or null with the allocate function's status (a failed
 *          array releases the list record again).
 * Owner:   the caller, who releases it with DmiFreeAttributeIds through the
 *          same descriptor.
 */
TESSREL_API DmiAttributeIds *DmiNewAttributeIds(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeAttributeIds - release a list of attribute identifiers (DmiId): the
 *   array, then the list record.
 * @list:   the list; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: the release status of the list record (DmiErrNone for null); a
 *          failed release of the array is not reported.
 */
TESSREL_API DmiStatus DmiFreeAttributeIds(DmiAttributeIds *list, DmiMemDsc *dsc);

/**
 * DmiNewAttributeValues - a new list of attribute values (DmiAttributeData):
 *   the list record and an array of `count` zero-filled elements.
 * @count:  the number of elements; an array of more than 4 GiB - 1 bytes is
 *          refused with DmiErrOutOfMemory before anything is allocated.
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the list, or null with the allocate function's status (a failed
 *          array releases the list record again).
 * Owner:   the caller, who releases it with DmiFreeAttributeValues through the
 *          same descriptor.
 */
TESSREL_API DmiAttributeValues *DmiNewAttributeValues(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeAttributeValues - release a list of attribute values
 *   (DmiAttributeData): every element's tree, by index, then the array, then
 *   the list record. A list whose `list` is null releases its record alone.
 * @list:   the list; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: always DmiErrNone, whatever the releases reported.
 */
TESSREL_API DmiStatus DmiFreeAttributeValues(DmiAttributeValues *list, DmiMemDsc *dsc);

/**
 * DmiNewEnumList - a new list of enumeration values (DmiEnumInfo): the list
 *   record and an array of `count` zero-filled elements.
 * @count:  the number of elements; an array of more than 4 GiB - 1 bytes is
 *          refused with DmiErrOutOfMemory before anything is allocated.
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the list, or null with the allocate function's status (a failed
 *          array releases the list record again).
 * Owner:   the caller, who releases it with DmiFreeEnumList through the same
 *          descriptor.
 */
TESSREL_API DmiEnumList *DmiNewEnumList(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeEnumList - release a list of enumeration values (DmiEnumInfo): every
 *   element's tree, by index, then the array, then the list record. A list
 *   whose `list` is null releases its record alone.
 * @list:   the list; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: always DmiErrNone, whatever the releases reported.
 */
TESSREL_API DmiStatus DmiFreeEnumList(DmiEnumList *list, DmiMemDsc *dsc);

/**
 * DmiNewAttributeList - a new list of attribute descriptions
 *   (DmiAttributeInfo): the list record and an array of `count` zero-filled
 *   elements.
 * @count:  the number of elements; an array of more than 4 GiB - 1 bytes is
 *          refused with DmiErrOutOfMemory before anything is allocated.
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the list, or null with the allocate function's status (a failed
 *          array releases the list record again).
 * Owner:   the caller, who releases it with DmiFreeAttributeList through the
 *          same descriptor.
 */
TESSREL_API DmiAttributeList *DmiNewAttributeList(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeAttributeList - release a list of attribute descriptions
 *   (DmiAttributeInfo): every element's tree, by index, then the array, then
 *   the list record. A list whose `list` is null releases its record alone.
 * @list:   the list; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: always DmiErrNone, whatever the releases reported.
 */
TESSREL_API DmiStatus DmiFreeAttributeList(DmiAttributeList *list, DmiMemDsc *dsc);

/**
 * DmiNewGroupList - a new list of group descriptions (DmiGroupInfo): the list
 *   record and an array of `count` zero-filled elements.
 * @count:  the number of elements; an array of more than 4 GiB - 1 bytes is
 *          refused with DmiErrOutOfMemory before anything is allocated.
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the list, or null with the allocate function's status (a failed
 *          array releases the list record again).
 * Owner:   the caller, who releases it with DmiFreeGroupList through the same
 *          descriptor.
 */
TESSREL_API DmiGroupList *DmiNewGroupList(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeGroupList - release a list of group descriptions (DmiGroupInfo): every
 *   element's tree, by index, then the array, then the list record. A list
 *   whose `list` is null releases its record alone.
 * @list:   the list; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: always DmiErrNone, whatever the releases reported.
 */
TESSREL_API DmiStatus DmiFreeGroupList(DmiGroupList *list, DmiMemDsc *dsc);

/**
 * DmiNewComponentList - a new list of component descriptions
 *   (DmiComponentInfo): the list record and an array of `count` zero-filled
 *   elements.
 * @count:  the number of elements; an array of more than 4 GiB - 1 bytes is
 *          refused with DmiErrOutOfMemory before anything is allocated.
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the list, or null with the allocate function's status (a failed
 *          array releases the list record again).
 * Owner:   the caller, who releases it with DmiFreeComponentList through the
 *          same descriptor.
 */
TESSREL_API DmiComponentList *DmiNewComponentList(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeComponentList - release a list of component descriptions
 *   (DmiComponentInfo): every element's tree, by index, then the array, then
 *   the list record. A list whose `list` is null releases its record alone.
 * @list:   the list; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: always DmiErrNone, whatever the releases reported.
 */
TESSREL_API DmiStatus DmiFreeComponentList(DmiComponentList *list, DmiMemDsc *dsc);

/**
 * DmiNewFileDataList - a new list of file-data records (DmiFileDataInfo): the
 *   list record and an array of `count` zero-filled elements.
 * @count:  the number of elements; an array of more than 4 GiB - 1 bytes is
 *          refused with DmiErrOutOfMemory before anything is allocated.
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the list, or null with the allocate function's status (a failed
 *          array releases the list record again).
 * Owner:   the caller, who releases it with DmiFreeFileDataList through the
 *          same descriptor.
 */
TESSREL_API DmiFileDataList *DmiNewFileDataList(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeFileDataList - release a list of file-data records (DmiFileDataInfo):
 *   every element's tree, by index, then the array, then the list record. A
 *   list whose `list` is null releases its record alone.
 * @list:   the list; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: always DmiErrNone, whatever the releases reported.
 */
TESSREL_API DmiStatus DmiFreeFileDataList(DmiFileDataList *list, DmiMemDsc *dsc);

/**
 * DmiNewClassNameList - a new list of class-name records (DmiClassNameInfo):
 *   the list record and an array of `count` zero-filled elements.
 * @count:  the number of elements; an array of more than 4 GiB - 1 bytes is
 *          refused with DmiErrOutOfMemory before anything is allocated.
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the list, or null with the allocate function's status (a failed
 *          array releases the list record again).
 * Owner:   the caller, who releases it with DmiFreeClassNameList through the
 *          same descriptor.
 */
TESSREL_API DmiClassNameList *DmiNewClassNameList(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeClassNameList - release a list of class-name records
 *   (DmiClassNameInfo): every element's tree, by index, then the array, then
 *   the list record. A list whose `list` is null releases its record alone.
 * @list:   the list; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: always DmiErrNone, whatever the releases reported.
 */
TESSREL_API DmiStatus DmiFreeClassNameList(DmiClassNameList *list, DmiMemDsc *dsc);

/**
 * DmiNewStringList - a new list of string pointers (each slot null or an owned
 *   DmiString): the list record and an array of `count` zero-filled elements
 *   (all slots null).
 * @count:  the number of elements; an array of more than 4 GiB - 1 bytes is
 *          refused with DmiErrOutOfMemory before anything is allocated.
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the list, or null with the allocate function's status (a failed
 *          array releases the list record again).
 * Owner:   the caller, who releases it with DmiFreeStringList through the same
 *          descriptor.
 */
TESSREL_API DmiStringList *DmiNewStringList(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeStringList - release a list of string pointers (each slot null or an
 *   owned DmiString): every non-null string (body, then record), then the
 *   array, then the list record. A list whose `list` is null releases its
 *   record alone.
 * @list:   the list; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: always DmiErrNone, whatever the releases reported.
 */
TESSREL_API DmiStatus DmiFreeStringList(DmiStringList *list, DmiMemDsc *dsc);

/**
 * DmiNewFileTypeList - a new list of 32-bit file-type codes: the list record
 *   and an array of `count` zero-filled elements.
 * @count:  the number of elements; an array of more than 4 GiB - 1 bytes is
 *          refused with DmiErrOutOfMemory before anything is allocated.
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the list, or null with the allocate function's status (a failed
 *          array releases the list record again).
 * Owner:   the caller, who releases it with DmiFreeFileTypeList through the
 *          same descriptor.
 */
TESSREL_API DmiFileTypeList *DmiNewFileTypeList(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeFileTypeList - release a list of 32-bit file-type codes: the array,
 *   then the list record.
 * @list:   the list; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: the release status of the list record (DmiErrNone for null); a
 *          failed release of the array is not reported.
 */
TESSREL_API DmiStatus DmiFreeFileTypeList(DmiFileTypeList *list, DmiMemDsc *dsc);

/**
 * DmiNewMultiRowRequest - a new list of row requests (DmiRowRequest): the list
 *   record and an array of `count` zero-filled elements.
 * @count:  the number of elements; an array of more than 4 GiB - 1 bytes is
 *          refused with DmiErrOutOfMemory before anything is allocated.
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the list, or null with the allocate function's status (a failed
 *          array releases the list record again).
 * Owner:   the caller, who releases it with DmiFreeMultiRowRequest through the
 *          same descriptor.
 */
TESSREL_API DmiMultiRowRequest *DmiNewMultiRowRequest(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeMultiRowRequest - release a list of row requests (DmiRowRequest):
 *   every element's tree, by index, then the array, then the list record. A
 *   list whose `list` is null releases its record alone.
 * @list:   the list; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: always DmiErrNone, whatever the releases reported.
 */
TESSREL_API DmiStatus DmiFreeMultiRowRequest(DmiMultiRowRequest *list, DmiMemDsc *dsc);

/**
 * DmiNewMultiRowData - a new list of rows (DmiRowData): the list record and an
 *   array of `count` zero-filled elements.
 * @count:  the number of elements; an array of more than 4 GiB - 1 bytes is
 *          refused with DmiErrOutOfMemory before anything is allocated.
 * @dsc:    descriptor to allocate through; null: the process default.
 * @status: optional; receives DmiErrNone or the failure status.
 *
 * Returns: the list, or null with the allocate function's status (a failed
 *          array releases the list record again).
 * Owner:   the caller, who releases it with DmiFreeMultiRowData through the
 *          same descriptor.
 */
TESSREL_API DmiMultiRowData *DmiNewMultiRowData(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeMultiRowData - release a list of rows (DmiRowData): every element's
 *   tree, by index, then the array, then the list record. A list whose `list`
 *   is null releases its record alone.
 * @list:   the list; null releases nothing.
 * @dsc:    descriptor the tree was made through; null: the process default
 *          (which must be that one).
 *
 * Returns: always DmiErrNone, whatever the releases reported.
 */
TESSREL_API DmiStatus DmiFreeMultiRowData(DmiMultiRowData *list, DmiMemDsc *dsc);

/* ------------------------------------------------ copies and duplicates */
/* DmiCopy... fills an existing, empty record (a list: a ready list, made by
 * its DmiNew... with at least the source's count) with a deep copy of the
 * source; it never reads the destination's old values nor releases what
 * they point to. At the first failure it clears the destination (a list
 * keeps its count and array, every element empty) and returns the failing
 * status; the copy is then released or reused like any empty record.
 * DmiDup... is the type's DmiNew... plus DmiCopy..., and stores in *result
 * either a complete new tree or null. */

/**
 * DmiCopyEnumInfo - fill an empty enumeration value with a deep copy: value,
 *   then name.
 * @dst:    an empty record (as DmiNewEnumInfo makes it); old contents are
 *          overwritten, not released.
 * @src:    the record to copy; must not be null.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failing allocation; then
 *          `dst` is empty again, with nothing left allocated.
 * Owner:   the owner of `dst`, who releases it with DmiFreeEnumInfo (or the
 *          list holding it) through the same descriptor.
 */
TESSREL_API DmiStatus DmiCopyEnumInfo(DmiEnumInfo *dst, const DmiEnumInfo *src, DmiMemDsc *dsc);

/**
 * DmiDupEnumInfo - a new deep copy of an enumeration value (DmiNewEnumInfo,
 *   then DmiCopyEnumInfo).
 * @result: receives the copy, or null (null source, or any failure); must not
 *          be null.
 * @src:    the source; null stores null and returns DmiErrNone, allocating
 *          nothing.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeEnumInfo through the same
 *          descriptor.
 */
TESSREL_API DmiStatus DmiDupEnumInfo(DmiEnumInfo **result, const DmiEnumInfo *src, DmiMemDsc *dsc);

/**
 * DmiCopyAttributeInfo - fill an empty attribute description with a deep copy:
 *   id; name, pragma, description; storage, access, type, maxSize; then
 *   enumList.
 * @dst:    an empty record (as DmiNewAttributeInfo makes it); old contents are
 *          overwritten, not released.
 * @src:    the record to copy; must not be null.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failing allocation; then
 *          `dst` is empty again, with nothing left allocated.
 * Owner:   the owner of `dst`, who releases it with DmiFreeAttributeInfo (or
 *          the list holding it) through the same descriptor.
 */
TESSREL_API DmiStatus DmiCopyAttributeInfo(DmiAttributeInfo *dst, const DmiAttributeInfo *src, DmiMemDsc *dsc);

/**
 * DmiDupAttributeInfo - a new deep copy of an attribute description
 *   (DmiNewAttributeInfo, then DmiCopyAttributeInfo).
 * @result: receives the copy, or null (null source, or any failure); must not
 *          be null.
 * @src:    the source; null stores null and returns DmiErrNone, allocating
 *          nothing.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeAttributeInfo through the
 *          same descriptor.
 */
TESSREL_API DmiStatus DmiDupAttributeInfo(DmiAttributeInfo **result, const DmiAttributeInfo *src, DmiMemDsc *dsc);

/**
 * DmiCopyAttributeData - fill an empty attribute value with a deep copy: id,
 *   then data (as DmiCopyDataUnion).
 * @dst:    an empty record (as DmiNewAttributeData makes it); old contents are
 *          overwritten, not released.
 * @src:    the record to copy; must not be null.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failing allocation; then `id`
 *          keeps the copied value and `data` is empty, with nothing left
 *          allocated.
 * Owner:   the owner of `dst`, who releases it with DmiFreeAttributeData (or
 *          the list holding it) through the same descriptor.
 */
TESSREL_API DmiStatus DmiCopyAttributeData(DmiAttributeData *dst, const DmiAttributeData *src, DmiMemDsc *dsc);

/**
 * DmiDupAttributeData - a new deep copy of an attribute value
 *   (DmiNewAttributeData, then DmiCopyAttributeData).
 * @result: receives the copy, or null (null source, or any failure); must not
 *          be null.
 * @src:    the source; null stores null and returns DmiErrNone, allocating
 *          nothing.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeAttributeData through the
 *          same descriptor.
 */
TESSREL_API DmiStatus DmiDupAttributeData(DmiAttributeData **result, const DmiAttributeData *src, DmiMemDsc *dsc);

/**
 * DmiCopyGroupInfo - fill an empty group description with a deep copy: id;
 *   name, pragma, className, description; then keyList.
 * @dst:    an empty record (as DmiNewGroupInfo makes it); old contents are
 *          overwritten, not released.
 * @src:    the record to copy; must not be null.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failing allocation; then
 *          `dst` is empty again, with nothing left allocated.
 * Owner:   the owner of `dst`, who releases it with DmiFreeGroupInfo (or the
 *          list holding it) through the same descriptor.
 */
TESSREL_API DmiStatus DmiCopyGroupInfo(DmiGroupInfo *dst, const DmiGroupInfo *src, DmiMemDsc *dsc);

/**
 * DmiDupGroupInfo - a new deep copy of a group description (DmiNewGroupInfo,
 *   then DmiCopyGroupInfo).
 * @result: receives the copy, or null (null source, or any failure); must not
 *          be null.
 * @src:    the source; null stores null and returns DmiErrNone, allocating
 *          nothing.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeGroupInfo through the same
 *          descriptor.
 */
TESSREL_API DmiStatus DmiDupGroupInfo(DmiGroupInfo **result, const DmiGroupInfo *src, DmiMemDsc *dsc);

/**
 * DmiCopyComponentInfo - fill an empty component description with a deep copy:
 *   id; name, pragma, description; then exactMatch, once all three are made.
 * @dst:    an empty record (as DmiNewComponentInfo makes it); old contents are
 *          overwritten, not released.
 * @src:    the record to copy; must not be null.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failing allocation; then
 *          `dst` is empty again, with nothing left allocated.
 * Owner:   the owner of `dst`, who releases it with DmiFreeComponentInfo (or
 *          the list holding it) through the same descriptor.
 */
TESSREL_API DmiStatus DmiCopyComponentInfo(DmiComponentInfo *dst, const DmiComponentInfo *src, DmiMemDsc *dsc);

/**
 * DmiDupComponentInfo - a new deep copy of a component description
 *   (DmiNewComponentInfo, then DmiCopyComponentInfo).
 * @result: receives the copy, or null (null source, or any failure); must not
 *          be null.
 * @src:    the source; null stores null and returns DmiErrNone, allocating
 *          nothing.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeComponentInfo through the
 *          same descriptor.
 */
TESSREL_API DmiStatus DmiDupComponentInfo(DmiComponentInfo **result, const DmiComponentInfo *src, DmiMemDsc *dsc);

/**
 * DmiCopyFileDataInfo - fill an empty file-data record with a deep copy:
 *   fileType, then fileData.
 * @dst:    an empty record (as DmiNewFileDataInfo makes it); old contents are
 *          overwritten, not released.
 * @src:    the record to copy; must not be null.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failing allocation; then
 *          `dst` is empty again, with nothing left allocated.
 * Owner:   the owner of `dst`, who releases it with DmiFreeFileDataInfo (or the
 *          list holding it) through the same descriptor.
 */
TESSREL_API DmiStatus DmiCopyFileDataInfo(DmiFileDataInfo *dst, const DmiFileDataInfo *src, DmiMemDsc *dsc);

/**
 * DmiDupFileDataInfo - a new deep copy of a file-data record
 *   (DmiNewFileDataInfo, then DmiCopyFileDataInfo).
 * @result: receives the copy, or null (null source, or any failure); must not
 *          be null.
 * @src:    the source; null stores null and returns DmiErrNone, allocating
 *          nothing.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeFileDataInfo through the
 *          same descriptor.
 */
TESSREL_API DmiStatus DmiDupFileDataInfo(DmiFileDataInfo **result, const DmiFileDataInfo *src, DmiMemDsc *dsc);

/**
 * DmiCopyClassNameInfo - fill an empty class-name record with a deep copy: id,
 *   then className.
 * @dst:    an empty record (as DmiNewClassNameInfo makes it); old contents are
 *          overwritten, not released.
 * @src:    the record to copy; must not be null.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failing allocation; then
 *          `dst` is empty again, with nothing left allocated.
 * Owner:   the owner of `dst`, who releases it with DmiFreeClassNameInfo (or
 *          the list holding it) through the same descriptor.
 */
TESSREL_API DmiStatus DmiCopyClassNameInfo(DmiClassNameInfo *dst, const DmiClassNameInfo *src, DmiMemDsc *dsc);

/**
 * DmiDupClassNameInfo - a new deep copy of a class-name record
 *   (DmiNewClassNameInfo, then DmiCopyClassNameInfo).
 * @result: receives the copy, or null (null source, or any failure); must not
 *          be null.
 * @src:    the source; null stores null and returns DmiErrNone, allocating
 *          nothing.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeClassNameInfo through the
 *          same descriptor.
 */
TESSREL_API DmiStatus DmiDupClassNameInfo(DmiClassNameInfo **result, const DmiClassNameInfo *src, DmiMemDsc *dsc);

/**
 * DmiCopyRowRequest - fill an empty row request with a deep copy: compId,
 *   groupId, requestMode; then ids before keyList (against the field order).
 * @dst:    an empty record (as DmiNewRowRequest makes it); old contents are
 *          overwritten, not released.
 * @src:    the record to copy; must not be null.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failing allocation; then
 *          `dst` is empty again, with nothing left allocated.
 * Owner:   the owner of `dst`, who releases it with DmiFreeRowRequest (or the
 *          list holding it) through the same descriptor.
 */
TESSREL_API DmiStatus DmiCopyRowRequest(DmiRowRequest *dst, const DmiRowRequest *src, DmiMemDsc *dsc);

/**
 * DmiDupRowRequest - a new deep copy of a row request (DmiNewRowRequest, then
 *   DmiCopyRowRequest).
 * @result: receives the copy, or null (null source, or any failure); must not
 *          be null.
 * @src:    the source; null stores null and returns DmiErrNone, allocating
 *          nothing.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeRowRequest through the same
 *          descriptor.
 */
TESSREL_API DmiStatus DmiDupRowRequest(DmiRowRequest **result, const DmiRowRequest *src, DmiMemDsc *dsc);

/**
 * DmiCopyRowData - fill an empty row of data with a deep copy: compId, groupId;
 *   then className, keyList, values.
 * @dst:    an empty record (as DmiNewRowData makes it); old contents are
 *          overwritten, not released.
 * @src:    the record to copy; must not be null.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failing allocation; then
 *          `dst` is empty again, with nothing left allocated.
 * Owner:   the owner of `dst`, who releases it with DmiFreeRowData (or the list
 *          holding it) through the same descriptor.
 */
TESSREL_API DmiStatus DmiCopyRowData(DmiRowData *dst, const DmiRowData *src, DmiMemDsc *dsc);

/**
 * DmiDupRowData - a new deep copy of a row of data (DmiNewRowData, then
 *   DmiCopyRowData).
 * @result: receives the copy, or null (null source, or any failure); must not
 *          be null.
 * @src:    the source; null stores null and returns DmiErrNone, allocating
 *          nothing.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeRowData through the same
 *          descriptor.
 */
TESSREL_API DmiStatus DmiDupRowData(DmiRowData **result, const DmiRowData *src, DmiMemDsc *dsc);

/**
 * DmiCopyNodeAddress - fill an empty node address with byte-for-byte duplicates
 *   (DmiDupString) of address, rpc and transport, in that order: each keeps its
 *   size; an empty string stays an empty string.
 * @dst:    an empty record; old contents are overwritten, not released.
 * @src:    the record to copy; must not be null.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failing allocation; then
 *          `dst` is empty again.
 * Owner:   the owner of `dst`, who releases it with DmiFreeNodeAddress through
 *          the same descriptor.
 */
TESSREL_API DmiStatus DmiCopyNodeAddress(DmiNodeAddress *dst, const DmiNodeAddress *src, DmiMemDsc *dsc);

/**
 * DmiDupNodeAddress - a new node address whose strings are rebuilt as texts
 *   (DmiNewNodeAddress): each body's bytes up to its first zero byte within
 *   `size`, plus a terminator. A string with a null body (the empty string)
 *   gives a null field. For strings made by DmiNewString this equals the copy.
 * @result: receives the copy, or null (null source, or any failure); must not
 *          be null.
 * @src:    the record to copy; null stores null and returns DmiErrNone,
 *          allocating nothing.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeNodeAddress through the same
 *          descriptor.
 */
TESSREL_API DmiStatus DmiDupNodeAddress(DmiNodeAddress **result, const DmiNodeAddress *src, DmiMemDsc *dsc);

/**
 * DmiCopyAttributeIds - copy the source's `count` numbers into a ready list's
 *   array as one block and set `count`. Allocates nothing.
 * @dst:    a ready list with room for at least src->count elements.
 * @src:    the list to copy; must not be null.
 * @dsc:    not read.
 *
 * Returns: always DmiErrNone.
 */
TESSREL_API DmiStatus DmiCopyAttributeIds(DmiAttributeIds *dst, const DmiAttributeIds *src, DmiMemDsc *dsc);

/**
 * DmiDupAttributeIds - a new deep copy of a list of attribute identifiers
 *   (DmiId) (DmiNewAttributeIds with the source's count, then
 *   DmiCopyAttributeIds).
 * @result: receives the copy, or null (null source, or any failure); must not
 *          be null.
 * @src:    the source; null stores null and returns DmiErrNone, allocating
 *          nothing.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeAttributeIds through the
 *          same descriptor.
 */
TESSREL_API DmiStatus DmiDupAttributeIds(DmiAttributeIds **result, const DmiAttributeIds *src, DmiMemDsc *dsc);

/**
 * DmiCopyAttributeValues - fill a ready list of attribute values
 *   (DmiAttributeData) with a deep copy: `count` from the source, then, by
 *   index, each element copied as DmiCopyAttributeData does.
 * @dst:    a ready list (DmiNewAttributeValues with at least src->count
 *          elements); its array is used as it is.
 * @src:    the list to copy; must not be null.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure; then `dst` has the
 *          source's count and every element empty, and nothing is left
 *          allocated.
 * Owner:   the owner of `dst`, who releases it with DmiFreeAttributeValues
 *          through the same descriptor.
 */
TESSREL_API DmiStatus DmiCopyAttributeValues(DmiAttributeValues *dst, const DmiAttributeValues *src, DmiMemDsc *dsc);

/**
 * DmiDupAttributeValues - a new deep copy of a list of attribute values
 *   (DmiAttributeData) (DmiNewAttributeValues with the source's count, then
 *   DmiCopyAttributeValues).
 * @result: receives the copy, or null (null source, or any failure); must not
 *          be null.
 * @src:    the source; null stores null and returns DmiErrNone, allocating
 *          nothing.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeAttributeValues through the
 *          same descriptor.
 */
TESSREL_API DmiStatus DmiDupAttributeValues(DmiAttributeValues **result, const DmiAttributeValues *src, DmiMemDsc *dsc);

/**
 * DmiCopyEnumList - fill a ready list of enumeration values (DmiEnumInfo) with
 *   a deep copy: `count` from the source, then, by index, each element copied
 *   as DmiCopyEnumInfo does.
 * @dst:    a ready list (DmiNewEnumList with at least src->count elements); its
 *          array is used as it is.
 * @src:    the list to copy; must not be null.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure; then `dst` has the
 *          source's count and every element empty, and nothing is left
 *          allocated.
 * Owner:   the owner of `dst`, who releases it with DmiFreeEnumList through the
 *          same descriptor.
 */
TESSREL_API DmiStatus DmiCopyEnumList(DmiEnumList *dst, const DmiEnumList *src, DmiMemDsc *dsc);

/**
 * DmiDupEnumList - a new deep copy of a list of enumeration values
 *   (DmiEnumInfo) (DmiNewEnumList with the source's count, then
 *   DmiCopyEnumList).
 * @result: receives the copy, or null (null source, or any failure); must not
 *          be null.
 * @src:    the source; null stores null and returns DmiErrNone, allocating
 *          nothing.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeEnumList through the same
 *          descriptor.
 */
TESSREL_API DmiStatus DmiDupEnumList(DmiEnumList **result, const DmiEnumList *src, DmiMemDsc *dsc);

/**
 * DmiCopyAttributeList - fill a ready list of attribute descriptions
 *   (DmiAttributeInfo) with a deep copy: `count` from the source, then, by
 *   index, each element copied as DmiCopyAttributeInfo does.
 * @dst:    a ready list (DmiNewAttributeList with at least src->count
 *          elements); its array is used as it is.
 * @src:    the list to copy; must not be null.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure; then `dst` has the
 *          source's count and every element empty, and nothing is left
 *          allocated.
 * Owner:   the owner of `dst`, who releases it with DmiFreeAttributeList
 *          through the same descriptor.
 */
TESSREL_API DmiStatus DmiCopyAttributeList(DmiAttributeList *dst, const DmiAttributeList *src, DmiMemDsc *dsc);

/**
 * DmiDupAttributeList - a new deep copy of a list of attribute descriptions
 *   (DmiAttributeInfo) (DmiNewAttributeList with the source's count, then
 *   DmiCopyAttributeList).
 * @result: receives the copy, or null (null source, or any failure); must not
 *          be null.
 * @src:    the source; null stores null and returns DmiErrNone, allocating
 *          nothing.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeAttributeList through the
 *          same descriptor.
 */
TESSREL_API DmiStatus DmiDupAttributeList(DmiAttributeList **result, const DmiAttributeList *src, DmiMemDsc *dsc);

/**
 * DmiCopyGroupList - fill a ready list of group descriptions (DmiGroupInfo)
 *   with a deep copy: `count` from the source, then, by index, each element
 *   copied as DmiCopyGroupInfo does.
 * @dst:    a ready list (DmiNewGroupList with at least src->count elements);
 *          its array is used as it is.
 * @src:    the list to copy; must not be null.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure; then `dst` has the
 *          source's count and every element empty, and nothing is left
 *          allocated.
 * Owner:   the owner of `dst`, who releases it with DmiFreeGroupList through
 *          the same descriptor.
 */
TESSREL_API DmiStatus DmiCopyGroupList(DmiGroupList *dst, const DmiGroupList *src, DmiMemDsc *dsc);

/**
 * DmiDupGroupList - a new deep copy of a list of group descriptions
 *   (DmiGroupInfo) (DmiNewGroupList with the source's count, then
 *   DmiCopyGroupList).
 * @result: receives the copy, or null (null source, or any failure); must not
 *          be null.
 * @src:    the source; null stores null and returns DmiErrNone, allocating
 *          nothing.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeGroupList through the same
 *          descriptor.
 */
TESSREL_API DmiStatus DmiDupGroupList(DmiGroupList **result, const DmiGroupList *src, DmiMemDsc *dsc);

/**
 * DmiCopyComponentList - fill a ready list of component descriptions
 *   (DmiComponentInfo) with a deep copy: `count` from the source, then, by
 *   index, each element copied as DmiCopyComponentInfo does.
 * @dst:    a ready list (DmiNewComponentList with at least src->count
 *          elements); its array is used as it is.
 * @src:    the list to copy; must not be null.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure; then `dst` has the
 *          source's count and every element empty, and nothing is left
 *          allocated.
 * Owner:   the owner of `dst`, who releases it with DmiFreeComponentList
 *          through the same descriptor.
 */
TESSREL_API DmiStatus DmiCopyComponentList(DmiComponentList *dst, const DmiComponentList *src, DmiMemDsc *dsc);

/**
 * DmiDupComponentList - a new deep copy of a list of component descriptions
 *   (DmiComponentInfo) (DmiNewComponentList with the source's count, then
 *   DmiCopyComponentList).
 * @result: receives the copy, or null (null source, or any failure); must not
 *          be null.
 * @src:    the source; null stores null and returns DmiErrNone, allocating
 *          nothing.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeComponentList through the
 *          same descriptor.
 */
TESSREL_API DmiStatus DmiDupComponentList(DmiComponentList **result, const DmiComponentList *src, DmiMemDsc *dsc);

/**
 * DmiCopyFileDataList - fill a ready list of file-data records
 *   (DmiFileDataInfo) with a deep copy: `count` from the source, then, by
 *   index, each element copied as DmiCopyFileDataInfo does.
 * @dst:    a ready list (DmiNewFileDataList with at least src->count elements);
 *          its array is used as it is.
 * @src:    the list to copy; must not be null.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure; then `dst` has the
 *          source's count and every element empty, and nothing is left
 *          allocated.
 * Owner:   the owner of `dst`, who releases it with DmiFreeFileDataList through
 *          the same descriptor.
 */
TESSREL_API DmiStatus DmiCopyFileDataList(DmiFileDataList *dst, const DmiFileDataList *src, DmiMemDsc *dsc);

/**
 * DmiDupFileDataList - a new deep copy of a list of file-data records
 *   (DmiFileDataInfo) (DmiNewFileDataList with the source's count, then
 *   DmiCopyFileDataList).
 * @result: receives the copy, or null (null source, or any failure); must not
 *          be null.
 * @src:    the source; null stores null and returns DmiErrNone, allocating
 *          nothing.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeFileDataList through the
 *          same descriptor.
 */
TESSREL_API DmiStatus DmiDupFileDataList(DmiFileDataList **result, const DmiFileDataList *src, DmiMemDsc *dsc);

/**
 * DmiCopyClassNameList - fill a ready list of class-name records
 *   (DmiClassNameInfo) with a deep copy: `count` from the source, then, by
 *   index, each element copied as DmiCopyClassNameInfo does.
 * @dst:    a ready list (DmiNewClassNameList with at least src->count
 *          elements); its array is used as it is.
 * @src:    the list to copy; must not be null.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure; then `dst` has the
 *          source's count and every element empty, and nothing is left
 *          allocated.
 * Owner:   the owner of `dst`, who releases it with DmiFreeClassNameList
 *          through the same descriptor.
 */
TESSREL_API DmiStatus DmiCopyClassNameList(DmiClassNameList *dst, const DmiClassNameList *src, DmiMemDsc *dsc);

/**
 * DmiDupClassNameList - a new deep copy of a list of class-name records
 *   (DmiClassNameInfo) (DmiNewClassNameList with the source's count, then
 *   DmiCopyClassNameList).
 * @result: receives the copy, or null (null source, or any failure); must not
 *          be null.
 * @src:    the source; null stores null and returns DmiErrNone, allocating
 *          nothing.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeClassNameList through the
 *          same descriptor.
 */
TESSREL_API DmiStatus DmiDupClassNameList(DmiClassNameList **result, const DmiClassNameList *src, DmiMemDsc *dsc);

/**
 * DmiCopyStringList - fill a ready list of string pointers (each slot null or
 *   an owned DmiString) with a deep copy: `count` from the source, then, by
 *   index, each slot duplicated with DmiDupString (a null slot gives a null
 *   slot).
 * @dst:    a ready list (DmiNewStringList with at least src->count elements);
 *          its array is used as it is.
 * @src:    the list to copy; must not be null.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure; then `dst` has the
 *          source's count and every element empty, and nothing is left
 *          allocated.
 * Owner:   the owner of `dst`, who releases it with DmiFreeStringList through
 *          the same descriptor.
 */
TESSREL_API DmiStatus DmiCopyStringList(DmiStringList *dst, const DmiStringList *src, DmiMemDsc *dsc);

/**
 * DmiDupStringList - a new deep copy of a list of string pointers (each slot
 *   null or an owned DmiString) (DmiNewStringList with the source's count, then
 *   DmiCopyStringList).
 * @result: receives the copy, or null (null source, or any failure); must not
 *          be null.
 * @src:    the source; null stores null and returns DmiErrNone, allocating
 *          nothing.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeStringList through the same
 *          descriptor.
 */
TESSREL_API DmiStatus DmiDupStringList(DmiStringList **result, const DmiStringList *src, DmiMemDsc *dsc);

/**
 * DmiCopyFileTypeList - copy the source's `count` numbers into a ready list's
 *   array as one block and set `count`. Allocates nothing.
 * @dst:    a ready list with room for at least src->count elements.
 * @src:    the list to copy; must not be null.
 * @dsc:    not read.
 *
 * Returns: always DmiErrNone.
 */
TESSREL_API DmiStatus DmiCopyFileTypeList(DmiFileTypeList *dst, const DmiFileTypeList *src, DmiMemDsc *dsc);

/**
 * DmiDupFileTypeList - a new deep copy of a list of 32-bit file-type codes
 *   (DmiNewFileTypeList with the source's count, then DmiCopyFileTypeList).
 * @result: receives the copy, or null (null source, or any failure); must not
 *          be null.
 * @src:    the source; null stores null and returns DmiErrNone, allocating
 *          nothing.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeFileTypeList through the
 *          same descriptor.
 */
TESSREL_API DmiStatus DmiDupFileTypeList(DmiFileTypeList **result, const DmiFileTypeList *src, DmiMemDsc *dsc);

/**
 * DmiCopyMultiRowRequest - fill a ready list of row requests (DmiRowRequest)
 *   with a deep copy: `count` from the source, then, by index, each element
 *   copied as DmiCopyRowRequest does.
 * @dst:    a ready list (DmiNewMultiRowRequest with at least src->count
 *          elements); its array is used as it is.
 * @src:    the list to copy; must not be null.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure; then `dst` has the
 *          source's count and every element empty, and nothing is left
 *          allocated.
 * Owner:   the owner of `dst`, who releases it with DmiFreeMultiRowRequest
 *          through the same descriptor.
 */
TESSREL_API DmiStatus DmiCopyMultiRowRequest(DmiMultiRowRequest *dst, const DmiMultiRowRequest *src, DmiMemDsc *dsc);

/**
 * DmiDupMultiRowRequest - a new deep copy of a list of row requests
 *   (DmiRowRequest) (DmiNewMultiRowRequest with the source's count, then
 *   DmiCopyMultiRowRequest).
 * @result: receives the copy, or null (null source, or any failure); must not
 *          be null.
 * @src:    the source; null stores null and returns DmiErrNone, allocating
 *          nothing.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeMultiRowRequest through the
 *          same descriptor.
 */
TESSREL_API DmiStatus DmiDupMultiRowRequest(DmiMultiRowRequest **result, const DmiMultiRowRequest *src, DmiMemDsc *dsc);

/**
 * DmiCopyMultiRowData - fill a ready list of rows (DmiRowData) with a deep
 *   copy: `count` from the source, then, by index, each element copied as
 *   DmiCopyRowData does.
 * @dst:    a ready list (DmiNewMultiRowData with at least src->count elements);
 *          its array is used as it is.
 * @src:    the list to copy; must not be null.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure; then `dst` has the
 *          source's count and every element empty, and nothing is left
 *          allocated.
 * Owner:   the owner of `dst`, who releases it with DmiFreeMultiRowData through
 *          the same descriptor.
 */
TESSREL_API DmiStatus DmiCopyMultiRowData(DmiMultiRowData *dst, const DmiMultiRowData *src, DmiMemDsc *dsc);

/**
 * DmiDupMultiRowData - a new deep copy of a list of rows (DmiRowData)
 *   (DmiNewMultiRowData with the source's count, then DmiCopyMultiRowData).
 * @result: receives the copy, or null (null source, or any failure); must not
 *          be null.
 * @src:    the source; null stores null and returns DmiErrNone, allocating
 *          nothing.
 * @dsc:    descriptor of every new block; null: the process default.
 *
 * Returns: DmiErrNone, or the status of the first failure, after which nothing
 *          is left allocated.
 * Owner:   the caller, who releases it with DmiFreeMultiRowData through the
 *          same descriptor.
 */
TESSREL_API DmiStatus DmiDupMultiRowData(DmiMultiRowData **result, const DmiMultiRowData *src, DmiMemDsc *dsc);


#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TESSREL_H */
