// SPDX-License-Identifier: MIT
// exit() in a program whose tessrel was loaded by dlopen from another
// library's constructor (exit_dlopen_lib), which made the first slot table
// before main, while threads park and read back descriptors and use pools
// of their own. Until the process is gone every slot answers with what its
// thread parked: a thread that reads anything else ends the process with
// status 3, and under ASan a use of anything the library freed is a report.
#include <dlfcn.h>

#include "exit_threads.h"
#include "exit_tsan.h"

extern "C" void *exit_dlopen_handle();
extern "C" DmiMemDsc *exit_dlopen_parked();
extern "C" int exit_sleeper_linked();  // finalised after tessrel: holds the process open

namespace {

struct Api {
    decltype(&DmiSetMemDsc) set;
    decltype(&DmiGetMemDsc) get;
    decltype(&DmiCreatePool) create;
    decltype(&DmiPoolAlloc) alloc;
    decltype(&DmiPoolFree) free;
} api;

template <class F>
bool bind(F &f, void *lib, const char *name) {
    f = reinterpret_cast<F>(dlsym(lib, name));
    return f != nullptr;
}

// A pool of the thread's own used after every slot.
void work(int n) {
    DmiPool pool = api.create();
    tessrel::test::exit_threads::park(n, api.set, api.get, [pool] {
        if (pool && api.free(api.alloc(24, pool, nullptr), pool) != DmiErrNone) _exit(4);
    });
}

}  // namespace

int main() {
    void *lib = exit_dlopen_handle();
    if (!lib || !bind(api.set, lib, "DmiSetMemDsc") || !bind(api.get, lib, "DmiGetMemDsc") ||
        !bind(api.create, lib, "DmiCreatePool") || !bind(api.alloc, lib, "DmiPoolAlloc") ||
        !bind(api.free, lib, "DmiPoolFree"))
        return 2;
    if (!exit_sleeper_linked() || api.get(0, nullptr) != exit_dlopen_parked()) return 2;
    tessrel::test::exit_threads::exitWhileParking(work);
}
