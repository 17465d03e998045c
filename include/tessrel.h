// SPDX-License-Identifier: MIT
/*
 * tessrel.h - build, copy, duplicate and release DMI 2.0 management-data
 * records through a memory descriptor of the caller's choice.
 *
 * Plain C99, also valid C++. Needs only <stdint.h> and <stddef.h>. C++17
 * programs may prefer the owning handles of tessrel.hpp.
 *
 * Two companion libraries stand on this one: tessrel_check (tessrel_check.h),
 * a checking descriptor that finds a program's memory mistakes, and
 * tessrel_wire (tessrel_wire.h), the XDR wire form of every record type, for
 * files, messages and other processes.
 *
 * Conventions that hold for every function below:
 *  - A status place (DmiStatus *status) is optional: null means "not wanted".
 *    When given, it is written on every path, success included.
 *  - A descriptor argument (DmiMemDsc *dsc) may be null: the process default
 *    is then used (never a per-thread slot). A tree operation (construction,
 *    copy, duplicate, clear, release) reads it once, at its start, and uses
 *    it for every block of the tree, so that a tree never mixes two
 *    descriptors; a lone DmiAlloc or DmiFree reads it at its call.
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
 * Every function has a Doxygen comment of one shape:
 *   Name - what it does.
 *   @param argument  what it is, and what null means.
 *   @return the result, and every status it can report.
 *   @par Owner
 *     who owns the result, and which function and descriptor release it.
 */
#ifndef TESSREL_H
#define TESSREL_H

#include <stddef.h>
#include <stdint.h>

/* ----------------------------------------------------------------- version */

/** The version of this header (and of the library built with it). Kept equal
 *  to the CMake project version: configuring fails if they differ. */
#define TESSREL_VERSION_MAJOR 1 /**< the major version: a new one is a new ABI */
#define TESSREL_VERSION_MINOR 0 /**< the minor version: changes that keep the ABI */
#define TESSREL_VERSION_PATCH 0 /**< the patch level */
/** MAJOR * 10000 + MINOR * 100 + PATCH (10203 for 1.2.3), for preprocessor comparisons. */
#define TESSREL_VERSION_NUMBER \
    (TESSREL_VERSION_MAJOR * 10000 + TESSREL_VERSION_MINOR * 100 + TESSREL_VERSION_PATCH)
/** "MAJOR.MINOR.PATCH", made from the three numbers above. */
#define TESSREL_VERSION_STRING TESSREL_QUOTE_(TESSREL_VERSION_MAJOR.TESSREL_VERSION_MINOR.TESSREL_VERSION_PATCH)
#define TESSREL_QUOTE_(text) TESSREL_QUOTE_TOKENS_(text)
#define TESSREL_QUOTE_TOKENS_(text) #text

/** @def TESSREL_API
 * Marks the exported functions: dllimport for users of the DLL, default
 * visibility on ELF, nothing for users of the static library. */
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

/** @def TESSREL_CALL
 * The calling convention of every function but the entry point TessrelMain (TESSREL_ENTRY_CALL, below),
 * and the three descriptor function types, use the platform's default C
 * calling convention (cdecl on both Windows targets), named here so that a
 * program compiled with another default (MSVC's /Gz or /Gr) still agrees with
 * the DLL. */
#if defined(_WIN32)
#  define TESSREL_CALL __cdecl
#else
#  define TESSREL_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------- statuses */

/** 32-bit status code: 0 is success, anything else a failure. A caller's own
 * descriptor may report any other nonzero value; it is passed on unchanged. */
typedef uint32_t DmiStatus;

/* Constants of DmiStatus's own type (UINT32_C), not casts: strict C++
 * warnings (-Wold-style-cast, -Wuseless-cast) stay quiet where they are used. */
#define DmiErrNone          UINT32_C(0x0000) /**< success */
#define DmiErrOutOfMemory   UINT32_C(0x0204) /**< the heap refused an allocation */
#define DmiErrBadSlot       UINT32_C(0x0805) /**< per-thread slot index of 16 or more */
#define DmiErrThreadStorage UINT32_C(0x0806) /**< thread-local storage unavailable */
#define DmiErrNoMoreBlocks  UINT32_C(0x0807) /**< pool enumeration found no block */

/**
 * DmiStatusText - a short English text for a status, for messages and logs.
 *   Header-only (not an export of the library): each status of this header
 *   (DmiErrNone, DmiErrOutOfMemory, DmiErrBadSlot, DmiErrThreadStorage,
 *   DmiErrNoMoreBlocks) has its own text; any other value is one of a
 *   descriptor's own codes, passed on unchanged, and gets one generic text.
 *   DmiCheckStatusText adds the checker's.
 * @param status  any status value.
 * @return a constant, zero-terminated text; never null.
 * @par Owner
 *   static storage: nothing to release.
 */
static inline const char *DmiStatusText(DmiStatus status) {
    switch (status) {
    case DmiErrNone: return "success";
    case DmiErrOutOfMemory: return "out of memory";
    case DmiErrBadSlot: return "no such per-thread slot (16 or more)";
    case DmiErrThreadStorage: return "thread-local storage unavailable";
    case DmiErrNoMoreBlocks: return "no more blocks in the pool";
    default: return "a memory descriptor's own failure";
    }
}

/* ------------------------------------------------------ memory descriptors */

/** Allocate at least `size` bytes. On failure return null and write a nonzero
 * status through `status` (never null when the library calls it; holds
 * DmiErrNone on entry, so success may leave it untouched). */
typedef void *(TESSREL_CALL *DmiAllocFn)(uint32_t size, void *context, DmiStatus *status);
/** Release a block that the same descriptor's allocate returned. */
typedef DmiStatus (TESSREL_CALL *DmiFreeFn)(void *block, void *context);
/** Told of each failed allocation, after allocate returned null. */
typedef void (TESSREL_CALL *DmiErrorFn)(DmiStatus status);

/**
 * DmiMemDsc - a memory descriptor. The layout is public: a caller may lay out
 * its own (a static one, say) and pass its address wherever a descriptor is
 * taken.
 *
 * @par Contract
 *   What the library asks of a descriptor, and what it does in return:
 *   - allocate(size, context, status) returns a block of at least `size`
 *     bytes (0 is passed on like any other size), aligned as below, or null
 *     with a nonzero status written through `status`. The library's place
 *     is never null and holds DmiErrNone on entry. A null return that
 *     writes no status breaks the contract: DmiAlloc passes the null on
 *     with DmiErrNone.
 *   - release(block, context) takes back a block of the same descriptor's
 *     allocate; the library never passes null. Its status reaches the
 *     caller unchanged, and a tree's release goes on past a failed part.
 *   - onError(status), when not null, is told once of each failed
 *     allocation, after allocate returned null, with the status allocate
 *     wrote.
 *   - context is handed unchanged to allocate and release; the library
 *     never reads it.
 *   - Every block of a record tree comes from, and goes back to, one
 *     descriptor, which must outlive its blocks.
 *   - The library takes no lock around allocate or release: a descriptor
 *     used by several threads at once must be safe for that itself.
 *
 * @par Alignment
 *   A record is made at the start of its block, so it is as aligned as the
 *   block. A caller's allocate must return every block aligned to at least
 *   alignof(DmiDataUnion), the strictest alignment of any record: that of a
 *   64-bit number or a pointer as a struct member, 8 bytes on the 64-bit
 *   targets (LP64, LLP64), on 32-bit Windows and on 32-bit Arm, 4 on 32-bit
 *   x86 Linux. DmiAlloc adds nothing to what allocate gives. The library's
 *   own allocations give at least as much:
 *   - DmiSysAlloc (the system descriptor): malloc's alignment, at least
 *     alignof(max_align_t): 16 bytes (8 on 32-bit Windows and 32-bit Arm).
 *   - DmiPoolAlloc (pool descriptors): a heap block after a header of two
 *     pointers padded to alignof(max_align_t), so malloc's alignment too.
 */
typedef struct DmiMemDsc {
    DmiAllocFn allocate; /**< never null */
    DmiFreeFn release;   /**< never null */
    DmiErrorFn onError;  /**< may be null */
    void *context;       /**< handed unchanged to allocate and release */
} DmiMemDsc;

/** A memory pool: remembers its blocks so that they can be enumerated and
 * released all at once. */
typedef void *DmiPool;

/* --------------------------------------------------------------- records */

typedef uint32_t DmiId; /**< The identifier of a component, group or attribute. */

/** Data-type codes of DmiDataUnion.type, by what the value holds. */
enum {
    DMI_TYPE_NONE = 0,         /**< no value */
    DMI_TYPE_COUNTER = 1,      /**< 32-bit number */
    DMI_TYPE_COUNTER64 = 2,    /**< 64-bit number */
    DMI_TYPE_GAUGE = 3,        /**< 32-bit number */
    DMI_TYPE_RESERVED4 = 4,    /**< no value */
    DMI_TYPE_INTEGER = 5,      /**< 32-bit number */
    DMI_TYPE_INTEGER64 = 6,    /**< 64-bit number */
    DMI_TYPE_OCTETSTRING = 7,  /**< owned DmiOctetString *, or null */
    DMI_TYPE_STRING = 8,       /**< owned DmiString *, or null */
    DMI_TYPE_RESERVED9 = 9,    /**< no value */
    DMI_TYPE_RESERVED10 = 10,  /**< no value */
    DMI_TYPE_DATE = 11         /**< owned DmiTimestamp *, or null */
};

/** A counted text or byte string: `size` bytes at `body`, owned. A text made
 * by DmiNewString / DmiNewUnicodeString counts its terminator. size 0 with a
 * null body is the empty string. */
typedef struct DmiString {
    uint32_t size;
    char *body;
} DmiString;
/** Octet strings share the layout and every operation of strings. */
typedef DmiString DmiOctetString;

/** 28 characters holding a date and time; the library never looks inside. */
typedef struct DmiTimestamp {
    char text[28];
} DmiTimestamp;

/** One typed value. The 8-byte value area holds what `type` says.
 * Layout: the area has the alignment of a 64-bit number, which differs
 * between the two 32-bit targets by their own rules: 4 in records on 32-bit
 * x86 Linux (value at offset 4, 12 bytes in all), 8 on 32-bit Windows (value
 * at offset 8, 16 bytes, as on 64-bit targets). A program and the library
 * built for the same target always agree; data written to a file or sent
 * between the two does not have the same layout. */
typedef struct DmiDataUnion {
    uint32_t type;
    union {
        uint32_t counter;             /**< DMI_TYPE_COUNTER */
        uint64_t counter64;           /**< DMI_TYPE_COUNTER64 */
        uint32_t gauge;               /**< DMI_TYPE_GAUGE */
        int32_t integer;              /**< DMI_TYPE_INTEGER */
        int64_t integer64;            /**< DMI_TYPE_INTEGER64 */
        DmiOctetString *octetString;  /**< DMI_TYPE_OCTETSTRING, owned */
        DmiString *string;            /**< DMI_TYPE_STRING, owned */
        DmiTimestamp *date;           /**< DMI_TYPE_DATE, owned */
        unsigned char bytes[8];       /**< the raw area */
    } value;
} DmiDataUnion;

/* Counted lists: `count` elements laid end to end at `list`, owned. */
/** A counted list of attribute ids. */
typedef struct DmiAttributeIds { uint32_t count; DmiId *list; } DmiAttributeIds;
/** A counted list of file types, numbers. */
typedef struct DmiFileTypeList { uint32_t count; uint32_t *list; } DmiFileTypeList;
/** A counted list of string pointers: each slot an owned DmiString, or null. */
typedef struct DmiStringList { uint32_t count; DmiString **list; } DmiStringList;
typedef struct DmiEnumList DmiEnumList;               /**< enumeration values (defined below) */
typedef struct DmiAttributeValues DmiAttributeValues; /**< attribute values (defined below) */

/** One value of an enumeration: its name and number. */
typedef struct DmiEnumInfo {
    DmiString *name;
    int32_t value;
} DmiEnumInfo;

/** An attribute's description: id, texts, storage, access, type, maximum size and its enumeration. */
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

/** Holds a DmiDataUnion, so it differs the same way: 16 bytes (data at 4) on
 * 32-bit x86 Linux, 24 (data at 8) on 32-bit Windows and 64-bit targets. */
typedef struct DmiAttributeData {
    DmiId id;
    DmiDataUnion data; /**< held inside the record */
} DmiAttributeData;

/** A group's description: id, texts, class name and the ids of its key attributes. */
typedef struct DmiGroupInfo {
    DmiId id;
    DmiString *name;
    DmiString *pragma;
    DmiString *className;
    DmiString *description;
    DmiAttributeIds *keyList;
} DmiGroupInfo;

/** A component's description: id, texts, and whether a lookup matched exactly. */
typedef struct DmiComponentInfo {
    DmiId id;
    DmiString *name;
    DmiString *pragma;
    DmiString *description;
    uint8_t exactMatch;
} DmiComponentInfo;

/** A file's type and its contents as an octet string. */
typedef struct DmiFileDataInfo {
    uint32_t fileType;
    DmiOctetString *fileData;
} DmiFileDataInfo;

/** A group id and its class name. */
typedef struct DmiClassNameInfo {
    DmiId id;
    DmiString *className;
} DmiClassNameInfo;

/** A request for a row: component, group, mode, the key values and the attribute ids asked for. */
typedef struct DmiRowRequest {
    DmiId compId;
    DmiId groupId;
    uint32_t requestMode;
    DmiAttributeValues *keyList;
    DmiAttributeIds *ids;
} DmiRowRequest;

/** A row of data: component, group, class name, its key values and its attribute values. */
typedef struct DmiRowData {
    DmiId compId;
    DmiId groupId;
    DmiString *className;
    DmiAttributeValues *keyList;
    DmiAttributeValues *values;
} DmiRowData;

/** Where a node is reached: address, RPC and transport, three texts. */
typedef struct DmiNodeAddress {
    DmiString *address;
    DmiString *rpc;
    DmiString *transport;
} DmiNodeAddress;

/** A counted list of enumeration values. */
struct DmiEnumList { uint32_t count; DmiEnumInfo *list; };
/** A counted list of attribute values. */
struct DmiAttributeValues { uint32_t count; DmiAttributeData *list; };
/** A counted list of attribute descriptions. */
typedef struct DmiAttributeList { uint32_t count; DmiAttributeInfo *list; } DmiAttributeList;
/** A counted list of group descriptions. */
typedef struct DmiGroupList { uint32_t count; DmiGroupInfo *list; } DmiGroupList;
/** A counted list of component descriptions. */
typedef struct DmiComponentList { uint32_t count; DmiComponentInfo *list; } DmiComponentList;
/** A counted list of files. */
typedef struct DmiFileDataList { uint32_t count; DmiFileDataInfo *list; } DmiFileDataList;
/** A counted list of class names. */
typedef struct DmiClassNameList { uint32_t count; DmiClassNameInfo *list; } DmiClassNameList;
/** A counted list of row requests. */
typedef struct DmiMultiRowRequest { uint32_t count; DmiRowRequest *list; } DmiMultiRowRequest;
/** A counted list of rows. */
typedef struct DmiMultiRowData { uint32_t count; DmiRowData *list; } DmiMultiRowData;

/* ------------------------------------------------------------ entry point */

/** @def TESSREL_ENTRY_CALL
 * The calling convention of TessrelMain. The loader calls a DLL's entry point with the convention of DllMain,
 * stdcall, which on 32-bit Windows is not cdecl (the callee pops its
 * arguments): TessrelMain alone has it. On 64-bit Windows there is one
 * convention, and on ELF the library calls TessrelMain itself. */
#if defined(_WIN32)
#  define TESSREL_ENTRY_CALL __stdcall
#else
#  define TESSREL_ENTRY_CALL
#endif

/**
 * TessrelMain - the loader's entry point: process attach (reason 1) sets the
 *   library up, thread detach (3) releases the ending thread's slot table,
 *   process detach (0) tears the library down when it is unloaded, but frees
 *   nothing when the process is ending (a non-null reserved on Windows, exit()
 *   on ELF), so that threads still running can go on calling the library;
 *   thread attach (2) and any reason above 3 do nothing of the library's own.
 *   Called by the loader (on ELF by the library's own module constructor,
 *   destructor and thread-exit hook), never by users.
 * @param module   the module handle, handed on to the runtime's start-up and
 *                 shut-down.
 * @param reason   the reason code.
 * @param reserved handed on unchanged.
 *
 * @return 1 for success, 0 for failure: the runtime's start-up (process or
 *         thread attach) or shut-down (process or thread detach) step failed,
 *         or, at process attach, no thread-local storage index or slot pool
 *         could be had; a failed attach fails the load where the loader
 *         allows it.
 */
TESSREL_API int TESSREL_ENTRY_CALL TessrelMain(void *module, uint32_t reason, void *reserved);

/* -------------------------------------------- descriptors and allocation */

/**
 * DmiCreateMemDsc - a new descriptor record holding the four arguments, taken
 *   from the heap directly (never through a descriptor). Nothing is validated.
 * @param allocate the allocate function; must not be null.
 * @param release  the release function; must not be null.
 * @param onError  told of each failed allocation; null for none.
 * @param context  handed unchanged to allocate and release; may be null.
 * @param status   optional; receives DmiErrNone or the failure status.
 *
 * @return the descriptor, or null with DmiErrOutOfMemory when the heap refuses
 *         the record.
 * @par Owner
 *   the caller, who releases it with DmiDestroyMemDsc; it must outlive
 *   every block allocated through it.
 */
TESSREL_API DmiMemDsc *TESSREL_CALL DmiCreateMemDsc(DmiAllocFn allocate, DmiFreeFn release,
                                                    DmiErrorFn onError, void *context,
                                                    DmiStatus *status);

/**
 * DmiDestroyMemDsc - give a descriptor record of DmiCreateMemDsc back to the
 *   heap. It does not look at how the descriptor is used: replace it first
 *   where it is the default or parked in a slot. A pool descriptor goes to
 *   DmiDestroyPoolMemDsc instead (this would leave its pool behind); the system
 *   descriptor is never destroyed.
 * @param dsc the record; null does nothing.
 *
 * @return always DmiErrNone.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDestroyMemDsc(DmiMemDsc *dsc);

/**
 * DmiAlloc - allocate through a descriptor: its allocate is called with `size`,
 *   its context and a status place holding DmiErrNone; on failure its onError
 *   (if any) runs once with the status allocate wrote. The block is not
 *   zero-filled, and as aligned as allocate makes it (see DmiMemDsc). Takes
 *   no lock: a null descriptor costs one atomic read of the process default.
 * @param size   the byte count; 0 is passed on like any other.
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the block, or null with the allocate function's status (DmiErrNone
 *         if allocate broke its contract by returning null without one).
 * @par Owner
 *   the caller, who releases it with DmiFree through the same
 *   descriptor.
 */
TESSREL_API void *TESSREL_CALL DmiAlloc(uint32_t size, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFree - release a block through the descriptor that allocated it.
 * @param block the block; null calls nothing.
 * @param dsc   the descriptor that allocated the block; null: the process default.
 *
 * @return the release function's status, unchanged (DmiErrNone for a null
 *         block). Whether a block whose release failed is gone is the release
 *         function's affair.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFree(void *block, DmiMemDsc *dsc);

/**
 * DmiSysAlloc - the system allocate function (a DmiAllocFn): exactly `size`
 *   bytes from the heap, aligned as malloc aligns (see DmiMemDsc).
 * @param size    the byte count.
 * @param context not read; any value.
 * @param status  optional; receives DmiErrNone or the failure status.
 *
 * @return the block, or null with DmiErrOutOfMemory.
 * @par Owner
 *   the caller, who releases it with DmiSysFree (or DmiFree through a
 *   descriptor whose release is DmiSysFree).
 */
TESSREL_API void *TESSREL_CALL DmiSysAlloc(uint32_t size, void *context, DmiStatus *status);

/**
 * DmiSysFree - the system release function (a DmiFreeFn): give a heap block
 *   back.
 * @param block   a block of DmiSysAlloc; null does nothing.
 * @param context not read; any value.
 *
 * @return always DmiErrNone.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiSysFree(void *block, void *context);

/**
 * DmiSetDefaultMemDsc - make a descriptor the process default for every later
 *   call that names none, on every thread. Blocks already made through the old
 *   default still go back to it.
 * @param dsc the new default; null changes nothing. To return to the heap, pass
 *            DmiGetSysMemDsc().
 *
 * @return always DmiErrNone.
 * @par Owner
 *   the caller keeps the descriptor; it must outlive its time as the
 *   default and every block made through it.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiSetDefaultMemDsc(DmiMemDsc *dsc);

/**
 * DmiGetDefaultMemDsc - the current process default.
 * @param status optional; always receives DmiErrNone.
 *
 * @return the default descriptor; never null (initially the system
 *         descriptor).
 * @par Owner
 *   not the caller: never destroy it through this pointer while it is
 *   the default.
 */
TESSREL_API DmiMemDsc *TESSREL_CALL DmiGetDefaultMemDsc(DmiStatus *status);

/**
 * DmiGetSysMemDsc - the system descriptor: DmiSysAlloc, DmiSysFree, no onError,
 *   null context. Takes no lock.
 * @param status optional; always receives DmiErrNone.
 *
 * @return the system descriptor, the same address on every call; never null.
 * @par Owner
 *   the library: never release it.
 */
TESSREL_API DmiMemDsc *TESSREL_CALL DmiGetSysMemDsc(DmiStatus *status);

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
 * @return the pool, or null when the heap refuses its sentinel (there is no
 *         status place).
 * @par Owner
 *   the caller, who releases it with DmiDestroyPool.
 */
TESSREL_API DmiPool TESSREL_CALL DmiCreatePool(void);

/**
 * DmiDestroyPool - release every block still in the pool, oldest first, then
 *   the pool itself. The pool and every address it handed out become invalid.
 * @param pool the pool; null does nothing. Otherwise it must be valid (not
 *             destroyed), and no enumeration or other call may be going on in
 *             it.
 *
 * @return always DmiErrNone.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDestroyPool(DmiPool pool);

/**
 * DmiPoolAlloc - a block of `size` bytes joined at the pool's tail, aligned
 *   as malloc aligns (see DmiMemDsc). A DmiAllocFn with the pool as context, so
 *   it serves as a descriptor's allocate.
 * @param size   the byte count; 0 gives a block that still takes part in the
 *               enumeration.
 * @param pool   the pool; must be valid.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the block, or null with DmiErrOutOfMemory (the heap refused, or
 *         `size` plus the block header does not fit 32 bits); the pool is then
 *         unchanged.
 * @par Owner
 *   the pool: DmiPoolFree releases it early, DmiDestroyPool with the
 *   rest.
 */
TESSREL_API void *TESSREL_CALL DmiPoolAlloc(uint32_t size, DmiPool pool, DmiStatus *status);

/**
 * DmiPoolFree - unlink one block from its pool and give it back to the heap. A
 *   DmiFreeFn.
 * @param block a block of this pool, not yet released; null does nothing and takes
 *              no lock.
 * @param pool  the block's own pool, whose lock guards the unlinking; it must
 *              be that pool (a descriptor passes its context, which is).
 *
 * @return always DmiErrNone.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiPoolFree(void *block, DmiPool pool);

/**
 * DmiCreatePoolMemDsc - a new descriptor bound to a new pool: allocate
 *   DmiPoolAlloc, release DmiPoolFree, context the pool. A record tree built
 *   through it can be released whole by destroying it, without a single
 *   DmiFree....
 * @param onError stored unchanged in the descriptor; null for none.
 * @param status  optional; receives DmiErrNone or the failure status.
 *
 * @return the descriptor, or null with DmiErrOutOfMemory (no pool or no record
 *         could be had; nothing is left).
 * @par Owner
 *   the caller, who releases it with DmiDestroyPoolMemDsc; its pool is
 *   its context and goes with it.
 */
TESSREL_API DmiMemDsc *TESSREL_CALL DmiCreatePoolMemDsc(DmiErrorFn onError, DmiStatus *status);

/**
 * DmiDestroyPoolMemDsc - destroy a pool descriptor's pool with every block in
 *   it, then the descriptor. Replace it first where it is the default or parked
 *   in a slot.
 * @param dsc a descriptor of DmiCreatePoolMemDsc; null does nothing.
 *
 * @return always DmiErrNone.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDestroyPoolMemDsc(DmiMemDsc *dsc);

/**
 * DmiGetFirstPoolBlock - the oldest block of a pool: the start of an
 *   enumeration that runs on with DmiGetNextPoolBlock until it returns null.
 *   Blocks allocated meanwhile join at the tail and are met, but for a tree
 *   operation through a library pool descriptor: its blocks join the pool
 *   together when it ends, so an enumeration running meanwhile (another
 *   thread's, or the descriptor's own onError) does not meet them yet.
 * @param pool   the pool; must be valid. For a pool descriptor, its context.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the block (the address its allocation returned), or null with
 *         DmiErrNoMoreBlocks for an empty pool.
 * @par Owner
 *   the pool; the block stays in it.
 */
TESSREL_API void *TESSREL_CALL DmiGetFirstPoolBlock(DmiPool pool, DmiStatus *status);

/**
 * DmiGetNextPoolBlock - the block allocated after `block`. Note the order:
 *   block first, pool second.
 * @param block  a block of the pool, still in it; do not release it while the
 *               enumeration goes on from it.
 * @param pool   the pool; must be valid.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the next block, or null with DmiErrNoMoreBlocks after the last.
 * @par Owner
 *   the pool; the block stays in it.
 */
TESSREL_API void *TESSREL_CALL DmiGetNextPoolBlock(void *block, DmiPool pool, DmiStatus *status);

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
 * @param dsc  the descriptor to park; null empties the slot (and still makes the
 *             table).
 * @param slot 0 to 15.
 *
 * @return DmiErrNone; DmiErrBadSlot for a slot of 16 or more (nothing made);
 *         DmiErrOutOfMemory when the table cannot be allocated;
 *         DmiErrThreadStorage when thread-local storage is unavailable. On
 *         failure no slot changes.
 * @par Owner
 *   the caller keeps the descriptor: the slot does not own it, and
 *   destroying the descriptor does not clear the slot.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiSetMemDsc(DmiMemDsc *dsc, uint32_t slot);

/**
 * DmiGetMemDsc - the descriptor parked in one of the calling thread's slots.
 *   Never makes a table.
 * @param slot   0 to 15.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the descriptor, or null: empty slot or no table yet (DmiErrNone),
 *         slot of 16 or more (DmiErrBadSlot), thread-local storage unavailable
 *         (DmiErrThreadStorage).
 * @par Owner
 *   the caller, as when it parked it.
 */
TESSREL_API DmiMemDsc *TESSREL_CALL DmiGetMemDsc(uint32_t slot, DmiStatus *status);

/* ------------------------------------------------------------ leaf values */
/* Strings, octet strings, timestamps and typed values: the leaves of every
 * record tree. A string's `size` counts bytes and is never scanned for a
 * terminator: copies and duplicates move exactly `size` bytes. */

/**
 * DmiNewTimestamp - a new timestamp of 28 zero bytes.
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the record, or null with the allocate function's status.
 * @par Owner
 *   the caller, who releases it with DmiFreeTimestamp through the same
 *   descriptor.
 */
TESSREL_API DmiTimestamp *TESSREL_CALL DmiNewTimestamp(DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeTimestamp - release a timestamp (it owns nothing).
 * @param ts  the record; null releases nothing.
 * @param dsc descriptor the tree was made through; null: the process default
 *            (which must be that one).
 *
 * @return the release status of the timestamp (DmiErrNone for null).
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeTimestamp(DmiTimestamp *ts, DmiMemDsc *dsc);

/**
 * DmiCopyTimestamp - copy the 28 bytes of one timestamp over another. Any
 *   destination will do: a timestamp owns nothing.
 * @param dst the timestamp to overwrite; must not be null.
 * @param src the timestamp to copy; must not be null.
 * @param dsc not read.
 *
 * @return always DmiErrNone.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyTimestamp(DmiTimestamp *dst, const DmiTimestamp *src, DmiMemDsc *dsc);

/**
 * DmiDupTimestamp - a new deep copy of a timestamp (DmiNewTimestamp, then
 *   DmiCopyTimestamp).
 * @param result receives the copy, or null (null source, or any failure); must not
 *               be null.
 * @param src    the source; null stores null and returns DmiErrNone, allocating
 *               nothing.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeTimestamp through the same
 *   descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupTimestamp(DmiTimestamp **result, const DmiTimestamp *src, DmiMemDsc *dsc);

/**
 * DmiNewString - a string holding an 8-bit text and its zero byte (size =
 *   length + 1): the record, then its body.
 * @param text   a terminated text; null gives the empty string (size 0, body null);
 *               "" gives size 1.
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the string, or null with the allocate function's status (or
 *         DmiErrOutOfMemory, before anything is allocated, for a text whose
 *         size would not fit 32 bits).
 * @par Owner
 *   the caller, who releases it with DmiFreeString through the same
 *   descriptor.
 */
TESSREL_API DmiString *TESSREL_CALL DmiNewString(const char *text, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiNewUnicodeString - a string holding a 16-bit text and its zero character,
 *   in the machine's byte order (size in bytes: (length + 1) * 2). An ordinary
 *   DmiString from then on.
 * @param text   a text of uint16_t (char16_t) ended by a zero character; null gives
 *               the empty string; an empty text gives size 2.
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the string, or null with the allocate function's status (or
 *         DmiErrOutOfMemory, before anything is allocated, for a text whose
 *         size would not fit 32 bits).
 * @par Owner
 *   the caller, who releases it with DmiFreeString through the same
 *   descriptor.
 */
TESSREL_API DmiString *TESSREL_CALL DmiNewUnicodeString(const uint16_t *text, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeString - release a string: its body, then the record.
 * @param str the record; null releases nothing.
 * @param dsc descriptor the tree was made through; null: the process default
 *            (which must be that one).
 *
 * @return the release status of the record (DmiErrNone for null); a failed
 *         release of the body is not reported.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeString(DmiString *str, DmiMemDsc *dsc);

/**
 * DmiCopyString - fill an empty string (or octet string) with a byte-for-byte
 *   copy of `size` bytes; no terminator is looked for or added. A source of
 *   size 0 gives size 0 and a null body, allocating nothing. Also exported as
 *   DmiCopyOctetString: the very same function.
 * @param dst an empty string (size 0, body null); old contents are overwritten,
 *            not released.
 * @param src the string to copy, its body holding `size` bytes; must not be null.
 * @param dsc descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the allocate function's status with `dst` empty
 *         again.
 * @par Owner
 *   the destination's owner: the body goes back with DmiFreeString (or
 *   the record holding it) through the same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyString(DmiString *dst, const DmiString *src, DmiMemDsc *dsc);

/**
 * DmiDupString - a new deep copy of a string or octet string, keeping its size
 *   and every byte (DmiNewOctetString, then a copy of the body). Also exported
 *   as DmiDupOctetString: the very same function.
 * @param result receives the copy, or null (null source, or any failure); must not
 *               be null.
 * @param src    the source; null stores null and returns DmiErrNone, allocating
 *               nothing.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeString or DmiFreeOctetString
 *   through the same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupString(DmiString **result, const DmiString *src, DmiMemDsc *dsc);

/**
 * DmiNewOctetString - an octet string of `size` bytes copied from `bytes` (no
 *   terminator): the record, then its body.
 * @param size   the byte count; 0 gives the empty octet string (body null).
 * @param bytes  at least `size` bytes; not read (may be null) when size is 0.
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the record, or null with the allocate function's status.
 * @par Owner
 *   the caller, who releases it with DmiFreeOctetString through the same
 *   descriptor.
 */
TESSREL_API DmiOctetString *TESSREL_CALL DmiNewOctetString(uint32_t size, const void *bytes, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeOctetString - release an octet string: its body, then the record. The
 *   same as DmiFreeString.
 * @param str the record; null releases nothing.
 * @param dsc descriptor the tree was made through; null: the process default
 *            (which must be that one).
 *
 * @return the release status of the record (DmiErrNone for null); a failed
 *         release of the body is not reported.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeOctetString(DmiOctetString *str, DmiMemDsc *dsc);

/**
 * DmiCopyOctetString - the very same function as DmiCopyString (a second export
 *   name, not a wrapper).
 * @param dst an empty octet string; old contents are overwritten, not released.
 * @param src the octet string to copy; must not be null.
 * @param dsc descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the allocate function's status with `dst` empty
 *         again.
 * @par Owner
 *   the destination's owner: DmiFreeOctetString (or the record holding
 *   it) through the same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyOctetString(DmiOctetString *dst, const DmiOctetString *src, DmiMemDsc *dsc);

/**
 * DmiDupOctetString - the very same function as DmiDupString (a second export
 *   name, not a wrapper).
 * @param result receives the copy, or null; must not be null.
 * @param src    the octet string to copy; null stores null and returns DmiErrNone.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeOctetString through the same
 *   descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupOctetString(DmiOctetString **result, const DmiOctetString *src, DmiMemDsc *dsc);

/**
 * DmiNewDataUnion - a new, empty typed value: type 0 (DMI_TYPE_NONE), value
 *   area zero.
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the record, or null with the allocate function's status.
 * @par Owner
 *   the caller, who releases it with DmiFreeDataUnion through the same
 *   descriptor.
 */
TESSREL_API DmiDataUnion *TESSREL_CALL DmiNewDataUnion(DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeDataUnion - release a typed value: what it owns by its type (7: the
 *   octet string, 8: the string, 11: the timestamp, each with its body; other
 *   types own nothing), then the union.
 * @param u   the record; null releases nothing.
 * @param dsc descriptor the tree was made through; null: the process default
 *            (which must be that one).
 *
 * @return the release status of the record's own block (DmiErrNone for null);
 *         failures releasing its parts are not reported.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeDataUnion(DmiDataUnion *u, DmiMemDsc *dsc);

/**
 * DmiCopyDataUnion - fill an empty union with a copy of a typed value: the
 *   type, then by type the 32-bit number (1, 3, 5: the other four bytes of
 *   `dst` are left alone), the 64-bit number (2, 6), or a duplicate of the
 *   owned octet string, string or timestamp (7, 8, 11; a null pointer copies as
 *   null). Other types copy the type code alone.
 * @param dst an empty union (as DmiNewDataUnion makes it); old contents are
 *            overwritten, not released.
 * @param src the value to copy; must not be null.
 * @param dsc descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the allocate function's status, with `dst` all zero
 *         again (type included).
 * @par Owner
 *   the destination's owner: the owned value goes back with the union's
 *   record through the same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyDataUnion(DmiDataUnion *dst, const DmiDataUnion *src, DmiMemDsc *dsc);

/**
 * DmiDupDataUnion - a new deep copy of a typed value (DmiNewDataUnion, then
 *   DmiCopyDataUnion).
 * @param result receives the copy, or null (null source, or any failure); must not
 *               be null.
 * @param src    the source; null stores null and returns DmiErrNone, allocating
 *               nothing.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeDataUnion through the same
 *   descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupDataUnion(DmiDataUnion **result, const DmiDataUnion *src, DmiMemDsc *dsc);

/* ---------------------------------------------------------- fixed records */
/* Constructors hand out empty records (every byte zero); a destructor
 * releases the record's tree, in field order, then the record. */

/**
 * DmiNewEnumInfo - a new, empty enumeration value (every byte zero).
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the record, or null with the allocate function's status.
 * @par Owner
 *   the caller, who releases it with DmiFreeEnumInfo through the same
 *   descriptor.
 */
TESSREL_API DmiEnumInfo *TESSREL_CALL DmiNewEnumInfo(DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeEnumInfo - release an enumeration value and its tree: name, then the
 *   record.
 * @param rec the record; null releases nothing.
 * @param dsc descriptor the tree was made through; null: the process default
 *            (which must be that one).
 *
 * @return the release status of the record's own block (DmiErrNone for null);
 *         failures releasing its parts are not reported.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeEnumInfo(DmiEnumInfo *rec, DmiMemDsc *dsc);

/**
 * DmiNewAttributeInfo - a new, empty attribute description (every byte zero).
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the record, or null with the allocate function's status.
 * @par Owner
 *   the caller, who releases it with DmiFreeAttributeInfo through the
 *   same descriptor.
 */
TESSREL_API DmiAttributeInfo *TESSREL_CALL DmiNewAttributeInfo(DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeAttributeInfo - release an attribute description and its tree: name,
 *   pragma, description, then enumList, then the record.
 * @param rec the record; null releases nothing.
 * @param dsc descriptor the tree was made through; null: the process default
 *            (which must be that one).
 *
 * @return the release status of the record's own block (DmiErrNone for null);
 *         failures releasing its parts are not reported.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeAttributeInfo(DmiAttributeInfo *rec, DmiMemDsc *dsc);

/**
 * DmiNewAttributeData - a new, empty attribute value (every byte zero).
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the record, or null with the allocate function's status.
 * @par Owner
 *   the caller, who releases it with DmiFreeAttributeData through the
 *   same descriptor.
 */
TESSREL_API DmiAttributeData *TESSREL_CALL DmiNewAttributeData(DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeAttributeData - release an attribute value and its tree: what its data
 *   union owns, then the record.
 * @param rec the record; null releases nothing.
 * @param dsc descriptor the tree was made through; null: the process default
 *            (which must be that one).
 *
 * @return the release status of the record's own block (DmiErrNone for null);
 *         failures releasing its parts are not reported.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeAttributeData(DmiAttributeData *rec, DmiMemDsc *dsc);

/**
 * DmiNewGroupInfo - a new, empty group description (every byte zero).
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the record, or null with the allocate function's status.
 * @par Owner
 *   the caller, who releases it with DmiFreeGroupInfo through the same
 *   descriptor.
 */
TESSREL_API DmiGroupInfo *TESSREL_CALL DmiNewGroupInfo(DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeGroupInfo - release a group description and its tree: name, pragma,
 *   className, description, then keyList, then the record.
 * @param rec the record; null releases nothing.
 * @param dsc descriptor the tree was made through; null: the process default
 *            (which must be that one).
 *
 * @return the release status of the record's own block (DmiErrNone for null);
 *         failures releasing its parts are not reported.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeGroupInfo(DmiGroupInfo *rec, DmiMemDsc *dsc);

/**
 * DmiNewComponentInfo - a new, empty component description (every byte zero).
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the record, or null with the allocate function's status.
 * @par Owner
 *   the caller, who releases it with DmiFreeComponentInfo through the
 *   same descriptor.
 */
TESSREL_API DmiComponentInfo *TESSREL_CALL DmiNewComponentInfo(DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeComponentInfo - release a component description and its tree: name,
 *   pragma, description, then the record.
 * @param rec the record; null releases nothing.
 * @param dsc descriptor the tree was made through; null: the process default
 *            (which must be that one).
 *
 * @return the release status of the record's own block (DmiErrNone for null);
 *         failures releasing its parts are not reported.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeComponentInfo(DmiComponentInfo *rec, DmiMemDsc *dsc);

/**
 * DmiNewFileDataInfo - a new, empty file-data record (every byte zero).
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the record, or null with the allocate function's status.
 * @par Owner
 *   the caller, who releases it with DmiFreeFileDataInfo through the
 *   same descriptor.
 */
TESSREL_API DmiFileDataInfo *TESSREL_CALL DmiNewFileDataInfo(DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeFileDataInfo - release a file-data record and its tree: fileData, then
 *   the record.
 * @param rec the record; null releases nothing.
 * @param dsc descriptor the tree was made through; null: the process default
 *            (which must be that one).
 *
 * @return the release status of the record's own block (DmiErrNone for null);
 *         failures releasing its parts are not reported.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeFileDataInfo(DmiFileDataInfo *rec, DmiMemDsc *dsc);

/**
 * DmiNewClassNameInfo - a new, empty class-name record (every byte zero).
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the record, or null with the allocate function's status.
 * @par Owner
 *   the caller, who releases it with DmiFreeClassNameInfo through the
 *   same descriptor.
 */
TESSREL_API DmiClassNameInfo *TESSREL_CALL DmiNewClassNameInfo(DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeClassNameInfo - release a class-name record and its tree: className,
 *   then the record.
 * @param rec the record; null releases nothing.
 * @param dsc descriptor the tree was made through; null: the process default
 *            (which must be that one).
 *
 * @return the release status of the record's own block (DmiErrNone for null);
 *         failures releasing its parts are not reported.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeClassNameInfo(DmiClassNameInfo *rec, DmiMemDsc *dsc);

/**
 * DmiNewRowRequest - a new, empty row request (every byte zero).
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the record, or null with the allocate function's status.
 * @par Owner
 *   the caller, who releases it with DmiFreeRowRequest through the same
 *   descriptor.
 */
TESSREL_API DmiRowRequest *TESSREL_CALL DmiNewRowRequest(DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeRowRequest - release a row request and its tree: keyList, then ids,
 *   then the record.
 * @param rec the record; null releases nothing.
 * @param dsc descriptor the tree was made through; null: the process default
 *            (which must be that one).
 *
 * @return the release status of the record's own block (DmiErrNone for null);
 *         failures releasing its parts are not reported.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeRowRequest(DmiRowRequest *rec, DmiMemDsc *dsc);

/**
 * DmiNewRowData - a new, empty row of data (every byte zero).
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the record, or null with the allocate function's status.
 * @par Owner
 *   the caller, who releases it with DmiFreeRowData through the same
 *   descriptor.
 */
TESSREL_API DmiRowData *TESSREL_CALL DmiNewRowData(DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeRowData - release a row of data and its tree: className, keyList, then
 *   values, then the record.
 * @param rec the record; null releases nothing.
 * @param dsc descriptor the tree was made through; null: the process default
 *            (which must be that one).
 *
 * @return the release status of the record's own block (DmiErrNone for null);
 *         failures releasing its parts are not reported.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeRowData(DmiRowData *rec, DmiMemDsc *dsc);

/**
 * DmiNewNodeAddress - a node address of three texts, made in the order address,
 *   rpc, transport, each as DmiNewString makes it. The first string that cannot
 *   be made ends the sequence.
 * @param address   a terminated text; null leaves the field null; "" gives a string
 *                  of size 1.
 * @param rpc       the same.
 * @param transport the same.
 * @param dsc       descriptor to allocate through; null: the process default.
 * @param status    optional; receives DmiErrNone or the failure status.
 *
 * @return the record, or null with the allocate function's status (the strings
 *         already made and the record are released).
 * @par Owner
 *   the caller, who releases it with DmiFreeNodeAddress through the same
 *   descriptor.
 */
TESSREL_API DmiNodeAddress *TESSREL_CALL DmiNewNodeAddress(const char *address, const char *rpc, const char *transport,
                                                           DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeNodeAddress - release a node address and its tree: address, rpc,
 *   transport, then the record.
 * @param rec the record; null releases nothing.
 * @param dsc descriptor the tree was made through; null: the process default
 *            (which must be that one).
 *
 * @return the release status of the record's own block (DmiErrNone for null);
 *         failures releasing its parts are not reported.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeNodeAddress(DmiNodeAddress *rec, DmiMemDsc *dsc);

/* ---------------------------------------------------------- counted lists */
/* A list is a record of `count` and one element array, owned; elements lie
 * in the array by value (a DmiStringList's are pointers to strings it
 * owns). A constructor makes the record and a zero-filled array of `count`
 * elements, also for 0, so `list` is never null in a list the library made.
 * Counts are at most 2^31 - 1 (the copies compare them as signed). */

/**
 * DmiNewAttributeIds - a new list of attribute identifiers (DmiId): the list
 *   record and an array of `count` zero-filled elements.
 * @param count  the number of elements; an array of more than 4 GiB - 1 bytes is
 *               refused with DmiErrOutOfMemory before anything is allocated.
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the list, or null with the allocate function's status (a failed
 *         array releases the list record again).
 * @par Owner
 *   the caller, who releases it with DmiFreeAttributeIds through the
 *   same descriptor.
 */
TESSREL_API DmiAttributeIds *TESSREL_CALL DmiNewAttributeIds(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeAttributeIds - release a list of attribute identifiers (DmiId): the
 *   array, then the list record.
 * @param list the list; null releases nothing.
 * @param dsc  descriptor the tree was made through; null: the process default
 *             (which must be that one).
 *
 * @return the release status of the list record (DmiErrNone for null); a
 *         failed release of the array is not reported.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeAttributeIds(DmiAttributeIds *list, DmiMemDsc *dsc);

/**
 * DmiNewAttributeValues - a new list of attribute values (DmiAttributeData):
 *   the list record and an array of `count` zero-filled elements.
 * @param count  the number of elements; an array of more than 4 GiB - 1 bytes is
 *               refused with DmiErrOutOfMemory before anything is allocated.
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the list, or null with the allocate function's status (a failed
 *         array releases the list record again).
 * @par Owner
 *   the caller, who releases it with DmiFreeAttributeValues through the
 *   same descriptor.
 */
TESSREL_API DmiAttributeValues *TESSREL_CALL DmiNewAttributeValues(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeAttributeValues - release a list of attribute values
 *   (DmiAttributeData): every element's tree, by index, then the array, then
 *   the list record. A list whose `list` is null releases its record alone.
 * @param list the list; null releases nothing.
 * @param dsc  descriptor the tree was made through; null: the process default
 *             (which must be that one).
 *
 * @return always DmiErrNone, whatever the releases reported.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeAttributeValues(DmiAttributeValues *list, DmiMemDsc *dsc);

/**
 * DmiNewEnumList - a new list of enumeration values (DmiEnumInfo): the list
 *   record and an array of `count` zero-filled elements.
 * @param count  the number of elements; an array of more than 4 GiB - 1 bytes is
 *               refused with DmiErrOutOfMemory before anything is allocated.
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the list, or null with the allocate function's status (a failed
 *         array releases the list record again).
 * @par Owner
 *   the caller, who releases it with DmiFreeEnumList through the same
 *   descriptor.
 */
TESSREL_API DmiEnumList *TESSREL_CALL DmiNewEnumList(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeEnumList - release a list of enumeration values (DmiEnumInfo): every
 *   element's tree, by index, then the array, then the list record. A list
 *   whose `list` is null releases its record alone.
 * @param list the list; null releases nothing.
 * @param dsc  descriptor the tree was made through; null: the process default
 *             (which must be that one).
 *
 * @return always DmiErrNone, whatever the releases reported.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeEnumList(DmiEnumList *list, DmiMemDsc *dsc);

/**
 * DmiNewAttributeList - a new list of attribute descriptions
 *   (DmiAttributeInfo): the list record and an array of `count` zero-filled
 *   elements.
 * @param count  the number of elements; an array of more than 4 GiB - 1 bytes is
 *               refused with DmiErrOutOfMemory before anything is allocated.
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the list, or null with the allocate function's status (a failed
 *         array releases the list record again).
 * @par Owner
 *   the caller, who releases it with DmiFreeAttributeList through the
 *   same descriptor.
 */
TESSREL_API DmiAttributeList *TESSREL_CALL DmiNewAttributeList(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeAttributeList - release a list of attribute descriptions
 *   (DmiAttributeInfo): every element's tree, by index, then the array, then
 *   the list record. A list whose `list` is null releases its record alone.
 * @param list the list; null releases nothing.
 * @param dsc  descriptor the tree was made through; null: the process default
 *             (which must be that one).
 *
 * @return always DmiErrNone, whatever the releases reported.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeAttributeList(DmiAttributeList *list, DmiMemDsc *dsc);

/**
 * DmiNewGroupList - a new list of group descriptions (DmiGroupInfo): the list
 *   record and an array of `count` zero-filled elements.
 * @param count  the number of elements; an array of more than 4 GiB - 1 bytes is
 *               refused with DmiErrOutOfMemory before anything is allocated.
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the list, or null with the allocate function's status (a failed
 *         array releases the list record again).
 * @par Owner
 *   the caller, who releases it with DmiFreeGroupList through the same
 *   descriptor.
 */
TESSREL_API DmiGroupList *TESSREL_CALL DmiNewGroupList(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeGroupList - release a list of group descriptions (DmiGroupInfo): every
 *   element's tree, by index, then the array, then the list record. A list
 *   whose `list` is null releases its record alone.
 * @param list the list; null releases nothing.
 * @param dsc  descriptor the tree was made through; null: the process default
 *             (which must be that one).
 *
 * @return always DmiErrNone, whatever the releases reported.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeGroupList(DmiGroupList *list, DmiMemDsc *dsc);

/**
 * DmiNewComponentList - a new list of component descriptions
 *   (DmiComponentInfo): the list record and an array of `count` zero-filled
 *   elements.
 * @param count  the number of elements; an array of more than 4 GiB - 1 bytes is
 *               refused with DmiErrOutOfMemory before anything is allocated.
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the list, or null with the allocate function's status (a failed
 *         array releases the list record again).
 * @par Owner
 *   the caller, who releases it with DmiFreeComponentList through the
 *   same descriptor.
 */
TESSREL_API DmiComponentList *TESSREL_CALL DmiNewComponentList(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeComponentList - release a list of component descriptions
 *   (DmiComponentInfo): every element's tree, by index, then the array, then
 *   the list record. A list whose `list` is null releases its record alone.
 * @param list the list; null releases nothing.
 * @param dsc  descriptor the tree was made through; null: the process default
 *             (which must be that one).
 *
 * @return always DmiErrNone, whatever the releases reported.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeComponentList(DmiComponentList *list, DmiMemDsc *dsc);

/**
 * DmiNewFileDataList - a new list of file-data records (DmiFileDataInfo): the
 *   list record and an array of `count` zero-filled elements.
 * @param count  the number of elements; an array of more than 4 GiB - 1 bytes is
 *               refused with DmiErrOutOfMemory before anything is allocated.
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the list, or null with the allocate function's status (a failed
 *         array releases the list record again).
 * @par Owner
 *   the caller, who releases it with DmiFreeFileDataList through the
 *   same descriptor.
 */
TESSREL_API DmiFileDataList *TESSREL_CALL DmiNewFileDataList(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeFileDataList - release a list of file-data records (DmiFileDataInfo):
 *   every element's tree, by index, then the array, then the list record. A
 *   list whose `list` is null releases its record alone.
 * @param list the list; null releases nothing.
 * @param dsc  descriptor the tree was made through; null: the process default
 *             (which must be that one).
 *
 * @return always DmiErrNone, whatever the releases reported.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeFileDataList(DmiFileDataList *list, DmiMemDsc *dsc);

/**
 * DmiNewClassNameList - a new list of class-name records (DmiClassNameInfo):
 *   the list record and an array of `count` zero-filled elements.
 * @param count  the number of elements; an array of more than 4 GiB - 1 bytes is
 *               refused with DmiErrOutOfMemory before anything is allocated.
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the list, or null with the allocate function's status (a failed
 *         array releases the list record again).
 * @par Owner
 *   the caller, who releases it with DmiFreeClassNameList through the
 *   same descriptor.
 */
TESSREL_API DmiClassNameList *TESSREL_CALL DmiNewClassNameList(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeClassNameList - release a list of class-name records
 *   (DmiClassNameInfo): every element's tree, by index, then the array, then
 *   the list record. A list whose `list` is null releases its record alone.
 * @param list the list; null releases nothing.
 * @param dsc  descriptor the tree was made through; null: the process default
 *             (which must be that one).
 *
 * @return always DmiErrNone, whatever the releases reported.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeClassNameList(DmiClassNameList *list, DmiMemDsc *dsc);

/**
 * DmiNewStringList - a new list of string pointers (each slot null or an owned
 *   DmiString): the list record and an array of `count` zero-filled elements
 *   (all slots null).
 * @param count  the number of elements; an array of more than 4 GiB - 1 bytes is
 *               refused with DmiErrOutOfMemory before anything is allocated.
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the list, or null with the allocate function's status (a failed
 *         array releases the list record again).
 * @par Owner
 *   the caller, who releases it with DmiFreeStringList through the same
 *   descriptor.
 */
TESSREL_API DmiStringList *TESSREL_CALL DmiNewStringList(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeStringList - release a list of string pointers (each slot null or an
 *   owned DmiString): every non-null string (body, then record), then the
 *   array, then the list record. A list whose `list` is null releases its
 *   record alone.
 * @param list the list; null releases nothing.
 * @param dsc  descriptor the tree was made through; null: the process default
 *             (which must be that one).
 *
 * @return always DmiErrNone, whatever the releases reported.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeStringList(DmiStringList *list, DmiMemDsc *dsc);

/**
 * DmiNewFileTypeList - a new list of 32-bit file-type codes: the list record
 *   and an array of `count` zero-filled elements.
 * @param count  the number of elements; an array of more than 4 GiB - 1 bytes is
 *               refused with DmiErrOutOfMemory before anything is allocated.
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the list, or null with the allocate function's status (a failed
 *         array releases the list record again).
 * @par Owner
 *   the caller, who releases it with DmiFreeFileTypeList through the
 *   same descriptor.
 */
TESSREL_API DmiFileTypeList *TESSREL_CALL DmiNewFileTypeList(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeFileTypeList - release a list of 32-bit file-type codes: the array,
 *   then the list record.
 * @param list the list; null releases nothing.
 * @param dsc  descriptor the tree was made through; null: the process default
 *             (which must be that one).
 *
 * @return the release status of the list record (DmiErrNone for null); a
 *         failed release of the array is not reported.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeFileTypeList(DmiFileTypeList *list, DmiMemDsc *dsc);

/**
 * DmiNewMultiRowRequest - a new list of row requests (DmiRowRequest): the list
 *   record and an array of `count` zero-filled elements.
 * @param count  the number of elements; an array of more than 4 GiB - 1 bytes is
 *               refused with DmiErrOutOfMemory before anything is allocated.
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the list, or null with the allocate function's status (a failed
 *         array releases the list record again).
 * @par Owner
 *   the caller, who releases it with DmiFreeMultiRowRequest through the
 *   same descriptor.
 */
TESSREL_API DmiMultiRowRequest *TESSREL_CALL DmiNewMultiRowRequest(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeMultiRowRequest - release a list of row requests (DmiRowRequest):
 *   every element's tree, by index, then the array, then the list record. A
 *   list whose `list` is null releases its record alone.
 * @param list the list; null releases nothing.
 * @param dsc  descriptor the tree was made through; null: the process default
 *             (which must be that one).
 *
 * @return always DmiErrNone, whatever the releases reported.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeMultiRowRequest(DmiMultiRowRequest *list, DmiMemDsc *dsc);

/**
 * DmiNewMultiRowData - a new list of rows (DmiRowData): the list record and an
 *   array of `count` zero-filled elements.
 * @param count  the number of elements; an array of more than 4 GiB - 1 bytes is
 *               refused with DmiErrOutOfMemory before anything is allocated.
 * @param dsc    descriptor to allocate through; null: the process default.
 * @param status optional; receives DmiErrNone or the failure status.
 *
 * @return the list, or null with the allocate function's status (a failed
 *         array releases the list record again).
 * @par Owner
 *   the caller, who releases it with DmiFreeMultiRowData through the
 *   same descriptor.
 */
TESSREL_API DmiMultiRowData *TESSREL_CALL DmiNewMultiRowData(uint32_t count, DmiMemDsc *dsc, DmiStatus *status);

/**
 * DmiFreeMultiRowData - release a list of rows (DmiRowData): every element's
 *   tree, by index, then the array, then the list record. A list whose `list`
 *   is null releases its record alone.
 * @param list the list; null releases nothing.
 * @param dsc  descriptor the tree was made through; null: the process default
 *             (which must be that one).
 *
 * @return always DmiErrNone, whatever the releases reported.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiFreeMultiRowData(DmiMultiRowData *list, DmiMemDsc *dsc);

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
 * @param dst an empty record (as DmiNewEnumInfo makes it); old contents are
 *            overwritten, not released.
 * @param src the record to copy; must not be null.
 * @param dsc descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failing allocation; then
 *         `dst` is empty again, with nothing left allocated.
 * @par Owner
 *   the owner of `dst`, who releases it with DmiFreeEnumInfo (or the
 *   list holding it) through the same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyEnumInfo(DmiEnumInfo *dst, const DmiEnumInfo *src, DmiMemDsc *dsc);

/**
 * DmiDupEnumInfo - a new deep copy of an enumeration value (DmiNewEnumInfo,
 *   then DmiCopyEnumInfo).
 * @param result receives the copy, or null (null source, or any failure); must not
 *               be null.
 * @param src    the source; null stores null and returns DmiErrNone, allocating
 *               nothing.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeEnumInfo through the same
 *   descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupEnumInfo(DmiEnumInfo **result, const DmiEnumInfo *src, DmiMemDsc *dsc);

/**
 * DmiCopyAttributeInfo - fill an empty attribute description with a deep copy:
 *   id; name, pragma, description; storage, access, type, maxSize; then
 *   enumList.
 * @param dst an empty record (as DmiNewAttributeInfo makes it); old contents are
 *            overwritten, not released.
 * @param src the record to copy; must not be null.
 * @param dsc descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failing allocation; then
 *         `dst` is empty again, with nothing left allocated.
 * @par Owner
 *   the owner of `dst`, who releases it with DmiFreeAttributeInfo (or
 *   the list holding it) through the same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyAttributeInfo(DmiAttributeInfo *dst, const DmiAttributeInfo *src, DmiMemDsc *dsc);

/**
 * DmiDupAttributeInfo - a new deep copy of an attribute description
 *   (DmiNewAttributeInfo, then DmiCopyAttributeInfo).
 * @param result receives the copy, or null (null source, or any failure); must not
 *               be null.
 * @param src    the source; null stores null and returns DmiErrNone, allocating
 *               nothing.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeAttributeInfo through the
 *   same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupAttributeInfo(DmiAttributeInfo **result, const DmiAttributeInfo *src, DmiMemDsc *dsc);

/**
 * DmiCopyAttributeData - fill an empty attribute value with a deep copy: id,
 *   then data (as DmiCopyDataUnion).
 * @param dst an empty record (as DmiNewAttributeData makes it); old contents are
 *            overwritten, not released.
 * @param src the record to copy; must not be null.
 * @param dsc descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failing allocation; then `id`
 *         keeps the copied value and `data` is empty, with nothing left
 *         allocated.
 * @par Owner
 *   the owner of `dst`, who releases it with DmiFreeAttributeData (or
 *   the list holding it) through the same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyAttributeData(DmiAttributeData *dst, const DmiAttributeData *src, DmiMemDsc *dsc);

/**
 * DmiDupAttributeData - a new deep copy of an attribute value
 *   (DmiNewAttributeData, then DmiCopyAttributeData).
 * @param result receives the copy, or null (null source, or any failure); must not
 *               be null.
 * @param src    the source; null stores null and returns DmiErrNone, allocating
 *               nothing.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeAttributeData through the
 *   same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupAttributeData(DmiAttributeData **result, const DmiAttributeData *src, DmiMemDsc *dsc);

/**
 * DmiCopyGroupInfo - fill an empty group description with a deep copy: id;
 *   name, pragma, className, description; then keyList.
 * @param dst an empty record (as DmiNewGroupInfo makes it); old contents are
 *            overwritten, not released.
 * @param src the record to copy; must not be null.
 * @param dsc descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failing allocation; then
 *         `dst` is empty again, with nothing left allocated.
 * @par Owner
 *   the owner of `dst`, who releases it with DmiFreeGroupInfo (or the
 *   list holding it) through the same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyGroupInfo(DmiGroupInfo *dst, const DmiGroupInfo *src, DmiMemDsc *dsc);

/**
 * DmiDupGroupInfo - a new deep copy of a group description (DmiNewGroupInfo,
 *   then DmiCopyGroupInfo).
 * @param result receives the copy, or null (null source, or any failure); must not
 *               be null.
 * @param src    the source; null stores null and returns DmiErrNone, allocating
 *               nothing.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeGroupInfo through the same
 *   descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupGroupInfo(DmiGroupInfo **result, const DmiGroupInfo *src, DmiMemDsc *dsc);

/**
 * DmiCopyComponentInfo - fill an empty component description with a deep copy:
 *   id; name, pragma, description; then exactMatch, once all three are made.
 * @param dst an empty record (as DmiNewComponentInfo makes it); old contents are
 *            overwritten, not released.
 * @param src the record to copy; must not be null.
 * @param dsc descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failing allocation; then
 *         `dst` is empty again, with nothing left allocated.
 * @par Owner
 *   the owner of `dst`, who releases it with DmiFreeComponentInfo (or
 *   the list holding it) through the same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyComponentInfo(DmiComponentInfo *dst, const DmiComponentInfo *src, DmiMemDsc *dsc);

/**
 * DmiDupComponentInfo - a new deep copy of a component description
 *   (DmiNewComponentInfo, then DmiCopyComponentInfo).
 * @param result receives the copy, or null (null source, or any failure); must not
 *               be null.
 * @param src    the source; null stores null and returns DmiErrNone, allocating
 *               nothing.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeComponentInfo through the
 *   same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupComponentInfo(DmiComponentInfo **result, const DmiComponentInfo *src, DmiMemDsc *dsc);

/**
 * DmiCopyFileDataInfo - fill an empty file-data record with a deep copy:
 *   fileType, then fileData.
 * @param dst an empty record (as DmiNewFileDataInfo makes it); old contents are
 *            overwritten, not released.
 * @param src the record to copy; must not be null.
 * @param dsc descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failing allocation; then
 *         `dst` is empty again, with nothing left allocated.
 * @par Owner
 *   the owner of `dst`, who releases it with DmiFreeFileDataInfo (or the
 *   list holding it) through the same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyFileDataInfo(DmiFileDataInfo *dst, const DmiFileDataInfo *src, DmiMemDsc *dsc);

/**
 * DmiDupFileDataInfo - a new deep copy of a file-data record
 *   (DmiNewFileDataInfo, then DmiCopyFileDataInfo).
 * @param result receives the copy, or null (null source, or any failure); must not
 *               be null.
 * @param src    the source; null stores null and returns DmiErrNone, allocating
 *               nothing.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeFileDataInfo through the
 *   same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupFileDataInfo(DmiFileDataInfo **result, const DmiFileDataInfo *src, DmiMemDsc *dsc);

/**
 * DmiCopyClassNameInfo - fill an empty class-name record with a deep copy: id,
 *   then className.
 * @param dst an empty record (as DmiNewClassNameInfo makes it); old contents are
 *            overwritten, not released.
 * @param src the record to copy; must not be null.
 * @param dsc descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failing allocation; then
 *         `dst` is empty again, with nothing left allocated.
 * @par Owner
 *   the owner of `dst`, who releases it with DmiFreeClassNameInfo (or
 *   the list holding it) through the same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyClassNameInfo(DmiClassNameInfo *dst, const DmiClassNameInfo *src, DmiMemDsc *dsc);

/**
 * DmiDupClassNameInfo - a new deep copy of a class-name record
 *   (DmiNewClassNameInfo, then DmiCopyClassNameInfo).
 * @param result receives the copy, or null (null source, or any failure); must not
 *               be null.
 * @param src    the source; null stores null and returns DmiErrNone, allocating
 *               nothing.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeClassNameInfo through the
 *   same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupClassNameInfo(DmiClassNameInfo **result, const DmiClassNameInfo *src, DmiMemDsc *dsc);

/**
 * DmiCopyRowRequest - fill an empty row request with a deep copy: compId,
 *   groupId, requestMode; then ids before keyList (against the field order).
 * @param dst an empty record (as DmiNewRowRequest makes it); old contents are
 *            overwritten, not released.
 * @param src the record to copy; must not be null.
 * @param dsc descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failing allocation; then
 *         `dst` is empty again, with nothing left allocated.
 * @par Owner
 *   the owner of `dst`, who releases it with DmiFreeRowRequest (or the
 *   list holding it) through the same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyRowRequest(DmiRowRequest *dst, const DmiRowRequest *src, DmiMemDsc *dsc);

/**
 * DmiDupRowRequest - a new deep copy of a row request (DmiNewRowRequest, then
 *   DmiCopyRowRequest).
 * @param result receives the copy, or null (null source, or any failure); must not
 *               be null.
 * @param src    the source; null stores null and returns DmiErrNone, allocating
 *               nothing.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeRowRequest through the same
 *   descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupRowRequest(DmiRowRequest **result, const DmiRowRequest *src, DmiMemDsc *dsc);

/**
 * DmiCopyRowData - fill an empty row of data with a deep copy: compId, groupId;
 *   then className, keyList, values.
 * @param dst an empty record (as DmiNewRowData makes it); old contents are
 *            overwritten, not released.
 * @param src the record to copy; must not be null.
 * @param dsc descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failing allocation; then
 *         `dst` is empty again, with nothing left allocated.
 * @par Owner
 *   the owner of `dst`, who releases it with DmiFreeRowData (or the list
 *   holding it) through the same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyRowData(DmiRowData *dst, const DmiRowData *src, DmiMemDsc *dsc);

/**
 * DmiDupRowData - a new deep copy of a row of data (DmiNewRowData, then
 *   DmiCopyRowData).
 * @param result receives the copy, or null (null source, or any failure); must not
 *               be null.
 * @param src    the source; null stores null and returns DmiErrNone, allocating
 *               nothing.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeRowData through the same
 *   descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupRowData(DmiRowData **result, const DmiRowData *src, DmiMemDsc *dsc);

/**
 * DmiCopyNodeAddress - fill an empty node address with byte-for-byte duplicates
 *   (DmiDupString) of address, rpc and transport, in that order: each keeps its
 *   size; an empty string stays an empty string.
 * @param dst an empty record; old contents are overwritten, not released.
 * @param src the record to copy; must not be null.
 * @param dsc descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failing allocation; then
 *         `dst` is empty again.
 * @par Owner
 *   the owner of `dst`, who releases it with DmiFreeNodeAddress through
 *   the same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyNodeAddress(DmiNodeAddress *dst, const DmiNodeAddress *src, DmiMemDsc *dsc);

/**
 * DmiDupNodeAddress - a new node address whose strings are rebuilt as texts
 *   (DmiNewNodeAddress): each body's bytes up to its first zero byte within
 *   `size`, plus a terminator. A string with a null body (the empty string)
 *   gives a null field. For strings made by DmiNewString this equals the copy.
 * @param result receives the copy, or null (null source, or any failure); must not
 *               be null.
 * @param src    the record to copy; null stores null and returns DmiErrNone,
 *               allocating nothing.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeNodeAddress through the same
 *   descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupNodeAddress(DmiNodeAddress **result, const DmiNodeAddress *src, DmiMemDsc *dsc);

/**
 * DmiCopyAttributeIds - copy the source's `count` numbers into a ready list's
 *   array as one block and set `count`. Allocates nothing.
 * @param dst a ready list with room for at least src->count elements.
 * @param src the list to copy; must not be null.
 * @param dsc not read.
 *
 * @return always DmiErrNone.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyAttributeIds(DmiAttributeIds *dst, const DmiAttributeIds *src, DmiMemDsc *dsc);

/**
 * DmiDupAttributeIds - a new deep copy of a list of attribute identifiers
 *   (DmiId) (DmiNewAttributeIds with the source's count, then
 *   DmiCopyAttributeIds).
 * @param result receives the copy, or null (null source, or any failure); must not
 *               be null.
 * @param src    the source; null stores null and returns DmiErrNone, allocating
 *               nothing.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeAttributeIds through the
 *   same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupAttributeIds(DmiAttributeIds **result, const DmiAttributeIds *src, DmiMemDsc *dsc);

/**
 * DmiCopyAttributeValues - fill a ready list of attribute values
 *   (DmiAttributeData) with a deep copy: `count` from the source, then, by
 *   index, each element copied as DmiCopyAttributeData does.
 * @param dst a ready list (DmiNewAttributeValues with at least src->count
 *            elements); its array is used as it is.
 * @param src the list to copy; must not be null.
 * @param dsc descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure; then `dst` has the
 *         source's count and every element empty, and nothing is left
 *         allocated.
 * @par Owner
 *   the owner of `dst`, who releases it with DmiFreeAttributeValues
 *   through the same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyAttributeValues(DmiAttributeValues *dst, const DmiAttributeValues *src, DmiMemDsc *dsc);

/**
 * DmiDupAttributeValues - a new deep copy of a list of attribute values
 *   (DmiAttributeData) (DmiNewAttributeValues with the source's count, then
 *   DmiCopyAttributeValues).
 * @param result receives the copy, or null (null source, or any failure); must not
 *               be null.
 * @param src    the source; null stores null and returns DmiErrNone, allocating
 *               nothing.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeAttributeValues through the
 *   same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupAttributeValues(DmiAttributeValues **result, const DmiAttributeValues *src, DmiMemDsc *dsc);

/**
 * DmiCopyEnumList - fill a ready list of enumeration values (DmiEnumInfo) with
 *   a deep copy: `count` from the source, then, by index, each element copied
 *   as DmiCopyEnumInfo does.
 * @param dst a ready list (DmiNewEnumList with at least src->count elements); its
 *            array is used as it is.
 * @param src the list to copy; must not be null.
 * @param dsc descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure; then `dst` has the
 *         source's count and every element empty, and nothing is left
 *         allocated.
 * @par Owner
 *   the owner of `dst`, who releases it with DmiFreeEnumList through the
 *   same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyEnumList(DmiEnumList *dst, const DmiEnumList *src, DmiMemDsc *dsc);

/**
 * DmiDupEnumList - a new deep copy of a list of enumeration values
 *   (DmiEnumInfo) (DmiNewEnumList with the source's count, then
 *   DmiCopyEnumList).
 * @param result receives the copy, or null (null source, or any failure); must not
 *               be null.
 * @param src    the source; null stores null and returns DmiErrNone, allocating
 *               nothing.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeEnumList through the same
 *   descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupEnumList(DmiEnumList **result, const DmiEnumList *src, DmiMemDsc *dsc);

/**
 * DmiCopyAttributeList - fill a ready list of attribute descriptions
 *   (DmiAttributeInfo) with a deep copy: `count` from the source, then, by
 *   index, each element copied as DmiCopyAttributeInfo does.
 * @param dst a ready list (DmiNewAttributeList with at least src->count
 *            elements); its array is used as it is.
 * @param src the list to copy; must not be null.
 * @param dsc descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure; then `dst` has the
 *         source's count and every element empty, and nothing is left
 *         allocated.
 * @par Owner
 *   the owner of `dst`, who releases it with DmiFreeAttributeList
 *   through the same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyAttributeList(DmiAttributeList *dst, const DmiAttributeList *src, DmiMemDsc *dsc);

/**
 * DmiDupAttributeList - a new deep copy of a list of attribute descriptions
 *   (DmiAttributeInfo) (DmiNewAttributeList with the source's count, then
 *   DmiCopyAttributeList).
 * @param result receives the copy, or null (null source, or any failure); must not
 *               be null.
 * @param src    the source; null stores null and returns DmiErrNone, allocating
 *               nothing.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeAttributeList through the
 *   same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupAttributeList(DmiAttributeList **result, const DmiAttributeList *src, DmiMemDsc *dsc);

/**
 * DmiCopyGroupList - fill a ready list of group descriptions (DmiGroupInfo)
 *   with a deep copy: `count` from the source, then, by index, each element
 *   copied as DmiCopyGroupInfo does.
 * @param dst a ready list (DmiNewGroupList with at least src->count elements);
 *            its array is used as it is.
 * @param src the list to copy; must not be null.
 * @param dsc descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure; then `dst` has the
 *         source's count and every element empty, and nothing is left
 *         allocated.
 * @par Owner
 *   the owner of `dst`, who releases it with DmiFreeGroupList through
 *   the same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyGroupList(DmiGroupList *dst, const DmiGroupList *src, DmiMemDsc *dsc);

/**
 * DmiDupGroupList - a new deep copy of a list of group descriptions
 *   (DmiGroupInfo) (DmiNewGroupList with the source's count, then
 *   DmiCopyGroupList).
 * @param result receives the copy, or null (null source, or any failure); must not
 *               be null.
 * @param src    the source; null stores null and returns DmiErrNone, allocating
 *               nothing.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeGroupList through the same
 *   descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupGroupList(DmiGroupList **result, const DmiGroupList *src, DmiMemDsc *dsc);

/**
 * DmiCopyComponentList - fill a ready list of component descriptions
 *   (DmiComponentInfo) with a deep copy: `count` from the source, then, by
 *   index, each element copied as DmiCopyComponentInfo does.
 * @param dst a ready list (DmiNewComponentList with at least src->count
 *            elements); its array is used as it is.
 * @param src the list to copy; must not be null.
 * @param dsc descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure; then `dst` has the
 *         source's count and every element empty, and nothing is left
 *         allocated.
 * @par Owner
 *   the owner of `dst`, who releases it with DmiFreeComponentList
 *   through the same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyComponentList(DmiComponentList *dst, const DmiComponentList *src, DmiMemDsc *dsc);

/**
 * DmiDupComponentList - a new deep copy of a list of component descriptions
 *   (DmiComponentInfo) (DmiNewComponentList with the source's count, then
 *   DmiCopyComponentList).
 * @param result receives the copy, or null (null source, or any failure); must not
 *               be null.
 * @param src    the source; null stores null and returns DmiErrNone, allocating
 *               nothing.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeComponentList through the
 *   same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupComponentList(DmiComponentList **result, const DmiComponentList *src, DmiMemDsc *dsc);

/**
 * DmiCopyFileDataList - fill a ready list of file-data records
 *   (DmiFileDataInfo) with a deep copy: `count` from the source, then, by
 *   index, each element copied as DmiCopyFileDataInfo does.
 * @param dst a ready list (DmiNewFileDataList with at least src->count elements);
 *            its array is used as it is.
 * @param src the list to copy; must not be null.
 * @param dsc descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure; then `dst` has the
 *         source's count and every element empty, and nothing is left
 *         allocated.
 * @par Owner
 *   the owner of `dst`, who releases it with DmiFreeFileDataList through
 *   the same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyFileDataList(DmiFileDataList *dst, const DmiFileDataList *src, DmiMemDsc *dsc);

/**
 * DmiDupFileDataList - a new deep copy of a list of file-data records
 *   (DmiFileDataInfo) (DmiNewFileDataList with the source's count, then
 *   DmiCopyFileDataList).
 * @param result receives the copy, or null (null source, or any failure); must not
 *               be null.
 * @param src    the source; null stores null and returns DmiErrNone, allocating
 *               nothing.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeFileDataList through the
 *   same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupFileDataList(DmiFileDataList **result, const DmiFileDataList *src, DmiMemDsc *dsc);

/**
 * DmiCopyClassNameList - fill a ready list of class-name records
 *   (DmiClassNameInfo) with a deep copy: `count` from the source, then, by
 *   index, each element copied as DmiCopyClassNameInfo does.
 * @param dst a ready list (DmiNewClassNameList with at least src->count
 *            elements); its array is used as it is.
 * @param src the list to copy; must not be null.
 * @param dsc descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure; then `dst` has the
 *         source's count and every element empty, and nothing is left
 *         allocated.
 * @par Owner
 *   the owner of `dst`, who releases it with DmiFreeClassNameList
 *   through the same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyClassNameList(DmiClassNameList *dst, const DmiClassNameList *src, DmiMemDsc *dsc);

/**
 * DmiDupClassNameList - a new deep copy of a list of class-name records
 *   (DmiClassNameInfo) (DmiNewClassNameList with the source's count, then
 *   DmiCopyClassNameList).
 * @param result receives the copy, or null (null source, or any failure); must not
 *               be null.
 * @param src    the source; null stores null and returns DmiErrNone, allocating
 *               nothing.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeClassNameList through the
 *   same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupClassNameList(DmiClassNameList **result, const DmiClassNameList *src, DmiMemDsc *dsc);

/**
 * DmiCopyStringList - fill a ready list of string pointers (each slot null or
 *   an owned DmiString) with a deep copy: `count` from the source, then, by
 *   index, each slot duplicated with DmiDupString (a null slot gives a null
 *   slot).
 * @param dst a ready list (DmiNewStringList with at least src->count elements);
 *            its array is used as it is.
 * @param src the list to copy; must not be null.
 * @param dsc descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure; then `dst` has the
 *         source's count and every element empty, and nothing is left
 *         allocated.
 * @par Owner
 *   the owner of `dst`, who releases it with DmiFreeStringList through
 *   the same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyStringList(DmiStringList *dst, const DmiStringList *src, DmiMemDsc *dsc);

/**
 * DmiDupStringList - a new deep copy of a list of string pointers (each slot
 *   null or an owned DmiString) (DmiNewStringList with the source's count, then
 *   DmiCopyStringList).
 * @param result receives the copy, or null (null source, or any failure); must not
 *               be null.
 * @param src    the source; null stores null and returns DmiErrNone, allocating
 *               nothing.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeStringList through the same
 *   descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupStringList(DmiStringList **result, const DmiStringList *src, DmiMemDsc *dsc);

/**
 * DmiCopyFileTypeList - copy the source's `count` numbers into a ready list's
 *   array as one block and set `count`. Allocates nothing.
 * @param dst a ready list with room for at least src->count elements.
 * @param src the list to copy; must not be null.
 * @param dsc not read.
 *
 * @return always DmiErrNone.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyFileTypeList(DmiFileTypeList *dst, const DmiFileTypeList *src, DmiMemDsc *dsc);

/**
 * DmiDupFileTypeList - a new deep copy of a list of 32-bit file-type codes
 *   (DmiNewFileTypeList with the source's count, then DmiCopyFileTypeList).
 * @param result receives the copy, or null (null source, or any failure); must not
 *               be null.
 * @param src    the source; null stores null and returns DmiErrNone, allocating
 *               nothing.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeFileTypeList through the
 *   same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupFileTypeList(DmiFileTypeList **result, const DmiFileTypeList *src, DmiMemDsc *dsc);

/**
 * DmiCopyMultiRowRequest - fill a ready list of row requests (DmiRowRequest)
 *   with a deep copy: `count` from the source, then, by index, each element
 *   copied as DmiCopyRowRequest does.
 * @param dst a ready list (DmiNewMultiRowRequest with at least src->count
 *            elements); its array is used as it is.
 * @param src the list to copy; must not be null.
 * @param dsc descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure; then `dst` has the
 *         source's count and every element empty, and nothing is left
 *         allocated.
 * @par Owner
 *   the owner of `dst`, who releases it with DmiFreeMultiRowRequest
 *   through the same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyMultiRowRequest(DmiMultiRowRequest *dst, const DmiMultiRowRequest *src, DmiMemDsc *dsc);

/**
 * DmiDupMultiRowRequest - a new deep copy of a list of row requests
 *   (DmiRowRequest) (DmiNewMultiRowRequest with the source's count, then
 *   DmiCopyMultiRowRequest).
 * @param result receives the copy, or null (null source, or any failure); must not
 *               be null.
 * @param src    the source; null stores null and returns DmiErrNone, allocating
 *               nothing.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeMultiRowRequest through the
 *   same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupMultiRowRequest(DmiMultiRowRequest **result, const DmiMultiRowRequest *src, DmiMemDsc *dsc);

/**
 * DmiCopyMultiRowData - fill a ready list of rows (DmiRowData) with a deep
 *   copy: `count` from the source, then, by index, each element copied as
 *   DmiCopyRowData does.
 * @param dst a ready list (DmiNewMultiRowData with at least src->count elements);
 *            its array is used as it is.
 * @param src the list to copy; must not be null.
 * @param dsc descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure; then `dst` has the
 *         source's count and every element empty, and nothing is left
 *         allocated.
 * @par Owner
 *   the owner of `dst`, who releases it with DmiFreeMultiRowData through
 *   the same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiCopyMultiRowData(DmiMultiRowData *dst, const DmiMultiRowData *src, DmiMemDsc *dsc);

/**
 * DmiDupMultiRowData - a new deep copy of a list of rows (DmiRowData)
 *   (DmiNewMultiRowData with the source's count, then DmiCopyMultiRowData).
 * @param result receives the copy, or null (null source, or any failure); must not
 *               be null.
 * @param src    the source; null stores null and returns DmiErrNone, allocating
 *               nothing.
 * @param dsc    descriptor of every new block; null: the process default.
 *
 * @return DmiErrNone, or the status of the first failure, after which nothing
 *         is left allocated.
 * @par Owner
 *   the caller, who releases it with DmiFreeMultiRowData through the
 *   same descriptor.
 */
TESSREL_API DmiStatus TESSREL_CALL DmiDupMultiRowData(DmiMultiRowData **result, const DmiMultiRowData *src, DmiMemDsc *dsc);


/* ------------------------------------------------------------ typed values */
/* Header-only helpers (static inline, no exports) that set a DmiDataUnion to
 * a value of one type, so that `type` and the value always agree. Each makes
 * the new value first (an owned one through `dsc`); only when that succeeded
 * does it release what the union held, by its old type and through the same
 * `dsc`, and store the new type and value. On a failure the union is left as
 * it was. The union must therefore be valid: all zero (as DmiNewDataUnion and
 * every record constructor make it) or holding a value made through `dsc`,
 * the descriptor of the tree the union belongs to. The 8-byte value area is
 * zeroed before a number is stored, so no stale bytes stay behind it. */

/**
 * DmiSetValueNone - release what a union holds and leave it empty: type
 *   DMI_TYPE_NONE, value all zero.
 * @param u   the union; must not be null.
 * @param dsc descriptor of the tree the union belongs to; null: the process
 *            default.
 * @return what DmiFreeString or DmiFreeTimestamp reported for the owned value
 *         (DmiErrNone when the union owned nothing).
 */
static inline DmiStatus DmiSetValueNone(DmiDataUnion *u, DmiMemDsc *dsc) {
    DmiStatus st = DmiErrNone;
    unsigned i;
    if (u->type == DMI_TYPE_OCTETSTRING || u->type == DMI_TYPE_STRING) st = DmiFreeString(u->value.string, dsc);
    if (u->type == DMI_TYPE_DATE) st = DmiFreeTimestamp(u->value.date, dsc);
    u->type = DMI_TYPE_NONE;
    for (i = 0; i < sizeof u->value.bytes; ++i) u->value.bytes[i] = 0;
    return st;
}

/**
 * DmiSetValueCounter - set a union to a 32-bit counter (DMI_TYPE_COUNTER).
 * @param u     the union; must not be null.
 * @param value the counter.
 * @param dsc   descriptor of the tree the union belongs to (the old value is
 *              released through it); null: the process default.
 * @return always DmiErrNone.
 */
static inline DmiStatus DmiSetValueCounter(DmiDataUnion *u, uint32_t value, DmiMemDsc *dsc) {
    DmiSetValueNone(u, dsc);
    u->type = DMI_TYPE_COUNTER;
    u->value.counter = value;
    return DmiErrNone;
}

/**
 * DmiSetValueGauge - set a union to a 32-bit gauge (DMI_TYPE_GAUGE).
 * @param u     the union; must not be null.
 * @param value the gauge.
 * @param dsc   descriptor of the tree the union belongs to (the old value is
 *              released through it); null: the process default.
 * @return always DmiErrNone.
 */
static inline DmiStatus DmiSetValueGauge(DmiDataUnion *u, uint32_t value, DmiMemDsc *dsc) {
    DmiSetValueNone(u, dsc);
    u->type = DMI_TYPE_GAUGE;
    u->value.gauge = value;
    return DmiErrNone;
}

/**
 * DmiSetValueInteger - set a union to a signed 32-bit integer
 *   (DMI_TYPE_INTEGER).
 * @param u     the union; must not be null.
 * @param value the integer.
 * @param dsc   descriptor of the tree the union belongs to (the old value is
 *              released through it); null: the process default.
 * @return always DmiErrNone.
 */
static inline DmiStatus DmiSetValueInteger(DmiDataUnion *u, int32_t value, DmiMemDsc *dsc) {
    DmiSetValueNone(u, dsc);
    u->type = DMI_TYPE_INTEGER;
    u->value.integer = value;
    return DmiErrNone;
}

/**
 * DmiSetValueCounter64 - set a union to a 64-bit counter (DMI_TYPE_COUNTER64).
 * @param u     the union; must not be null.
 * @param value the counter.
 * @param dsc   descriptor of the tree the union belongs to (the old value is
 *              released through it); null: the process default.
 * @return always DmiErrNone.
 */
static inline DmiStatus DmiSetValueCounter64(DmiDataUnion *u, uint64_t value, DmiMemDsc *dsc) {
    DmiSetValueNone(u, dsc);
    u->type = DMI_TYPE_COUNTER64;
    u->value.counter64 = value;
    return DmiErrNone;
}

/**
 * DmiSetValueInteger64 - set a union to a signed 64-bit integer
 *   (DMI_TYPE_INTEGER64).
 * @param u     the union; must not be null.
 * @param value the integer.
 * @param dsc   descriptor of the tree the union belongs to (the old value is
 *              released through it); null: the process default.
 * @return always DmiErrNone.
 */
static inline DmiStatus DmiSetValueInteger64(DmiDataUnion *u, int64_t value, DmiMemDsc *dsc) {
    DmiSetValueNone(u, dsc);
    u->type = DMI_TYPE_INTEGER64;
    u->value.integer64 = value;
    return DmiErrNone;
}

/**
 * DmiSetValueOwnedString - store a string already made through `dsc` in a
 *   union as a text (DMI_TYPE_STRING) or an octet string
 *   (DMI_TYPE_OCTETSTRING); the old value is released first. The string
 *   setters below end in it.
 * @param u      the union; must not be null.
 * @param type   DMI_TYPE_STRING or DMI_TYPE_OCTETSTRING.
 * @param string the string; may be null (a typed value without a string).
 * @param dsc    descriptor of the tree the union belongs to, through which
 *               the string was made; null: the process default.
 * @return always DmiErrNone.
 * @par Owner
 *   the union now owns the string; it goes back with the tree's DmiFree...
 *   through `dsc`.
 */
static inline DmiStatus DmiSetValueOwnedString(DmiDataUnion *u, uint32_t type, DmiString *string, DmiMemDsc *dsc) {
    DmiSetValueNone(u, dsc);
    u->type = type;
    u->value.string = string;
    return DmiErrNone;
}

/**
 * DmiSetValueString - set a union to a new 8-bit text (DMI_TYPE_STRING), made
 *   as DmiNewString makes it.
 * @param u    the union; must not be null.
 * @param text the text, up to its zero byte; null makes the empty string.
 * @param dsc  descriptor of the tree the union belongs to: the string is made
 *             and the old value released through it; null: the process
 *             default.
 * @return DmiErrNone, or the status DmiNewString reported, the union then
 *         unchanged.
 * @par Owner
 *   the union; the string goes back with the tree through `dsc`.
 */
static inline DmiStatus DmiSetValueString(DmiDataUnion *u, const char *text, DmiMemDsc *dsc) {
    DmiStatus st = DmiErrNone;
    DmiString *s = DmiNewString(text, dsc, &st);
    return s ? DmiSetValueOwnedString(u, DMI_TYPE_STRING, s, dsc) : st;
}

/**
 * DmiSetValueUnicodeString - set a union to a new 16-bit text
 *   (DMI_TYPE_STRING), made as DmiNewUnicodeString makes it.
 * @param u    the union; must not be null.
 * @param text the text, up to its zero character; null makes the empty
 *             string.
 * @param dsc  descriptor of the tree the union belongs to: the string is made
 *             and the old value released through it; null: the process
 *             default.
 * @return DmiErrNone, or the status DmiNewUnicodeString reported, the union
 *         then unchanged.
 * @par Owner
 *   the union; the string goes back with the tree through `dsc`.
 */
static inline DmiStatus DmiSetValueUnicodeString(DmiDataUnion *u, const uint16_t *text, DmiMemDsc *dsc) {
    DmiStatus st = DmiErrNone;
    DmiString *s = DmiNewUnicodeString(text, dsc, &st);
    return s ? DmiSetValueOwnedString(u, DMI_TYPE_STRING, s, dsc) : st;
}

/**
 * DmiSetValueOctetString - set a union to a new octet string
 *   (DMI_TYPE_OCTETSTRING) of `size` bytes copied from `bytes`, made as
 *   DmiNewOctetString makes it.
 * @param u     the union; must not be null.
 * @param size  the number of bytes.
 * @param bytes the bytes; may be null only when `size` is 0.
 * @param dsc   descriptor of the tree the union belongs to: the string is made
 *              and the old value released through it; null: the process
 *              default.
 * @return DmiErrNone, or the status DmiNewOctetString reported, the union
 *         then unchanged.
 * @par Owner
 *   the union; the octet string goes back with the tree through `dsc`.
 */
static inline DmiStatus DmiSetValueOctetString(DmiDataUnion *u, uint32_t size, const void *bytes, DmiMemDsc *dsc) {
    DmiStatus st = DmiErrNone;
    DmiOctetString *s = DmiNewOctetString(size, bytes, dsc, &st);
    return s ? DmiSetValueOwnedString(u, DMI_TYPE_OCTETSTRING, s, dsc) : st;
}

/**
 * DmiSetValueDate - set a union to a new timestamp (DMI_TYPE_DATE) holding
 *   `text`: at most its first 28 characters, up to its zero byte; the rest of
 *   the 28 is zero.
 * @param u    the union; must not be null.
 * @param text the date and time; read no further than 28 characters or its
 *             zero byte; null leaves all 28 zero.
 * @param dsc  descriptor of the tree the union belongs to: the timestamp is
 *             made and the old value released through it; null: the process
 *             default.
 * @return DmiErrNone, or the status DmiNewTimestamp reported, the union then
 *         unchanged.
 * @par Owner
 *   the union; the timestamp goes back with the tree through `dsc`.
 */
static inline DmiStatus DmiSetValueDate(DmiDataUnion *u, const char *text, DmiMemDsc *dsc) {
    DmiStatus st = DmiErrNone;
    DmiTimestamp *ts = DmiNewTimestamp(dsc, &st);
    unsigned i;
    if (!ts) return st;
    for (i = 0; text && i < sizeof ts->text && text[i]; ++i) ts->text[i] = text[i];
    DmiSetValueNone(u, dsc);
    u->type = DMI_TYPE_DATE;
    u->value.date = ts;
    return DmiErrNone;
}

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TESSREL_H */
