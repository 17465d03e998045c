/* SPDX-License-Identifier: MIT */
/* A C program linked against tessrel's import library, as a Windows user's
 * is: it calls every export directly, declared as the header declares it
 * (TessrelMain stdcall, which a 32-bit caller imports as
 * _imp__TessrelMain@12), so that every import resolves and every call
 * convention matches. Exits 0 when every call did what it should. */
#include <stdio.h>

#include "tessrel.h"

/* main takes the exports in groups: system allocation, a descriptor of its own that is the default
   for a while, a bare pool, and last a pool descriptor. That last descriptor is handed to records
   and texts, which make, copy, duplicate and free their objects through it. Each result goes to
   check, which adds to this counter and lets the run go on, so one run names every group that
   failed. */
static int failures = 0;

/* Returns after a failure too, so callers test their pointers again before they use them. */
static void check(int ok, const char *what) {
    if (!ok) {
        fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

/* Two made by `made` and `other`, the second filled with a copy of the
 * first, a duplicate of the first, all three freed. */
#define ROUNDTRIP(T, made, other)                                                         \
    do {                                                                                  \
        DmiStatus st = DmiErrOutOfMemory;                                                 \
        Dmi##T *a = made, *b = other, *c = NULL;                                          \
        check(a && b && st == DmiErrNone, "DmiNew" #T);                                   \
        if (a && b) {                                                                     \
            check(DmiCopy##T(b, a, dsc) == DmiErrNone, "DmiCopy" #T);                     \
            check(DmiDup##T(&c, a, dsc) == DmiErrNone && c, "DmiDup" #T);                 \
        }                                                                                 \
        check(DmiFree##T(a, dsc) == DmiErrNone && DmiFree##T(b, dsc) == DmiErrNone &&     \
                  DmiFree##T(c, dsc) == DmiErrNone,                                       \
              "DmiFree" #T);                                                              \
    } while (0)

/* A fixed record; a list of two, copied into a ready list of two. */
#define RECORD(T) ROUNDTRIP(T, DmiNew##T(dsc, &st), DmiNew##T(dsc, NULL))
/* The arguments are expanded inside ROUNDTRIP, so `st` here is the variable declared there. It
   starts as an error: a creation that never writes its status fails the check. The second creation
   passes NULL instead, to cover a caller that wants no status. */
#define LIST(T) ROUNDTRIP(T, DmiNew##T(2, dsc, &st), DmiNew##T(2, dsc, NULL))

/* The parameter has to be called `dsc`, the name the macros use. RECORD(Timestamp), for one,
   pastes together DmiNewTimestamp, DmiCopyTimestamp, DmiDupTimestamp and DmiFreeTimestamp. */
static void records(DmiMemDsc *dsc) {
    RECORD(Timestamp);
    RECORD(DataUnion);
    RECORD(EnumInfo);
    RECORD(AttributeInfo);
    RECORD(AttributeData);
    RECORD(GroupInfo);
    RECORD(ComponentInfo);
    RECORD(FileDataInfo);
    RECORD(ClassNameInfo);
    RECORD(RowRequest);
    RECORD(RowData);
    LIST(AttributeIds);
    LIST(AttributeValues);
    LIST(EnumList);
    LIST(AttributeList);
    LIST(GroupList);
    LIST(ComponentList);
    LIST(FileDataList);
    LIST(ClassNameList);
    LIST(StringList);
    LIST(FileTypeList);
    LIST(MultiRowRequest);
    LIST(MultiRowData);
}

/* Written out by hand because these creators take contents, which RECORD and LIST cannot pass. */
static void texts(DmiMemDsc *dsc) {
    /* Spelled as 16-bit units, since the width of wchar_t differs between platforms. The closing 0
       marks the end, as no length is passed. */
    static const uint16_t wide[] = {'w', 'i', 'd', 'e', 0};
    DmiString *s = DmiNewString("text", dsc, NULL), *u = DmiNewUnicodeString(wide, dsc, NULL), *d = NULL;
    check(s && u, "DmiNewString, DmiNewUnicodeString");
    /* The copy crosses the two kinds: a string made from char text goes over one made from 16-bit
       units. */
    if (s && u) {
        check(DmiCopyString(u, s, dsc) == DmiErrNone, "DmiCopyString");
        check(DmiDupString(&d, s, dsc) == DmiErrNone && d, "DmiDupString");
    }
    check(DmiFreeString(s, dsc) == DmiErrNone && DmiFreeString(u, dsc) == DmiErrNone &&
              DmiFreeString(d, dsc) == DmiErrNone,
          "DmiFreeString");

    /* The length is explicit: 3 leaves out the literal's closing zero. Length 0 with NULL data
       must still give an object, which then receives the three bytes. */
    DmiOctetString *o = DmiNewOctetString(3, "abc", dsc, NULL), *p = DmiNewOctetString(0, NULL, dsc, NULL), *q = NULL;
    check(o && p, "DmiNewOctetString");
    if (o && p) {
        check(DmiCopyOctetString(p, o, dsc) == DmiErrNone, "DmiCopyOctetString");
        check(DmiDupOctetString(&q, o, dsc) == DmiErrNone && q, "DmiDupOctetString");
    }
    check(DmiFreeOctetString(o, dsc) == DmiErrNone && DmiFreeOctetString(p, dsc) == DmiErrNone &&
              DmiFreeOctetString(q, dsc) == DmiErrNone,
          "DmiFreeOctetString");

    DmiNodeAddress *n = DmiNewNodeAddress("host", "rpc", "tcp", dsc, NULL);
    /* Made from empty strings, so the copy has to replace each part with a longer one. */
    DmiNodeAddress *m = DmiNewNodeAddress("", "", "", dsc, NULL), *k = NULL;
    check(n && m, "DmiNewNodeAddress");
    if (n && m) {
        check(DmiCopyNodeAddress(m, n, dsc) == DmiErrNone, "DmiCopyNodeAddress");
        check(DmiDupNodeAddress(&k, n, dsc) == DmiErrNone && k, "DmiDupNodeAddress");
    }
    check(DmiFreeNodeAddress(n, dsc) == DmiErrNone && DmiFreeNodeAddress(m, dsc) == DmiErrNone &&
              DmiFreeNodeAddress(k, dsc) == DmiErrNone,
          "DmiFreeNodeAddress");
}

int main(void) {
    DmiStatus st = DmiErrOutOfMemory;
    /* An unknown reason changes nothing and reports success. */
    check(TessrelMain(NULL, 0x7F, NULL) == 1, "TessrelMain");

    DmiMemDsc *sys = DmiGetSysMemDsc(&st);
    check(sys && st == DmiErrNone, "DmiGetSysMemDsc");
    void *block = DmiSysAlloc(8, NULL, &st);
    check(block && st == DmiErrNone, "DmiSysAlloc");
    check(DmiSysFree(block, NULL) == DmiErrNone, "DmiSysFree");

    /* The two functions just called directly are now passed by address, so their types must match
       the descriptor's function pointers. */
    DmiMemDsc *own = DmiCreateMemDsc(DmiSysAlloc, DmiSysFree, NULL, NULL, &st);
    check(own && st == DmiErrNone, "DmiCreateMemDsc");
    block = DmiAlloc(16, own, &st);
    check(block && st == DmiErrNone, "DmiAlloc");
    check(DmiFree(block, own) == DmiErrNone, "DmiFree");
    check(DmiSetDefaultMemDsc(own) == DmiErrNone, "DmiSetDefaultMemDsc");
    check(DmiGetDefaultMemDsc(&st) == own, "DmiGetDefaultMemDsc");
    /* The default goes back to the system descriptor before `own` is destroyed, or it would be
       left naming a destroyed one. */
    DmiSetDefaultMemDsc(sys);
    check(DmiDestroyMemDsc(own) == DmiErrNone, "DmiDestroyMemDsc");

    DmiPool pool = DmiCreatePool();
    check(pool != NULL, "DmiCreatePool");
    /* Two blocks in a known order: the enumeration below must give `first`, then `second`. */
    void *first = DmiPoolAlloc(8, pool, &st), *second = DmiPoolAlloc(8, pool, NULL);
    check(first && second && st == DmiErrNone, "DmiPoolAlloc");
    check(DmiGetFirstPoolBlock(pool, NULL) == first, "DmiGetFirstPoolBlock");
    check(DmiGetNextPoolBlock(first, pool, NULL) == second, "DmiGetNextPoolBlock");
    /* Only `first` is released; `second` is still allocated when the pool is destroyed, and that
       must succeed. */
    check(DmiPoolFree(first, pool) == DmiErrNone, "DmiPoolFree");
    check(DmiDestroyPool(pool) == DmiErrNone, "DmiDestroyPool");

    DmiMemDsc *dsc = DmiCreatePoolMemDsc(NULL, &st);
    check(dsc && st == DmiErrNone, "DmiCreatePoolMemDsc");
    check(DmiSetMemDsc(dsc, 4) == DmiErrNone, "DmiSetMemDsc");
    check(DmiGetMemDsc(4, &st) == dsc && st == DmiErrNone, "DmiGetMemDsc");
    if (dsc) {
        records(dsc);
        texts(dsc);
    }
    check(DmiDestroyPoolMemDsc(dsc) == DmiErrNone, "DmiDestroyPoolMemDsc");

    if (failures == 0) printf("every export called as the header declares it\n");
    /* The count itself is not returned: where a status keeps only eight bits, 256 failures would
       read as 0. */
    return failures == 0 ? 0 : 1;
}
