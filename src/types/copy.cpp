// SPDX-License-Identifier: MIT
// Copies and duplicates of the fixed records and the counted lists:
// one-line instantiations of generic.h. The node address is in the table
// too; its duplicate's own path is part of its Ops in describe.h.
#include "types/describe.h"
#include "types/records.h"

using namespace tessrel::detail;

extern "C" {

TESSREL_FIXED_RECORDS(TESSREL_DEFINE_COPY)
TESSREL_DEFINE_COPY(NodeAddress)
TESSREL_OWNING_LISTS(TESSREL_DEFINE_COPY)
TESSREL_NUMBER_LISTS(TESSREL_DEFINE_COPY)

}  // extern "C"
