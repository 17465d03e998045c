// SPDX-License-Identifier: MIT
/*
 * tessrel_wire.h - the XDR form (RFC 4506) of every record type: a tree
 * written to bytes that any process or machine reads back, whatever its
 * pointer size or its DmiDataUnion layout.
 *
 * A companion library of its own (tessrel_wire; CMake target tessrel::wire,
 * pkg-config tessrel_wire), built on the public API of tessrel.h only.
 * Plain C99, also valid C++; C++17 programs may prefer tessrel_wire.hpp.
 *
 * The form is the one that the project's tessrel.x describes, one
 * definition per record type, generated from the library's field table:
 *  - a 32-bit field is an unsigned int (an int where the field is signed),
 *    exactMatch included; a 64-bit number a hyper;
 *  - a string or octet string is opaque<>: its size, its bytes and zero
 *    padding to a multiple of 4; a timestamp is its 28 bytes;
 *  - an owned pointer field is optional data: a 4-byte 0 or 1, then the
 *    record when 1; a string list's slots are optional strings;
 *  - a counted list is a variable-length array: the count, the elements;
 *  - a DmiDataUnion is a union on `type`: 1 and 3 an unsigned int, 5 an int,
 *    2 and 6 a hyper, 7, 8 and 11 an optional octet string, string or
 *    timestamp, every other code nothing at all;
 *  - the form of a record is the record itself, not a pointer to it.
 *
 * Encoding - DmiEncode<T>(record, buffer, capacity, length):
 *   writes the form of `record` (must not be null) into `buffer` and its
 *   byte count into *length (must not be null). With a null buffer, or a
 *   capacity below what is needed, it writes only the count needed and
 *   reports DmiWireErrNoRoom; it never writes past `capacity`. A tree that
 *   has no form - a list whose count is not 0 but whose array is null
 *   (DmiWireErrNullList), a string whose size is not 0 but whose body is
 *   null (DmiWireErrNullBody) - is refused before a byte is written, with
 *   *length 0. Encoding allocates nothing and may run on any thread.
 *
 * Decoding - DmiDecode<T>(result, bytes, length, used, dsc):
 *   builds a new tree from the first bytes of `bytes` through `dsc` (null:
 *   the process default, read once at the start), with the library's own
 *   constructors, and stores it in *result (must not be null). *used
 *   (optional) receives the bytes consumed; bytes after the record are not
 *   read. It never reads past `length`, and never allocates more than the
 *   input justifies: a count is checked against what is left before its
 *   list is made, so a short input claiming 2^31 elements costs nothing.
 *   It refuses what is not the canonical form: a boolean other than 0 or 1,
 *   non-zero padding, a length or count that runs past the input, a number
 *   above what its field holds (exactMatch above 255, a list count above
 *   2^31 - 1). On any failure *result is null, nothing it made stays
 *   allocated (released through the same descriptor), and *used receives
 *   the offset where the input was found wrong or the allocation failed.
 *   A descriptor's refusal passes through unchanged (DmiErrOutOfMemory for
 *   the library's own). A tree decoded from a form encodes back to exactly
 *   the bytes consumed.
 *
 * The text form - DmiWirePrint, DmiWireParse:
 *   the tree tools' text form (tessrel_tree.hpp's tessrel::print, the same
 *   printer) of a tree of any type, into a buffer or a FILE, and a parser
 *   that builds the tree back from it through any descriptor, with the
 *   decoder's guarantees (nothing left on failure) and the line and column
 *   of what it found wrong.
 *
 * Statuses of this library are 0x7D01-0x7D07 and 0x7D20-0x7D22, outside the
 * ranges of the library's own (0x0000-0x0807) and of tessrel_check
 * (0x7C01-0x7C07); DmiWireStatusText names each.
 *
 * Functions use tessrel.h's calling convention (TESSREL_CALL).
 */
#ifndef TESSREL_WIRE_H
#define TESSREL_WIRE_H

#include <stdio.h>

#include "tessrel.h"

/** @def TESSREL_WIRE_API
 * Marks the wire library's exported functions (dllexport while it is built,
 * dllimport for users of the DLL, nothing for the static library). */
#if defined(_WIN32)
#  if defined(TESSREL_WIRE_BUILDING_DLL)
#    define TESSREL_WIRE_API __declspec(dllexport)
#  elif defined(TESSREL_WIRE_STATIC)
#    define TESSREL_WIRE_API
#  else
#    define TESSREL_WIRE_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define TESSREL_WIRE_API __attribute__((visibility("default")))
#else
#  define TESSREL_WIRE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* --------------------------------------------------------------- statuses */

/** The buffer is null or smaller than the form: *length holds the size needed. */
#define DmiWireErrNoRoom    UINT32_C(0x7D01)
/** The input ends before the record does: a unit, a body or the elements
 * that a length or count claims run past the bytes given. */
#define DmiWireErrTruncated UINT32_C(0x7D02)
/** An optional-data flag other than 0 or 1. */
#define DmiWireErrBoolean   UINT32_C(0x7D03)
/** A pad byte after a string's body is not zero. */
#define DmiWireErrPadding   UINT32_C(0x7D04)
/** A number above what its field holds (exactMatch above 255, a count above 2^31 - 1). */
#define DmiWireErrRange     UINT32_C(0x7D05)
/** Encoding: a list whose count is not 0 has a null array. */
#define DmiWireErrNullList  UINT32_C(0x7D06)
/** Encoding: a string whose size is not 0 has a null body. */
#define DmiWireErrNullBody  UINT32_C(0x7D07)
/** A type number that is no record type (DMI_WIRE_TYPE_COUNT or above). */
#define DmiWireErrNoType    UINT32_C(0x7D20)
/** Parsing: the text is not the text form of the record (DmiWireTextFault
 * says where, and what was expected there). */
#define DmiWireErrSyntax    UINT32_C(0x7D21)
/** Printing: the FILE refused a write. */
#define DmiWireErrWrite     UINT32_C(0x7D22)

/**
 * DmiWireStatusText - a short English text for a status, this library's
 *   included. Header-only (not an export of the library), as DmiStatusText,
 *   which gives the text of every other value.
 * @param status  any status value.
 * @return a constant, zero-terminated text; never null.
 * @par Owner
 *   static storage: nothing to release.
 */
static inline const char *DmiWireStatusText(DmiStatus status) {
    switch (status) {
    case DmiWireErrNoRoom: return "the buffer is too small for the encoding";
    case DmiWireErrTruncated: return "the input ends before the record does";
    case DmiWireErrBoolean: return "an optional-data flag other than 0 or 1";
    case DmiWireErrPadding: return "non-zero padding after a string";
    case DmiWireErrRange: return "a number too large for its field";
    case DmiWireErrNullList: return "a list with elements but no array";
    case DmiWireErrNullBody: return "a string with a size but no body";
    case DmiWireErrNoType: return "a type number that is no record type";
    case DmiWireErrSyntax: return "the text is not the record's text form";
    case DmiWireErrWrite: return "writing the text failed";
    default: return DmiStatusText(status);
    }
}

/* ------------------------------------------------------------ record types */

/** The record types by number, in the order of the library's exports, for
 * the functions that take a type at run time (a message that says what it
 * carries, a tool given a name). */
#define DMI_WIRE_TIMESTAMP           UINT32_C(0) /**< DmiTimestamp */
#define DMI_WIRE_STRING              UINT32_C(1) /**< DmiString */
#define DMI_WIRE_OCTET_STRING        UINT32_C(2) /**< DmiOctetString */
#define DMI_WIRE_DATA_UNION          UINT32_C(3) /**< DmiDataUnion */
#define DMI_WIRE_ENUM_INFO           UINT32_C(4) /**< DmiEnumInfo */
#define DMI_WIRE_ATTRIBUTE_INFO      UINT32_C(5) /**< DmiAttributeInfo */
#define DMI_WIRE_ATTRIBUTE_DATA      UINT32_C(6) /**< DmiAttributeData */
#define DMI_WIRE_GROUP_INFO          UINT32_C(7) /**< DmiGroupInfo */
#define DMI_WIRE_COMPONENT_INFO      UINT32_C(8) /**< DmiComponentInfo */
#define DMI_WIRE_FILE_DATA_INFO      UINT32_C(9) /**< DmiFileDataInfo */
#define DMI_WIRE_CLASS_NAME_INFO     UINT32_C(10) /**< DmiClassNameInfo */
#define DMI_WIRE_ROW_REQUEST         UINT32_C(11) /**< DmiRowRequest */
#define DMI_WIRE_ROW_DATA            UINT32_C(12) /**< DmiRowData */
#define DMI_WIRE_ATTRIBUTE_IDS       UINT32_C(13) /**< DmiAttributeIds */
#define DMI_WIRE_ATTRIBUTE_VALUES    UINT32_C(14) /**< DmiAttributeValues */
#define DMI_WIRE_ENUM_LIST           UINT32_C(15) /**< DmiEnumList */
#define DMI_WIRE_ATTRIBUTE_LIST      UINT32_C(16) /**< DmiAttributeList */
#define DMI_WIRE_GROUP_LIST          UINT32_C(17) /**< DmiGroupList */
#define DMI_WIRE_COMPONENT_LIST      UINT32_C(18) /**< DmiComponentList */
#define DMI_WIRE_FILE_DATA_LIST      UINT32_C(19) /**< DmiFileDataList */
#define DMI_WIRE_CLASS_NAME_LIST     UINT32_C(20) /**< DmiClassNameList */
#define DMI_WIRE_STRING_LIST         UINT32_C(21) /**< DmiStringList */
#define DMI_WIRE_FILE_TYPE_LIST      UINT32_C(22) /**< DmiFileTypeList */
#define DMI_WIRE_MULTI_ROW_REQUEST   UINT32_C(23) /**< DmiMultiRowRequest */
#define DMI_WIRE_MULTI_ROW_DATA      UINT32_C(24) /**< DmiMultiRowData */
#define DMI_WIRE_NODE_ADDRESS        UINT32_C(25) /**< DmiNodeAddress */
#define DMI_WIRE_TYPE_COUNT          UINT32_C(26) /**< the number of types; no type has it */

/** Where decoding found the input wrong, for messages. */
typedef struct DmiWireFault {
    size_t offset;      /**< the byte offset of the unit that is wrong or missing */
    const char *record; /**< the record type being read ("DmiGroupInfo"); static storage */
    const char *field;  /**< its field ("keyList"; "count" or "list" of a list); null in a leaf */
} DmiWireFault;

/**
 * DmiWireTypeName - the name of a record type.
 * @param type  a DMI_WIRE_... number.
 * @return "DmiRowData" and the like; null for a number that is no type.
 * @par Owner
 *   static storage: nothing to release.
 */
TESSREL_WIRE_API const char *TESSREL_CALL DmiWireTypeName(uint32_t type);

/**
 * DmiWireTypeFind - the number of a record type from its name.
 * @param name  "DmiRowData" or "RowData"; must not be null.
 * @return the DMI_WIRE_... number, or DMI_WIRE_TYPE_COUNT for no type.
 */
TESSREL_WIRE_API uint32_t TESSREL_CALL DmiWireTypeFind(const char *name);

/**
 * DmiWireEncode - DmiEncode<T> for the type numbered `type`.
 * @param type      a DMI_WIRE_... number below DMI_WIRE_TYPE_COUNT.
 * @param record    a record of that type; must not be null.
 * @param buffer    where the form goes; null asks for its size.
 * @param capacity  the bytes at `buffer`.
 * @param length    receives the size of the form; must not be null.
 * @return DmiErrNone, DmiWireErrNoRoom, DmiWireErrNullList or DmiWireErrNullBody.
 */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiWireEncode(uint32_t type, const void *record, void *buffer,
                                                      size_t capacity, size_t *length);

/**
 * DmiWireDecode - DmiDecode<T> for the type numbered `type`, telling where
 *   a failure was found.
 * @param type    a DMI_WIRE_... number below DMI_WIRE_TYPE_COUNT.
 * @param result  receives the new tree, or null on failure; must not be null.
 * @param bytes   the input; may be null when `length` is 0.
 * @param length  the bytes at `bytes`.
 * @param used    optional; receives the bytes consumed, or on failure the
 *                offset where it was found.
 * @param dsc     descriptor of every block; null: the process default.
 * @param fault   optional; on failure receives where and in which field,
 *                on success is left as it was.
 * @return DmiErrNone, DmiWireErrTruncated, DmiWireErrBoolean,
 *         DmiWireErrPadding, DmiWireErrRange, or the descriptor's status.
 * @par Owner
 *   the caller, who releases the tree with DmiFree<T> (or DmiWireFree)
 *   through the same descriptor.
 */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiWireDecode(uint32_t type, void **result, const void *bytes,
                                                      size_t length, size_t *used, DmiMemDsc *dsc,
                                                      DmiWireFault *fault);

/**
 * DmiWireFree - DmiFree<T> for the type numbered `type`.
 * @param type    a DMI_WIRE_... number below DMI_WIRE_TYPE_COUNT.
 * @param record  the tree; null releases nothing.
 * @param dsc     the descriptor it was made through; null: the process default.
 * @return what DmiFree<T> reports.
 */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiWireFree(uint32_t type, void *record, DmiMemDsc *dsc);

/* ---------------------------------------------------- one pair per type */
/* Every DmiEncode<T> writes the XDR form of its record (must not be null)
 * into the buffer and its byte count into *length (must not be null). With
 * a null buffer, or a capacity below the form's size, it writes only the
 * size needed and reports DmiWireErrNoRoom; it never writes past the
 * capacity. A list with a count but a null array (DmiWireErrNullList) or a
 * string with a size but a null body (DmiWireErrNullBody) is refused before
 * a byte is written. It allocates nothing.
 * Every DmiDecode<T> builds a new tree from the input through the
 * descriptor (null: the default, read once at the start), stores it in
 * *result (must not be null) and the bytes consumed in *used (optional). It
 * never reads past `length`, refuses what is not the canonical form
 * (DmiWireErrTruncated, DmiWireErrBoolean, DmiWireErrPadding,
 * DmiWireErrRange) and passes a descriptor's status on unchanged. On any
 * failure *result is null, nothing it made stays allocated, and *used holds
 * the offset where it failed. The tree is the caller's, released with
 * DmiFree<T> through the same descriptor.
 * DmiOctetString has the form and functions of DmiString under its own
 * names. The opening comment of this header (tessrel_wire(3)) gives the
 * form and these rules in full. */

/** DmiEncodeTimestamp - the XDR form of a DmiTimestamp. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeTimestamp(const DmiTimestamp *record, void *buffer, size_t capacity,
                                                          size_t *length);

/** DmiDecodeTimestamp - a new DmiTimestamp from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeTimestamp(DmiTimestamp **result, const void *bytes, size_t length,
                                                          size_t *used, DmiMemDsc *dsc);

/** DmiEncodeString - the XDR form of a DmiString. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeString(const DmiString *record, void *buffer, size_t capacity,
                                                  size_t *length);

/** DmiDecodeString - a new DmiString from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeString(DmiString **result, const void *bytes, size_t length,
                                                  size_t *used, DmiMemDsc *dsc);

/** DmiEncodeOctetString - the XDR form of a DmiOctetString. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeOctetString(const DmiOctetString *record, void *buffer, size_t capacity,
                                                       size_t *length);

/** DmiDecodeOctetString - a new DmiOctetString from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeOctetString(DmiOctetString **result, const void *bytes, size_t length,
                                                       size_t *used, DmiMemDsc *dsc);

/** DmiEncodeDataUnion - the XDR form of a DmiDataUnion. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeDataUnion(const DmiDataUnion *record, void *buffer, size_t capacity,
                                                          size_t *length);

/** DmiDecodeDataUnion - a new DmiDataUnion from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeDataUnion(DmiDataUnion **result, const void *bytes, size_t length,
                                                          size_t *used, DmiMemDsc *dsc);

/** DmiEncodeEnumInfo - the XDR form of a DmiEnumInfo. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeEnumInfo(const DmiEnumInfo *record, void *buffer, size_t capacity,
                                                    size_t *length);

/** DmiDecodeEnumInfo - a new DmiEnumInfo from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeEnumInfo(DmiEnumInfo **result, const void *bytes, size_t length,
                                                    size_t *used, DmiMemDsc *dsc);

/** DmiEncodeAttributeInfo - the XDR form of a DmiAttributeInfo. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeAttributeInfo(const DmiAttributeInfo *record, void *buffer, size_t capacity,
                                                         size_t *length);

/** DmiDecodeAttributeInfo - a new DmiAttributeInfo from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeAttributeInfo(DmiAttributeInfo **result, const void *bytes, size_t length,
                                                         size_t *used, DmiMemDsc *dsc);

/** DmiEncodeAttributeData - the XDR form of a DmiAttributeData. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeAttributeData(const DmiAttributeData *record, void *buffer, size_t capacity,
                                                         size_t *length);

/** DmiDecodeAttributeData - a new DmiAttributeData from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeAttributeData(DmiAttributeData **result, const void *bytes, size_t length,
                                                         size_t *used, DmiMemDsc *dsc);

/** DmiEncodeGroupInfo - the XDR form of a DmiGroupInfo. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeGroupInfo(const DmiGroupInfo *record, void *buffer, size_t capacity,
                                                          size_t *length);

/** DmiDecodeGroupInfo - a new DmiGroupInfo from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeGroupInfo(DmiGroupInfo **result, const void *bytes, size_t length,
                                                          size_t *used, DmiMemDsc *dsc);

/** DmiEncodeComponentInfo - the XDR form of a DmiComponentInfo. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeComponentInfo(const DmiComponentInfo *record, void *buffer, size_t capacity,
                                                         size_t *length);

/** DmiDecodeComponentInfo - a new DmiComponentInfo from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeComponentInfo(DmiComponentInfo **result, const void *bytes, size_t length,
                                                         size_t *used, DmiMemDsc *dsc);

/** DmiEncodeFileDataInfo - the XDR form of a DmiFileDataInfo. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeFileDataInfo(const DmiFileDataInfo *record, void *buffer, size_t capacity,
                                                        size_t *length);

/** DmiDecodeFileDataInfo - a new DmiFileDataInfo from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeFileDataInfo(DmiFileDataInfo **result, const void *bytes, size_t length,
                                                        size_t *used, DmiMemDsc *dsc);

/** DmiEncodeClassNameInfo - the XDR form of a DmiClassNameInfo. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeClassNameInfo(const DmiClassNameInfo *record, void *buffer, size_t capacity,
                                                         size_t *length);

/** DmiDecodeClassNameInfo - a new DmiClassNameInfo from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeClassNameInfo(DmiClassNameInfo **result, const void *bytes, size_t length,
                                                         size_t *used, DmiMemDsc *dsc);

/** DmiEncodeRowRequest - the XDR form of a DmiRowRequest. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeRowRequest(const DmiRowRequest *record, void *buffer, size_t capacity,
                                                      size_t *length);

/** DmiDecodeRowRequest - a new DmiRowRequest from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeRowRequest(DmiRowRequest **result, const void *bytes, size_t length,
                                                      size_t *used, DmiMemDsc *dsc);

/** DmiEncodeRowData - the XDR form of a DmiRowData. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeRowData(const DmiRowData *record, void *buffer, size_t capacity,
                                                   size_t *length);

/** DmiDecodeRowData - a new DmiRowData from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeRowData(DmiRowData **result, const void *bytes, size_t length,
                                                   size_t *used, DmiMemDsc *dsc);

/** DmiEncodeAttributeIds - the XDR form of a DmiAttributeIds. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeAttributeIds(const DmiAttributeIds *record, void *buffer, size_t capacity,
                                                        size_t *length);

/** DmiDecodeAttributeIds - a new DmiAttributeIds from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeAttributeIds(DmiAttributeIds **result, const void *bytes, size_t length,
                                                        size_t *used, DmiMemDsc *dsc);

/** DmiEncodeAttributeValues - the XDR form of a DmiAttributeValues. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeAttributeValues(const DmiAttributeValues *record, void *buffer, size_t capacity,
                                                           size_t *length);

/** DmiDecodeAttributeValues - a new DmiAttributeValues from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeAttributeValues(DmiAttributeValues **result, const void *bytes, size_t length,
                                                           size_t *used, DmiMemDsc *dsc);

/** DmiEncodeEnumList - the XDR form of a DmiEnumList. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeEnumList(const DmiEnumList *record, void *buffer, size_t capacity,
                                                    size_t *length);

/** DmiDecodeEnumList - a new DmiEnumList from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeEnumList(DmiEnumList **result, const void *bytes, size_t length,
                                                    size_t *used, DmiMemDsc *dsc);

/** DmiEncodeAttributeList - the XDR form of a DmiAttributeList. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeAttributeList(const DmiAttributeList *record, void *buffer, size_t capacity,
                                                         size_t *length);

/** DmiDecodeAttributeList - a new DmiAttributeList from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeAttributeList(DmiAttributeList **result, const void *bytes, size_t length,
                                                         size_t *used, DmiMemDsc *dsc);

/** DmiEncodeGroupList - the XDR form of a DmiGroupList. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeGroupList(const DmiGroupList *record, void *buffer, size_t capacity,
                                                          size_t *length);

/** DmiDecodeGroupList - a new DmiGroupList from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeGroupList(DmiGroupList **result, const void *bytes, size_t length,
                                                          size_t *used, DmiMemDsc *dsc);

/** DmiEncodeComponentList - the XDR form of a DmiComponentList. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeComponentList(const DmiComponentList *record, void *buffer, size_t capacity,
                                                         size_t *length);

/** DmiDecodeComponentList - a new DmiComponentList from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeComponentList(DmiComponentList **result, const void *bytes, size_t length,
                                                         size_t *used, DmiMemDsc *dsc);

/** DmiEncodeFileDataList - the XDR form of a DmiFileDataList. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeFileDataList(const DmiFileDataList *record, void *buffer, size_t capacity,
                                                        size_t *length);

/** DmiDecodeFileDataList - a new DmiFileDataList from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeFileDataList(DmiFileDataList **result, const void *bytes, size_t length,
                                                        size_t *used, DmiMemDsc *dsc);

/** DmiEncodeClassNameList - the XDR form of a DmiClassNameList. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeClassNameList(const DmiClassNameList *record, void *buffer, size_t capacity,
                                                         size_t *length);

/** DmiDecodeClassNameList - a new DmiClassNameList from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeClassNameList(DmiClassNameList **result, const void *bytes, size_t length,
                                                         size_t *used, DmiMemDsc *dsc);

/** DmiEncodeStringList - the XDR form of a DmiStringList. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeStringList(const DmiStringList *record, void *buffer, size_t capacity,
                                                      size_t *length);

/** DmiDecodeStringList - a new DmiStringList from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeStringList(DmiStringList **result, const void *bytes, size_t length,
                                                      size_t *used, DmiMemDsc *dsc);

/** DmiEncodeFileTypeList - the XDR form of a DmiFileTypeList. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeFileTypeList(const DmiFileTypeList *record, void *buffer, size_t capacity,
                                                        size_t *length);

/** DmiDecodeFileTypeList - a new DmiFileTypeList from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeFileTypeList(DmiFileTypeList **result, const void *bytes, size_t length,
                                                        size_t *used, DmiMemDsc *dsc);

/** DmiEncodeMultiRowRequest - the XDR form of a DmiMultiRowRequest. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeMultiRowRequest(const DmiMultiRowRequest *record, void *buffer, size_t capacity,
                                                           size_t *length);

/** DmiDecodeMultiRowRequest - a new DmiMultiRowRequest from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeMultiRowRequest(DmiMultiRowRequest **result, const void *bytes, size_t length,
                                                           size_t *used, DmiMemDsc *dsc);

/** DmiEncodeMultiRowData - the XDR form of a DmiMultiRowData. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeMultiRowData(const DmiMultiRowData *record, void *buffer, size_t capacity,
                                                        size_t *length);

/** DmiDecodeMultiRowData - a new DmiMultiRowData from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeMultiRowData(DmiMultiRowData **result, const void *bytes, size_t length,
                                                        size_t *used, DmiMemDsc *dsc);

/** DmiEncodeNodeAddress - the XDR form of a DmiNodeAddress. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiEncodeNodeAddress(const DmiNodeAddress *record, void *buffer, size_t capacity,
                                                       size_t *length);

/** DmiDecodeNodeAddress - a new DmiNodeAddress from its XDR form. */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiDecodeNodeAddress(DmiNodeAddress **result, const void *bytes, size_t length,
                                                       size_t *used, DmiMemDsc *dsc);

/* ---------------------------------------------------------- the text form */
/* The text form is the tree tools' (tessrel::to_string of tessrel_tree.hpp,
 * the same printer): the record's name and its fields in order, one a line,
 * each "name: value", nested records and lists between braces, indented by
 * two spaces a level, and a newline after the last line. A number is in
 * decimal; a string is "text" (printable ASCII and one terminating zero
 * byte, with \" and \\ for " and \), u"text" (the same in 16-bit
 * characters) or bytes[size] and its bytes in hex; a timestamp is "text"
 * (up to its zero padding) or bytes[28]; a typed value is its type's short
 * name (counter, integer64, string, date...) and its value, or "type N" for
 * a code without a name; an absent part is null; a list is
 * "DmiName [count] {", its elements "[i]: value", "}" ("{}" when empty).
 * A tree without a form prints too: a list's missing array as "no array",
 * a string's missing body as "bytes[size] null".
 *
 * DmiWirePrint writes the text and a terminating zero into the buffer and
 * their byte count into *length; with a null buffer, or a capacity below
 * it, only the count, reporting DmiWireErrNoRoom, as the encoders do.
 * Printing allocates nothing and may run on any thread.
 *
 * DmiWireParse reads that text back, as strictly as it is printed: every
 * field, in order, by name, with the indices of the elements and as many
 * as the count says; any spacing and line breaks between the parts; a
 * number in decimal within its field's range; hex digits in either case;
 * bytes[n] for any string. A number that its field cannot hold (a count
 * above 2^31 - 1 included) is DmiWireErrRange, a text that ends before the
 * record does DmiWireErrTruncated, a tree without a form (no array for a
 * count above 0, a string's null body) DmiWireErrNullList or
 * DmiWireErrNullBody, anything else DmiWireErrSyntax. A list's
 * "[0] no array" reads as "[0] {}", as its XDR form does. The tree is made
 * through the descriptor (null: the default, read once at the start) with
 * the library's own constructors (a string's body with DmiAlloc); a count
 * or a byte count is checked against the text that is left before its
 * block is made. On any
 * failure *result is null and nothing it made stays allocated. A tree read
 * from a text prints back as that text when the text is what the printer
 * wrote. */

/** Where parsing found the text wrong, for messages: "3:7: DmiRowData.keyList: expected null". */
typedef struct DmiWireTextFault {
    size_t line;          /**< the line, from 1 */
    size_t column;        /**< the byte in that line, from 1 */
    size_t offset;        /**< the byte offset in the text, from 0 */
    const char *record;   /**< the record type being read ("DmiGroupInfo"); static storage */
    const char *field;    /**< its field ("keyList"; "list" of a list's elements); null outside a field */
    const char *expected; /**< what should have been there: a field's or a record's name ("compId"), a
                               mark in quotes, or words ("a number"); null where the text is well formed
                               (a number out of range, a failed allocation); static storage */
} DmiWireTextFault;

/**
 * DmiWirePrint - the text form of a tree into a buffer, zero-terminated.
 * @param type      a DMI_WIRE_... number.
 * @param record    a record of that type; must not be null.
 * @param buffer    where the text goes; null asks for its size.
 * @param capacity  the bytes at `buffer`.
 * @param length    receives the size of the text and its terminating zero;
 *                  must not be null.
 * @return DmiErrNone, DmiWireErrNoRoom, or DmiWireErrNoType (with *length 0).
 */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiWirePrint(uint32_t type, const void *record, char *buffer,
                                                     size_t capacity, size_t *length);

/**
 * DmiWirePrintFile - the text form of a tree written to a FILE.
 * @param type    a DMI_WIRE_... number.
 * @param record  a record of that type; must not be null.
 * @param file    an open FILE, written through fwrite; must not be null.
 * @return DmiErrNone, DmiWireErrNoType (nothing written), or DmiWireErrWrite
 *         when fwrite wrote less than it was given (what it wrote stays).
 */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiWirePrintFile(uint32_t type, const void *record, FILE *file);

/**
 * DmiWireParse - a new tree from its text form.
 * @param type    a DMI_WIRE_... number.
 * @param result  receives the new tree, or null on failure; must not be null.
 * @param text    the text, not necessarily zero-terminated; may be null when
 *                `length` is 0.
 * @param length  the bytes at `text`; none past it is read.
 * @param used    optional; receives the bytes read (the record and the
 *                spacing after it), text after them left unread, or on
 *                failure the offset of the fault. Null: the record must be
 *                all of the text, and anything after it is DmiWireErrSyntax.
 * @param dsc     descriptor of every block; null: the process default.
 * @param fault   optional; on failure receives where, in which field, and
 *                what was expected; on success is left as it was.
 * @return DmiErrNone, DmiWireErrSyntax, DmiWireErrTruncated, DmiWireErrRange,
 *         DmiWireErrNullList, DmiWireErrNullBody, DmiWireErrNoType, or the
 *         descriptor's status.
 * @par Owner
 *   the caller, who releases the tree with DmiFree<T> (or DmiWireFree)
 *   through the same descriptor.
 */
TESSREL_WIRE_API DmiStatus TESSREL_CALL DmiWireParse(uint32_t type, void **result, const char *text, size_t length,
                                                     size_t *used, DmiMemDsc *dsc, DmiWireTextFault *fault);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TESSREL_WIRE_H */
