// SPDX-License-Identifier: MIT
// Linked at start-up: loads tessrel with dlopen from its constructor, before
// main, then a library that lingers at exit, and parks a descriptor on the
// main thread. tessrel attaches
// while the process has one thread and is not part of the program's link map.
#include <dlfcn.h>

#include "tessrel.h"

namespace {
DmiMemDsc parked = {};  // parked only, never called
void *g_tessrel = nullptr;

__attribute__((constructor)) void loadAndPark() {
    g_tessrel = dlopen(TESSREL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    // Loaded after tessrel, it is finalised after it.
    if (!g_tessrel || !dlopen(TESSREL_SLEEPER, RTLD_NOW | RTLD_LOCAL)) return;
    auto set = reinterpret_cast<decltype(&DmiSetMemDsc)>(dlsym(g_tessrel, "DmiSetMemDsc"));
    if (set) set(&parked, 0);
}
}  // namespace

extern "C" __attribute__((visibility("default"))) void *exit_ctor_handle() { return g_tessrel; }
