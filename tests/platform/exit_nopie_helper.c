/* SPDX-License-Identifier: MIT */
/* exit() in a program built without PIE that takes TessrelMain's address:
 * the address that the program's scope gives for the name is the
 * executable's own PLT entry, not the library's. Threads park and read back
 * descriptors and use pools of their own while main calls exit(); a thread
 * that reads anything else ends the process with status 3.
 *
 * exit_nopie_helper <seed> [table]: with "table" main and every thread make
 * slot tables; without, no thread makes one and each reads its empty slots,
 * which must answer null with no failure. */
#include <pthread.h>
#include <sched.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "exit_tsan.h"
#include "tessrel.h"

#define THREADS 4

/* A library finalised after tessrel that holds the process open while the
 * threads count rounds (exit_sleeper.cpp). */
int exit_sleeper_linked(void);
void exit_sleeper_round(void);

/* Taken in code by the program, so that the executable's PLT entry becomes
 * the canonical address (a data initialiser would be a dynamic relocation). */
int (*volatile g_entry)(void *, uint32_t, void *);

static DmiMemDsc own[THREADS];
static atomic_int started;
static int tables;

static void *work(void *arg) {
    DmiMemDsc *mine = tables ? arg : NULL;
    DmiPool pool = DmiCreatePool();
    int counted = 0;
    for (uint32_t i = 0;; ++i) {
        const uint32_t slot = i % 16;
        DmiStatus st = DmiErrNone;
        if (tables && DmiSetMemDsc(mine, slot) != DmiErrNone) _exit(3);
        if (DmiGetMemDsc(slot, &st) != mine || st != DmiErrNone) _exit(3);
        if (pool && DmiPoolFree(DmiPoolAlloc(24, pool, NULL), pool) != DmiErrNone) _exit(4);
        if (slot != 15) continue;
        exit_sleeper_round();
        if (!counted) {
            counted = 1;
            atomic_fetch_add(&started, 1);
        }
    }
    return NULL;
}

int main(int argc, char **argv) {
    static DmiMemDsc parked;
    g_entry = TessrelMain;
    tables = argc > 2 && strcmp(argv[2], "table") == 0;
    if (tables && DmiSetMemDsc(&parked, 0) != DmiErrNone) return 2;
    for (int i = 0; i < THREADS; ++i) {
        pthread_t t;
        if (pthread_create(&t, NULL, work, &own[i]) != 0) return 2;
        pthread_detach(t);
    }
    while (atomic_load(&started) < THREADS) sched_yield();
    exit(g_entry && exit_sleeper_linked() ? 0 : 2);
}
