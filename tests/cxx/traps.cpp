// SPDX-License-Identifier: MIT
// Code that must not compile, one trap per block: the compile-failure test
// (traps.cmake) compiles this file once per TRAP_ block, expecting a
// diagnostic that matches the block's `expect:` regular expression, and once
// with no block, expecting success. Every block is one mistake a user could
// make.
#include "tessrel_arena.hpp"
#include "tessrel_tree.hpp"

inline void traps(const DmiRowData *row, tessrel::Handle<DmiRowData> &handle) {
    static_cast<void>(row);
    static_cast<void>(handle);

#ifdef TRAP_TEMPORARY_POOL_DUP  // expect: is gone at the end of the full expression
    // The pool would be destroyed before the copy is used.
    auto copy = tessrel::dup(row, tessrel::PoolMemDsc());
#endif
#ifdef TRAP_TEMPORARY_POOL_MAKE  // expect: is gone at the end of the full expression
    auto made = tessrel::make<DmiRowData>(tessrel::PoolMemDsc());
#endif
#ifdef TRAP_TEMPORARY_ARENA  // expect: is gone at the end of the full expression
    auto text = tessrel::newString("x", tessrel::ArenaMemDsc());
#endif
#ifdef TRAP_TEMPORARY_POOL_ADOPT  // expect: is gone at the end of the full expression
    auto adopted = tessrel::adopt(static_cast<DmiRowData *>(nullptr), tessrel::PoolMemDsc());
#endif
#ifdef TRAP_TEMPORARY_PARENT  // expect: is gone at the end of the full expression
    auto text = tessrel::newString("x", tessrel::make<DmiRowData>().handle);
#endif
#ifdef TRAP_TEMPORARY_POOL_TO_C  // expect: deleted
    // Through the C functions as well: the pool's descriptor of a temporary.
    DmiString *s = DmiNewString("x", tessrel::PoolMemDsc(), nullptr);
#endif
#ifdef TRAP_TEMPORARY_ARENA_TO_C  // expect: deleted
    DmiString *s = DmiNewString("x", tessrel::ArenaMemDsc(), nullptr);
#endif
#ifdef TRAP_LIST_WITHOUT_COUNT  // expect: needs the element count
    auto list = tessrel::make<DmiAttributeValues>();
#endif
#ifdef TRAP_FIXED_WITH_COUNT  // expect: only lists take a count
    auto fixed = tessrel::make<DmiRowData>(3);
#endif
#ifdef TRAP_NOT_A_RECORD  // expect: must be one of the record types
    auto wrong = tessrel::make<int>();
#endif
#ifdef TRAP_RELEASE_MEMBER  // expect: no member named [^ ]*release
    // The word of std::unique_ptr for "give up": here it is disown().
    DmiRowData *raw = handle.release();
#endif
#ifdef TRAP_RELEASE_FUNCTION  // expect: release[^ ]* (is not a member of|in namespace) [^ ]*tessrel
    // Freeing now is handle.reset().
    tessrel::release(handle);
#endif
#ifdef TRAP_OCTETS_OLD_ORDER  // expect: argument 1 of .*newOctetString|parameter [^ ]*size
    // The order of DmiNewOctetString is (size, bytes).
    auto octets = tessrel::newOctetString("abc", 3u);
#endif
#ifdef TRAP_COPY_HANDLE  // expect: deleted
    tessrel::Handle<DmiRowData> second = handle;
#endif
#ifdef TRAP_SET_LIST_ON_STRING  // expect: must be a counted list
    handle.setList(handle->className, 2);
#endif
#ifdef TRAP_BARE_NUMBER_VALUE  // expect: a bare number does not say which type
    handle.setValue(handle->values->list[0].data, 42);
#endif
}

int main() { return 0; }
