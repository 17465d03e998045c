// SPDX-License-Identifier: MIT
// The XDR codec: one walk of the field table for each direction, no code
// for any type by name.
//
// Encoding walks a tree twice with the same Encoder: once with a Sizer,
// which also refuses a tree that has no form, then with a Writer into a
// buffer known to be large enough. Nothing is allocated.
//
// Decoding reads with a Decoder that checks what is left before every unit,
// every body and every list it makes. Each part is hung in the tree as soon
// as it is made, by tessrel's constructors or its duplicates, which
// zero-fill or roll back, so a tree is whole at every step: on a failure the
// root's own DmiFree... releases what was built.
#pragma once

#include <string.h>

#include <bit>
#include <cstddef>
#include <utility>

#include "wire/schema.h"
#include "tessrel_wire.h"

namespace tessrel::detail::wire {

inline uint64_t padded(uint32_t size) noexcept { return (uint64_t(size) + 3) & ~uint64_t(3); }

// ------------------------------------------------------------- encoding

// Counts the bytes of the form, and refuses a tree without one.
struct Sizer {
    static constexpr bool checks = true;
    uint64_t n = 0;
    void u32(uint32_t) noexcept { n += 4; }
    void u64(uint64_t) noexcept { n += 8; }
    void fixed(const void *, uint32_t size) noexcept { n += size; }
    void opaque(const void *, uint32_t size) noexcept { n += padded(size); }
};

// Writes the form into a buffer that the Sizer found large enough.
struct Writer {
    static constexpr bool checks = false;
    unsigned char *p;
    void u32(uint32_t v) noexcept {
        p[0] = static_cast<unsigned char>(v >> 24);
        p[1] = static_cast<unsigned char>(v >> 16);
        p[2] = static_cast<unsigned char>(v >> 8);
        p[3] = static_cast<unsigned char>(v);
        p += 4;
    }
    void u64(uint64_t v) noexcept {
        u32(static_cast<uint32_t>(v >> 32));
        u32(static_cast<uint32_t>(v));
    }
    void fixed(const void *bytes, uint32_t size) noexcept {
        memcpy(p, bytes, size);
        p += size;
    }
    void opaque(const void *bytes, uint32_t size) noexcept {
        if (size) memcpy(p, bytes, size);
        p += size;
        for (uint32_t pad = size & 3 ? 4 - (size & 3) : 0; pad; --pad) *p++ = 0;
    }
};

template <class Sink>
class Encoder {
public:
    explicit Encoder(Sink sink) noexcept : sink(sink) {}
    Sink sink;
    DmiStatus status = DmiErrNone;

    // A record itself.
    bool put(const DmiString &s) noexcept {
        if (Sink::checks && s.size && !s.body) return fail(DmiWireErrNullBody);
        sink.u32(s.size);
        sink.opaque(s.body, s.size);
        return true;
    }
    bool put(const DmiTimestamp &t) noexcept {
        sink.fixed(t.text, sizeof t.text);
        return true;
    }
    bool put(const DmiDataUnion &u) noexcept {
        sink.u32(u.type);
        return withArm(u, [&](const auto &arm) { return field(arm); });
    }
    template <class T>
    bool put(const T &rec) noexcept {
        if constexpr (isList<T>) {
            if (Sink::checks && rec.count && !rec.list) return fail(DmiWireErrNullList);
            sink.u32(rec.count);
            for (uint32_t i = 0; i < rec.count; ++i)
                if (!field(rec.list[i])) return false;
            return true;
        } else {
            bool ok = true;
            forEachField(rec, [&](const auto &f, const char *) { ok = ok && field(f); });
            return ok;
        }
    }

private:
    // A field, element or union arm: a number (eight bytes only in the
    // union), an optional part, or a record inside.
    template <class F>
    bool field(const F &f) noexcept {
        if constexpr (std::is_arithmetic_v<F> && sizeof(F) == 8) {
            sink.u64(static_cast<uint64_t>(f));
            return true;
        } else if constexpr (std::is_arithmetic_v<F>) {
            sink.u32(static_cast<uint32_t>(f));
            return true;
        } else if constexpr (std::is_pointer_v<F>) {
            return optional(f);
        } else {
            return put(f);
        }
    }
    template <class T>
    bool optional(const T *p) noexcept {
        sink.u32(p != nullptr);
        return !p || put(*p);
    }
    bool fail(DmiStatus s) noexcept {
        status = s;
        return false;
    }
};

template <class T>
DmiStatus encode(const T &rec, void *buffer, size_t capacity, size_t *length) noexcept {
    Encoder<Sizer> sizer{Sizer{}};
    if (!sizer.put(rec)) {
        *length = 0;
        return sizer.status;
    }
    if (sizer.sink.n > SIZE_MAX) {  // a 32-bit process: more than it can address
        *length = SIZE_MAX;
        return DmiWireErrNoRoom;
    }
    *length = static_cast<size_t>(sizer.sink.n);
    if (!buffer || capacity < *length) return DmiWireErrNoRoom;
    Encoder<Writer> writer{Writer{static_cast<unsigned char *>(buffer)}};
    writer.put(rec);
    return DmiErrNone;
}

// ------------------------------------------------------------- decoding

// Each type's copy and duplicate, as tessrel exports them: a part read as a
// view (below) is made by one of them, in one tree operation.
template <class T>
struct Copier;
#define TESSREL_WIRE_COPIER_(Name)                                                                             \
    template <>                                                                                                \
    struct Copier<Dmi##Name> {                                                                                 \
        static DmiStatus copy(Dmi##Name *d, const Dmi##Name *s, DmiMemDsc *dsc) noexcept {                     \
            return DmiCopy##Name(d, s, dsc);                                                                   \
        }                                                                                                      \
        static DmiStatus dup(Dmi##Name **r, const Dmi##Name *s, DmiMemDsc *dsc) noexcept {                     \
            return DmiDup##Name(r, s, dsc);                                                                    \
        }                                                                                                      \
    };
#define TESSREL_WIRE_NO_COPIER_(Name)
TESSREL_RECORD_TYPES(TESSREL_WIRE_COPIER_, TESSREL_WIRE_COPIER_, TESSREL_WIRE_COPIER_, TESSREL_WIRE_COPIER_,
                     TESSREL_WIRE_NO_COPIER_)
#undef TESSREL_WIRE_NO_COPIER_
#undef TESSREL_WIRE_COPIER_

// Whether a part may be read as a view and copied: a node address's copy
// rebuilds its strings as texts, which would change an octet string.
template <class T>
inline constexpr bool kViewed = !std::is_same_v<T, DmiNodeAddress>;

// A part of the tree (a subtree hung at a pointer, or an element of a list)
// is first read as a view: its records in the Decoder's scratch, its
// strings' bodies left in the input. If the view fits, the part is made
// from it by tessrel's duplicate or copy, in one tree operation with the
// duplicate's own allocation pattern, instead of one constructor call per
// record and string (bench/wire_bench.cpp Wire_decode_pool). If it does not
// fit, the part is read again and made as it is read, its own parts again
// tried as views. Both readings check exactly the same things in the same
// order, and a view makes nothing, so what is refused, and where, is the
// same either way; only an allocation failure is reported at the start of
// the part being made instead of where its reading had got to.
class Decoder {
public:
    Decoder(const void *bytes, size_t length, DmiMemDsc *dsc) noexcept
        : begin_(static_cast<const unsigned char *>(bytes)), p_(begin_), end_(begin_ + length), dsc_(dsc) {}

    DmiStatus status = DmiErrNone;
    DmiWireFault fault = {};
    size_t used() const noexcept { return static_cast<size_t>(p_ - begin_); }

    // A new T from the input, hung in `out` at once.
    template <class T>
    bool make(T *&out) noexcept {
        if constexpr (kViewed<T>) {
            const Mark m = mark();
            T *v = nullptr;
            if (view(v)) return made(out, Copier<T>::dup(&out, v, dsc_), m);
            if (!full_) return false;
            rewind(m);
        }
        if constexpr (std::is_same_v<T, DmiString>) {
            uint32_t size = 0;
            const unsigned char *body;
            if (!u32(size) || !opaque(size, body)) return false;
            return made(out, DmiNewOctetString(size, body, dsc_, &status));
        } else if constexpr (isList<T>) {
            uint32_t count;
            if (!listHead<T>(count)) return false;
            if (!made(out, Type<T>::make(count, dsc_, &status))) return false;
            for (uint32_t i = 0; i < count; ++i) {
                where_ = &kList<T>;
                if (!element(out->list[i])) return false;
            }
            return true;
        } else {
            if (left() < minWire<T>()) return fail(DmiWireErrTruncated, p_);
            return made(out, Type<T>::make(0, dsc_, &status)) && fill<false>(*out);
        }
    }

    template <class T>
    void enter() noexcept {
        where_ = &kLeaf<T>;
    }

private:
    // What a fault names: the record being read and its field, set before
    // each is read. One pointer to a constant pair, one store per field.
    struct Where {
        const char *record;
        const char *field;
    };
    static constexpr Where kNowhere{};
    template <class T>
    static constexpr Where kLeaf{Type<T>::name, nullptr};
    template <class T>
    static constexpr Where kCount{Type<T>::name, "count"};
    template <class T>
    static constexpr Where kList{Type<T>::name, "list"};
    template <class T, size_t I>
    static constexpr Where kField{Type<T>::name, RecordFields<T>::list.names[I]};

    // Where a view began: what a part read again starts from.
    struct Mark {
        const unsigned char *at;
        const Where *where;
    };
    Mark mark() noexcept {
        used_ = 0;
        full_ = false;
        return {p_, where_};
    }
    void rewind(const Mark &m) noexcept {
        p_ = m.at;
        where_ = m.where;
    }

    // A T read as a view into the scratch; false with full_ set if the
    // scratch cannot hold it.
    template <class T>
    bool view(T *&out) noexcept {
        if constexpr (std::is_same_v<T, DmiString>) {
            uint32_t size = 0;
            const unsigned char *body;
            if (!u32(size) || !opaque(size, body)) return false;
            if (!(out = take<DmiString>(1))) return false;
            out->size = size;
            out->body = size ? const_cast<char *>(reinterpret_cast<const char *>(body)) : nullptr;
            return true;
        } else if constexpr (isList<T>) {
            uint32_t count;
            if (!listHead<T>(count)) return false;
            if (!(out = take<T>(1)) || !(out->list = take<ListElement<T>>(count))) return false;
            out->count = count;
            for (uint32_t i = 0; i < count; ++i) {
                where_ = &kList<T>;
                if (!fill<true>(out->list[i])) return false;
            }
            return true;
        } else {
            if (left() < minWire<T>()) return fail(DmiWireErrTruncated, p_);
            return (out = take<T>(1)) && fill<true>(*out);
        }
    }

    // A list's count, which must fit the input before its list is made.
    template <class T>
    bool listHead(uint32_t &count) noexcept {
        const unsigned char *at = p_;
        where_ = &kCount<T>;
        if (!u32(count)) return false;
        if (count > INT32_MAX) return fail(DmiWireErrRange, at);
        if (count > left() / minWire<ListElement<T>>()) return fail(DmiWireErrTruncated, at);
        return true;
    }

    // An element of a list being made: a record is copied from its view
    // where that fits, read in place otherwise.
    template <class E>
    bool element(E &e) noexcept {
        if constexpr (std::is_class_v<E> && kViewed<E>) {
            const Mark m = mark();
            E *v = nullptr;
            if ((v = take<E>(1)) && fill<true>(*v)) return copied(Copier<E>::copy(&e, v, dsc_), m);
            if (!full_) return false;
            rewind(m);
        }
        return fill<false>(e);
    }

    // An element, field or union arm read into its place: in a zero-filled
    // record being made, or (View) in a view, whose every field it writes.
    template <bool View, class F>
    [[gnu::always_inline]] bool fill(F &f) noexcept {
        if constexpr (std::is_arithmetic_v<F> && sizeof(F) == 8) {
            uint64_t v;
            if (!u64(v)) return false;
            f = static_cast<F>(v);
            return true;
        } else if constexpr (std::is_arithmetic_v<F>) {
            const unsigned char *at = p_;
            uint32_t v;
            if (!u32(v)) return false;
            if constexpr (sizeof(F) < 4) {
                if (v > static_cast<uint32_t>(static_cast<F>(-1))) return fail(DmiWireErrRange, at);
            }
            f = static_cast<F>(v);
            return true;
        } else if constexpr (std::is_pointer_v<F>) {
            return optional<View>(f);
        } else if constexpr (std::is_same_v<F, DmiTimestamp>) {
            if (left() < sizeof f.text) return fail(DmiWireErrTruncated, p_);
            memcpy(f.text, p_, sizeof f.text);
            p_ += sizeof f.text;
            return true;
        } else if constexpr (std::is_same_v<F, DmiDataUnion>) {
            return u32(f.type) && withArm(f, [&](auto &arm) { return fill<View>(arm); });
        } else {
            return members<View>(f, RecordFields<F>::list, std::make_index_sequence<RecordFields<F>::list.size>{});
        }
    }
    // A record's fields in order, up to the first that fails.
    template <bool View, class T, auto... M, size_t... I>
    [[gnu::always_inline]] bool members(T &rec, const FieldList<M...> &, std::index_sequence<I...>) noexcept {
        return ((where_ = &kField<T, I>, fill<View>(rec.*M)) && ...);
    }

    template <bool View, class T>
    [[gnu::always_inline]] bool optional(T *&out) noexcept {
        const unsigned char *at = p_;
        uint32_t flag;
        if (!u32(flag)) return false;
        if (flag > 1) return fail(DmiWireErrBoolean, at);
        if constexpr (View) {
            out = nullptr;
            return !flag || view(out);
        } else {
            return !flag || make(out);
        }
    }

    // `count` T in the scratch, not zero-filled; null, and full_ set, if
    // they do not fit.
    template <class T>
    T *take(size_t count) noexcept {
        static_assert(alignof(T) <= kAlign);
        const size_t bytes = (count * sizeof(T) + kAlign - 1) & ~(kAlign - 1);
        if (bytes > sizeof scratch_ - used_) {
            full_ = true;
            return nullptr;
        }
        T *at = reinterpret_cast<T *>(scratch_ + used_);
        used_ += bytes;
        return at;
    }

    // A constructor's result: a null without a status is still a failure.
    template <class T>
    bool made(T *&out, T *rec) noexcept {
        out = rec;
        if (rec) return true;
        return fail(status != DmiErrNone ? status : DmiErrOutOfMemory, p_);
    }
    // A duplicate's result, a part begun at m.
    template <class T>
    bool made(T *&out, DmiStatus st, const Mark &m) noexcept {
        if (st == DmiErrNone && out) return true;
        out = nullptr;
        return copied(st != DmiErrNone ? st : DmiErrOutOfMemory, m);
    }
    bool copied(DmiStatus st, const Mark &m) noexcept {
        if (st == DmiErrNone) return true;
        rewind(m);
        return fail(st, m.at);
    }

    size_t left() const noexcept { return static_cast<size_t>(end_ - p_); }
    // Inline in every walk: one call per unit cost a tenth of a decode.
    // (Each reader writes its result on failure too, so that what it is
    // inlined into never reads an unset value.)
    [[gnu::always_inline]] bool u32(uint32_t &v) noexcept {
        v = 0;
        if (left() < 4) return fail(DmiWireErrTruncated, p_);
        v = (uint32_t(p_[0]) << 24) | (uint32_t(p_[1]) << 16) | (uint32_t(p_[2]) << 8) | uint32_t(p_[3]);
        p_ += 4;
        return true;
    }
    bool u64(uint64_t &v) noexcept {
        v = 0;
        if (left() < 8) return fail(DmiWireErrTruncated, p_);
        uint32_t hi, lo;
        u32(hi);
        u32(lo);
        v = (uint64_t(hi) << 32) | lo;
        return true;
    }
    // `size` bytes and their padding, which must be zero: the last unit's
    // padding bytes tested at once, and looked at one by one only to say
    // which is not zero.
    [[gnu::always_inline]] bool opaque(uint32_t size, const unsigned char *&body) noexcept {
        const uint64_t all = padded(size);
        body = nullptr;
        if (all > left()) return fail(DmiWireErrTruncated, p_);
        if (const uint32_t in = size & 3) {
            uint32_t last;
            memcpy(&last, p_ + (size - in), 4);
            const uint32_t pad = std::endian::native == std::endian::little ? ~uint32_t(0) << (8 * in)
                                                                             : ~uint32_t(0) >> (8 * in);
            if (last & pad) return badPadding(size, all);
        }
        body = p_;
        p_ += all;
        return true;
    }
    [[gnu::cold, gnu::noinline]] bool badPadding(uint32_t size, uint64_t all) noexcept {
        uint64_t i = size;
        while (i + 1 < all && !p_[i]) ++i;
        return fail(DmiWireErrPadding, p_ + i);
    }
    // Off the hot path: a failure ends the decode. (Only the report is
    // called, so that what calls it knows the result without a test.)
    [[gnu::always_inline]] bool fail(DmiStatus s, const unsigned char *at) noexcept {
        report(s, at);
        return false;
    }
    [[gnu::cold, gnu::noinline]] void report(DmiStatus s, const unsigned char *at) noexcept {
        status = s;
        fault = {static_cast<size_t>(at - begin_), where_->record, where_->field};
    }

    static constexpr size_t kAlign = alignof(std::max_align_t);
    const unsigned char *begin_;
    const unsigned char *p_;
    const unsigned char *end_;
    DmiMemDsc *dsc_;
    const Where *where_ = &kNowhere;
    // The views of one part at a time: a row of the reference tree takes
    // about a tenth of it.
    size_t used_ = 0;
    bool full_ = false;
    alignas(kAlign) unsigned char scratch_[4096];
};

template <class T>
DmiStatus decode(T **result, const void *bytes, size_t length, size_t *used, DmiMemDsc *dsc,
                 DmiWireFault *fault) noexcept {
    // One descriptor for the whole tree, however the default changes meanwhile.
    if (!dsc) dsc = DmiGetDefaultMemDsc(nullptr);
    Decoder in(bytes, length, dsc);
    in.enter<T>();
    T *tree = nullptr;
    if (in.make(tree)) {
        *result = tree;
        if (used) *used = in.used();
        return DmiErrNone;
    }
    Type<T>::release(tree, dsc);
    *result = nullptr;
    if (used) *used = in.fault.offset;
    if (fault) *fault = in.fault;
    return in.status;
}

}  // namespace tessrel::detail::wire
