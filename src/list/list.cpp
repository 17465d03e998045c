// SPDX-License-Identifier: MIT
// LIST: the operations that touch the heap or walk the whole list.
#include "list/list.h"

#include <cstdlib>

namespace tessrel::detail {

ListNode *ListCreate() noexcept {
    auto *s = static_cast<ListNode *>(std::malloc(sizeof(ListNode)));
    if (s) ListInit(s);
    return s;
}

void ListDestroy(ListNode *list) noexcept { std::free(list); }

int ListForEach(ListNode *list, void *arg, ListVisitFn visit) noexcept {
    // next is read only after the visitor has returned for the node.
    for (ListNode *n = list->next; n != list; n = n->next) {
        if (int r = visit(arg, n)) return r;
    }
    return 0;
}

}  // namespace tessrel::detail
