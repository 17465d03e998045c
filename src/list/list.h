// SPDX-License-Identifier: MIT
// LIST: a circular, doubly linked, intrusive list with a sentinel node.
//
// The links and their surgery are tessrel_list.hpp, the header the C++
// handles and the checker link with too; this adds what touches the heap or
// walks the whole list, hidden in the library. ListCreate allocates only the
// sentinel; member nodes live inside the caller's records.
//
// The names are the module's own but live in tessrel::detail with C++
// linkage, so that a static link with a program of its own List... names
// clashes with nothing.
#pragma once

#include "tessrel_list.hpp"

// The library's visibility macro, said once here: the module stands below
// every other layer, and platform/base.h takes it from this header.
#if defined(_WIN32)
#  define TESSREL_HIDDEN
#else
#  define TESSREL_HIDDEN __attribute__((visibility("hidden")))
#endif

namespace tessrel::detail {

// Visitor of ListForEach; nonzero stops the walk and becomes its result.
using ListVisitFn = int (*)(void *arg, ListNode *node);

// A new empty list, or null when the heap refuses the sentinel.
TESSREL_HIDDEN ListNode *ListCreate() noexcept;
// Give the sentinel back; the caller empties the list first.
TESSREL_HIDDEN void ListDestroy(ListNode *list) noexcept;
// Visit every member, first to last; a visitor must not remove its node.
TESSREL_HIDDEN int ListForEach(ListNode *list, void *arg, ListVisitFn visit) noexcept;

}  // namespace tessrel::detail
