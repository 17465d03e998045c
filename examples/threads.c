// SPDX-License-Identifier: MIT
/* Threads that each build their replies in a pool of their own.
 *
 * Every worker makes a pool descriptor and parks it in a per-thread slot
 * (DmiSetMemDsc). The request handler, deep in the call chain, takes no
 * descriptor argument: it finds its thread's pool in the slot (DmiGetMemDsc),
 * builds the reply tree through it, and the worker releases each reply's
 * whole tree with one DmiFree... call. No two threads share a pool, so no
 * worker waits for another. */
#include <stdio.h>

#include "tessrel.h"

#ifdef _WIN32
#  include <windows.h>
typedef HANDLE Thread;
#  define THREAD_RESULT DWORD WINAPI
static int startThread(Thread *t, LPTHREAD_START_ROUTINE run, void *arg) {
    return (*t = CreateThread(NULL, 0, run, arg, 0, NULL)) != NULL;
}
static void joinThread(Thread t) {
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
}
#else
#  include <pthread.h>
typedef pthread_t Thread;
#  define THREAD_RESULT void *
static int startThread(Thread *t, void *(*run)(void *), void *arg) { return pthread_create(t, NULL, run, arg) == 0; }
static void joinThread(Thread t) { pthread_join(t, NULL); }
#endif

enum { WORKERS = 4, REQUESTS = 1000, REPLY_SLOT = 0 };

typedef struct Worker {
    int id;
    int replies;         /* replies built and released */
    int leftOver;        /* blocks still in the pool after a release */
    DmiStatus status;    /* first failure, or DmiErrNone */
} Worker;

/* A reply to request `n`: a row of two values, built through whatever
 * descriptor this thread parked for its replies. */
static DmiRowData *buildReply(uint32_t n, DmiMemDsc **dsc, DmiStatus *status) {
    *dsc = DmiGetMemDsc(REPLY_SLOT, status);
    if (!*dsc) return NULL;
    DmiRowData *row = DmiNewRowData(*dsc, status);
    if (!row) return NULL;
    row->compId = n;
    row->className = DmiNewString("Vendor|Reply|1.0", *dsc, status);
    row->values = row->className ? DmiNewAttributeValues(2, *dsc, status) : NULL;
    if (row->values) {
        row->values->list[0].id = 1;
        row->values->list[0].data.type = DMI_TYPE_INTEGER;
        row->values->list[0].data.value.integer = (int32_t)n;
        row->values->list[1].id = 2;
        row->values->list[1].data.type = DMI_TYPE_STRING;
        row->values->list[1].data.value.string = DmiNewString("ready", *dsc, status);
        if (row->values->list[1].data.value.string) return row;
    }
    DmiFreeRowData(row, *dsc);
    return NULL;
}

static THREAD_RESULT work(void *arg) {
    Worker *w = (Worker *)arg;
    DmiStatus status;
    DmiMemDsc *pool = DmiCreatePoolMemDsc(NULL, &status);
    if (!pool || (status = DmiSetMemDsc(pool, REPLY_SLOT)) != DmiErrNone) {
        w->status = status;
        if (pool) DmiDestroyPoolMemDsc(pool);
        return 0;
    }
    for (uint32_t n = 0; n < REQUESTS; ++n) {
        DmiMemDsc *dsc = NULL;
        DmiRowData *reply = buildReply(n, &dsc, &status);
        if (!reply) {
            w->status = status;
            break;
        }
        /* ... the reply would be sent here ... then its tree goes in one call. */
        if ((status = DmiFreeRowData(reply, dsc)) != DmiErrNone) {
            w->status = status;
            break;
        }
        w->replies++;
        if (DmiGetFirstPoolBlock(pool->context, NULL)) w->leftOver++;
    }
    DmiSetMemDsc(NULL, REPLY_SLOT); /* the slot must not outlive the pool */
    status = DmiDestroyPoolMemDsc(pool);
    if (w->status == DmiErrNone) w->status = status;
    return 0;
}

int main(void) {
    Worker workers[WORKERS];
    Thread threads[WORKERS];
    int started = 0;
    for (int i = 0; i < WORKERS; ++i) {
        workers[i] = (Worker){i + 1, 0, 0, DmiErrNone};
        if (!startThread(&threads[i], work, &workers[i])) {
            fprintf(stderr, "threads: cannot start worker %d\n", i + 1);
            break;
        }
        started++;
    }
    int failures = started == WORKERS ? 0 : 1;
    for (int i = 0; i < started; ++i) {
        joinThread(threads[i]);
        const Worker *w = &workers[i];
        printf("worker %d: %d of %d replies built in its own pool and released; replies that left blocks: %d; "
               "status: %s\n",
               w->id, w->replies, REQUESTS, w->leftOver, DmiStatusText(w->status));
        failures += w->replies != REQUESTS || w->leftOver != 0 || w->status != DmiErrNone;
    }
    return failures ? 1 : 0;
}
