/* SPDX-License-Identifier: MIT */
/* A program of a C-only project that builds tessrel with its own sources: a
 * row duplicated into a pool through the C API. */
#include <stdio.h>

#include <tessrel.h>

int main(void) {
    DmiStatus status = DmiErrNone;
    DmiMemDsc *pool = DmiCreatePoolMemDsc(NULL, &status);
    DmiRowData *row = pool ? DmiNewRowData(pool, &status) : NULL;
    DmiRowData *copy = NULL;
    if (row) status = DmiDupRowData(&copy, row, pool);
    printf("embedded tessrel %s in C: a row duplicated in a pool: %s\n", TESSREL_VERSION_STRING,
           DmiStatusText(status));
    DmiDestroyPoolMemDsc(pool);
    return copy && status == DmiErrNone ? 0 : 1;
}
