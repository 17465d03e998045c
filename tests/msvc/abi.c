/* SPDX-License-Identifier: MIT */
/* An MSVC-ABI caller of the mingw-built DLL. Compiled by clang for
 * *-pc-windows-msvc (freestanding: clang's own headers, no C runtime),
 * linked by lld-link against the SDK archive's tessrel.lib, run under Wine:
 *  - TessrelMain, called through the import library (on x86 the stdcall
 *    symbol _TessrelMain@12, bound to the undecorated export);
 *  - a tree built, duplicated and released across the DLL boundary, its
 *    fields read where this compiler lays them out;
 *  - the same tree encoded and decoded through tessrel_wire.dll (linked
 *    through tessrel_wire.lib): the bytes XDR puts where it says, the
 *    decoded tree equal, a cut input refused with nothing made;
 *  - every field offset and size, and every record size and alignment, as
 *    this compiler lays them out, against the table the library is built
 *    with (src/types/layout.cpp, extracted into layout_rows.h by run.sh). */
#include <stddef.h>
#include <stdint.h>
#include <tessrel.h>
#include <tessrel_wire.h>

__declspec(dllimport) void *__stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void *file, const void *bytes, unsigned long count,
                                              unsigned long *written, void *overlapped);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned code);

static unsigned failures;

static void put(const char *text) {
    unsigned long n = 0, written;
    while (text[n]) ++n;
    WriteFile(GetStdHandle((unsigned long)-11), text, n, &written, 0);
}

static void putNumber(unsigned long value) {
    char digits[16];
    int i = 15;
    digits[i] = 0;
    do {
        digits[--i] = (char)('0' + value % 10);
        value /= 10;
    } while (value);
    put(digits + i);
}

static void expect(const char *what, unsigned long got, unsigned long documented) {
    if (got == documented) return;
    ++failures;
    put("mismatch: ");
    put(what);
    put(": ");
    putNumber(got);
    put(" here, ");
    putNumber(documented);
    put(" documented\n");
}

/* The table's rows give (offset, width) or (size, alignment) for LP64,
 * LLP64, ILP32-Linux, ILP32-Win and ILP32-EABI; this program checks the
 * Windows column of its target. */
#define FIRST_(a, b) a
#define SECOND_(a, b) b
#define FIRST(pair) FIRST_ pair
#define SECOND(pair) SECOND_ pair
#ifdef _WIN64
#  define COLUMN(lp64, llp64, ilp32l, ilp32w, ilp32e) llp64
#else
#  define COLUMN(lp64, llp64, ilp32l, ilp32w, ilp32e) ilp32w
#endif
#define TESSREL_AT(T, f, lp64, llp64, ilp32l, ilp32w, ilp32e)                                              \
    (expect(#T "." #f " offset", offsetof(T, f), FIRST(COLUMN(lp64, llp64, ilp32l, ilp32w, ilp32e))),     \
     expect(#T "." #f " size", sizeof(((T *)0)->f), SECOND(COLUMN(lp64, llp64, ilp32l, ilp32w, ilp32e))), \
     ++fields)
#define TESSREL_RECORD(T, lp64, llp64, ilp32l, ilp32w, ilp32e)                                  \
    (expect("sizeof " #T, sizeof(T), FIRST(COLUMN(lp64, llp64, ilp32l, ilp32w, ilp32e))),       \
     expect("alignof " #T, _Alignof(T), SECOND(COLUMN(lp64, llp64, ilp32l, ilp32w, ilp32e))), \
     ++records)

static void checkLayout(void) {
    unsigned long fields = 0, records = 0;
#include "layout_rows.h"
    put("layout: ");
    putNumber(fields);
    put(" fields and ");
    putNumber(records);
    put(" records checked\n");
    expect("records checked at all", records > 20, 1);
}

/* The row's XDR form, from the DLL, read here unit by unit; decoded into the
 * pool, it is the same row; cut short, it is refused. */
static unsigned long unitAt(const unsigned char *b) {
    return (unsigned long)b[0] << 24 | (unsigned long)b[1] << 16 | (unsigned long)b[2] << 8 | b[3];
}

static void checkWire(const DmiRowData *row, DmiMemDsc *pool) {
    unsigned char bytes[256];
    size_t length = 0, used = 0;
    expect("DmiEncodeRowData (size)", DmiEncodeRowData(row, NULL, 0, &length), DmiWireErrNoRoom);
    expect("DmiEncodeRowData", DmiEncodeRowData(row, bytes, sizeof bytes, &length), 0);
    expect("encoded compId", unitAt(bytes), 7);
    expect("encoded groupId", unitAt(bytes + 4), 9);
    expect("encoded className present", unitAt(bytes + 8), 1);
    expect("encoded className size", unitAt(bytes + 12), 19);
    DmiRowData *back = NULL;
    expect("DmiDecodeRowData", DmiDecodeRowData(&back, bytes, length, &used, pool), 0);
    expect("decoded bytes used", used, length);
    if (back) {
        expect("decoded compId", back->compId, 7);
        expect("decoded value 0 low word",
               (unsigned long)(back->values->list[0].data.value.integer64 & 0xFFFFFFFF), 0x23456789);
        expect("decoded value 1 text", back->values->list[1].data.value.string->body[2], 'a');
        expect("DmiFreeRowData (decoded)", DmiFreeRowData(back, pool), 0);
    }
    back = (DmiRowData *)1;
    expect("DmiDecodeRowData (cut)", DmiDecodeRowData(&back, bytes, length - 4, &used, pool), DmiWireErrTruncated);
    expect("decoded (cut) result", back == NULL, 1);
    put("wire: encoded, decoded into the pool, a cut input refused\n");
}

static void checkTree(void) {
    DmiStatus st = 0;
    DmiRowData *row = DmiNewRowData(NULL, &st), *copy = NULL;
    if (!row) {
        expect("DmiNewRowData", st, 0);
        return;
    }
    row->compId = 7;
    row->groupId = 9;
    row->className = DmiNewString("Vendor|Storage|1.0", NULL, &st);
    row->values = DmiNewAttributeValues(2, NULL, &st);
    if (!row->className || !row->values) {
        expect("building the row", st, 0);
        DmiFreeRowData(row, NULL);
        return;
    }
    row->values->list[0].id = 1;
    row->values->list[0].data.type = DMI_TYPE_INTEGER64;
    row->values->list[0].data.value.integer64 = INT64_C(0x123456789);
    row->values->list[1].id = 2;
    row->values->list[1].data.type = DMI_TYPE_STRING;
    row->values->list[1].data.value.string = DmiNewString("sda", NULL, &st);

    /* A pool descriptor: the DLL's own allocate and release through the
     * record this compiler lays out. */
    DmiMemDsc *pool = DmiCreatePoolMemDsc(NULL, &st);
    expect("DmiCreatePoolMemDsc", pool != NULL, 1);
    if (pool) {
        expect("DmiDupRowData", DmiDupRowData(&copy, row, pool), 0);
        if (copy) {
            expect("copy compId", copy->compId, 7);
            expect("copy groupId", copy->groupId, 9);
            expect("copy className size", copy->className->size, 19);
            expect("copy className text", copy->className->body[6], '|');
            expect("copy values count", copy->values->count, 2);
            expect("copy value 0 id", copy->values->list[0].id, 1);
            expect("copy value 0 type", copy->values->list[0].data.type, DMI_TYPE_INTEGER64);
            expect("copy value 0 high word", (unsigned long)(copy->values->list[0].data.value.integer64 >> 32), 1);
            expect("copy value 0 low word", (unsigned long)(copy->values->list[0].data.value.integer64 & 0xFFFFFFFF),
                   0x23456789);
            expect("copy value 1 type", copy->values->list[1].data.type, DMI_TYPE_STRING);
            expect("copy value 1 text", copy->values->list[1].data.value.string->body[2], 'a');
        }
        unsigned long blocks = 0;
        for (void *b = DmiGetFirstPoolBlock(pool->context, NULL); b; b = DmiGetNextPoolBlock(b, pool->context, NULL))
            ++blocks;
        expect("pool blocks of the copy", blocks, 7);
        checkWire(copy, pool);
        expect("DmiFreeRowData (pool)", DmiFreeRowData(copy, pool), 0);
        expect("DmiDestroyPoolMemDsc", DmiDestroyPoolMemDsc(pool), 0);
    }
    expect("DmiFreeRowData", DmiFreeRowData(row, NULL), 0);
    put("tree: built, duplicated into a pool and released\n");
}

static int main_(void) {
    /* Thread attach does nothing of the library's own and succeeds: the
     * stdcall entry point called through the import library, arguments
     * popped as the DLL pops them (a mismatch breaks the stack here). */
    volatile int result = TessrelMain(NULL, 2, NULL);
    expect("TessrelMain(thread attach)", result, 1);
    checkLayout();
    checkTree();
    put(failures ? "FAILED\n" : "ok\n");
    return failures ? 1 : 0;
}

void mainCRTStartup(void) {
    ExitProcess((unsigned)main_());
}
