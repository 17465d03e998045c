// SPDX-License-Identifier: MIT
/* A tour of tessrel: a descriptor of our own, strings and values, a row of
 * attribute values, its duplicate, a failed allocation rolled back, and a
 * pool whose whole tree is released in one call. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tessrel.h"

/* Our own allocator: counts live blocks and can be told to refuse the n-th
 * allocation from now. */
typedef struct Counter {
    long live;
    long allocations;
    long failAt; /* 0: never */
} Counter;

static void *countingAlloc(uint32_t size, void *context, DmiStatus *status) {
    Counter *c = (Counter *)context;
    if (++c->allocations == c->failAt) {
        *status = DmiErrOutOfMemory;
        return NULL;
    }
    void *p = malloc(size ? size : 1);
    if (!p) {
        *status = DmiErrOutOfMemory;
        return NULL;
    }
    c->live++;
    return p;
}

static DmiStatus countingFree(void *block, void *context) {
    ((Counter *)context)->live--;
    free(block);
    return DmiErrNone;
}

static void reportError(DmiStatus status) {
    printf("  onError: an allocation failed: %s (0x%04x)\n", DmiStatusText(status), (unsigned)status);
}

/* Every step below is checked; a failed one ends the tour with this line. */
static int fail(const char *step, DmiStatus status) {
    fprintf(stderr, "example: %s failed: %s (0x%04x)\n", step, DmiStatusText(status), (unsigned)status);
    return 1;
}

/* A value list and a row on `dsc`. On failure: null, the status in *status,
 * and nothing left allocated (the partial tree is released). */
static DmiAttributeValues *makeValues(DmiMemDsc *dsc, DmiStatus *status) {
    DmiAttributeValues *values = DmiNewAttributeValues(3, dsc, status);
    if (!values) return NULL;
    values->list[0].id = 1;
    values->list[0].data.type = DMI_TYPE_INTEGER;
    values->list[0].data.value.integer = 42;
    values->list[1].id = 2;
    values->list[1].data.type = DMI_TYPE_STRING;
    values->list[1].data.value.string = DmiNewString("Disk 0", dsc, status);
    if (values->list[1].data.value.string) {
        values->list[2].id = 3;
        values->list[2].data.type = DMI_TYPE_OCTETSTRING;
        values->list[2].data.value.octetString = DmiNewOctetString(4, "\x01\x02\x00\x03", dsc, status);
        if (values->list[2].data.value.octetString) return values;
    }
    DmiFreeAttributeValues(values, dsc);
    return NULL;
}

static DmiRowData *makeRow(DmiMemDsc *dsc, DmiStatus *status) {
    DmiRowData *row = DmiNewRowData(dsc, status);
    if (!row) return NULL;
    row->compId = 7;
    row->groupId = 2;
    row->className = DmiNewString("Vendor|Storage|1.0", dsc, status);
    if (row->className) {
        row->values = makeValues(dsc, status);
        if (row->values) return row;
    }
    DmiFreeRowData(row, dsc);
    return NULL;
}

static void printRow(const char *title, const DmiRowData *row) {
    printf("%s: component %u, group %u, class \"%s\"\n", title, (unsigned)row->compId, (unsigned)row->groupId,
           row->className->body);
    for (uint32_t i = 0; i < row->values->count; ++i) {
        const DmiAttributeData *a = &row->values->list[i];
        switch (a->data.type) {
        case DMI_TYPE_INTEGER: printf("  attribute %u = %d\n", (unsigned)a->id, (int)a->data.value.integer); break;
        case DMI_TYPE_STRING: printf("  attribute %u = \"%s\"\n", (unsigned)a->id, a->data.value.string->body); break;
        case DMI_TYPE_OCTETSTRING:
            printf("  attribute %u = %u bytes\n", (unsigned)a->id, (unsigned)a->data.value.octetString->size);
            break;
        default: break;
        }
    }
}

static int countPoolBlocks(DmiPool pool) {
    int n = 0;
    DmiStatus status;
    for (void *b = DmiGetFirstPoolBlock(pool, &status); b; b = DmiGetNextPoolBlock(b, pool, &status)) n++;
    return n;
}

int main(void) {
    Counter counter = {0, 0, 0};
    DmiStatus status;
    DmiMemDsc *dsc = DmiCreateMemDsc(countingAlloc, countingFree, reportError, &counter, &status);
    if (!dsc) return fail("DmiCreateMemDsc", status);

    /* 1. Leaves: strings and typed values. */
    DmiDataUnion *value = DmiNewDataUnion(dsc, &status);
    if (!value) return fail("DmiNewDataUnion", status);
    value->type = DMI_TYPE_STRING;
    value->value.string = DmiNewString("tessrel", dsc, &status); /* the union owns the string */
    if (!value->value.string) return fail("DmiNewString", status);
    DmiDataUnion *copy = NULL;
    status = DmiDupDataUnion(&copy, value, dsc);
    if (status != DmiErrNone) return fail("DmiDupDataUnion", status);
    printf("duplicated a string value: \"%s\" (size %u); blocks live: %ld\n", copy->value.string->body,
           (unsigned)copy->value.string->size, counter.live);
    if ((status = DmiFreeDataUnion(value, dsc)) != DmiErrNone) return fail("DmiFreeDataUnion", status);
    if ((status = DmiFreeDataUnion(copy, dsc)) != DmiErrNone) return fail("DmiFreeDataUnion", status);
    printf("released both; blocks live: %ld\n\n", counter.live);

    /* 2. A row of attribute values, and its deep duplicate. */
    DmiRowData *row = makeRow(dsc, &status);
    if (!row) return fail("building a row", status);
    long before = counter.live;
    DmiRowData *dup = NULL;
    status = DmiDupRowData(&dup, row, dsc);
    if (status != DmiErrNone) return fail("DmiDupRowData", status);
    printf("row duplicated (%s); new blocks: %ld\n", DmiStatusText(status), counter.live - before);
    DmiFreeString(row->className, dsc); /* change the source: the duplicate is independent */
    row->className = DmiNewString("changed", dsc, &status);
    if (!row->className) return fail("DmiNewString", status);
    printRow("original", row);
    printRow("duplicate", dup);

    /* 3. A failed allocation half-way through a duplicate is rolled back. */
    DmiRowData *failed = (DmiRowData *)1;
    before = counter.live;
    counter.failAt = counter.allocations + 6;
    status = DmiDupRowData(&failed, dup, dsc);
    counter.failAt = 0;
    printf("\nduplicate with the 6th allocation refused: %s (0x%04x); result: %s; blocks left over: %ld\n",
           DmiStatusText(status), (unsigned)status, failed ? "set" : "null", counter.live - before);
    if (status != DmiErrOutOfMemory || failed || counter.live != before) return fail("the rollback", status);

    if ((status = DmiFreeRowData(row, dsc)) != DmiErrNone) return fail("DmiFreeRowData", status);
    if ((status = DmiFreeRowData(dup, dsc)) != DmiErrNone) return fail("DmiFreeRowData", status);
    printf("released both rows; blocks live: %ld\n", counter.live);

    /* 4. A pool descriptor: build a tree, count its blocks, release it whole. */
    DmiMemDsc *pool = DmiCreatePoolMemDsc(reportError, &status);
    if (!pool) return fail("DmiCreatePoolMemDsc", status);
    DmiRowData *pooled = makeRow(pool, &status);
    if (!pooled) return fail("building a row in the pool", status);
    DmiRowData *pooledDup = NULL;
    status = DmiDupRowData(&pooledDup, pooled, pool);
    if (status != DmiErrNone) return fail("DmiDupRowData in the pool", status);
    printf("\npool blocks for two rows: %d\n", countPoolBlocks(pool->context));
    status = DmiDestroyPoolMemDsc(pool); /* no DmiFree... needed */
    printf("pool destroyed: %s\n", DmiStatusText(status));
    if (status != DmiErrNone) return fail("DmiDestroyPoolMemDsc", status);

    DmiDestroyMemDsc(dsc);
    printf("blocks live at the end: %ld\n", counter.live);
    return counter.live == 0 ? 0 : 1;
}
