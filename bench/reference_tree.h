// SPDX-License-Identifier: MIT
/* The reference tree of the benchmarks, also used by tests and examples:
 * a DmiMultiRowData of `rows` rows, each with
 *   - two ids and a class-name text of 16 characters,
 *   - a key list of 1 attribute: a 32-bit gauge (type 3),
 *   - a value list of 8 attributes: 4 texts of 24 characters (type 8),
 *     2 64-bit integers (type 6), 1 timestamp (type 11) and 1 octet string
 *     of 64 bytes (type 7).
 * Its duplicate makes REFTREE_BLOCKS_PER_ROW blocks per row plus
 * REFTREE_BLOCKS_FIXED for the list record and its array.
 *
 * Header only, plain C99 and valid C++: include it where it is used. Every
 * part is made through the public constructors with the descriptor given,
 * so the tree can live in any descriptor. */
#ifndef TESSREL_REFERENCE_TREE_H
#define TESSREL_REFERENCE_TREE_H

#include <string.h>

#include "tessrel.h"

#define REFTREE_CLASS_CHARS 16
#define REFTREE_TEXT_CHARS 24
#define REFTREE_OCTETS 64
#define REFTREE_VALUES 8
/* class name 2, key list 2, value list 2, four texts 8, timestamp 1,
 * octet string 2 */
#define REFTREE_BLOCKS_PER_ROW 17u
#define REFTREE_BLOCKS_FIXED 2u

/* `chars` characters: `prefix` padded with the row number's digits. */
static inline void refTreeText(char *out, size_t chars, const char *prefix, uint32_t row) {
    size_t n = strlen(prefix);
    size_t i;
    memcpy(out, prefix, n);
    for (i = chars; i > n; --i) {
        out[i - 1] = (char)('0' + row % 10u);
        row /= 10u;
    }
    out[chars] = '\0';
}

/* Fills row `r` in place; the row is empty on entry. Nonzero on failure
 * (whatever was made stays in the row for the caller's release). */
static inline DmiStatus refTreeFillRow(DmiRowData *row, uint32_t r, DmiMemDsc *dsc) {
    static const char *const prefixes[4] = {"name-", "vendor-", "model-", "serial-"};
    char text[REFTREE_TEXT_CHARS + 1];
    unsigned char octets[REFTREE_OCTETS];
    DmiStatus st = DmiErrNone;
    DmiAttributeData *v;
    uint32_t i;

    row->compId = 1u + r % 7u;
    row->groupId = 100u + r;
    refTreeText(text, REFTREE_CLASS_CHARS, "DMTF|Disk|", r);
    if (!(row->className = DmiNewString(text, dsc, &st))) return st;

    if (!(row->keyList = DmiNewAttributeValues(1, dsc, &st))) return st;
    row->keyList->list[0].id = 1;
    row->keyList->list[0].data.type = DMI_TYPE_GAUGE;
    row->keyList->list[0].data.value.gauge = r;

    if (!(row->values = DmiNewAttributeValues(REFTREE_VALUES, dsc, &st))) return st;
    v = row->values->list;
    for (i = 0; i < 4; ++i) {
        v[i].id = 2 + i;
        v[i].data.type = DMI_TYPE_STRING;
        refTreeText(text, REFTREE_TEXT_CHARS, prefixes[i], r);
        if (!(v[i].data.value.string = DmiNewString(text, dsc, &st))) return st;
    }
    for (i = 4; i < 6; ++i) {
        v[i].id = 2 + i;
        v[i].data.type = DMI_TYPE_INTEGER64;
        v[i].data.value.integer64 = (int64_t)r * 1000003 + i;
    }
    v[6].id = 8;
    v[6].data.type = DMI_TYPE_DATE;
    if (!(v[6].data.value.date = DmiNewTimestamp(dsc, &st))) return st;
    memcpy(v[6].data.value.date->text, "20240101120000.000000+000", 26);
    v[7].id = 9;
    v[7].data.type = DMI_TYPE_OCTETSTRING;
    for (i = 0; i < REFTREE_OCTETS; ++i) octets[i] = (unsigned char)(r + i * 37u);
    if (!(v[7].data.value.octetString = DmiNewOctetString(REFTREE_OCTETS, octets, dsc, &st))) return st;
    return DmiErrNone;
}

/* The reference tree of `rows` rows through `dsc` (null: the default), or
 * null with the failing status, having released whatever it made. */
static inline DmiMultiRowData *refTreeMake(uint32_t rows, DmiMemDsc *dsc, DmiStatus *status) {
    DmiStatus st = DmiErrNone;
    DmiMultiRowData *tree = DmiNewMultiRowData(rows, dsc, &st);
    uint32_t r;
    for (r = 0; tree && r < rows; ++r) {
        st = refTreeFillRow(&tree->list[r], r, dsc);
        if (st != DmiErrNone) {
            DmiFreeMultiRowData(tree, dsc);
            tree = NULL;
        }
    }
    if (status) *status = st;
    return tree;
}

#endif /* TESSREL_REFERENCE_TREE_H */
