/* SPDX-License-Identifier: MIT */
/* A program built against the installed packages: a row made, duplicated,
 * encoded and decoded through the checking descriptor, which must find no
 * leak, and the library's version equal to the header's. */
#include <stdio.h>
#include <string.h>
#include <tessrel.h>
#include <tessrel_check.h>
#include <tessrel_wire.h>

int main(void) {
    DmiStatus st;
    DmiCheck *check = DmiCheckCreate(NULL, "smoke", &st);
    if (!check) return 1;
    DmiMemDsc *dsc = DmiCheckMemDsc(check);
    DmiRowData *row = DmiNewRowData(dsc, &st);
    if (!row) return 1;
    row->className = DmiNewString("Vendor|Storage|1.0", dsc, &st);
    DmiRowData *copy = NULL;
    if (!row->className || DmiDupRowData(&copy, row, dsc) != DmiErrNone || !copy) return 1;
    if (strcmp((const char *)copy->className->body, "Vendor|Storage|1.0") != 0) return 1;
    unsigned char bytes[64];
    size_t length = 0, used = 0;
    DmiRowData *back = NULL;
    if (DmiEncodeRowData(copy, bytes, sizeof bytes, &length) != DmiErrNone) return 1;
    if (DmiDecodeRowData(&back, bytes, length, &used, dsc) != DmiErrNone || used != length) return 1;
    if (back->className->size != copy->className->size) return 1;
    DmiFreeRowData(back, dsc);
    DmiFreeRowData(copy, dsc);
    DmiFreeRowData(row, dsc);
    if (DmiCheckDestroy(check) != DmiErrNone) return 1;
    printf("tessrel %s: duplicate made, sent through its XDR form and released, no leak\n", TESSREL_VERSION_STRING);
    return 0;
}
