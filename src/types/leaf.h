// SPDX-License-Identifier: MIT
// Operations of the leaf values: strings (and octet strings, the same
// type), timestamps and data unions. The record algorithms of generic.h end
// in these.
#pragma once

#include "types/generic.h"

namespace tessrel::detail {

// A string record with `size` bytes, the first `copied` of them taken from
// `bytes` and the rest (a terminator) zero. size 0 gives the empty string
// without reading `bytes`. A size the 32-bit count cannot hold is refused
// before anything is allocated.
template <Heap H>
TESSREL_INLINE DmiString *newString(const void *bytes, uint64_t copied, uint64_t size, H dsc,
                            DmiStatus *status) noexcept {
    if (refuseSize(size, status)) return nullptr;
    auto *str = static_cast<DmiString *>(allocZeroed(sizeof(DmiString), dsc, status));
    if (!str || size == 0) return str;
    // Not zero-filled: every byte is written below.
    auto *body = static_cast<char *>(alloc(static_cast<uint32_t>(size), dsc, status));
    if (!body) {
        release(str, dsc);
        return nullptr;
    }
    std::memcpy(body, bytes, copied);
    std::memset(body + copied, 0, size - copied);
    str->size = static_cast<uint32_t>(size);
    str->body = body;
    return str;
}

// The same through a descriptor resolved at each block (and what converts
// to one, as the tests' instrumented descriptors do).
inline DmiString *newString(const void *bytes, uint64_t copied, uint64_t size, DmiMemDsc *dsc,
                            DmiStatus *status) noexcept {
    return newString<DmiMemDsc *>(bytes, copied, size, dsc, status);
}

template <>
struct Ops<DmiString> {
    template <class H>
    TESSREL_INLINE static DmiString *makeFor(const DmiString *src, H dsc, DmiStatus *status) noexcept {
        return newString(src->body, src->size, src->size, dsc, status);
    }
    template <class H>
    static DmiStatus fill(DmiString *, const DmiString *, H) noexcept { return DmiErrNone; }
    template <class H>
    static DmiStatus clear(DmiString *str, H dsc) noexcept {
        release(str->body, dsc);
        str->size = 0;
        str->body = nullptr;
        return DmiErrNone;
    }
    template <class H>
    static DmiStatus destroy(DmiString *str, H dsc) noexcept { return clearAndRelease(str, dsc); }
    template <class H>
    static DmiStatus copy(DmiString *dst, const DmiString *src, H dsc) noexcept {
        dst->size = src->size;
        if (dst->size == 0) {
            dst->body = nullptr;
            return DmiErrNone;
        }
        DmiStatus st = DmiErrNone;
        dst->body = static_cast<char *>(alloc(dst->size, dsc, &st));
        if (!dst->body) {
            clear(dst, dsc);
            return st;
        }
        std::memcpy(dst->body, src->body, dst->size);
        return st;
    }
    template <class H>
    TESSREL_INLINE static DmiStatus dup(DmiString **result, const DmiString *src, H dsc) noexcept {
        return dupInline(result, src, dsc);
    }
};

// A leaf made empty in one zero-filled block and duplicated by its copy.
template <class T>
struct ZeroedLeafOps {
    template <class H>
    TESSREL_INLINE static T *make(H dsc, DmiStatus *status) noexcept {
        return static_cast<T *>(allocZeroed(sizeof(T), dsc, status));
    }
    template <class H>
    TESSREL_INLINE static T *makeFor(const T *, H dsc, DmiStatus *status) noexcept {
        return make(dsc, status);
    }
    template <class H>
    TESSREL_INLINE static DmiStatus fill(T *dst, const T *src, H dsc) noexcept {
        return Ops<T>::copy(dst, src, dsc);
    }
    template <class H>
    TESSREL_INLINE static DmiStatus dup(T **result, const T *src, H dsc) noexcept {
        return dupInline(result, src, dsc);
    }
    // Its clear, then its own block (a record that owns nothing has its own).
    template <class H>
    static DmiStatus destroy(T *rec, H dsc) noexcept {
        return clearAndRelease(rec, dsc);
    }
};

template <>
struct Ops<DmiTimestamp> : ZeroedLeafOps<DmiTimestamp> {
    // Owns nothing: no clear.
    template <class H>
    static DmiStatus destroy(DmiTimestamp *ts, H dsc) noexcept { return release(ts, dsc); }
    template <class H>
    static DmiStatus copy(DmiTimestamp *dst, const DmiTimestamp *src, H) noexcept {
        std::memcpy(dst, src, sizeof(DmiTimestamp));
        return DmiErrNone;
    }
};

template <>
struct Ops<DmiDataUnion> : ZeroedLeafOps<DmiDataUnion> {
    // Reports the release of the owned value's record.
    template <class H>
    static DmiStatus clear(DmiDataUnion *u, H dsc) noexcept {
        // The arm that owns a record releases it (tessrel_fields.hpp's arms).
        const DmiStatus st = withArm(*u, [&](auto &arm) TESSREL_FIELDS_LAMBDA_INLINE_ -> DmiStatus {
            using A = std::remove_reference_t<decltype(arm)>;
            if constexpr (std::is_pointer_v<A>)
                return Ops<std::remove_pointer_t<A>>::destroy(arm, dsc);
            else
                return DmiErrNone;
        });
        std::memset(static_cast<void *>(u), 0, sizeof(DmiDataUnion));
        return st;
    }
    // dst is empty; on failure it is left all zero, type included.
    template <class H>
    TESSREL_INLINE static DmiStatus copy(DmiDataUnion *dst, const DmiDataUnion *src, H dsc) noexcept {
        dst->type = src->type;
        return withArmOf(src->type, [&](auto member) TESSREL_FIELDS_LAMBDA_INLINE_ -> DmiStatus {
            if constexpr (std::is_same_v<decltype(member), NoArm>) {
                return DmiErrNone;  // no value: the type code alone
            } else {
                using A = MemberType<decltype(member)>;
                if constexpr (std::is_arithmetic_v<A>) {
                    // A number's own bytes; the rest of the area stays as it was.
                    std::memcpy(dst->value.bytes, src->value.bytes, sizeof(A));
                    return DmiErrNone;
                } else {
                    A made;
                    const DmiStatus st = Ops<std::remove_pointer_t<A>>::dup(&made, src->value.*member, dsc);
                    if (st == DmiErrNone)
                        dst->value.*member = made;
                    else
                        clear(dst, dsc);
                    return st;
                }
            }
        });
    }
};

}  // namespace tessrel::detail
