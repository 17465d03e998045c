// SPDX-License-Identifier: MIT
// tessrel_list.hpp - a circular, doubly linked, intrusive list with a
// sentinel node: the one piece of list surgery of the project. The library's
// LIST module (its pools and fork links), the C++ handles of tessrel.hpp and
// the checker all link their nodes with it.
//
// A list is its sentinel: next is the first member, prev the last, and an
// empty list's sentinel points to itself both ways. Member nodes live inside
// the caller's records; nothing here allocates.
//
// Where this differs from the usual kernel-style list:
//  - a removed node has both links null;
//  - walks end at null, never at the sentinel (ListFirst, ListNext, ...).
//
// No operation checks its arguments and none takes a lock: a caller that
// shares a list between threads serialises every operation on it. The
// invariants are asserted where a node is linked or unlinked (compiled out
// with NDEBUG).
//
// Header-only, inline, in tessrel::detail: no export of any library. C++17;
// needs nothing but <cassert>.
#ifndef TESSREL_LIST_HPP
#define TESSREL_LIST_HPP

#include <cassert>

namespace tessrel::detail {

struct ListNode {
    ListNode *next;
    ListNode *prev;
};

// A linked node's neighbours point back at it.
inline bool ListLinked(const ListNode *n) noexcept {
    return n->next && n->prev && n->next->prev == n && n->prev->next == n;
}

// Make `list` an empty list (a sentinel that points to itself).
inline void ListInit(ListNode *list) noexcept { list->next = list->prev = list; }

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

// q takes member n's place (a node that moves); n's links become null.
inline void ListReplace(ListNode *, ListNode *n, ListNode *q) noexcept {
    assert(ListLinked(n) && q != n);
    q->next = n->next;
    q->prev = n->prev;
    q->next->prev = q;
    q->prev->next = q;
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
    ListInit(from);
}

inline ListNode *ListFirst(ListNode *list) noexcept { return list->next == list ? nullptr : list->next; }
inline ListNode *ListLast(ListNode *list) noexcept { return list->prev == list ? nullptr : list->prev; }
inline ListNode *ListNext(ListNode *list, ListNode *n) noexcept { return n->next == list ? nullptr : n->next; }
inline ListNode *ListPrev(ListNode *list, ListNode *n) noexcept { return n->prev == list ? nullptr : n->prev; }

}  // namespace tessrel::detail

#endif  // TESSREL_LIST_HPP
