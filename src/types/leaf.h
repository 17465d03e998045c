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
inline DmiString *newString(const void *bytes, uint64_t copied, uint64_t size, DmiMemDsc *dsc,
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

template <>
struct Ops<DmiString> {
    static DmiString *makeFor(const DmiString *src, DmiMemDsc *dsc, DmiStatus *status) noexcept {
        return newString(src->body, src->size, src->size, dsc, status);
    }
    static DmiStatus fill(DmiString *, const DmiString *, DmiMemDsc *) noexcept { return kNone; }
    static DmiStatus clear(DmiString *str, DmiMemDsc *dsc) noexcept {
        release(str->body, dsc);
        str->size = 0;
        str->body = nullptr;
        return kNone;
    }
    static DmiStatus destroy(DmiString *str, DmiMemDsc *dsc) noexcept { return clearAndRelease(str, dsc); }
    static DmiStatus copy(DmiString *dst, const DmiString *src, DmiMemDsc *dsc) noexcept {
        dst->size = src->size;
        if (dst->size == 0) {
            dst->body = nullptr;
            return kNone;
        }
        DmiStatus st = kNone;
        dst->body = static_cast<char *>(alloc(dst->size, dsc, &st));
        if (!dst->body) {
            clear(dst, dsc);
            return st;
        }
        std::memcpy(dst->body, src->body, dst->size);
        return st;
    }
    static DmiStatus dup(DmiString **result, const DmiString *src, DmiMemDsc *dsc) noexcept {
        return detail::dup(result, src, dsc);
    }
};

// A leaf made empty in one zero-filled block and duplicated by its copy.
template <class T>
struct ZeroedLeafOps {
    static T *make(DmiMemDsc *dsc, DmiStatus *status) noexcept {
        return static_cast<T *>(allocZeroed(sizeof(T), dsc, status));
    }
    static T *makeFor(const T *, DmiMemDsc *dsc, DmiStatus *status) noexcept { return make(dsc, status); }
    static DmiStatus fill(T *dst, const T *src, DmiMemDsc *dsc) noexcept { return Ops<T>::copy(dst, src, dsc); }
    static DmiStatus dup(T **result, const T *src, DmiMemDsc *dsc) noexcept { return detail::dup(result, src, dsc); }
};

template <>
struct Ops<DmiTimestamp> : ZeroedLeafOps<DmiTimestamp> {
    // Owns nothing: no clear.
    static DmiStatus destroy(DmiTimestamp *ts, DmiMemDsc *dsc) noexcept { return release(ts, dsc); }
    static DmiStatus copy(DmiTimestamp *dst, const DmiTimestamp *src, DmiMemDsc *) noexcept {
        std::memcpy(dst, src, sizeof(DmiTimestamp));
        return kNone;
    }
};

template <>
struct Ops<DmiDataUnion> : ZeroedLeafOps<DmiDataUnion> {
    // Reports the release of the owned value's record.
    static DmiStatus clear(DmiDataUnion *u, DmiMemDsc *dsc) noexcept {
        DmiStatus st = kNone;
        switch (u->type) {
        case DMI_TYPE_OCTETSTRING:
        case DMI_TYPE_STRING: st = Ops<DmiString>::destroy(u->value.string, dsc); break;
        case DMI_TYPE_DATE: st = Ops<DmiTimestamp>::destroy(u->value.date, dsc); break;
        default: break;
        }
        std::memset(static_cast<void *>(u), 0, sizeof(DmiDataUnion));
        return st;
    }
    static DmiStatus destroy(DmiDataUnion *u, DmiMemDsc *dsc) noexcept { return clearAndRelease(u, dsc); }
    // dst is empty; on failure it is left all zero, type included.
    static DmiStatus copy(DmiDataUnion *dst, const DmiDataUnion *src, DmiMemDsc *dsc) noexcept {
        dst->type = src->type;
        DmiStatus st = kNone;
        switch (src->type) {
        case DMI_TYPE_COUNTER:
        case DMI_TYPE_GAUGE:
        case DMI_TYPE_INTEGER:  // the other four bytes stay as they were
            std::memcpy(dst->value.bytes, src->value.bytes, 4);
            return kNone;
        case DMI_TYPE_COUNTER64:
        case DMI_TYPE_INTEGER64: std::memcpy(dst->value.bytes, src->value.bytes, 8); return kNone;
        case DMI_TYPE_OCTETSTRING:
        case DMI_TYPE_STRING: {
            DmiString *str;
            st = Ops<DmiString>::dup(&str, src->value.string, dsc);
            if (st == kNone) dst->value.string = str;
            break;
        }
        case DMI_TYPE_DATE: {
            DmiTimestamp *ts;
            st = Ops<DmiTimestamp>::dup(&ts, src->value.date, dsc);
            if (st == kNone) dst->value.date = ts;
            break;
        }
        default: return kNone;  // no value: the type code alone
        }
        if (st != kNone) clear(dst, dsc);
        return st;
    }
};

}  // namespace tessrel::detail
