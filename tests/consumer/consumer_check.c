// SPDX-License-Identifier: MIT
/* A C user of the installed checking descriptor: a foreign release caught
 * by a callback, a leak counted and reported, a sweep of a clean
 * operation. */
#include <stdio.h>

#include <tessrel.h>
#include <tessrel_check.h>

#define CHECK(cond)                                                  \
    do {                                                             \
        if (!(cond)) {                                               \
            fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
            return 1;                                                \
        }                                                            \
    } while (0)

// Never reset, so the totals checked in main include the earlier reports.
static int g_reports;
static void count(const DmiCheckReport *report, void *context) {
    (void)context;
    printf("reported: %s\n", report->message);
    ++g_reports;
}

// The operation to sweep: it releases the string it made, or hands back the allocation's status
// when there is none.
static DmiStatus makeAndRelease(DmiMemDsc *dsc, void *context) {
    DmiStatus st;
    DmiString *s = DmiNewString((const char *)context, dsc, &st);
    return s ? DmiFreeString(s, dsc) : st;
}

int main(void) {
    DmiStatus status;
    DmiCheck *check = DmiCheckCreate(NULL, "consumer", &status);
    CHECK(check && status == DmiErrNone);
    DmiCheckSetReport(check, count, NULL);
    DmiMemDsc *dsc = DmiCheckMemDsc(check);

    int local = 0;
    // The release runs before g_reports is read, so the callback has already counted this report.
    CHECK(DmiFree(&local, dsc) == DmiCheckErrForeignBlock && g_reports == 1);

    DmiString *s = DmiNewString("left behind", dsc, &status);
    CHECK(s && status == DmiErrNone);
    DmiCheckCounts counts;
    DmiCheckGetCounts(check, &counts);
    // A string is two blocks, its record and its body; the body holds 11 characters plus the
    // terminator, 12 bytes.
    CHECK(counts.liveBlocks == 2 && counts.liveBytes == sizeof(DmiString) + 12);

    DmiCheckSweepResult result;
    CHECK(DmiCheckSweep(check, makeAndRelease, (void *)"swept", DmiErrOutOfMemory, 0, &result) == DmiErrNone);
    CHECK(result.allocations == 2 && result.runs == 3 && result.badRuns == 0);

    // The string left behind is still two live blocks, so two leak reports join the one foreign
    // release: 1 + 2 = 3. The total also shows that the sweep reported nothing.
    CHECK(DmiCheckDestroy(check) == DmiCheckErrLeak && g_reports == 3);
    puts("consumer_check: ok");
    return 0;
}
