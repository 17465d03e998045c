// SPDX-License-Identifier: MIT
// A library linked at start-up that loads tessrel with dlopen from its
// constructor and parks a descriptor there: tessrel's first slot table is
// made before main, and tessrel is not part of the program's own link map.
#include <dlfcn.h>

#include "tessrel.h"

namespace {
DmiMemDsc parked = {};  // parked only, never called
void *g_tessrel = nullptr;

__attribute__((constructor)) void loadAndPark() {
    g_tessrel = dlopen(TESSREL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!g_tessrel) return;
    auto set = reinterpret_cast<DmiStatus (*)(DmiMemDsc *, uint32_t)>(dlsym(g_tessrel, "DmiSetMemDsc"));
    if (set) set(&parked, 0);
}
}  // namespace

extern "C" __attribute__((visibility("default"))) void *exit_dlopen_handle() { return g_tessrel; }
extern "C" __attribute__((visibility("default"))) DmiMemDsc *exit_dlopen_parked() { return &parked; }
