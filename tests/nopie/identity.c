// SPDX-License-Identifier: MIT
/* Built -fno-pic -no-pie: every function whose address this program takes
 * has one canonical address, the executable's own PLT entry. The addresses
 * the library stores and hands out must be those, or a caller that asks "is
 * this a pool descriptor?" by comparing allocate with DmiPoolAlloc gets the
 * wrong answer. */
#include <stdio.h>

#include "tessrel.h"

static int failures;

static void expectSame(const char *what, void (*got)(void), void (*want)(void)) {
    if (got != want) {
        printf("FAIL %s: the library's %p, the program's %p\n", what, (void *)got, (void *)want);
        ++failures;
    }
}

int main(void) {
    DmiMemDsc *sys = DmiGetSysMemDsc(NULL);
    DmiMemDsc *pool = DmiCreatePoolMemDsc(NULL, NULL);
    if (!sys || !pool) {
        puts("FAIL: no descriptor");
        return 1;
    }
    expectSame("system allocate", (void (*)(void))sys->allocate, (void (*)(void))DmiSysAlloc);
    expectSame("system release", (void (*)(void))sys->release, (void (*)(void))DmiSysFree);
    expectSame("pool allocate", (void (*)(void))pool->allocate, (void (*)(void))DmiPoolAlloc);
    expectSame("pool release", (void (*)(void))pool->release, (void (*)(void))DmiPoolFree);
    /* The default starts as the system descriptor. */
    expectSame("default allocate", (void (*)(void))DmiGetDefaultMemDsc(NULL)->allocate, (void (*)(void))DmiSysAlloc);
    DmiDestroyPoolMemDsc(pool);
    if (!failures) puts("function addresses match the program's own");
    return failures != 0;
}
