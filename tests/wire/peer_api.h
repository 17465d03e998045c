/* SPDX-License-Identifier: MIT */
/* The routines rpcgen makes from tessrel.x, behind one call that names no
 * type of theirs (their names are tessrel.h's too, with other layouts). */
#ifndef WIRE_PEER_API_H
#define WIRE_PEER_API_H

#ifdef __cplusplus
extern "C" {
#endif

/* The record types in the order of their DMI_WIRE_... numbers, each given
 * to X: the tables of rpcgen's routines (peer.c, meet.c). */
#define WIRE_PEER_TYPES(X)                                                                                \
    X(DmiTimestamp) X(DmiString) X(DmiOctetString) X(DmiDataUnion) X(DmiEnumInfo) X(DmiAttributeInfo)     \
    X(DmiAttributeData) X(DmiGroupInfo) X(DmiComponentInfo) X(DmiFileDataInfo) X(DmiClassNameInfo)        \
    X(DmiRowRequest) X(DmiRowData) X(DmiAttributeIds) X(DmiAttributeValues) X(DmiEnumList)                \
    X(DmiAttributeList) X(DmiGroupList) X(DmiComponentList) X(DmiFileDataList) X(DmiClassNameList)        \
    X(DmiStringList) X(DmiFileTypeList) X(DmiMultiRowRequest) X(DmiMultiRowData) X(DmiNodeAddress)

/* The steps alone, for the benchmark: a value of rpcgen's own (malloc'd,
 * freed with wire_peer_free), and its encoding. 0 on failure. */
int wire_peer_decode(unsigned type, const void *in, unsigned length, unsigned *consumed, void **value);
int wire_peer_encode(unsigned type, const void *value, void *out, unsigned capacity, unsigned *written);
void wire_peer_free(unsigned type, void *value);

/* Decodes `length` bytes as the record type numbered `type` (DMI_WIRE_...)
 * with its xdr_ routine, encodes the value again into `out`, and frees it.
 * Returns 0 when either direction fails; *consumed and *written receive the
 * byte counts. */
int wire_peer_reencode(unsigned type, const void *in, unsigned length, unsigned *consumed, void *out,
                       unsigned capacity, unsigned *written);

/* Decodes a message (DmiWireMessage) with rpcgen's routines, checks its
 * magic and version, decodes its body with the routine of the type it
 * names (*type) and writes a new message of that body, encoded again, into
 * `out`. Returns 0 when any step fails. */
int wire_peer_message(const void *in, unsigned length, unsigned *consumed, unsigned *type, void *out,
                      unsigned capacity, unsigned *written);

#ifdef __cplusplus
}
#endif

#endif
