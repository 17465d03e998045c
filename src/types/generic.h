// SPDX-License-Identifier: MIT
// The generic algorithms over every record type: make, clear, destroy, copy
// and duplicate. They never name a type. What a type owns and how it is
// copied comes from its description in describe.h; the leaves (strings,
// timestamps, data unions) are written out in leaf.h.
//
// Each exported operation is one call of runTree (internal.h), which picks
// its heap once: the system heap, the caller's descriptor or a pool batch.
//
// A field's kind follows from its C type:
//   U *           an owned subtree: released by Ops<U>::destroy, copied by
//                 Ops<U>::dup straight into the destination's field;
//   a struct U    held inside the record (the data union): cleared by
//                 Ops<U>::clear, copied in place by Ops<U>::copy;
//   a number      copied by value, zeroed with the record.
#pragma once

#include <type_traits>

#include "internal.h"
#include "tessrel_fields.hpp"

namespace tessrel::detail {

// The owned fields of a record in release order (Owned), or the steps of its
// copy in the order the copy makes them (Copy).
template <auto... Members>
struct Fields {};

template <class T>
struct Desc;  // describe.h

template <class T>
struct Ops;  // the operations of a type; chosen by shape below

// Dup of every type: constructor for the source (makeFor), then fill, then
// at a failure the type's destructor. A constructor that returns null while
// reporting success (an allocator that broke its contract) counts as out of
// memory, so the result place never holds null after DmiErrNone for a
// non-null source.
//
// The failure half stays out of line, so that the leaves can take the rest
// inline (dupInline) into the loops that copy them, with no call, frame or
// register saves per string.
template <class T, class H>
[[gnu::noinline, gnu::cold]] DmiStatus dupFailed(T **result, T *rec, DmiStatus st, H dsc) noexcept {
    Ops<T>::destroy(rec, dsc);
    *result = nullptr;
    return st;
}

template <class T, class H>
TESSREL_INLINE DmiStatus dupInline(T **result, const T *src, H dsc) noexcept {
    if (!src) {
        *result = nullptr;
        return DmiErrNone;
    }
    DmiStatus st = DmiErrNone;
    T *rec = Ops<T>::makeFor(src, dsc, &st);
    if (st == DmiErrNone) {
        st = rec ? Ops<T>::fill(rec, src, dsc) : DmiErrOutOfMemory;
        if (st == DmiErrNone) {
            *result = rec;
            return DmiErrNone;
        }
    }
    return dupFailed(result, rec, st, dsc);
}

template <class T, class H>
DmiStatus dup(T **result, const T *src, H dsc) noexcept {
    return dupInline(result, src, dsc);
}

// The destructor of every type that has a clear: the clear, then the
// record's own block, whose release is what it reports.
template <class T, class H>
DmiStatus clearAndRelease(T *rec, H dsc) noexcept {
    if (rec) Ops<T>::clear(rec, dsc);
    return release(rec, dsc);
}

template <auto M, class T, class H>
void releaseField(T *rec, H dsc) noexcept {
    using F = typename Field<M>::Type;
    static_assert(std::is_pointer_v<F> || std::is_class_v<F>, "only owning fields are released");
    if constexpr (std::is_pointer_v<F>)
        Ops<std::remove_pointer_t<F>>::destroy(rec->*M, dsc);
    else
        Ops<F>::clear(&(rec->*M), dsc);
}

template <auto M, class T, class H>
TESSREL_INLINE DmiStatus copyField(T *dst, const T *src, H dsc) noexcept {
    using F = typename Field<M>::Type;
    if constexpr (std::is_pointer_v<F>) {
        return Ops<std::remove_pointer_t<F>>::dup(&(dst->*M), src->*M, dsc);
    } else if constexpr (std::is_class_v<F>) {
        return Ops<F>::copy(&(dst->*M), &(src->*M), dsc);
    } else {
        dst->*M = src->*M;
        return DmiErrNone;
    }
}

template <class T, auto... M, class H>
void releaseFields(T *rec, H dsc, Fields<M...>) noexcept {
    (releaseField<M>(rec, dsc), ...);
}

// Runs the steps in order and stops at the first that fails.
template <class T, auto... M, class H>
TESSREL_INLINE DmiStatus copyFields(T *dst, const T *src, H dsc, Fields<M...>) noexcept {
    DmiStatus st = DmiErrNone;
    static_cast<void>((((st = copyField<M>(dst, src, dsc)) == DmiErrNone) && ...));
    return st;
}

// A fixed record: one zero-filled block with owned fields.
template <class T>
struct RecordOps {
    template <class H>
    static T *make(H dsc, DmiStatus *status) noexcept {
        return static_cast<T *>(allocZeroed(sizeof(T), dsc, status));
    }
    template <class H>
    static T *makeFor(const T *, H dsc, DmiStatus *status) noexcept { return Ops<T>::make(dsc, status); }
    template <class H>
    static DmiStatus clear(T *rec, H dsc) noexcept {
        releaseFields(rec, dsc, typename Desc<T>::Owned{});
        std::memset(static_cast<void *>(rec), 0, sizeof(T));
        return DmiErrNone;
    }
    template <class H>
    static DmiStatus destroy(T *rec, H dsc) noexcept { return clearAndRelease(rec, dsc); }
    template <class H>
    TESSREL_INLINE static DmiStatus copy(T *dst, const T *src, H dsc) noexcept {
        DmiStatus st = copyFields(dst, src, dsc, typename Desc<T>::Copy{});
        if (st != DmiErrNone) Ops<T>::clear(dst, dsc);
        return st;
    }
    template <class H>
    static DmiStatus fill(T *dst, const T *src, H dsc) noexcept { return Ops<T>::copy(dst, src, dsc); }
    template <class H>
    static DmiStatus dup(T **result, const T *src, H dsc) noexcept { return detail::dup(result, src, dsc); }
};

// A counted list: a list record and one array of `count` elements, held
// inline (records), as owned pointers (strings) or as plain numbers.
template <class L>
struct ListOps {
    using E = ListElement<L>;
    static constexpr bool kOwnsElements = !std::is_arithmetic_v<E>;

    template <class H>
    static L *make(uint32_t count, H dsc, DmiStatus *status) noexcept {
        return makeList<true>(count, dsc, status);
    }
    // A duplicate's array is not zero-filled: its fill writes every element
    // whole. One handed out with a failing status is destroyed unfilled, so
    // it is zero-filled as before.
    template <class H>
    static L *makeFor(const L *src, H dsc, DmiStatus *status) noexcept {
        L *list = makeList<false>(src->count, dsc, status);
        if (list && *status != DmiErrNone) std::memset(static_cast<void *>(list->list), 0, size_t{list->count} * sizeof(E));
        return list;
    }

    template <class H>
    static void clearElement(E &e, H dsc) noexcept {
        if constexpr (std::is_pointer_v<E>) {
            Ops<std::remove_pointer_t<E>>::destroy(e, dsc);
            e = nullptr;
        } else {
            Ops<E>::clear(&e, dsc);
        }
    }
    template <class H>
    TESSREL_INLINE static DmiStatus copyElement(E &dst, const E &src, H dsc) noexcept {
        if constexpr (std::is_pointer_v<E>)
            return Ops<std::remove_pointer_t<E>>::dup(&dst, src, dsc);
        else
            return Ops<E>::copy(&dst, &src, dsc);
    }

    // Keeps count and array; every element is left empty.
    template <class H>
    static DmiStatus clear(L *list, H dsc) noexcept {
        static_assert(kOwnsElements, "lists of numbers have no clear");
        if (!list->list) return DmiErrNone;
        for (uint32_t i = 0; i < list->count; ++i) clearElement(list->list[i], dsc);
        return DmiErrNone;
    }

    template <class H>
    static DmiStatus destroy(L *list, H dsc) noexcept {
        if constexpr (kOwnsElements) {
            if (list) {
                clear(list, dsc);
                release(list->list, dsc);
            }
            release(list, dsc);
            return DmiErrNone;  // these lists report no release failure at all
        } else {
            // Lists of numbers report the release of the list record.
            if (list) release(list->list, dsc);
            return release(list, dsc);
        }
    }

    // dst is a ready list: its array holds at least src->count elements.
    template <class H>
    static DmiStatus copy(L *dst, const L *src, H dsc) noexcept {
        return copyElements<false>(dst, src, dsc);
    }
    // dst comes from makeFor: a ready list whose array was not zero-filled.
    // Each element is zeroed just before its copy, and those after a failed
    // one before the clear: every byte ends, and every release happens, as
    // with a zero-filled array.
    template <class H>
    static DmiStatus fill(L *dst, const L *src, H dsc) noexcept {
        return copyElements<true>(dst, src, dsc);
    }
    template <class H>
    static DmiStatus dup(L **result, const L *src, H dsc) noexcept { return detail::dup(result, src, dsc); }

private:
    template <bool kZeroFirst, class H>
    static DmiStatus copyElements(L *dst, const L *src, H dsc) noexcept {
        dst->count = src->count;
        if constexpr (!kOwnsElements) {
            if (src->count) std::memcpy(dst->list, src->list, size_t{src->count} * sizeof(E));
            return DmiErrNone;
        } else {
            // Counts beyond 2^31 - 1 are outside every list copy's contract.
            // The arrays and the count are read once (the element copies
            // call out: the compiler would reload them after each call), and
            // walked by pointer, which keeps one register fewer across calls.
            const int32_t count = static_cast<int32_t>(src->count);
            const E *from = src->list;
            const E *const end = count > 0 ? from + count : from;
            for (E *to = dst->list; from != end; ++from, ++to) {
                if constexpr (kZeroFirst) std::memset(static_cast<void *>(to), 0, sizeof(E));
                DmiStatus st = copyElement(*to, *from, dsc);
                if (st != DmiErrNone) {
                    if constexpr (kZeroFirst)
                        std::memset(static_cast<void *>(to + 1), 0, size_t(end - from - 1) * sizeof(E));
                    clear(dst, dsc);
                    return st;
                }
            }
            return DmiErrNone;
        }
    }

    template <bool kZeroed, class H>
    static L *makeList(uint32_t count, H dsc, DmiStatus *status) noexcept {
        // An array the 32-bit byte count cannot express would hold fewer
        // elements than `count`: refuse it before allocating anything.
        if (refuseSize(uint64_t{count} * sizeof(E), status)) return nullptr;
        auto *list = static_cast<L *>(allocZeroed(sizeof(L), dsc, status));
        if (!list) return nullptr;
        list->count = count;
        const uint32_t bytes = count * uint32_t{sizeof(E)};
        list->list = static_cast<E *>(kZeroed ? allocZeroed(bytes, dsc, status) : alloc(bytes, dsc, status));
        if (!list->list) {
            release(list, dsc);
            return nullptr;
        }
        return list;
    }
};

template <class T>
struct Ops : std::conditional_t<isList<T>, ListOps<T>, RecordOps<T>> {};

// Whether a copy of T may reach the descriptor: copies of numbers (the
// number lists, the timestamp) never do.
template <class T>
constexpr bool copyTouches() noexcept {
    if constexpr (isList<T>)
        return ListOps<T>::kOwnsElements;
    else
        return !std::is_same_v<T, DmiTimestamp>;
}

}  // namespace tessrel::detail
