// SPDX-License-Identifier: MIT
// The XDR codec: one walk of the field table for each direction, no code
// for any type by name.
//
// Encoding walks a tree twice with the same Encoder: once with a Sizer,
// which also refuses a tree that has no form, then with a Writer into a
// buffer known to be large enough, or a Streamer that hands the form to a
// caller's function a chunk at a time. Nothing is allocated.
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
    static constexpr bool canFail = false;
    uint64_t n = 0;
    void u32(uint32_t) noexcept { n += 4; }
    void u64(uint64_t) noexcept { n += 8; }
    void fixed(const void *, uint32_t size) noexcept { n += size; }
    void opaque(const void *, uint32_t size) noexcept { n += padded(size); }
};

// A unit, big-endian.
inline void putU32(unsigned char *p, uint32_t v) noexcept {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// Writes the form into a buffer that the Sizer found large enough.
struct Writer {
    static constexpr bool checks = false;
    static constexpr bool canFail = false;
    unsigned char *p;
    void u32(uint32_t v) noexcept {
        putU32(p, v);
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
    // Inline in every list of values: a call per union shows in the
    // Wire_size and Wire_encode rows of bench/wire_bench.cpp.
    [[gnu::always_inline]] bool put(const DmiDataUnion &u) noexcept {
        sink.u32(u.type);
        return withArm(u, [&](const auto &arm) { return field(arm); });
    }
    template <class T>
    bool put(const T &rec) noexcept {
        if constexpr (isList<T>) {
            if (Sink::checks && rec.count && !rec.list) return fail(DmiWireErrNullList);
            // The decoder refuses such a count: what is encoded must decode.
            if (Sink::checks && rec.count > INT32_MAX) return fail(DmiWireErrRange);
            sink.u32(rec.count);
            for (uint32_t i = 0; i < rec.count; ++i) {
                if (!field(rec.list[i])) return false;
                if constexpr (Sink::canFail) {
                    if (sink.failed()) return fail(sink.status);
                }
            }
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

// A message's header (tessrel_wire.h): magic, version, type, body length.
inline constexpr uint32_t kHeaderBytes = 16;
// No header: the record alone.
inline constexpr uint32_t kNoMessage = UINT32_MAX;

template <class Sink>
void header(Sink &sink, uint32_t type, uint64_t body) noexcept {
    sink.u32(DMI_WIRE_MAGIC);
    sink.u32(DMI_WIRE_VERSION);
    sink.u32(type);
    sink.u32(static_cast<uint32_t>(body));
}

// The bytes of the form of `rec`, framed as a message of `type` unless it
// is kNoMessage; refuses a tree without a form, and a body that its 32-bit
// length cannot state.
template <class T>
DmiStatus measure(const T &rec, uint32_t type, uint64_t *bytes) noexcept {
    Encoder<Sizer> sizer{Sizer{}};
    *bytes = 0;
    if (!sizer.put(rec)) return sizer.status;
    if (type == kNoMessage) {
        *bytes = sizer.sink.n;
        return DmiErrNone;
    }
    if (sizer.sink.n > UINT32_MAX) return DmiWireErrRange;
    *bytes = kHeaderBytes + sizer.sink.n;
    return DmiErrNone;
}

template <class T>
DmiStatus encode(const T &rec, void *buffer, size_t capacity, size_t *length, uint32_t type = kNoMessage) noexcept {
    uint64_t n;
    const DmiStatus st = measure(rec, type, &n);
    if (st != DmiErrNone) {
        *length = 0;
        return st;
    }
    if (n > SIZE_MAX) {  // a 32-bit process: more than it can address
        *length = SIZE_MAX;
        return DmiWireErrNoRoom;
    }
    *length = static_cast<size_t>(n);
    if (!buffer || capacity < *length) return DmiWireErrNoRoom;
    Encoder<Writer> writer{Writer{static_cast<unsigned char *>(buffer)}};
    if (type != kNoMessage) header(writer.sink, type, n - kHeaderBytes);
    writer.put(rec);
    return DmiErrNone;
}

// ------------------------------------------------------------- streaming

// Hands the form to a caller's function in chunks of at most kChunk bytes,
// gathered in a buffer of that size: a tree of any size streams through
// that much memory. After the function's first refusal nothing more is
// handed to it, and the walk stops at the next list element.
struct Streamer {
    static constexpr bool checks = false;
    static constexpr bool canFail = true;
    static constexpr size_t kChunk = 4096;
    unsigned char *buf;
    DmiWireWriteFn write;
    void *context;
    size_t fill = 0;
    DmiStatus status = DmiErrNone;

    bool failed() const noexcept { return status != DmiErrNone; }
    void flush() noexcept {
        if (fill && !failed()) status = write(context, buf, fill);
        fill = 0;
    }
    void u32(uint32_t v) noexcept {
        if (kChunk - fill < 4) flush();
        putU32(buf + fill, v);
        fill += 4;
    }
    void u64(uint64_t v) noexcept {
        u32(static_cast<uint32_t>(v >> 32));
        u32(static_cast<uint32_t>(v));
    }
    void fixed(const void *bytes, uint32_t size) noexcept {
        const unsigned char *p = static_cast<const unsigned char *>(bytes);
        while (size) {
            if (fill == kChunk) flush();
            const uint32_t n = static_cast<uint32_t>(kChunk - fill < size ? kChunk - fill : size);
            memcpy(buf + fill, p, n);
            fill += n;
            p += n;
            size -= n;
        }
    }
    void opaque(const void *bytes, uint32_t size) noexcept {
        static constexpr unsigned char kZeros[4] = {};
        if (size) fixed(bytes, size);
        if (size & 3) fixed(kZeros, 4 - (size & 3));
    }
};

// The form of `rec` (a message of `type` unless kNoMessage) through `write`:
// checked and measured first, so a tree without a form writes nothing.
template <class T>
DmiStatus stream(const T &rec, uint32_t type, DmiWireWriteFn write, void *context) noexcept {
    uint64_t n;
    const DmiStatus st = measure(rec, type, &n);
    if (st != DmiErrNone) return st;
    unsigned char chunk[Streamer::kChunk];
    Encoder<Streamer> out{Streamer{chunk, write, context}};
    if (type != kNoMessage) header(out.sink, type, n - kHeaderBytes);
    if (!out.put(rec)) return out.status;
    out.sink.flush();
    return out.sink.status;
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
//
// The scratch of the views, in the Decoder on the decoding thread's stack:
// a row of the reference tree takes about a tenth of it. (Tests read with
// none, and with a little, to take the other way and both.)
inline constexpr size_t kScratch = 4096;

template <size_t Scratch>
class Decoder {
public:
    // Where reading is, and where the input ends: passed and returned by
    // value, so that it stays in registers whatever the walk stores. A null
    // `p` is a failure, reported in status and fault.
    struct In {
        const unsigned char *p;
        const unsigned char *end;
    };

    Decoder(const void *bytes, DmiMemDsc *dsc) noexcept
        : begin_(static_cast<const unsigned char *>(bytes)), dsc_(dsc) {}

    DmiStatus status = DmiErrNone;
    DmiWireFault fault = {};

    template <class T>
    void enter() noexcept {
        where_ = &kLeaf<T>;
    }

    // A new T from the input, hung in `out` at once.
    template <class T>
    In make(T *&out, In in) noexcept {
        if constexpr (kViewed<T>) {
            const Mark m = mark(in);
            T *v = nullptr;
            const In after = view<false>(v, in);
            if (after.p) return made(out, Copier<T>::dup(&out, v, dsc_), m) ? after : stop();
            if (!full_) return named(m, [&] { view<true>(v, in); });
            rewind(m);
        }
        if constexpr (std::is_same_v<T, DmiString>) {
            uint32_t size = 0;
            const unsigned char *body;
            if (!u32(in, size) || !opaque(in, size, body)) return stop();
            return made(out, DmiNewOctetString(size, body, dsc_, &status), in.p) ? in : stop();
        } else if constexpr (isList<T>) {
            uint32_t count;
            if (!listHead<T>(in, count)) return stop();
            if (!made(out, Type<T>::make(count, dsc_, &status), in.p)) return stop();
            for (uint32_t i = 0; i < count && in.p; ++i) {
                where_ = &kList<T>;
                in = element(out->list[i], in);
            }
            return in;
        } else {
            // Too short for any such record: it is cut where the input ends.
            if (left(in) < minWire<T>()) return fail(DmiWireErrTruncated, in.end), stop();
            if (!made(out, Type<T>::make(0, dsc_, &status), in.p) || !fill<false, true>(*out, in)) return stop();
            return in;
        }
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

    static In stop() noexcept { return {nullptr, nullptr}; }

    // Where a view began: what a part read again starts from.
    struct Mark {
        const unsigned char *at;
        const Where *where;
    };
    Mark mark(In in) noexcept {
        used_ = 0;
        full_ = false;
        return {in.p, where_};
    }
    void rewind(const Mark &m) noexcept { where_ = m.where; }
    // A view's reading names nothing; a fault it meets is met again by a
    // reading that names, for the report.
    template <class Again>
    [[gnu::cold, gnu::noinline]] In named(const Mark &m, Again again) noexcept {
        rewind(m);
        used_ = 0;
        again();
        return stop();
    }

    // A T read as a view into the scratch; a null p with full_ set if the
    // scratch cannot hold it. Named: where_ follows the reading.
    template <bool Named, class T>
    In view(T *&out, In in) noexcept {
        if constexpr (std::is_same_v<T, DmiString>) {
            return viewString(out, in);
        } else if constexpr (isList<T>) {
            uint32_t count;
            if (!listHead<T, Named>(in, count)) return stop();
            // The list and its array in one piece of the scratch.
            static_assert(sizeof(T) % alignof(ListElement<T>) == 0);
            auto *both = static_cast<unsigned char *>(take(sizeof(T) + uint64_t{count} * sizeof(ListElement<T>)));
            if (!both) return stop();
            out = reinterpret_cast<T *>(both);
            out->count = count;
            out->list = reinterpret_cast<ListElement<T> *>(both + sizeof(T));
            for (uint32_t i = 0; i < count; ++i) {
                if constexpr (Named) where_ = &kList<T>;
                if (!fill<true, Named>(out->list[i], in)) return stop();
            }
            return in;
        } else {
            // As the making walk: cut where the input ends.
            if (left(in) < minWire<T>()) return fail(DmiWireErrTruncated, in.end), stop();
            if (!(out = static_cast<T *>(take(sizeof(T)))) || !fill<true, Named>(*out, in)) return stop();
            return in;
        }
    }
    // Inline where it is read: a string is most of a tree's parts.
    [[gnu::always_inline]] In viewString(DmiString *&out, In in) noexcept {
        uint32_t size = 0;
        const unsigned char *body;
        if (!u32(in, size) || !opaque(in, size, body) || !(out = static_cast<DmiString *>(take(sizeof(DmiString)))))
            return stop();
        out->size = size;
        out->body = size ? const_cast<char *>(reinterpret_cast<const char *>(body)) : nullptr;
        return in;
    }

    // A list's count, which must fit the input before its list is made.
    template <class T, bool Named = true>
    [[gnu::always_inline]] bool listHead(In &in, uint32_t &count) noexcept {
        const unsigned char *at = in.p;
        if constexpr (Named) where_ = &kCount<T>;
        if (!u32(in, count)) return false;
        if (count > INT32_MAX) return fail(DmiWireErrRange, at);
        if (count > left(in) / minWire<ListElement<T>>()) return fail(DmiWireErrTruncated, at);
        return true;
    }

    // An element of a list being made: a record is copied from its view
    // where that fits, read in place otherwise.
    template <class E>
    In element(E &e, In in) noexcept {
        if constexpr (std::is_class_v<E> && kViewed<E>) {
            const Mark m = mark(in);
            In after = in;
            E *v = static_cast<E *>(take(sizeof(E)));
            if (v && fill<true, false>(*v, after)) return copied(Copier<E>::copy(&e, v, dsc_), m) ? after : stop();
            if (!full_) {
                return named(m, [&] {
                    after = in;
                    fill<true, true>(*static_cast<E *>(take(sizeof(E))), after);
                });
            }
            rewind(m);
        }
        return fill<false, true>(e, in) ? in : stop();
    }

    // An element, field or union arm read into its place: in a zero-filled
    // record being made, or (View) in a view, whose every field it writes.
    template <bool View, bool Named, class F>
    [[gnu::always_inline]] bool fill(F &f, In &in) noexcept {
        if constexpr (std::is_arithmetic_v<F> && sizeof(F) == 8) {
            uint64_t v;
            if (!u64(in, v)) return false;
            f = static_cast<F>(v);
            return true;
        } else if constexpr (std::is_arithmetic_v<F>) {
            const unsigned char *at = in.p;
            uint32_t v;
            if (!u32(in, v)) return false;
            if constexpr (sizeof(F) < 4) {
                if (v > static_cast<uint32_t>(static_cast<F>(-1))) return fail(DmiWireErrRange, at);
            }
            f = static_cast<F>(v);
            return true;
        } else if constexpr (std::is_pointer_v<F>) {
            return optional<View, Named>(f, in);
        } else if constexpr (std::is_same_v<F, DmiTimestamp>) {
            if (left(in) < sizeof f.text) return fail(DmiWireErrTruncated, in.p);
            memcpy(f.text, in.p, sizeof f.text);
            in.p += sizeof f.text;
            return true;
        } else if constexpr (std::is_same_v<F, DmiDataUnion>) {
            return u32(in, f.type) &&
                   withArm(f, [&](auto &arm) __attribute__((always_inline)) { return fill<View, Named>(arm, in); });
        } else {
            return members<View, Named>(f, in, RecordFields<F>::list,
                                        std::make_index_sequence<RecordFields<F>::list.size>{});
        }
    }
    // A record's fields in order, up to the first that fails.
    template <bool View, bool Named, class T, auto... M, size_t... I>
    [[gnu::always_inline]] bool members(T &rec, In &in, const FieldList<M...> &, std::index_sequence<I...>) noexcept {
        return ((name<Named>(&kField<T, I>), fill<View, Named>(rec.*M, in)) && ...);
    }
    template <bool Named>
    [[gnu::always_inline]] void name(const Where *where) noexcept {
        if constexpr (Named) where_ = where;
    }

    template <bool View, bool Named, class T>
    [[gnu::always_inline]] bool optional(T *&out, In &in) noexcept {
        const unsigned char *at = in.p;
        uint32_t flag;
        if (!u32(in, flag)) return false;
        if (flag > 1) return fail(DmiWireErrBoolean, at);
        if constexpr (View) {
            out = nullptr;
            if (flag) {
                if constexpr (std::is_same_v<T, DmiString>)
                    in = viewString(out, in);
                else
                    in = view<Named>(out, in);
            }
        } else {
            if (flag) in = make(out, in);
        }
        return in.p != nullptr;
    }

    // `size` bytes of the scratch, not zero-filled, as aligned as the
    // heap's; null, and full_ set, if they do not fit.
    [[gnu::always_inline]] void *take(uint64_t size) noexcept {
        const uint64_t bytes = (size + kAlign - 1) & ~uint64_t{kAlign - 1};
        if (bytes > Scratch - used_) {
            full_ = true;
            return nullptr;
        }
        void *at = scratch_ + used_;
        used_ += static_cast<size_t>(bytes);
        return at;
    }

    // A constructor's result: a null without a status is still a failure.
    template <class T>
    bool made(T *&out, T *rec, const unsigned char *at) noexcept {
        out = rec;
        if (rec) return true;
        return fail(status != DmiErrNone ? status : DmiErrOutOfMemory, at);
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

    static size_t left(const In &in) noexcept { return static_cast<size_t>(in.end - in.p); }
    // Inline in every walk: a call per unit shows in the Wire_decode rows of
    // bench/wire_bench.cpp.
    // (Each reader writes its result on failure too, so that what it is
    // inlined into never reads an unset value.)
    [[gnu::always_inline]] bool u32(In &in, uint32_t &v) noexcept {
        v = 0;
        if (left(in) < 4) return fail(DmiWireErrTruncated, in.p);
        v = load(in.p);
        in.p += 4;
        return true;
    }
    [[gnu::always_inline]] bool u64(In &in, uint64_t &v) noexcept {
        v = 0;
        if (left(in) < 8) return fail(DmiWireErrTruncated, in.p);
        v = (uint64_t(load(in.p)) << 32) | load(in.p + 4);
        in.p += 8;
        return true;
    }
    static uint32_t load(const unsigned char *p) noexcept {
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    }
    // `size` bytes and their padding, which must be zero: the last unit's
    // padding bytes tested at once, and looked at one by one only to say
    // which is not zero.
    [[gnu::always_inline]] bool opaque(In &in, uint32_t size, const unsigned char *&body) noexcept {
        const uint64_t all = padded(size);
        body = nullptr;
        if (all > left(in)) return fail(DmiWireErrTruncated, in.p);
        if (const uint32_t part = size & 3) {
            uint32_t last;
            memcpy(&last, in.p + (size - part), 4);
            const uint32_t pad = std::endian::native == std::endian::little ? ~uint32_t(0) << (8 * part)
                                                                             : ~uint32_t(0) >> (8 * part);
            if (last & pad) return badPadding(in.p, size);
        }
        body = in.p;
        in.p += all;
        return true;
    }
    [[gnu::cold, gnu::noinline]] bool badPadding(const unsigned char *p, uint32_t size) noexcept {
        uint32_t i = size;
        while (!p[i]) ++i;
        return fail(DmiWireErrPadding, p + i);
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
    DmiMemDsc *dsc_;
    const Where *where_ = &kNowhere;
    // The views of one part at a time.
    size_t used_ = 0;
    bool full_ = false;
    alignas(kAlign) unsigned char scratch_[Scratch ? Scratch : 1];
};

template <class T, size_t Scratch = kScratch>
DmiStatus decode(T **result, const void *bytes, size_t length, size_t *used, DmiMemDsc *dsc,
                 DmiWireFault *fault) noexcept {
    // One descriptor for the whole tree, however the default changes meanwhile.
    if (!dsc) dsc = DmiGetDefaultMemDsc(nullptr);
    Decoder<Scratch> in(bytes, dsc);
    in.template enter<T>();
    T *tree = nullptr;
    const auto *begin = static_cast<const unsigned char *>(bytes);
    if (const auto end = in.make(tree, {begin, begin + length}); end.p) {
        *result = tree;
        if (used) *used = static_cast<size_t>(end.p - begin);
        return DmiErrNone;
    }
    Type<T>::release(tree, dsc);
    *result = nullptr;
    if (used) *used = in.fault.offset;
    if (fault) *fault = in.fault;
    return in.status;
}

}  // namespace tessrel::detail::wire
