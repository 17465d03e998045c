// SPDX-License-Identifier: MIT
// The status constants have DmiStatus's own type, so that assigning or
// comparing one needs no conversion in C++, and a switch over a DmiStatus
// takes them as case labels.
#include <tessrel.h>

#include <type_traits>

static_assert(std::is_same<decltype(DmiErrNone), DmiStatus>::value, "DmiErrNone");
static_assert(std::is_same<decltype(DmiErrOutOfMemory), DmiStatus>::value, "DmiErrOutOfMemory");
static_assert(std::is_same<decltype(DmiErrBadSlot), DmiStatus>::value, "DmiErrBadSlot");
static_assert(std::is_same<decltype(DmiErrThreadStorage), DmiStatus>::value, "DmiErrThreadStorage");
static_assert(std::is_same<decltype(DmiErrNoMoreBlocks), DmiStatus>::value, "DmiErrNoMoreBlocks");
static_assert(DmiErrNone == 0 && DmiErrOutOfMemory == 0x0204 && DmiErrBadSlot == 0x0805 &&
                  DmiErrThreadStorage == 0x0806 && DmiErrNoMoreBlocks == 0x0807,
              "the status values are part of the ABI");
