// SPDX-License-Identifier: MIT
// Constructors, clears and destructors of the fixed records and the counted
// lists: one-line instantiations of generic.h over the descriptions of
// describe.h. The node address's constructor is the one written out.
#include "types/describe.h"
#include "types/records.h"

using namespace tessrel::detail;

extern "C" {

// For a list name T, DmiNew##T, DmiFree##T and DmiClear##T come out of one expansion. Each hands
// runTree a generic lambda, so Ops is instantiated for whatever descriptor type runTree passes as
// d. The clear must stay noexcept: records.h declares it that way, and a definition with another
// exception specification does not compile.
#define TESSREL_FIXED(T)                                                                                \
    Dmi##T *DmiNew##T(DmiMemDsc *dsc, DmiStatus *status) {                                              \
        return runTree(dsc, true, [&](auto d) { return Ops<Dmi##T>::make(d, status); });           \
    }                                                                                                   \
    DmiStatus DmiFree##T(Dmi##T *rec, DmiMemDsc *dsc) {                                                 \
        return runTree(dsc, rec != nullptr, [&](auto d) { return Ops<Dmi##T>::destroy(rec, d); }); \
    }                                                                                                   \
    DmiStatus DmiClear##T(Dmi##T *rec, DmiMemDsc *dsc) noexcept {                                       \
        return runTree(dsc, true, [&](auto d) { return Ops<Dmi##T>::clear(rec, d); });             \
    }
// Only the fixed shape reaches the macro; the leaves, both kinds of list and the node address
// expand to nothing here. A fixed record added to TESSREL_RECORD_TYPES gets its three functions
// without an edit in this place.
TESSREL_FIXED_RECORDS(TESSREL_FIXED)
#undef TESSREL_FIXED

#define TESSREL_LIST(T)                                                                                   \
    Dmi##T *DmiNew##T(uint32_t count, DmiMemDsc *dsc, DmiStatus *status) {                                \
        return runTree(dsc, true, [&](auto d) { return Ops<Dmi##T>::make(count, d, status); });      \
    }                                                                                                     \
    DmiStatus DmiFree##T(Dmi##T *list, DmiMemDsc *dsc) {                                                  \
        return runTree(dsc, list != nullptr, [&](auto d) { return Ops<Dmi##T>::destroy(list, d); }); \
    }
TESSREL_OWNING_LISTS(TESSREL_LIST)
TESSREL_NUMBER_LISTS(TESSREL_LIST)
#undef TESSREL_LIST

#define TESSREL_LIST_CLEAR(T)                                                                \
    DmiStatus DmiClear##T(Dmi##T *list, DmiMemDsc *dsc) noexcept {                           \
        return runTree(dsc, true, [&](auto d) { return Ops<Dmi##T>::clear(list, d); }); \
    }
TESSREL_OWNING_LISTS(TESSREL_LIST_CLEAR)
#undef TESSREL_LIST_CLEAR

DmiNodeAddress *DmiNewNodeAddress(const char *address, const char *rpc, const char *transport, DmiMemDsc *dsc,
                                  DmiStatus *status) {
    // The entries follow the parameters: address, rpc, transport. All three have one type, so a
    // swapped pair would still compile. The lambda below captures the array by reference, and it
    // lives only as long as this call.
    const Text texts[3] = {{address, false, 0}, {rpc, false, 0}, {transport, false, 0}};
    return runTree(dsc, true, [&](auto d) { return Ops<DmiNodeAddress>::make(texts, d, status); });
}

// Free and clear repeat what TESSREL_FIXED would write. The macro cannot serve here, since it
// would also define a two-argument DmiNewNodeAddress, and C linkage allows no overloads.
DmiStatus DmiFreeNodeAddress(DmiNodeAddress *rec, DmiMemDsc *dsc) {
    return runTree(dsc, rec != nullptr, [&](auto d) { return Ops<DmiNodeAddress>::destroy(rec, d); });
}

DmiStatus DmiClearNodeAddress(DmiNodeAddress *rec, DmiMemDsc *dsc) noexcept {
    // The condition is plain true: rec is not tested here, whereas the free above passes rec !=
    // nullptr.
    return runTree(dsc, true, [&](auto d) { return Ops<DmiNodeAddress>::clear(rec, d); });
}

}  // extern "C"
