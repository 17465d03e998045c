// SPDX-License-Identifier: MIT
// tessrel.dll as a Windows program meets it: loaded with LoadLibrary, its
// functions found by GetProcAddress, by name and by ordinal.
//
// The slot tables of ending threads are watched at the DLL's own import of
// the C runtime: the DLL's malloc and free entries in its import address
// table are pointed at counters of this program, so the test sees every
// block the real DLL takes from and gives back to the heap, through the
// loader's real DLL_THREAD_DETACH, with nothing built into the DLL for it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tessrel.h"

namespace {

struct Export {
    std::string name;
    unsigned ordinal;
    std::string target;  // for an alias, the function it names again
};

std::vector<Export> readExports() {
    std::ifstream in(TESSREL_EXPORTS);
    std::vector<Export> table;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Export e;
        if (fields >> e.name >> e.ordinal) {
            fields >> e.target;
            table.push_back(e);
        }
    }
    return table;
}

FARPROC byOrdinal(HMODULE dll, unsigned ordinal) {
    return GetProcAddress(dll, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(ordinal)));
}

// The DLL loaded for one test and unloaded after it.
class Dll : public ::testing::Test {
protected:
    HMODULE dll = nullptr;

    void SetUp() override {
        dll = LoadLibraryA("tessrel.dll");
        ASSERT_NE(dll, nullptr) << "LoadLibrary failed: " << GetLastError();
    }
    void TearDown() override {
        if (dll) {
            EXPECT_TRUE(FreeLibrary(dll));
        }
    }

    template <class Fn>
    Fn *fn(const char *name) {
        auto *p = reinterpret_cast<Fn *>(reinterpret_cast<void *>(GetProcAddress(dll, name)));
        EXPECT_NE(p, nullptr) << name;
        return p;
    }
};

#define TESSREL_FN(name) fn<decltype(name)>(#name)

TEST_F(Dll, EveryOrdinalIsItsName) {
    const auto table = readExports();
    ASSERT_EQ(table.size(), 125u);
    std::set<FARPROC> distinct;
    for (const Export &e : table) {
        FARPROC named = GetProcAddress(dll, e.name.c_str());
        ASSERT_NE(named, nullptr) << e.name;
        EXPECT_EQ(byOrdinal(dll, e.ordinal), named) << e.name << " @" << e.ordinal;
        if (!e.target.empty()) {
            EXPECT_EQ(named, GetProcAddress(dll, e.target.c_str())) << e.name << " = " << e.target;
        } else {
            EXPECT_TRUE(distinct.insert(named).second) << e.name << " shares its address";
        }
    }
    EXPECT_EQ(distinct.size(), 123u);
}

TEST_F(Dll, OctetStringCopiesAreTheStringFunctions) {
    EXPECT_EQ(GetProcAddress(dll, "DmiCopyOctetString"), GetProcAddress(dll, "DmiCopyString"));
    EXPECT_EQ(GetProcAddress(dll, "DmiDupOctetString"), GetProcAddress(dll, "DmiDupString"));
    EXPECT_EQ(byOrdinal(dll, 434), byOrdinal(dll, 432));
    EXPECT_EQ(byOrdinal(dll, 435), byOrdinal(dll, 433));
}

TEST_F(Dll, EmptyOrdinalsResolveToNothing) {
    std::vector<unsigned> empty = {300, 313};
    for (unsigned o = 321; o <= 329; ++o) empty.push_back(o);
    for (unsigned o = 383; o <= 429; ++o) empty.push_back(o);
    std::set<unsigned> listed;
    for (const Export &e : readExports()) listed.insert(e.ordinal);
    for (unsigned o : empty) {
        EXPECT_EQ(listed.count(o), 0u) << o;
        EXPECT_EQ(byOrdinal(dll, o), nullptr) << o;
    }
    // Nor anything around the table.
    for (unsigned o = 1; o < 1024; ++o)
        if (!listed.count(o)) {
            EXPECT_EQ(byOrdinal(dll, o), nullptr) << o;
        }
}

TEST_F(Dll, TheEntryPointIsTessrelMain) {
    auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(dll);
    auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(reinterpret_cast<const char *>(dll) + dos->e_lfanew);
    FARPROC entry = reinterpret_cast<FARPROC>(reinterpret_cast<const char *>(dll) + nt->OptionalHeader.AddressOfEntryPoint);
    EXPECT_EQ(entry, GetProcAddress(dll, "TessrelMain"));
}

// ------------------------------------------- calls through the ordinals

// A program that binds by ordinal calls with the header's types alone: a
// convention of the DLL other than the header's breaks the stack on 32-bit
// x86 (or, with descriptor functions, the callbacks' stack).
struct CallbackLog {
    unsigned allocations = 0, releases = 0, errors = 0;
    bool failNext = false;
};
CallbackLog g_callbacks;

void *TESSREL_CALL logAllocate(uint32_t size, void *context, DmiStatus *status) {
    EXPECT_EQ(context, &g_callbacks);
    if (g_callbacks.failNext) {
        g_callbacks.failNext = false;
        *status = 0x7001;
        return nullptr;
    }
    ++g_callbacks.allocations;
    return std::malloc(size);
}
DmiStatus TESSREL_CALL logRelease(void *block, void *context) {
    EXPECT_EQ(context, &g_callbacks);
    ++g_callbacks.releases;
    std::free(block);
    return DmiErrNone;
}
void TESSREL_CALL logError(DmiStatus status) {
    EXPECT_EQ(status, 0x7001u);
    ++g_callbacks.errors;
}

class Ordinals : public Dll {
protected:
    std::map<std::string, unsigned> ordinals;

    void SetUp() override {
        Dll::SetUp();
        for (const Export &e : readExports()) ordinals[e.name] = e.ordinal;
    }
    template <class Fn>
    Fn *at(const char *name) {
        auto *p = reinterpret_cast<Fn *>(reinterpret_cast<void *>(byOrdinal(dll, ordinals.at(name))));
        EXPECT_NE(p, nullptr) << name;
        return p;
    }
};

#define TESSREL_ORD(name) at<decltype(name)>(#name)

TEST_F(Ordinals, BuildCopyAndReleaseATreeThroughCallbacks) {
    g_callbacks = {};
    DmiStatus st = 1;
    DmiMemDsc *dsc = TESSREL_ORD(DmiCreateMemDsc)(logAllocate, logRelease, logError, &g_callbacks, &st);
    ASSERT_NE(dsc, nullptr);
    EXPECT_EQ(st, DmiErrNone);

    DmiString *name = TESSREL_ORD(DmiNewString)("name", dsc, &st);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->size, 5u);
    DmiDataUnion *text = TESSREL_ORD(DmiNewDataUnion)(dsc, &st);
    DmiDataUnion *number = TESSREL_ORD(DmiNewDataUnion)(dsc, &st);
    ASSERT_TRUE(text && number);
    text->type = DMI_TYPE_STRING;
    text->value.string = name;  // the union owns it now
    number->type = DMI_TYPE_COUNTER64;
    number->value.counter64 = 0x0123456789abcdefull;
    DmiDataUnion *textCopy = nullptr, *numberCopy = nullptr;
    EXPECT_EQ(TESSREL_ORD(DmiDupDataUnion)(&textCopy, text, dsc), DmiErrNone);
    EXPECT_EQ(TESSREL_ORD(DmiDupDataUnion)(&numberCopy, number, dsc), DmiErrNone);
    ASSERT_TRUE(textCopy && numberCopy);
    ASSERT_NE(textCopy->value.string, nullptr);
    EXPECT_NE(textCopy->value.string, name);
    EXPECT_EQ(std::memcmp(textCopy->value.string->body, "name", 5), 0);
    EXPECT_EQ(numberCopy->type, static_cast<uint32_t>(DMI_TYPE_COUNTER64));
    EXPECT_EQ(numberCopy->value.counter64, 0x0123456789abcdefull);

    // A refusal goes through allocate's status and onError, both callbacks.
    g_callbacks.failNext = true;
    EXPECT_EQ(TESSREL_ORD(DmiAlloc)(16, dsc, &st), nullptr);
    EXPECT_EQ(st, 0x7001u);
    EXPECT_EQ(g_callbacks.errors, 1u);

    for (DmiDataUnion *u : {text, number, textCopy, numberCopy}) {
        EXPECT_EQ(TESSREL_ORD(DmiFreeDataUnion)(u, dsc), DmiErrNone);
    }
    EXPECT_EQ(g_callbacks.allocations, g_callbacks.releases);
    EXPECT_EQ(g_callbacks.allocations, 8u);  // 2 strings (2 blocks each), 4 unions
    EXPECT_EQ(TESSREL_ORD(DmiDestroyMemDsc)(dsc), DmiErrNone);
}

TEST_F(Ordinals, ThePoolDescriptorCallsBackThroughTheDeclaredTypes) {
    DmiStatus st = 1;
    DmiMemDsc *pool = TESSREL_ORD(DmiCreatePoolMemDsc)(nullptr, &st);
    ASSERT_NE(pool, nullptr);
    // The library's own descriptor functions, called as a caller would.
    void *block = pool->allocate(24, pool->context, &st);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5a, 24);
    EXPECT_EQ(pool->release(block, pool->context), DmiErrNone);
    DmiMemDsc *sys = TESSREL_ORD(DmiGetSysMemDsc)(&st);
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(reinterpret_cast<void *>(sys->allocate), reinterpret_cast<void *>(GetProcAddress(dll, "DmiSysAlloc")));
    block = sys->allocate(8, sys->context, &st);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(sys->release(block, sys->context), DmiErrNone);
    EXPECT_EQ(TESSREL_ORD(DmiDestroyPoolMemDsc)(pool), DmiErrNone);
}

#if defined(__i386__)
// The bytes a function takes off the stack when called with three 32-bit
// arguments: 0 for cdecl (the caller pops), 12 for stdcall (the callee
// does). The call is made by hand so that no declared type decides it.
__attribute__((noinline)) uint32_t bytesPoppedByCallee(FARPROC fn, uint32_t a, uint32_t b, uint32_t c) {
    uint32_t left = c;  // in: the third argument; out: what the callee left
    __asm__ volatile(
        "movl %%esp, %%esi\n\t"
        "andl $-16, %%esp\n\t"
        "subl $4, %%esp\n\t"  // the call sees a 16-byte aligned stack
        "movl %%esp, %%edi\n\t"
        "pushl %%eax\n\t"
        "pushl %%edx\n\t"
        "pushl %%ecx\n\t"
        "call *%%ebx\n\t"
        "movl %%edi, %%eax\n\t"
        "subl %%esp, %%eax\n\t"
        "movl %%esi, %%esp\n\t"
        : "+a"(left), "+c"(a), "+d"(b)
        : "b"(fn)
        : "esi", "edi", "memory", "cc");
    return 12 - left;
}

// The header says cdecl for every export but the entry point, which has the
// loader's stdcall: the DLL must agree, function by function.
TEST_F(Ordinals, EachExportHasTheHeadersConvention) {
    struct Case {
        const char *name;
        uint32_t a, b, c;  // arguments with which the call does nothing
        uint32_t popped;
    };
    const Case cases[] = {
        {"TessrelMain", 0, 99, 0, 12},   // a reason above 3: returns 1
        {"DmiGetDefaultMemDsc", 0, 0, 0, 0},
        {"DmiGetSysMemDsc", 0, 0, 0, 0},
        {"DmiGetMemDsc", 99, 0, 0, 0},    // a bad slot
        {"DmiFreeString", 0, 0, 0, 0},    // releasing null
        {"DmiFreeOctetString", 0, 0, 0, 0},
        {"DmiFreeAttributeList", 0, 0, 0, 0},
        {"DmiSysFree", 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        FARPROC fn = byOrdinal(dll, ordinals.at(c.name));
        ASSERT_NE(fn, nullptr) << c.name;
        EXPECT_EQ(bytesPoppedByCallee(fn, c.a, c.b, c.c), c.popped) << c.name;
    }
}
#endif

// ------------------------------------------------------- the DLL's heap

// Every block the DLL holds from malloc, while the hooks are in.
std::mutex g_heapMutex;
std::set<void *> g_live;
std::vector<void *> g_freed;

void *__cdecl countingMalloc(size_t size) {
    void *p = std::malloc(size);
    std::lock_guard<std::mutex> lock(g_heapMutex);
    if (p) g_live.insert(p);
    return p;
}

void __cdecl countingFree(void *p) {
    {
        std::lock_guard<std::mutex> lock(g_heapMutex);
        if (p && g_live.erase(p)) g_freed.push_back(p);
    }
    std::free(p);
}

size_t liveBlocks() {
    std::lock_guard<std::mutex> lock(g_heapMutex);
    return g_live.size();
}

// Points the module's import of `name` (from any DLL) at `hook`; false if
// the module does not import it.
bool patchImport(HMODULE module, const char *name, void *hook) {
    auto *base = reinterpret_cast<unsigned char *>(module);
    auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
    auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    bool patched = false;
    for (auto *imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress); imp->Name; ++imp) {
        auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(base + imp->OriginalFirstThunk);
        auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto *byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char *>(byName->Name), name) != 0) continue;
            DWORD old;
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &old);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(hook);
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), old, &old);
            patched = true;
        }
    }
    return patched;
}

class DllHeap : public Dll {
protected:
    void SetUp() override {
        Dll::SetUp();
        ASSERT_TRUE(patchImport(dll, "malloc", reinterpret_cast<void *>(countingMalloc)));
        ASSERT_TRUE(patchImport(dll, "free", reinterpret_cast<void *>(countingFree)));
        std::lock_guard<std::mutex> lock(g_heapMutex);
        g_live.clear();
        g_freed.clear();
    }
};

DmiMemDsc g_parked = {};  // an address to park; never called

struct ParkArgs {
    decltype(&DmiSetMemDsc) set;
    decltype(&DmiGetMemDsc) get;
    uint32_t slot;
    HANDLE parked;   // set by the thread once its descriptor is parked
    HANDLE release;  // the thread ends once this is set
    bool ok;
};

DWORD WINAPI parkAndEnd(void *p) {
    auto *a = static_cast<ParkArgs *>(p);
    DmiStatus st = 1;
    a->ok = a->set(&g_parked, a->slot) == DmiErrNone && a->get(a->slot, &st) == &g_parked && st == DmiErrNone;
    SetEvent(a->parked);
    WaitForSingleObject(a->release, INFINITE);
    if (a->slot % 2) ExitThread(0);  // half of them end without returning
    return 0;
}

TEST_F(DllHeap, EndedThreadsGiveTheirTablesBack) {
    constexpr int kThreads = 12;
    auto *set = TESSREL_FN(DmiSetMemDsc);
    auto *get = TESSREL_FN(DmiGetMemDsc);
    ASSERT_TRUE(set && get);
    const size_t before = liveBlocks();
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::vector<ParkArgs> args(kThreads);
    std::vector<HANDLE> threads;
    for (int i = 0; i < kThreads; ++i) {
        args[i] = {set, get, static_cast<uint32_t>(i), CreateEventA(nullptr, TRUE, FALSE, nullptr), release, false};
        threads.push_back(CreateThread(nullptr, 0, parkAndEnd, &args[i], 0, nullptr));
        ASSERT_NE(threads.back(), nullptr);
    }
    for (auto &a : args) ASSERT_EQ(WaitForSingleObject(a.parked, 10000), WAIT_OBJECT_0);
    // One table each, all alive at once.
    EXPECT_EQ(liveBlocks(), before + kThreads);
    SetEvent(release);
    for (HANDLE t : threads) {
        ASSERT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
        CloseHandle(t);
    }
    for (auto &a : args) {
        EXPECT_TRUE(a.ok) << a.slot;
        CloseHandle(a.parked);
    }
    CloseHandle(release);
    EXPECT_EQ(liveBlocks(), before);
    EXPECT_EQ(g_freed.size(), static_cast<size_t>(kThreads));
}

struct LookArgs {
    decltype(&DmiGetMemDsc) get;
    bool ok;
};

DWORD WINAPI lookAndEnd(void *p) {
    auto *a = static_cast<LookArgs *>(p);
    DmiStatus st = 1;
    a->ok = a->get(15, &st) == nullptr && st == DmiErrNone;
    return 0;
}

TEST_F(DllHeap, ThreadsThatNeverParkMakeNoTable) {
    auto *get = TESSREL_FN(DmiGetMemDsc);
    ASSERT_TRUE(get);
    LookArgs args{get, false};
    HANDLE t = CreateThread(nullptr, 0, lookAndEnd, &args, 0, nullptr);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
    CloseHandle(t);
    EXPECT_TRUE(args.ok);
    EXPECT_EQ(liveBlocks(), 0u);
    EXPECT_TRUE(g_freed.empty());
}

// A table whose thread is still running when the DLL goes is released with
// the slot pool, and so is every other block the DLL holds.
TEST_F(DllHeap, UnloadReleasesEverythingTheDllHolds) {
    auto *set = TESSREL_FN(DmiSetMemDsc);
    auto *createPool = TESSREL_FN(DmiCreatePoolMemDsc);
    auto *newString = TESSREL_FN(DmiNewString);
    ASSERT_TRUE(set && createPool && newString);
    ASSERT_EQ(set(&g_parked, 3), DmiErrNone);  // this thread outlives the DLL
    DmiMemDsc *pool = createPool(nullptr, nullptr);
    ASSERT_NE(pool, nullptr);
    DmiString *s = newString("kept in the pool", pool, nullptr);
    ASSERT_NE(s, nullptr);
    const size_t held = liveBlocks();
    EXPECT_GE(held, 4u);  // the table, the pool, its descriptor, the string
    // The pool is the caller's; destroying it gives back all but the table.
    ASSERT_EQ(TESSREL_FN(DmiDestroyPoolMemDsc)(pool), DmiErrNone);
    EXPECT_EQ(liveBlocks(), 1u);
    ASSERT_TRUE(FreeLibrary(dll));
    dll = nullptr;
    EXPECT_EQ(liveBlocks(), 0u);
}

// ------------------------------------------------------------ the loader

TEST(Loader, LoadAndUnloadRepeatedly) {
    for (int round = 0; round < 40; ++round) {
        HMODULE dll = LoadLibraryA("tessrel.dll");
        ASSERT_NE(dll, nullptr) << round;
        auto *set = reinterpret_cast<decltype(&DmiSetMemDsc)>(reinterpret_cast<void *>(GetProcAddress(dll, "DmiSetMemDsc")));
        auto *get = reinterpret_cast<decltype(&DmiGetMemDsc)>(reinterpret_cast<void *>(GetProcAddress(dll, "DmiGetMemDsc")));
        auto *dup = reinterpret_cast<decltype(&DmiDupString)>(reinterpret_cast<void *>(GetProcAddress(dll, "DmiDupString")));
        auto *newString = reinterpret_cast<decltype(&DmiNewString)>(reinterpret_cast<void *>(GetProcAddress(dll, "DmiNewString")));
        auto *freeString = reinterpret_cast<decltype(&DmiFreeString)>(reinterpret_cast<void *>(GetProcAddress(dll, "DmiFreeString")));
        ASSERT_TRUE(set && get && dup && newString && freeString);

        // Every load starts this thread without a table, on a fresh index.
        DmiStatus st = 1;
        EXPECT_EQ(get(round % 16, &st), nullptr) << round;
        EXPECT_EQ(st, DmiErrNone) << round;
        EXPECT_EQ(set(&g_parked, round % 16), DmiErrNone) << round;
        EXPECT_EQ(get(round % 16, nullptr), &g_parked) << round;

        DmiString *s = newString("round", nullptr, &st);
        ASSERT_NE(s, nullptr);
        DmiString *copy = nullptr;
        EXPECT_EQ(dup(&copy, s, nullptr), DmiErrNone);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->size, 6u);
        EXPECT_EQ(std::memcmp(copy->body, "round", 6), 0);
        EXPECT_EQ(freeString(copy, nullptr), DmiErrNone);
        EXPECT_EQ(freeString(s, nullptr), DmiErrNone);

        ASSERT_TRUE(FreeLibrary(dll)) << round;
        EXPECT_EQ(GetModuleHandleA("tessrel.dll"), nullptr) << round << ": still loaded";
    }
}

// A second LoadLibrary of a loaded DLL only counts: no second attach, the
// library's state (here a parked descriptor) carries on until the last
// FreeLibrary.
TEST(Loader, NestedLoadsShareOneAttach) {
    HMODULE outer = LoadLibraryA("tessrel.dll");
    ASSERT_NE(outer, nullptr);
    auto *set = reinterpret_cast<decltype(&DmiSetMemDsc)>(reinterpret_cast<void *>(GetProcAddress(outer, "DmiSetMemDsc")));
    auto *get = reinterpret_cast<decltype(&DmiGetMemDsc)>(reinterpret_cast<void *>(GetProcAddress(outer, "DmiGetMemDsc")));
    ASSERT_TRUE(set && get);
    ASSERT_EQ(set(&g_parked, 7), DmiErrNone);
    HMODULE inner = LoadLibraryA("tessrel.dll");
    EXPECT_EQ(inner, outer);
    EXPECT_TRUE(FreeLibrary(inner));
    EXPECT_EQ(get(7, nullptr), &g_parked);
    EXPECT_TRUE(FreeLibrary(outer));
    EXPECT_EQ(GetModuleHandleA("tessrel.dll"), nullptr);
}

// The version resource of every DLL of the project as Windows reads it
// (version.dll in this program, not the DLL): numbers and texts equal to the
// header's and the project's version, the file's own names.
TEST(VersionResource, EveryDllSaysTheProjectVersion) {
    for (const char *name : {"tessrel", "tessrel_check", "tessrel_wire"}) {
        SCOPED_TRACE(name);
        const std::string file = std::string(name) + ".dll";
        wchar_t path[MAX_PATH];
        HMODULE dll = LoadLibraryA(file.c_str());
        ASSERT_NE(dll, nullptr) << "LoadLibrary failed: " << GetLastError();
        ASSERT_GT(GetModuleFileNameW(dll, path, MAX_PATH), 0u);
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
        ASSERT_GT(size, 0u) << "no version resource: " << GetLastError();
        std::vector<char> info(size);
        ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, info.data()));
        EXPECT_TRUE(FreeLibrary(dll));

        VS_FIXEDFILEINFO *fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
        ASSERT_GE(length, sizeof *fixed);
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        const DWORD ms = (TESSREL_VERSION_MAJOR << 16) | TESSREL_VERSION_MINOR, ls = TESSREL_VERSION_PATCH << 16;
        EXPECT_EQ(fixed->dwFileVersionMS, ms);
        EXPECT_EQ(fixed->dwFileVersionLS, ls);
        EXPECT_EQ(fixed->dwProductVersionMS, ms);
        EXPECT_EQ(fixed->dwProductVersionLS, ls);
        EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

        auto text = [&](const wchar_t *key) {
            std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
            wchar_t *value = nullptr;
            UINT chars = 0;
            if (!VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void **>(&value), &chars) || !value)
                return std::string("(missing)");
            std::string ascii;
            for (const wchar_t *c = value; *c; ++c) ascii += static_cast<char>(*c);
            return ascii;
        };
        EXPECT_EQ(text(L"ProductName"), "tessrel");
        EXPECT_EQ(text(L"ProductVersion"), TESSREL_PROJECT_VERSION);
        EXPECT_EQ(text(L"FileVersion"), TESSREL_VERSION_STRING);
        EXPECT_EQ(text(L"InternalName"), name);
        EXPECT_EQ(text(L"OriginalFilename"), file);
        EXPECT_EQ(text(L"FileDescription").rfind(std::string(name) + ": ", 0), 0u) << text(L"FileDescription");
    }
}

}  // namespace
