// SPDX-License-Identifier: MIT
// tessrel.hpp - C++17 conveniences over the C API of tessrel.h.
//
// Header-only, throws nothing, allocates nothing of its own: every byte still
// comes from a memory descriptor, exactly as through the C functions.
//
//   Handle<T>      owns a record tree and releases it (DmiFree...) through
//                  the descriptor that made it: reset() frees it now,
//                  disown() gives it up; its setters build subtrees through
//                  that same descriptor
//   Result<T>      a handle with the status of the call that made it:
//                      auto [row, status] = tessrel::make<DmiRowData>(dsc);
//   DscRef         where a tree is made: a DmiMemDsc * (null: the process
//                  default, looked up once, when the DscRef is made), a
//                  PoolMemDsc or ArenaMemDsc by name, or a parent's handle
//   make, dup      constructors and duplicates for every record type
//   newString ...  text helpers: strings from string views, views of strings
//   setValue       a DmiDataUnion set to a value of one type
//   PoolMemDsc     a pool descriptor (DmiCreatePoolMemDsc) that destroys its
//                  pool when it goes out of scope; blocks() walks the pool
//
// A pool (an ArenaMemDsc, a CheckedMemDsc) owns the handles made through it,
// by name or through its bare descriptor (pool.dsc(), the default set to
// it): when it goes, every such handle still alive becomes empty and its
// destructor does nothing, so the two may be declared in any order. A
// temporary PoolMemDsc or ArenaMemDsc cannot be given where a tree is made:
// that does not compile.
//
// Threads: an owner's list of handles takes no lock. An owner and all its
// handles are used (made, moved, reset, destroyed) by one thread at a time;
// handing them to another thread takes the synchronisation that hands the
// owner over (a join, a mutex, a queue). Different owners may be used on
// different threads at once, and handles of a descriptor no owner holds
// (the system descriptor, one of the caller's) are in no list at all.
//
// Deep equality and printing of trees: tessrel_tree.hpp. The description of
// every record's fields, and the list of the record types that Record<T>
// below is made from: tessrel_fields.hpp.
/**
 * @file tessrel.hpp
 * Typical use:
 * @code
 * tessrel::PoolMemDsc pool;
 * auto [row, status] = tessrel::make<DmiRowData>(pool);
 * if (status == DmiErrNone) {
 *     row.setString(row->className, "Vendor|Disk|1.0");  // made in the pool, as the row
 *     row.setList(row->values, 1);
 *     row.setValue(row->values->list[0].data, tessrel::Integer{42});
 *     DmiStatus released = row.reset();                    // back into the pool now
 *     (void)released;
 * }
 * @endcode
 */
#ifndef TESSREL_HPP
#define TESSREL_HPP

#if !defined(__cplusplus)
#error "tessrel.hpp is a C++17 header; C sources include tessrel.h instead"
#elif __cplusplus < 201703L && !(defined(_MSVC_LANG) && _MSVC_LANG >= 201703L)
#error "tessrel.hpp needs C++17 or later"
#else  // the rest of the file

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <utility>

#include "tessrel.h"
#include "tessrel_fields.hpp"
#include "tessrel_list.hpp"

namespace tessrel {

// The C functions of record type T, for generic code: make (constructor;
// lists take a count), release (DmiFree...), copy (DmiCopy...) and dup
// (DmiDup...). DmiOctetString is DmiString, so one entry serves both.
template <class T>
struct Record {
    static constexpr bool known = false;
    static constexpr bool isList = false;
};

// One specialisation per type. `params` and `args` are the parenthesised
// parameters of make and the arguments it hands to DmiNew...
#define TESSREL_HPP_RECORD(Name, params, args)                                                           \
    template <>                                                                                          \
    struct Record<Dmi##Name> {                                                                           \
        static constexpr bool known = true;                                                              \
        static constexpr bool isList = ::tessrel::isList<Dmi##Name>;                                     \
        static constexpr const char *name = "Dmi" #Name;                                                 \
        static Dmi##Name *make params noexcept { return DmiNew##Name args; }                             \
        static DmiStatus release(Dmi##Name *p, DmiMemDsc *dsc) noexcept { return DmiFree##Name(p, dsc); } \
        static DmiStatus copy(Dmi##Name *dst, const Dmi##Name *src, DmiMemDsc *dsc) noexcept {            \
            return DmiCopy##Name(dst, src, dsc);                                                          \
        }                                                                                                \
        static DmiStatus dup(Dmi##Name **result, const Dmi##Name *src, DmiMemDsc *dsc) noexcept {         \
            return DmiDup##Name(result, src, dsc);                                                        \
        }                                                                                                \
    };
#define TESSREL_HPP_FIXED(Name) \
    TESSREL_HPP_RECORD(Name, (DmiMemDsc * dsc, DmiStatus * status), (dsc, status))
#define TESSREL_HPP_LIST(Name) \
    TESSREL_HPP_RECORD(Name, (uint32_t count, DmiMemDsc * dsc, DmiStatus * status), (count, dsc, status))

// Made empty: the constructors of the string and the node address take
// texts, given as null here.
#define TESSREL_HPP_MAKE_Timestamp (dsc, status)
#define TESSREL_HPP_MAKE_String (nullptr, dsc, status)
#define TESSREL_HPP_MAKE_DataUnion (dsc, status)
#define TESSREL_HPP_LEAF(Name) \
    TESSREL_HPP_RECORD(Name, (DmiMemDsc * dsc, DmiStatus * status), TESSREL_HPP_MAKE_##Name)
#define TESSREL_HPP_NODE(Name) \
    TESSREL_HPP_RECORD(Name, (DmiMemDsc * dsc, DmiStatus * status), (nullptr, nullptr, nullptr, dsc, status))
TESSREL_RECORD_TYPES(TESSREL_HPP_LEAF, TESSREL_HPP_FIXED, TESSREL_HPP_LIST, TESSREL_HPP_LIST, TESSREL_HPP_NODE)

#undef TESSREL_HPP_NODE
#undef TESSREL_HPP_LEAF
#undef TESSREL_HPP_MAKE_DataUnion
#undef TESSREL_HPP_MAKE_String
#undef TESSREL_HPP_MAKE_Timestamp
#undef TESSREL_HPP_LIST
#undef TESSREL_HPP_FIXED
#undef TESSREL_HPP_RECORD

template <class T>
class Handle;
class DscRef;

namespace detail {

template <class T>
inline constexpr bool alwaysFalse = false;

class HandleCore;
class Owner;

// Every owner that holds a descriptor, so that a handle made through an
// owner's bare descriptor (pool.dsc(), the default, a pointer kept
// anywhere) is still that owner's. Owners on different threads meet here
// only: it is the one part with a lock. `count` lets a program without
// owners skip the lock. A module that keeps its inline variables to itself
// (a Windows DLL, a shared object of hidden visibility) has a registry of
// its own: its owners are not found from another module's calls.
struct OwnerRegistry {
    std::mutex lock;
    ListNode owners{&owners, &owners};  // of Owner, newest first
    std::atomic<std::size_t> count{0};
};
inline OwnerRegistry g_owners;

// What a PoolMemDsc, ArenaMemDsc and CheckedMemDsc have in common: a
// descriptor and the list of the handles made through it that are still
// alive. Its end (or orphanAll) empties each of them, so none touches the
// descriptor after.
//
// Invariants (the first two asserted in debug builds, NDEBUG drops them):
//   - head_ is the sentinel of a list (tessrel_list.hpp) of HandleCores;
//   - every handle in the list has owner_ == this, a tree and dsc_ == dsc_;
//   - an owner is a node of g_owners.owners exactly when its dsc_ is not
//     null, and its descriptor changes only while it has no handles.
class Owner : private ListNode {
protected:
    explicit Owner(DmiMemDsc *dsc) noexcept : ListNode{nullptr, nullptr} {
        ListInit(&head_);
        bind(dsc);
    }
    ~Owner() {
        orphanAll();
        bind(nullptr);
    }
    Owner(Owner &&other) noexcept;
    Owner &operator=(Owner &&other) noexcept;
    Owner(const Owner &) = delete;
    Owner &operator=(const Owner &) = delete;

    // Every handle still alive becomes empty (it releases nothing).
    void orphanAll() noexcept;
    std::size_t handleCount() const noexcept {
        std::size_t n = 0;
        for (ListNode *p = ListFirst(&head_); p; p = ListNext(&head_, p)) ++n;
        return n;
    }
    // Takes `dsc` as this owner's descriptor (null: none), in the registry.
    // Handles must already be gone when the descriptor changes.
    void bind(DmiMemDsc *dsc) noexcept;
    DmiMemDsc *dsc_ = nullptr;

private:
    friend class HandleCore;
    friend class tessrel::DscRef;
    void adopt(Owner &other) noexcept;
    bool wellFormed() const noexcept;
    // The owner whose descriptor is `dsc`, or null.
    static const Owner *find(const DmiMemDsc *dsc) noexcept;

    mutable ListNode head_;  // a const owner still takes handles
};

// The part of Handle<T> that does not depend on T. Its links are in its
// owner's list while it has an owner, null otherwise.
class HandleCore : public ListNode {
protected:
    HandleCore() noexcept : ListNode{nullptr, nullptr} {}
    HandleCore(void *tree, DmiMemDsc *dsc, const Owner *owner) noexcept
        : ListNode{nullptr, nullptr}, tree_(tree), dsc_(tree ? dsc : nullptr), owner_(tree ? owner : nullptr) {
        if (owner_) {
            assert(owner_->dsc_ == dsc_);
            ListAddTail(&owner_->head_, this);
        }
    }
    HandleCore(HandleCore &&other) noexcept : ListNode{nullptr, nullptr} { take(other); }
    HandleCore(const HandleCore &) = delete;
    HandleCore &operator=(const HandleCore &) = delete;
    ~HandleCore() = default;

    // This (empty) core takes other's tree and place in its owner's list.
    void take(HandleCore &other) noexcept {
        assert(!tree_ && !owner_);
        tree_ = other.tree_;
        dsc_ = other.dsc_;
        owner_ = other.owner_;
        if (owner_) ListReplace(&owner_->head_, &other, this);
        other.tree_ = nullptr;
        other.dsc_ = nullptr;
        other.owner_ = nullptr;
    }
    // Empty, out of any list; the tree is not released.
    void forget() noexcept {
        if (owner_) ListRemove(&owner_->head_, this);
        tree_ = nullptr;
        dsc_ = nullptr;
        owner_ = nullptr;
    }

    void *tree_ = nullptr;
    DmiMemDsc *dsc_ = nullptr;
    const Owner *owner_ = nullptr;

private:
    friend class Owner;
};

inline bool Owner::wellFormed() const noexcept {
    if (!ListLinked(&head_)) return false;
    for (ListNode *p = ListFirst(&head_); p; p = ListNext(&head_, p)) {
        const auto *h = static_cast<const HandleCore *>(p);
        if (!ListLinked(p) || h->owner_ != this || !h->tree_ || h->dsc_ != dsc_) return false;
    }
    return true;
}

inline void Owner::orphanAll() noexcept {
    assert(wellFormed());
    while (ListNode *p = ListFirst(&head_)) static_cast<HandleCore *>(p)->forget();
}

inline void Owner::bind(DmiMemDsc *dsc) noexcept {
    assert(!ListFirst(&head_));
    if (dsc == dsc_) return;
    std::lock_guard<std::mutex> hold(g_owners.lock);
    if (dsc_) {  // out of the registry
        ListRemove(&g_owners.owners, this);
        g_owners.count.fetch_sub(1, std::memory_order_relaxed);
    }
    dsc_ = dsc;
    if (dsc_) {  // in, first
        ListAddHead(&g_owners.owners, this);
        g_owners.count.fetch_add(1, std::memory_order_relaxed);
    }
}

inline const Owner *Owner::find(const DmiMemDsc *dsc) noexcept {
    if (g_owners.count.load(std::memory_order_relaxed) == 0) return nullptr;
    std::lock_guard<std::mutex> hold(g_owners.lock);
    for (ListNode *p = ListFirst(&g_owners.owners); p; p = ListNext(&g_owners.owners, p)) {
        const auto *o = static_cast<const Owner *>(p);
        if (o->dsc_ == dsc) return o;
    }
    return nullptr;
}

// Takes over other's descriptor and handles (this one has neither).
inline void Owner::adopt(Owner &other) noexcept {
    assert(!dsc_ && !ListFirst(&head_) && other.wellFormed());
    // The handles wait in `moved` while the descriptor changes hands (bind
    // wants both owners empty).
    ListNode moved;
    ListInit(&moved);
    ListSpliceTail(&moved, &other.head_);
    DmiMemDsc *dsc = other.dsc_;
    other.bind(nullptr);
    bind(dsc);
    ListSpliceTail(&head_, &moved);
    for (ListNode *p = ListFirst(&head_); p; p = ListNext(&head_, p)) static_cast<HandleCore *>(p)->owner_ = this;
    assert(wellFormed());
}

inline Owner::Owner(Owner &&other) noexcept : ListNode{nullptr, nullptr} {
    ListInit(&head_);
    adopt(other);
}

inline Owner &Owner::operator=(Owner &&other) noexcept {
    if (this != &other) {
        orphanAll();
        bind(nullptr);
        adopt(other);
    }
    return *this;
}

template <class T>
inline constexpr bool isOwner = std::is_base_of_v<Owner, std::remove_cv_t<T>>;
template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {};

// An object of the caller's that converts to a descriptor (a test's
// recording descriptor, say), taken by name.
template <class D>
inline constexpr bool isDescriptorObject = std::is_class_v<D> && !isOwner<D> &&
                                           !IsHandle<std::remove_cv_t<D>>::value &&
                                           std::is_convertible_v<D &, DmiMemDsc *>;
// A temporary that would be gone before the tree made through it.
template <class D>
inline constexpr bool isTemporaryObject = !std::is_lvalue_reference_v<D> &&
                                          std::is_class_v<std::remove_reference_t<D>> &&
                                          !std::is_same_v<std::remove_cv_t<std::remove_reference_t<D>>, DscRef>;

}  // namespace detail

// Where a tree is made, and where its handle releases it: resolved once,
// when the DscRef is made, so the whole tree goes through one descriptor.
//   - a DmiMemDsc *: null is the process default of this moment; the
//     descriptor of a live PoolMemDsc, ArenaMemDsc or CheckedMemDsc gives
//     that owner, as the owner itself does;
//   - a PoolMemDsc, ArenaMemDsc or CheckedMemDsc, by name: it owns the
//     handles made through it;
//   - a handle: the descriptor (and owner) of that handle's tree, so that a
//     subtree goes where its parent is.
// A temporary owner or handle does not compile: it would be gone first.
class DscRef {
public:
    DscRef() noexcept : DscRef(static_cast<DmiMemDsc *>(nullptr)) {}
    DscRef(std::nullptr_t) noexcept : DscRef() {}
    // An owner's bare descriptor (pool.dsc(), or the default set to it)
    // gives that owner: its handles are emptied when it ends, however made.
    DscRef(DmiMemDsc *dsc) noexcept
        : dsc_(dsc ? dsc : DmiGetDefaultMemDsc(nullptr)), owner_(detail::Owner::find(dsc_)) {}
    DscRef(const detail::Owner &owner) noexcept : dsc_(owner.dsc_), owner_(&owner) {}
    template <class T>
    DscRef(const Handle<T> &parent) noexcept;
    template <class D, std::enable_if_t<detail::isDescriptorObject<D>, int> = 0>
    DscRef(D &object) noexcept : DscRef(static_cast<DmiMemDsc *>(object)) {}
    template <class D, std::enable_if_t<detail::isTemporaryObject<D &&>, int> = 0>
    DscRef(D &&) noexcept {
        static_assert(detail::alwaysFalse<D>,
                      "tessrel: a temporary PoolMemDsc, ArenaMemDsc, handle or descriptor object is gone at the end "
                      "of the full expression, before the tree made through it: name it first "
                      "(tessrel::PoolMemDsc pool; ... tessrel::make<T>(pool))");
    }

    // The descriptor; null only for a PoolMemDsc whose pool could not be made
    // (or is destroyed), through which every call fails.
    DmiMemDsc *dsc() const noexcept { return dsc_; }

private:
    template <class T>
    friend class Handle;
    DmiMemDsc *dsc_ = nullptr;
    const detail::Owner *owner_ = nullptr;
};

// A handle and the status of the call that made it. A failed call gives an
// empty handle and its status; a duplicate of null gives an empty handle and
// DmiErrNone.
template <class T>
struct Result {
    Handle<T> handle;
    DmiStatus status = DmiErrNone;
    bool ok() const noexcept { return status == DmiErrNone; }
};

// Typed values for setValue: which of the number types of a DmiDataUnion.
struct Counter {
    uint32_t value;
};
struct Gauge {
    uint32_t value;
};
struct Integer {
    int32_t value;
};
struct Counter64 {
    uint64_t value;
};
struct Integer64 {
    int64_t value;
};
// An octet string of `size` bytes at `bytes` (the order of DmiNewOctetString).
struct OctetString {
    uint32_t size;
    const void *bytes;
};
// A date and time: at most 28 characters of `text`; the rest are zero.
struct Date {
    std::string_view text;
};

template <class T>
Result<T> make(DscRef where = {}) noexcept;
template <class T>
Result<T> make(uint32_t count, DscRef where = {}) noexcept;
template <class T>
Result<T> dup(const T *src, DscRef where = {}) noexcept;
inline Result<DmiString> newString(std::string_view text, DscRef where = {}) noexcept;
inline Result<DmiString> newString(const char *text, DscRef where = {}) noexcept;
inline Result<DmiString> newUnicodeString(std::u16string_view text, DscRef where = {}) noexcept;
inline Result<DmiOctetString> newOctetString(uint32_t size, const void *bytes, DscRef where = {}) noexcept;
template <class V>
DmiStatus setValue(DmiDataUnion &u, V value, DscRef where) noexcept;

// Owns a record tree and releases it through the descriptor that made it.
// Move-only. Its setters replace a field of its tree (any string, list or
// typed value reached from the root, given by reference) with a new subtree
// made through the tree's own descriptor: the new part is made first, then
// the old one released; a failure leaves the field as it was and reports the
// status.
template <class T>
class Handle : private detail::HandleCore {
    static_assert(Record<T>::known,
                  "tessrel::Handle<T>: T must be one of the record types of tessrel.h (DmiRowData, DmiString, ...)");

public:
    using element_type = T;

    Handle() noexcept = default;
    // Takes ownership of `tree`, made through `where` (resolved now).
    Handle(T *tree, DscRef where) noexcept : HandleCore(tree, where.dsc_, where.owner_) {}
    Handle(Handle &&other) noexcept : HandleCore(std::move(other)) {}
    Handle &operator=(Handle &&other) noexcept {
        if (this != &other) {
            reset();
            take(other);
        }
        return *this;
    }
    ~Handle() { reset(); }

    T *get() const noexcept { return static_cast<T *>(tree_); }
    T *operator->() const noexcept { return get(); }
    T &operator*() const noexcept { return *get(); }
    explicit operator bool() const noexcept { return tree_ != nullptr; }
    // The descriptor the tree goes back to (null for an empty handle).
    DmiMemDsc *dsc() const noexcept { return dsc_; }

    // Frees the tree now (DmiFree...) and reports that status; the handle
    // becomes empty. An empty handle reports DmiErrNone.
    DmiStatus reset() noexcept {
        T *tree = get();
        DmiMemDsc *dsc = dsc_;
        forget();
        return tree ? Record<T>::release(tree, dsc) : DmiErrNone;
    }
    // Gives up ownership: the caller (or the tree the result is hung in)
    // releases it through dsc(). A pool's tree stays in the pool.
    [[nodiscard]] T *disown() noexcept {
        T *tree = get();
        forget();
        return tree;
    }

    DmiStatus setString(DmiString *&field, std::string_view text) noexcept { return put(field, newString(text, *this)); }
    DmiStatus setString(DmiString *&field, const char *text) noexcept { return put(field, newString(text, *this)); }
    DmiStatus setUnicodeString(DmiString *&field, std::u16string_view text) noexcept {
        return put(field, newUnicodeString(text, *this));
    }
    DmiStatus setOctetString(DmiString *&field, uint32_t size, const void *bytes) noexcept {
        return put(field, newOctetString(size, bytes, *this));
    }
    // A new list of `count` empty elements.
    template <class L>
    DmiStatus setList(L *&field, uint32_t count) noexcept {
        static_assert(isList<L>, "tessrel::Handle::setList: the field must be a counted list");
        return put(field, make<L>(count, *this));
    }
    // A deep copy of `src` (null: the field becomes null).
    template <class U>
    DmiStatus setCopy(U *&field, const U *src) noexcept {
        return put(field, dup(src, *this));
    }
    // Hangs `sub` in the field: taken over when it lives in this tree's
    // descriptor, else duplicated into it and released where it was.
    template <class U>
    DmiStatus attach(U *&field, Handle<U> &&sub) noexcept {
        if (!sub || sub.dsc_ == dsc_) {
            Record<U>::release(field, dsc_);
            field = sub.disown();
            return DmiErrNone;
        }
        DmiStatus st = put(field, dup(sub.get(), *this));
        if (st == DmiErrNone) sub.reset();
        return st;
    }
    // A typed value of this tree: Counter{n}, Integer{n}, a text, ...
    template <class V>
    DmiStatus setValue(DmiDataUnion &u, V value) noexcept {
        return tessrel::setValue(u, value, *this);
    }

private:
    template <class U>
    friend class Handle;
    friend class DscRef;

    template <class F>
    DmiStatus put(F *&field, Result<F> made) noexcept {
        if (!made.ok()) return made.status;
        Record<F>::release(field, dsc_);
        field = made.handle.disown();
        return DmiErrNone;
    }
};

template <class T>
DscRef::DscRef(const Handle<T> &parent) noexcept : dsc_(parent.dsc_), owner_(parent.owner_) {}

// Takes ownership of a tree made through `where` by the C functions.
template <class T>
Handle<T> adopt(T *tree, DscRef where) noexcept {
    return Handle<T>(tree, where);
}

namespace detail {
// A result that failed before anything was made.
template <class T>
Result<T> failed(DmiStatus status) noexcept {
    Result<T> r;
    r.status = status;
    return r;
}
// The result of a C constructor: null is a failure even when a faulty
// allocator returned it without a status.
// The handle is made in place: a temporary one would be linked into the
// owner's list for a moment (and g++ 12 sees a dangling pointer in that).
template <class T>
Result<T> made(T *tree, DmiStatus status, const DscRef &where) noexcept {
    return {Handle<T>(tree, where), tree || status != DmiErrNone ? status : DmiErrOutOfMemory};
}
// A PoolMemDsc that failed, or was destroyed, makes nothing.
constexpr DmiStatus kNoDescriptor = DmiErrOutOfMemory;
}  // namespace detail

// An empty record (a string or node address: one with every field null).
template <class T>
Result<T> make(DscRef where) noexcept {
    static_assert(Record<T>::known, "tessrel::make<T>: T must be one of the record types of tessrel.h");
    static_assert(!isList<T>,
                  "tessrel::make<List>() needs the element count: tessrel::make<List>(count) or (count, dsc)");
    if constexpr (Record<T>::known && !isList<T>) {
        if (!where.dsc()) return detail::failed<T>(detail::kNoDescriptor);
        DmiStatus status = DmiErrNone;
        T *tree = Record<T>::make(where.dsc(), &status);
        return detail::made(tree, status, where);
    } else {
        return {};
    }
}

// A list of `count` empty elements.
template <class T>
Result<T> make(uint32_t count, DscRef where) noexcept {
    static_assert(Record<T>::known, "tessrel::make<T>: T must be one of the record types of tessrel.h");
    static_assert(isList<T>,
                  "tessrel::make<T>(count): only lists take a count; a fixed record is tessrel::make<T>() or (dsc)");
    if constexpr (isList<T>) {
        if (!where.dsc()) return detail::failed<T>(detail::kNoDescriptor);
        DmiStatus status = DmiErrNone;
        T *tree = Record<T>::make(count, where.dsc(), &status);
        return detail::made(tree, status, where);
    } else {
        return {};
    }
}

// A deep, independent copy of `src` (null: an empty handle).
template <class T>
Result<T> dup(const T *src, DscRef where) noexcept {
    static_assert(Record<T>::known, "tessrel::dup: the source must be a record of one of the types of tessrel.h");
    if (!where.dsc()) return detail::failed<T>(detail::kNoDescriptor);
    T *copy = nullptr;
    const DmiStatus status = Record<T>::dup(&copy, src, where.dsc());
    if (src && !copy && status == DmiErrNone) return detail::failed<T>(DmiErrOutOfMemory);
    return {Handle<T>(copy, where), status};
}

template <class T>
Result<T> dup(const Handle<T> &src, DscRef where = {}) noexcept {
    return dup(src.get(), where);
}

// ------------------------------------------------------------------- texts

namespace detail {
// A string of `bytes` bytes copied from `body`, made as DmiNewString makes
// one: the record, then its body. `terminator` zero bytes are appended.
inline Result<DmiString> build(const void *body, std::size_t bytes, std::size_t terminator, DscRef where) noexcept {
    // A size that does not fit 32 bits is refused before anything is made.
    if (bytes > UINT32_MAX - terminator) return failed<DmiString>(DmiErrOutOfMemory);
    Result<DmiString> r = make<DmiString>(where);
    if (!r.handle) return r;
#if SIZE_MAX > UINT32_MAX
    const uint32_t size = static_cast<uint32_t>(bytes + terminator);
#else
    const uint32_t size = bytes + terminator;  // size_t is 32 bits: a cast would be useless
#endif
    DmiString *s = r.handle.get();
    s->body = static_cast<char *>(DmiAlloc(size, where.dsc(), &r.status));
    if (!s->body) {
        // Null without a status breaks the allocator's contract; it is
        // still a failure. The record goes back through its descriptor.
        if (r.status == DmiErrNone) r.status = DmiErrOutOfMemory;
        r.handle.reset();
        return r;
    }
    s->size = size;
    if (bytes) std::memcpy(s->body, body, bytes);
    std::memset(s->body + bytes, 0, terminator);
    return r;
}
}  // namespace detail

// A string holding `text` and a zero byte, as DmiNewString makes it; the text
// may hold zero bytes of its own.
inline Result<DmiString> newString(std::string_view text, DscRef where) noexcept {
    return detail::build(text.data(), text.size(), 1, where);
}
// A string made by DmiNewString itself: a null text gives the empty string.
inline Result<DmiString> newString(const char *text, DscRef where) noexcept {
    if (!where.dsc()) return detail::failed<DmiString>(detail::kNoDescriptor);
    DmiStatus status = DmiErrNone;
    DmiString *s = DmiNewString(text, where.dsc(), &status);
    return detail::made(s, status, where);
}

// A string holding 16-bit `text` and a zero character (size in bytes), as
// DmiNewUnicodeString makes it.
inline Result<DmiString> newUnicodeString(std::u16string_view text, DscRef where) noexcept {
    if (text.size() > UINT32_MAX / 2) return detail::failed<DmiString>(DmiErrOutOfMemory);
    return detail::build(text.data(), text.size() * 2, 2, where);
}

// An octet string of `size` bytes copied from `bytes`.
inline Result<DmiOctetString> newOctetString(uint32_t size, const void *bytes, DscRef where) noexcept {
    if (!where.dsc()) return detail::failed<DmiOctetString>(detail::kNoDescriptor);
    DmiStatus status = DmiErrNone;
    DmiOctetString *s = DmiNewOctetString(size, bytes, where.dsc(), &status);
    return detail::made(s, status, where);
}

// A node address of three texts (a null text leaves its field null).
inline Result<DmiNodeAddress> newNodeAddress(const char *address, const char *rpc, const char *transport,
                                             DscRef where = {}) noexcept {
    if (!where.dsc()) return detail::failed<DmiNodeAddress>(detail::kNoDescriptor);
    DmiStatus status = DmiErrNone;
    DmiNodeAddress *n = DmiNewNodeAddress(address, rpc, transport, where.dsc(), &status);
    Result<DmiNodeAddress> r = detail::made(n, status, where);
    // A faulty allocator's null without a status leaves a field null that
    // its text asked for, and DmiNewNodeAddress reports success: not here.
    if (n && ((address && !n->address) || (rpc && !n->rpc) || (transport && !n->transport))) {
        r.handle.reset();
        r.status = DmiErrOutOfMemory;
    }
    return r;
}

// All `size` bytes of a string or octet string (null: empty).
inline std::string_view bytes(const DmiString *s) noexcept {
    return s && s->body ? std::string_view(s->body, s->size) : std::string_view();
}

// A string read as text: its bytes up to the first zero byte within `size`.
inline std::string_view text(const DmiString *s) noexcept {
    std::string_view b = bytes(s);
    return b.substr(0, b.find('\0'));
}

// A string of 16-bit characters read as text: up to the first zero
// character within `size` (an odd last byte is not a character).
inline std::u16string_view unicodeText(const DmiString *s) noexcept {
    std::string_view b = bytes(s);
    std::u16string_view t(reinterpret_cast<const char16_t *>(b.data()), b.size() / 2);
    return t.substr(0, t.find(u'\0'));
}

// ------------------------------------------------------------ typed values

// Sets `u`, a union of a tree made through `where`, to one value: the new
// value is made first (through `where`), then the old one released there
// (the DmiSetValue... helpers of tessrel.h). On a failure `u` is unchanged.
namespace detail {
inline DmiStatus setValue(DmiDataUnion &u, Counter v, DmiMemDsc *dsc) noexcept {
    return DmiSetValueCounter(&u, v.value, dsc);
}
inline DmiStatus setValue(DmiDataUnion &u, Gauge v, DmiMemDsc *dsc) noexcept {
    return DmiSetValueGauge(&u, v.value, dsc);
}
inline DmiStatus setValue(DmiDataUnion &u, Integer v, DmiMemDsc *dsc) noexcept {
    return DmiSetValueInteger(&u, v.value, dsc);
}
inline DmiStatus setValue(DmiDataUnion &u, Counter64 v, DmiMemDsc *dsc) noexcept {
    return DmiSetValueCounter64(&u, v.value, dsc);
}
inline DmiStatus setValue(DmiDataUnion &u, Integer64 v, DmiMemDsc *dsc) noexcept {
    return DmiSetValueInteger64(&u, v.value, dsc);
}
inline DmiStatus setValue(DmiDataUnion &u, OctetString v, DmiMemDsc *dsc) noexcept {
    return DmiSetValueOctetString(&u, v.size, v.bytes, dsc);
}
inline DmiStatus setValue(DmiDataUnion &u, const char *text, DmiMemDsc *dsc) noexcept {
    return DmiSetValueString(&u, text, dsc);
}
inline DmiStatus setValue(DmiDataUnion &u, Date v, DmiMemDsc *dsc) noexcept {
    char text[sizeof(DmiTimestamp) + 1] = {};
    if (!v.text.empty())
        std::memcpy(text, v.text.data(), v.text.size() < sizeof(DmiTimestamp) ? v.text.size() : sizeof(DmiTimestamp));
    return DmiSetValueDate(&u, text, dsc);
}
inline DmiStatus store(DmiDataUnion &u, Result<DmiString> made, DmiMemDsc *dsc) noexcept {
    if (!made.ok()) return made.status;
    return DmiSetValueOwnedString(&u, DMI_TYPE_STRING, made.handle.disown(), dsc);
}
inline DmiStatus setValue(DmiDataUnion &u, std::string_view text, DmiMemDsc *dsc) noexcept {
    return store(u, newString(text, dsc), dsc);
}
inline DmiStatus setValue(DmiDataUnion &u, std::u16string_view text, DmiMemDsc *dsc) noexcept {
    return store(u, newUnicodeString(text, dsc), dsc);
}
template <class V, class = void>
struct IsValue : std::false_type {};
template <class V>
struct IsValue<V, std::void_t<decltype(setValue(std::declval<DmiDataUnion &>(), std::declval<V>(),
                                                static_cast<DmiMemDsc *>(nullptr)))>> : std::true_type {};
}  // namespace detail

// V: Counter, Gauge, Integer, Counter64, Integer64 (the numbers, by name),
// a text (const char *, std::string_view, std::u16string_view), OctetString
// or Date. Empty it with DmiSetValueNone.
template <class V>
DmiStatus setValue(DmiDataUnion &u, V value, DscRef where) noexcept {
    static_assert(detail::IsValue<V>::value,
                  "tessrel::setValue: the value is a tessrel::Counter, Gauge, Integer, Counter64, Integer64, "
                  "OctetString or Date, or a text; a bare number does not say which type it is");
    if constexpr (detail::IsValue<V>::value) {
        if (!where.dsc()) return detail::kNoDescriptor;
        return detail::setValue(u, value, where.dsc());
    } else {
        return DmiErrNone;
    }
}

// ------------------------------------------------------------------- pools

// The blocks of a pool, oldest first, as a range of void *. Each step is one
// DmiGetNextPoolBlock: do not release the block an iterator stands on.
class PoolBlocks {
public:
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = void *;
        using difference_type = std::ptrdiff_t;
        using pointer = void *const *;
        using reference = void *;

        iterator() noexcept = default;
        void *operator*() const noexcept { return block_; }
        iterator &operator++() noexcept {
            block_ = DmiGetNextPoolBlock(block_, pool_, nullptr);
            return *this;
        }
        iterator operator++(int) noexcept {
            iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const iterator &a, const iterator &b) noexcept { return a.block_ == b.block_; }
        friend bool operator!=(const iterator &a, const iterator &b) noexcept { return a.block_ != b.block_; }

    private:
        friend class PoolBlocks;
        iterator(void *block, DmiPool pool) noexcept : block_(block), pool_(pool) {}
        void *block_ = nullptr;
        DmiPool pool_ = nullptr;
    };

    explicit PoolBlocks(DmiPool pool) noexcept : pool_(pool) {}
    iterator begin() const noexcept { return iterator(pool_ ? DmiGetFirstPoolBlock(pool_, nullptr) : nullptr, pool_); }
    iterator end() const noexcept { return iterator(nullptr, pool_); }

private:
    DmiPool pool_;
};

inline PoolBlocks blocks(DmiPool pool) noexcept { return PoolBlocks(pool); }

// A descriptor bound to a new pool of its own (DmiCreatePoolMemDsc). Going
// out of scope (or destroy()) destroys the pool with every block still in
// it (DmiDestroyPoolMemDsc) after emptying every handle made through it, so
// handles and pool may end in any order. Move-only; a move hands the pool
// and its handles over.
class PoolMemDsc : public detail::Owner {
public:
    // A failure leaves the object empty (test it with operator bool; every
    // tree made through it fails with DmiErrOutOfMemory) and writes
    // DmiErrOutOfMemory through `status`, if given.
    explicit PoolMemDsc(DmiErrorFn onError = nullptr, DmiStatus *status = nullptr) noexcept
        : Owner(DmiCreatePoolMemDsc(onError, status)) {}
    ~PoolMemDsc() { destroy(); }
    PoolMemDsc(PoolMemDsc &&other) noexcept = default;
    PoolMemDsc &operator=(PoolMemDsc &&other) noexcept {
        if (this != &other) {
            destroy();
            Owner::operator=(std::move(other));
        }
        return *this;
    }

    explicit operator bool() const noexcept { return dsc_ != nullptr; }
    // The descriptor, for the C functions; trees made through it directly
    // belong to the pool and end with it. A handle made through it is the
    // pool's, as one made through the pool itself.
    DmiMemDsc *dsc() const & noexcept { return dsc_; }
    operator DmiMemDsc *() const & noexcept { return dsc_; }
    // A temporary pool is destroyed at the end of the full expression, with
    // whatever was just made in it: name the pool first.
    DmiMemDsc *dsc() const && = delete;
    operator DmiMemDsc *() const && = delete;

    DmiPool pool() const noexcept { return dsc_ ? dsc_->context : nullptr; }
    PoolBlocks blocks() const noexcept { return PoolBlocks(pool()); }
    // Handles made through the pool and still holding a tree.
    std::size_t handles() const noexcept { return handleCount(); }

    // Empties every handle of the pool, then destroys the pool and the
    // descriptor now; the object becomes empty.
    DmiStatus destroy() noexcept {
        orphanAll();
        DmiMemDsc *dsc = dsc_;
        bind(nullptr);
        return dsc ? DmiDestroyPoolMemDsc(dsc) : DmiErrNone;
    }
};

}  // namespace tessrel

#endif  // C++17
#endif  // TESSREL_HPP
