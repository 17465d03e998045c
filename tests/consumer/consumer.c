// SPDX-License-Identifier: MIT
/* A C user of the installed library (through pkg-config or the CMake
 * package): a row built on the default descriptor, its duplicate built in a
 * pool, the pool walked and released whole. */
#include <stdio.h>
#include <string.h>

#include <tessrel.h>

#define CHECK(cond)                                                  \
    do {                                                             \
        if (!(cond)) {                                               \
            fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
            return 1;                                                \
        }                                                            \
    } while (0)

int main(void) {
#ifdef TESSREL_PACKAGE_VERSION
    CHECK(strcmp(TESSREL_VERSION_STRING, TESSREL_PACKAGE_VERSION) == 0);
#endif
    CHECK(strcmp(DmiStatusText(DmiErrNone), "success") == 0);
    DmiStatus status;
    DmiRowData *row = DmiNewRowData(NULL, &status);
    CHECK(row && status == DmiErrNone);
    row->className = DmiNewString("Vendor|Disk|1.0", NULL, &status);
    row->values = DmiNewAttributeValues(1, NULL, &status);
    CHECK(row->className && row->values);
    row->values->list[0].data.type = DMI_TYPE_STRING;
    row->values->list[0].data.value.string = DmiNewString("sda", NULL, &status);
    CHECK(row->values->list[0].data.value.string);

    DmiMemDsc *pool = DmiCreatePoolMemDsc(NULL, &status);
    CHECK(pool && status == DmiErrNone);
    DmiRowData *copy = NULL;
    CHECK(DmiDupRowData(&copy, row, pool) == DmiErrNone && copy);
    CHECK(copy->className->size == 16 && strcmp(copy->className->body, "Vendor|Disk|1.0") == 0);
    CHECK(strcmp(copy->values->list[0].data.value.string->body, "sda") == 0);

    int blocks = 0;
    for (void *b = DmiGetFirstPoolBlock(pool->context, &status); b; b = DmiGetNextPoolBlock(b, pool->context, &status))
        blocks++;
    CHECK(blocks == 7 && status == DmiErrNoMoreBlocks);
    CHECK(DmiDestroyPoolMemDsc(pool) == DmiErrNone); /* the copy goes with it */

    CHECK(DmiFreeRowData(row, NULL) == DmiErrNone);
    printf("tessrel %s consumed from C\n", TESSREL_VERSION_STRING);
    return 0;
}
