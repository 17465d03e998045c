// SPDX-License-Identifier: MIT
// LIST: a circular, doubly linked, intrusive list with a sentinel node.
//
// A list is its sentinel: next is the first member, prev the last, and an
// empty list's sentinel points to itself both ways. Member nodes live inside
// the caller's records; the module allocates only the sentinel.
//
// Where this differs from the usual kernel-style list:
//  - a removed node has both links null;
//  - walks end at null, never at the sentinel (ListFirst, ListNext, ...).
//
// No operation checks its arguments and none takes a lock: a caller that
// shares a list between threads serialises every operation on it.
//
// The names are the module's own but live in tessrel::detail with C++
// linkage, so that a static link with a program of its own List... names
// clashes with nothing.
#pragma once

#include <cassert>

// The module stands below both the platform and the memory layers, so it
// says its own visibility rather than take the memory layer's header.
#if defined(_WIN32)
#  define TESSREL_LIST_HIDDEN
#else
#  define TESSREL_LIST_HIDDEN __attribute__((visibility("hidden")))
#endif

namespace tessrel::detail {

struct ListNode {
    ListNode *next;
    ListNode *prev;
};

// Visitor of ListForEach; nonzero stops the walk and becomes its result.
using ListVisitFn = int (*)(void *arg, ListNode *node);

// A new empty list, or null when the heap refuses the sentinel.
TESSREL_LIST_HIDDEN ListNode *ListCreate() noexcept;
// Give the sentinel back; the caller empties the list first.
TESSREL_LIST_HIDDEN void ListDestroy(ListNode *list) noexcept;
// Visit every member, first to last; a visitor must not remove its node.
TESSREL_LIST_HIDDEN int ListForEach(ListNode *list, void *arg, ListVisitFn visit) noexcept;

// The invariants every operation keeps, asserted where a node is linked or
// unlinked (compiled out with NDEBUG): a linked node's neighbours point back
// at it; a node being linked is not linked.
inline bool ListLinked(const ListNode *n) noexcept {
    return n->next && n->prev && n->next->prev == n && n->prev->next == n;
}

// Put q directly after p (a member or the sentinel). The list is not consulted.
inline void ListInsertAfter(ListNode *, ListNode *p, ListNode *q) noexcept {
    assert(ListLinked(p) && q != p);
    q->next = p->next;
    q->prev = p;
    p->next->prev = q;
    p->next = q;
}

// Put q directly before p (a member or the sentinel).
inline void ListInsertBefore(ListNode *, ListNode *p, ListNode *q) noexcept {
    assert(ListLinked(p) && q != p);
    q->next = p;
    q->prev = p->prev;
    p->prev->next = q;
    p->prev = q;
}

// q becomes the last member.
inline void ListAddTail(ListNode *list, ListNode *q) noexcept { ListInsertBefore(list, list, q); }

// q becomes the first member.
inline void ListAddHead(ListNode *list, ListNode *q) noexcept { ListInsertBefore(list, list->next, q); }

// Unlink member n and leave its own links as they are: for a node whose
// memory is given back next.
inline void ListDrop(ListNode *list, ListNode *n) noexcept {
    assert(n != list && ListLinked(n));
    static_cast<void>(list);
    n->prev->next = n->next;
    n->next->prev = n->prev;
}

// Unlink member n; its links become null.
inline void ListRemove(ListNode *list, ListNode *n) noexcept {
    ListDrop(list, n);
    n->next = nullptr;
    n->prev = nullptr;
}

// Every member of `from`, in order, becomes a member of `list` after its
// last; `from` is left empty. Constant time, whatever the length.
inline void ListSpliceTail(ListNode *list, ListNode *from) noexcept {
    assert(ListLinked(list) && ListLinked(from) && list != from);
    if (from->next == from) return;
    ListNode *first = from->next;
    ListNode *last = from->prev;
    ListNode *tail = list->prev;
    tail->next = first;
    first->prev = tail;
    last->next = list;
    list->prev = last;
    from->next = from->prev = from;
}

inline ListNode *ListFirst(ListNode *list) noexcept { return list->next == list ? nullptr : list->next; }
inline ListNode *ListLast(ListNode *list) noexcept { return list->prev == list ? nullptr : list->prev; }
inline ListNode *ListNext(ListNode *list, ListNode *n) noexcept { return n->next == list ? nullptr : n->next; }
inline ListNode *ListPrev(ListNode *list, ListNode *n) noexcept { return n->prev == list ? nullptr : n->prev; }

}  // namespace tessrel::detail
