// Memory pools: a pool is a LIST sentinel and every block a list node
// followed by the caller's bytes. Blocks come from the heap; the heap work
// runs outside g_lock, which guards only the links (and the whole of a
// pool's creation and destruction).
#include "memory/list/list.h"
#include "platform/platform.h"

using tessrel::platform::LockGuard;

namespace {

using tessrel::detail::kPoolHeader;
static_assert(sizeof(ListNode) == 2 * sizeof(void *) && kPoolHeader >= sizeof(ListNode));
static_assert(kPoolHeader % alignof(std::max_align_t) == 0);

ListNode *header(void *block) noexcept {
    return reinterpret_cast<ListNode *>(static_cast<char *>(block) - kPoolHeader);
}
void *bytes(ListNode *node) noexcept { return node ? reinterpret_cast<char *>(node) + kPoolHeader : nullptr; }

void *enumResult(ListNode *node, DmiStatus *status) noexcept {
    if (status) *status = node ? DmiErrNone : DmiErrNoMoreBlocks;
    return bytes(node);
}

}  // namespace

extern "C" {

DmiPool DmiCreatePool(void) {
    LockGuard guard;
    return ListCreate();
}

DmiStatus DmiDestroyPool(DmiPool pool) {
    auto *list = static_cast<ListNode *>(pool);
    LockGuard guard;
    // Oldest first; the links die with the pool, so none is undone.
    for (ListNode *n = list->next; n != list;) {
        ListNode *next = n->next;
        std::free(n);
        n = next;
    }
    ListDestroy(list);
    return DmiErrNone;
}

void *DmiPoolAlloc(uint32_t size, DmiPool pool, DmiStatus *status) {
    ListNode *node = nullptr;
    if (size <= UINT32_MAX - kPoolHeader) node = static_cast<ListNode *>(std::malloc(size + kPoolHeader));
    if (node) {
        LockGuard guard;
        ListAddTail(static_cast<ListNode *>(pool), node);
    }
    if (status) *status = node ? DmiErrNone : DmiErrOutOfMemory;
    return bytes(node);
}

DmiStatus DmiPoolFree(void *block, DmiPool pool) {
    if (!block) return DmiErrNone;
    ListNode *node = header(block);
    {
        LockGuard guard;
        ListRemove(static_cast<ListNode *>(pool), node);
    }
    std::free(node);
    return DmiErrNone;
}

DmiMemDsc *DmiCreatePoolMemDsc(DmiErrorFn onError, DmiStatus *status) {
    DmiStatus st = DmiErrOutOfMemory;
    DmiMemDsc *dsc = nullptr;
    if (DmiPool pool = DmiCreatePool()) {
        dsc = DmiCreateMemDsc(DmiPoolAlloc, DmiPoolFree, onError, pool, &st);
        if (!dsc) DmiDestroyPool(pool);
    }
    if (status) *status = st;
    return dsc;
}

DmiStatus DmiDestroyPoolMemDsc(DmiMemDsc *dsc) {
    DmiStatus st = DmiDestroyPool(dsc->context);
    DmiStatus st2 = DmiDestroyMemDsc(dsc);
    return st != DmiErrNone ? st : st2;
}

void *DmiGetFirstPoolBlock(DmiPool pool, DmiStatus *status) {
    ListNode *node;
    {
        LockGuard guard;
        node = ListFirst(static_cast<ListNode *>(pool));
    }
    return enumResult(node, status);
}

void *DmiGetNextPoolBlock(void *block, DmiPool pool, DmiStatus *status) {
    ListNode *node;
    {
        LockGuard guard;
        node = ListNext(static_cast<ListNode *>(pool), header(block));
    }
    return enumResult(node, status);
}

}  // extern "C"
