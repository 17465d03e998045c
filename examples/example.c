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

static void reportError(DmiStatus status) { printf("  onError: allocation failed with status 0x%04x\n", (unsigned)status); }

static DmiAttributeValues *makeValues(DmiMemDsc *dsc, DmiStatus *status) {
    DmiAttributeValues *values = DmiNewAttributeValues(3, dsc, status);
    if (!values) return NULL;
    values->list[0].id = 1;
    values->list[0].data.type = DMI_TYPE_INTEGER;
    values->list[0].data.value.integer = 42;
    values->list[1].id = 2;
    values->list[1].data.type = DMI_TYPE_STRING;
    values->list[1].data.value.string = DmiNewString("Disk 0", dsc, status);
    values->list[2].id = 3;
    values->list[2].data.type = DMI_TYPE_OCTETSTRING;
    values->list[2].data.value.octetString = DmiNewOctetString(4, "\x01\x02\x00\x03", dsc, status);
    if (!values->list[1].data.value.string || !values->list[2].data.value.octetString) {
        DmiFreeAttributeValues(values, dsc);
        return NULL;
    }
    return values;
}

static DmiRowData *makeRow(DmiMemDsc *dsc) {
    DmiStatus status;
    DmiRowData *row = DmiNewRowData(dsc, &status);
    if (!row) return NULL;
    row->compId = 7;
    row->groupId = 2;
    row->className = DmiNewString("Vendor|Storage|1.0", dsc, &status);
    row->values = makeValues(dsc, &status);
    if (!row->className || !row->values) {
        DmiFreeRowData(row, dsc);
        return NULL;
    }
    return row;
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
    if (!dsc) return 1;

    /* 1. Leaves: strings and typed values. */
    DmiString *name = DmiNewString("tessrel", dsc, &status);
    DmiDataUnion *value = DmiNewDataUnion(dsc, &status);
    value->type = DMI_TYPE_STRING;
    value->value.string = name; /* the union now owns the string */
    DmiDataUnion *copy = NULL;
    status = DmiDupDataUnion(&copy, value, dsc);
    printf("duplicated a string value: \"%s\" (size %u), status %u, %ld blocks live\n", copy->value.string->body,
           (unsigned)copy->value.string->size, (unsigned)status, counter.live);
    DmiFreeDataUnion(value, dsc);
    DmiFreeDataUnion(copy, dsc);
    printf("released both: %ld blocks live\n\n", counter.live);

    /* 2. A row of attribute values, and its deep duplicate. */
    DmiRowData *row = makeRow(dsc);
    if (!row) return 1;
    long before = counter.live;
    DmiRowData *dup = NULL;
    status = DmiDupRowData(&dup, row, dsc);
    printf("row duplicated with status %u: %ld new blocks\n", (unsigned)status, counter.live - before);
    DmiFreeString(row->className, dsc); /* change the source: the duplicate is independent */
    row->className = DmiNewString("changed", dsc, &status);
    printRow("original", row);
    printRow("duplicate", dup);

    /* 3. A failed allocation half-way through a duplicate is rolled back. */
    DmiRowData *failed = (DmiRowData *)1;
    before = counter.live;
    counter.failAt = counter.allocations + 6;
    status = DmiDupRowData(&failed, dup, dsc);
    printf("\nduplicate with the 6th allocation refused: status 0x%04x, result %s, %ld blocks left over\n",
           (unsigned)status, failed ? "set" : "null", counter.live - before);
    counter.failAt = 0;

    DmiFreeRowData(row, dsc);
    DmiFreeRowData(dup, dsc);
    printf("released both rows: %ld blocks live\n", counter.live);

    /* 4. A pool descriptor: build a tree, count its blocks, release it whole. */
    DmiMemDsc *pool = DmiCreatePoolMemDsc(reportError, &status);
    if (!pool) return 1;
    DmiRowData *pooled = makeRow(pool);
    DmiRowData *pooledDup = NULL;
    DmiDupRowData(&pooledDup, pooled, pool);
    printf("\npool holds %d blocks for two rows\n", countPoolBlocks(pool->context));
    status = DmiDestroyPoolMemDsc(pool); /* no DmiFree... needed */
    printf("pool destroyed with status %u\n", (unsigned)status);

    DmiDestroyMemDsc(dsc);
    return counter.live == 0 ? 0 : 1;
}
