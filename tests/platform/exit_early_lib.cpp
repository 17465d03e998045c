// SPDX-License-Identifier: MIT
// A library the exit_early helper is linked with, loaded at start-up after
// tessrel: its constructor parks a descriptor, so the main thread's slot
// table is made before main.
#include "tessrel.h"

namespace {
DmiMemDsc parked = {};  // parked only, never called
__attribute__((constructor)) void parkBeforeMain() { DmiSetMemDsc(&parked, 0); }
}  // namespace

extern "C" __attribute__((visibility("default"))) DmiMemDsc *exit_early_parked() { return &parked; }
